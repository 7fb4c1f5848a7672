/*
 * Runs a program with scripted input in a controlled environment and gives tests its output and
 * final screen. RunScripted collects the dump into a RunResult, from which ScreenText and
 * ScreenAttr read single cells, counting from 1.
 */
#include "tests/examples/example_support.h"

#include <sys/stat.h>

#include <fstream>

#include "tests/support/screen_dump.h"

void CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  // Closing writes out the buffered bytes before the mode is copied.
  out.close();
  struct stat st;
  if (stat(from.c_str(), &st) == 0) chmod(to.c_str(), st.st_mode & 07777);
}

std::string ExampleProgram(const std::string& exe) { return std::string(VARNEL_EXAMPLES_DIR) + "/" + exe; }
std::string DistFile(const std::string& name) { return std::string(VARNEL_DIST_DIR) + "/" + name; }

namespace {

// Splits a UTF-8 text into its characters.
std::vector<std::string> Characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xE2, which starts the box-drawing characters, means 3
    // bytes.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

RunResult RunScripted(const std::string& program, const std::string& cwd, const std::string& keys,
                      std::map<std::string, std::string> env, const std::vector<std::string>& args,
                      const std::string& clock) {
  TempDir dumpDir;
  ProcessSpec spec;
  spec.program = program;
  spec.cwd = cwd;
  spec.input = keys;
  spec.args = args;
  // These three settings replace any the caller passed under the same names.
  env["VARNEL_SCREEN_DUMP"] = dumpDir.file("screen.txt");
  env["VARNEL_CLOCK"] = clock;
  env["VARNEL_SOUND_LOG"] = dumpDir.file("sound.txt");
  spec.env = env;
  spec.unsetEnv = {"VARNEL_MASTER_ENV", "NO_COLOR"};
  // A master environment file chosen by the caller must stay set, so its name is left off the
  // list.
  if (env.count("VARNEL_MASTER_ENV") != 0) spec.unsetEnv = {"NO_COLOR"};
  RunResult r;
  r.process = RunProcess(spec);
  ScreenDump dump = ParseScreenDump(ReadFileBytes(dumpDir.file("screen.txt")));
  r.screen = dump.rows;
  r.attributes = dump.attributes;
  return r;
}

std::string ScreenText(const RunResult& r, int row, int col, int count) {
  if (row < 1 || row > static_cast<int>(r.screen.size())) return "";
  std::vector<std::string> chars = Characters(r.screen[row - 1]);
  std::string out;
  // Cells past the end of the row read as spaces, so the result has count characters whenever the
  // row exists.
  for (int c = col; c < col + count; ++c) out += c <= static_cast<int>(chars.size()) ? chars[c - 1] : " ";
  return out;
}

std::string ScreenAttr(const RunResult& r, int row, int col) {
  if (row < 1 || row > static_cast<int>(r.attributes.size())) return "";
  const std::string& line = r.attributes[row - 1];
  // Each cell takes two hex digits, so column 20 starts at index 38.
  const size_t at = static_cast<size_t>(col - 1) * 2;
  return at + 2 <= line.size() ? line.substr(at, 2) : "";
}
