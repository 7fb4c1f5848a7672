/*
 * Builds the surroundings of a test under the temporary folder: directories, shell scripts and
 * compiled programs. Script makes its folder through MakeDir first, and Run takes the host path
 * that Compile returns and fills in only the settings the caller left out.
 */
#include "tests/system_commands/system_command_fixture.h"

#include <sys/stat.h>

std::string SystemCommandTest::Compile(const std::string& name, const std::vector<std::string>& lines) {
  return CompileProgram(dir, name, lines);
}

void SystemCommandTest::MakeDir(const std::string& sub) {
  std::string p = dir.path();
  size_t start = 0;
  // Makes one level per pass, "d" and then "d/Tools". The result of mkdir is ignored, so existing
  // folders do no harm, nor does an empty sub.
  while (start <= sub.size()) {
    size_t slash = sub.find('/', start);
    if (slash == std::string::npos) slash = sub.size();
    p += "/" + sub.substr(start, slash - start);
    mkdir(p.c_str(), 0755);
    start = slash + 1;
  }
}

std::string SystemCommandTest::Script(const std::string& sub, const std::string& name,
                               const std::string& body, int mode) {
  MakeDir(sub);
  dir.write(sub + "/" + name, "#!/bin/sh\n" + body + "\n", mode);
  return dir.file(sub + "/" + name);
}

ProcessResult SystemCommandTest::Run(const std::string& exe, ProcessSpec spec) {
  spec.program = exe;
  if (spec.cwd.empty()) spec.cwd = dir.path();
  if (spec.env.count("PATH") == 0) spec.env["PATH"] = path;
  if (spec.env.count("COMSPEC") == 0) spec.unsetEnv.push_back("COMSPEC");
  // Listed on every run, so tests of the master file call RunProcess themselves.
  spec.unsetEnv.push_back("VARNEL_MASTER_ENV");
  spec.unsetEnv.push_back("VARNEL_SCREEN_DUMP");
  return RunProcess(spec);
}

std::string SystemCommandTest::Dos(const std::string& hostPath) {
  std::string d = "C:";
  for (char c : hostPath) d += c == '/' ? '\\' : c;
  return d;
}

std::vector<std::string> InquiryLines(const std::string& keyword, const std::string& operand,
                                      const std::string& tag) {
  // The tag keeps labels apart when one program holds several inquiries: "F" gives YF, NF and EF.
  return {keyword + " '" + operand + "' Y" + tag + " N" + tag,
          "LABEL Y" + tag,
          "WRITELIN '" + tag + " yes'",
          "GOTO E" + tag,
          "LABEL N" + tag,
          "WRITELIN '" + tag + " no'",
          "LABEL E" + tag};
}
