// Helpers for the fault, limit and terminal tests: compiling a source with
// DRAVOK.EXE in a temporary folder, running shell lines (for resource
// limits and private mounts), and listing what a folder holds.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

std::string DravokExe();
std::string ZorvikModel();
std::string WentraxExe();

// Writes NAME.VRL (lines joined with CR LF) into the folder and compiles it
// there; the result of the run of DRAVOK.EXE.
ProcessResult CompileIn(const TempDir& dir, const std::string& name,
                        const std::vector<std::string>& lines);
// As CompileIn, and the host path of NAME.EXE, with the listing reported as
// a test failure when the compile failed ("" then).
std::string CompileOk(const TempDir& dir, const std::string& name,
                      const std::vector<std::string>& lines);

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
