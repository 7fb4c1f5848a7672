// A temporary folder in which test programs are compiled with DRAVOK.EXE
// and run, with small executables on a temporary PATH and folders mapped as
// drives.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/compile.h"
#include "tests/support/process.h"

class SystemCommandTest : public ::testing::Test {
 protected:
  TempDir dir;

  // Writes NAME.VRL (lines ended by CR LF), compiles it in the folder and
  // returns the host path of NAME.EXE ("" after a failed compile, with the
  // listing reported as a test failure).
  std::string Compile(const std::string& name, const std::vector<std::string>& lines);

  // An executable shell script `name` in the subfolder `sub` (made when
  // missing); returns its host path.
  std::string Script(const std::string& sub, const std::string& name, const std::string& body,
                     int mode = 0755);
  void MakeDir(const std::string& sub);

  // Runs a compiled program in the folder with PATH set to `path` and
  // COMSPEC removed unless `spec.env` sets it.
  ProcessResult Run(const std::string& exe, ProcessSpec spec = {});

  // The DOS form of a host path below "/" (drive C:).
  static std::string Dos(const std::string& hostPath);
  std::string path = "/usr/bin:/bin";
};

// The lines of a label inquiry that writes "<tag> yes" or "<tag> no".
std::vector<std::string> InquiryLines(const std::string& keyword, const std::string& operand,
                                      const std::string& tag);
