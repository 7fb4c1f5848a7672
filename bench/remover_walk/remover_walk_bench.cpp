// Runs WENTRAX over generated trees mapped as drive X: and reports the wall
// time and the peak memory of each run. Shapes: a wide tree (many folders
// waiting on the directory stack at once), a deep tree (paths of thousands
// of characters) and a bushy one (many folders and files, a few of them
// listed). Each run answers Y, then N, so every listed file is erased.
//
//   remover_walk_bench [WENTRAX.EXE]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void MakeFile(const std::string& path) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) close(fd);
}

std::string MakeRoot() {
  char pattern[] = "/tmp/remover-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) {
    perror("mkdtemp");
    exit(1);
  }
  return dir;
}

// folders x folders x files, with one listed file in every folder.
int Bushy(const std::string& root, int width, int files) {
  int listed = 0;
  for (int a = 0; a < width; ++a) {
    const std::string da = root + "/A" + std::to_string(a);
    mkdir(da.c_str(), 0755);
    for (int b = 0; b < width; ++b) {
      const std::string db = da + "/B" + std::to_string(b);
      mkdir(db.c_str(), 0755);
      for (int f = 0; f < files; ++f) MakeFile(db + "/F" + std::to_string(f) + ".TXT");
      MakeFile(db + "/GUIDE.DOC");
      ++listed;
    }
  }
  return listed;
}

int Wide(const std::string& root, int folders) {
  for (int i = 0; i < folders; ++i) {
    const std::string d = root + "/D" + std::to_string(i);
    mkdir(d.c_str(), 0755);
    MakeFile(d + "/MENU.VRL");
  }
  return folders;
}

int Deep(const std::string& root, int levels) {
  std::string d = root;
  for (int i = 0; i < levels; ++i) {
    d += "/level" + std::to_string(i);
    if (mkdir(d.c_str(), 0755) != 0) break;
  }
  MakeFile(d + "/DRAVOK.EXE");
  return 1;
}

void Run(const char* shape, const std::string& program, const std::string& root, int listed) {
  int toChild[2];
  if (pipe(toChild) != 0) return;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], 0);
    close(toChild[0]);
    close(toChild[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (chdir(root.c_str()) != 0) _exit(126);
    setenv("VARNEL_DRIVE_X", root.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  if (write(toChild[1], "YN", 2) != 2) perror("write");
  close(toChild[1]);
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("%-7s %8d listed files  %8.3f s  peak %6ld KiB  exit %d\n", shape, listed, seconds, usage.ru_maxrss,
         WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  const std::string cleanup = "rm -rf '" + root + "'";
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : VARNEL_BIN_DIR "/WENTRAX.EXE";
  for (int width : {10, 40}) {
    const std::string root = MakeRoot();
    const int listed = Bushy(root, width, 20);
    Run("bushy", program, root, listed);
  }
  for (int folders : {1000, 10000}) {
    const std::string root = MakeRoot();
    const int listed = Wide(root, folders);
    Run("wide", program, root, listed);
  }
  {
    const std::string root = MakeRoot();
    const int listed = Deep(root, 300);
    Run("deep", program, root, listed);
  }
  return 0;
}
