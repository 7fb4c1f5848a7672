// Test support: compiling a Varnel source with the built DRAVOK.EXE in a
// temporary folder.
#pragma once
#include <string>
#include <vector>

#include "tests/support/process.h"

// Host paths of the built programs.
std::string DravokExe();
std::string ZorvikModel();
std::string WentraxExe();

// Writes NAME.VRL with exactly `text` into the folder and runs DRAVOK NAME
// there (with no screen dump or master file of the test's own); the run.
ProcessResult RunDravokOnText(const TempDir& dir, const std::string& name, const std::string& text,
                              int timeoutSeconds = 120);
// As RunDravokOnText, the lines each ended by CR LF.
ProcessResult RunDravok(const TempDir& dir, const std::string& name,
                        const std::vector<std::string>& lines, int timeoutSeconds = 120);
// What a failed compile showed: the screen output and the listing.
std::string CompileReport(const TempDir& dir, const ProcessResult& run);
// As RunDravok, and the host path of NAME.EXE; after a failed compile ""
// and a test failure that shows the report.
std::string CompileProgram(const TempDir& dir, const std::string& name,
                           const std::vector<std::string>& lines);
