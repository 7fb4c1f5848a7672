// Accented text at the edges of the host: a compiled program (its source in
// code page 437) makes a folder through the shell, finds a file with a
// UTF-8 name, reads and sets environment values and hands them, and its own
// parameters, to a child.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/system_commands/system_command_fixture.h"

namespace {

TEST_F(SystemCommandTest, AccentedNamesValuesAndParametersCrossTheHostEdgeAsUtf8) {
  Script("bin", "show.com",
         "for a; do printf '[%s]' \"$a\"; done; printf '{%s}{%s}{%s}\\n' \"$ACCENT\" \"$LATIN\" "
         "\"$MADE\"");
  dir.write(
      "Gr\xC3\xBC\xC3\x9F"
      "e.txt",
      "x");
  path = dir.file("bin") + ":/usr/bin:/bin";
  std::vector<std::string> lines = {"VARIABLE CLP%1 20", "VARIABLE CLP%2 20", "VARIABLE V 40",
                                    "EXECUTE 'mkdir' 'caf\x82'"};
  for (const std::string& l : InquiryLines("?FILEEXI",
                                           "GR\x81\xE1"
                                           "E.TXT",
                                           "F"))
    lines.push_back(l);
  for (const char* l : {"?ENVSTR 'ACCENT' V", "WRITELIN V", "SETENV 'MADE' '\xB0\x9C'",
                        "SHOW 'caf\x82' CLP%1 CLP%2"})
    lines.push_back(l);
  ProcessSpec spec;
  // A Latin-1 parameter and a look-alike are handed on as they came.
  spec.args = {"caf\xE9", "\xCE\xB2"};
  spec.env["ACCENT"] =
      "Gr\xC3\xBC\xC3\x9F"
      "e";
  spec.env["LATIN"] = "caf\xE9";
  ProcessResult r = Run(Compile("T", lines), spec);
  EXPECT_EQ(r.out,
            "F yes\nGr\xC3\xBC\xC3\x9F"
            "e\n"
            "[caf\xC3\xA9][caf\xE9][\xCE\xB2]{Gr\xC3\xBC\xC3\x9F"
            "e}{caf\xE9}"
            "{\xE2\x96\x91\xC2\xA3}\n");
  struct stat st;
  EXPECT_EQ(stat(dir.file("caf\xC3\xA9").c_str(), &st), 0) << "the folder has its UTF-8 name";
  EXPECT_NE(stat(dir.file("caf\x82").c_str(), &st), 0);
}

// The compiler's file names come from its arguments in code page 437 and
// go back to the host as UTF-8: the executable gets the source's accent.
TEST_F(SystemCommandTest, CompilesASourceWithAnAccentedNameIntoAnExecutableWithIt) {
  ProcessResult compile = RunDravok(dir, "caf\xC3\xA9", {"WRITELIN 'ran'"});
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.path().c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).find(".EXE") != std::string::npos) names.push_back(e->d_name);
    closedir(d);
  }
  ASSERT_EQ(names, std::vector<std::string>{"CAF\xC3\xA9.EXE"}) << compile.out;
  EXPECT_EQ(Run(dir.file(names[0])).out, "ran\n");
}

}  // namespace
