// Builds self-extracting programs of 5,000, 10,000 and 20,000 small
// members and reports the wall time of unpacking each into an empty folder,
// and again into the same folder with every member answered N (each name
// then matches an entry of a full folder). The time per member should stay
// about the same as the members grow.
//
//   self_extract_bench [STUB]
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "dist/tools/lzh_archive.h"
#include "dist/tools/self_extract_format.h"

namespace {

// A file that cannot be opened gives an empty vector, just as an empty file does, so the caller
// tests only for emptiness.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  return bytes;
}

// The result is the stub, the archive, the four bytes of kSelfExtractMark and the archive's offset
// in four bytes, in that order. An unreadable stub or a failed write ends the whole benchmark.
std::string MakeProgram(const std::string& stub, const std::string& dir, int members) {
  std::vector<LzhMember> list;
  for (int i = 0; i < members; ++i) {
    char name[16];
    // Seven padded digits keep every name at 12 characters, such as F0000042.TXT, which fits the
    // buffer with its NUL.
    snprintf(name, sizeof name, "F%07d.TXT", i);
    LzhMember m;
    m.name = name;
    const std::string text = "member " + std::to_string(i) + " of the benchmark archive\r\n";
    m.data.assign(text.begin(), text.end());
    list.push_back(std::move(m));
  }
  std::vector<uint8_t> archive;
  std::string error;
  if (!LzhWrite(list, &archive, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    exit(1);
  }
  std::vector<uint8_t> program = ReadAll(stub);
  if (program.empty()) {
    fprintf(stderr, "cannot read %s\n", stub.c_str());
    exit(1);
  }
  // Taken before the archive is appended, while the size still equals the position of the
  // archive's first byte.
  const uint32_t offset = static_cast<uint32_t>(program.size());
  program.insert(program.end(), archive.begin(), archive.end());
  program.insert(program.end(), kSelfExtractMark, kSelfExtractMark + 4);
  // Low byte first: an offset of 0x00012345 is stored as 45 23 01 00.
  for (int shift = 0; shift < 32; shift += 8)
    program.push_back(static_cast<uint8_t>(offset >> shift));
  std::string path = dir + "/BENCH.EXE";
  FILE* f = fopen(path.c_str(), "wb");
  // fclose counts as part of the write, since buffered bytes may reach the file only there.
  if (f == nullptr || fwrite(program.data(), 1, program.size(), f) != program.size() ||
      fclose(f) != 0) {
    perror(path.c_str());
    exit(1);
  }
  // fopen creates the file without execute permission, which execl in Run needs.
  chmod(path.c_str(), 0755);
  return path;
}

// Runs the program into `into` with `keys` as its input; seconds taken.
double Run(const std::string& program, const std::string& into, const std::string& keysFile) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(keysFile.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    execl(program.c_str(), program.c_str(), into.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit does not flush the stdio buffers inherited from the
    // parent, so a buffered table heading is not printed twice; the 127 makes the parent stop.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "the self-extractor failed (status %d)\n", status);
    exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string stub = argc > 1 ? argv[1] : VARNEL_SFX_STUB;
  printf("%8s  %12s  %12s  %14s\n", "members", "empty (s)", "all N (s)", "us per member");
  for (int members : {5000, 10000, 20000}) {
    char pattern[] = "/tmp/sfx-bench-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr) {
      perror("mkdtemp");
      return 1;
    }
    const std::string dir = root;
    const std::string program = MakeProgram(stub, dir, members);
    const std::string into = dir + "/into";
    mkdir(into.c_str(), 0755);
    const std::string keys = dir + "/keys";
    FILE* k = fopen(keys.c_str(), "wb");
    // One key for each member. The file must be closed before the run, or the child could miss
    // keys still buffered here.
    for (int i = 0; i < members; ++i) fputc('n', k);
    fclose(k);
    // The order matters: this run fills the folder, so the next one meets every name already
    // there.
    const double empty = Run(program, into, "/dev/null");
    const double answered = Run(program, into, keys);
    // Only the empty-folder run counts here: 0.5 s for 5,000 members gives 100.0 us.
    printf("%8d  %12.3f  %12.3f  %14.1f\n", members, empty, answered, empty * 1e6 / members);
    const std::string clean = "rm -rf '" + dir + "'";
    if (system(clean.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
  }
  return 0;
}
