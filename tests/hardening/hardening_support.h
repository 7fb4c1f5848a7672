// Helpers for the fault, limit and terminal tests: running shell lines
// (for resource limits and private mounts), and listing what a folder holds.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/compile.h"
#include "tests/support/process.h"

// Runs `script` with /bin/sh -c in `cwd`; $0 is set to `arg0`.
ProcessResult Shell(const std::string& script, const std::string& cwd,
                    const std::vector<std::string>& args = {}, const std::string& input = "",
                    int timeoutSeconds = 60);

// Whether a private mount namespace with a tmpfs can be made (unshare -rm).
bool PrivateMountsWork();

// The names in a folder, sorted, without . and ..
std::vector<std::string> FolderNames(const std::string& path);

// A shell word in single quotes.
std::string Quote(const std::string& s);
