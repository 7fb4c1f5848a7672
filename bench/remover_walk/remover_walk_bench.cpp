// Runs WENTRAX over generated trees mapped as drive X: and reports the wall
// time and the peak memory of each run. Shapes: a wide tree (many folders
// waiting on the directory stack at once), deep trees (300, 1,000 and 2,000
// levels: paths of tens of thousands of characters, far past what the host
// takes as one path) and a bushy one (many folders and files, a few of them
// listed). Every listed file holds the product's GUIDE.DOC as built, so its
// content is read and recognised; each run answers Y, then N, so every one
// is erased. The time of the deep trees should grow about linearly with
// their depth.
//
// Then the walk against `find` over one tree of 100,000 files in 1,110
// folders (a README.DOC of another product in each folder, which WENTRAX
// opens and leaves): the median of interleaved runs of each and their
// ratio. Nothing in that tree is removed, so every run walks the same.
//
//   remover_walk_bench [WENTRAX.EXE]
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The content of every listed file: the product's GUIDE.DOC as built.
std::string g_guide = "x";

void WriteAt(int dir, const char* name, const std::string& bytes) {
  int fd = openat(dir, name, O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) perror(name);
  close(fd);
}

void MakeFile(const std::string& path) {
  const bool listed = path.size() >= 9 && path.compare(path.size() - 9, 9, "GUIDE.DOC") == 0;
  WriteAt(AT_FDCWD, path.c_str(), listed ? g_guide : std::string());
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
    MakeFile(d + "/GUIDE.DOC");
  }
  return folders;
}

// One folder in the next, each level reached from the one above, since the
// whole path soon passes what the host takes as one path. A listed file
// lies at every tenth level.
int Deep(const std::string& root, int levels) {
  int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  int listed = 0;
  for (int i = 0; i < levels && dir >= 0; ++i) {
    const std::string name = "level" + std::to_string(i);
    if (i % 10 == 0) {
      WriteAt(dir, "GUIDE.DOC", g_guide);
      ++listed;
    }
    mkdirat(dir, name.c_str(), 0755);
    const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(dir);
    dir = next;
  }
  if (dir >= 0) close(dir);
  return listed;
}

// 10 folders of 10 folders of 10 folders, each of the 1,000 deepest with
// 100 files: 100,000 files, one in a hundred another product's README.DOC.
void HundredThousand(const std::string& root) {
  for (int a = 0; a < 10; ++a) {
    const std::string da = root + "/A" + std::to_string(a);
    mkdir(da.c_str(), 0755);
    for (int b = 0; b < 10; ++b) {
      const std::string db = da + "/B" + std::to_string(b);
      mkdir(db.c_str(), 0755);
      for (int c = 0; c < 10; ++c) {
        const std::string dc = db + "/C" + std::to_string(c);
        mkdir(dc.c_str(), 0755);
        WriteAt(AT_FDCWD, (dc + "/README.DOC").c_str(), "another product's read-me\r\n");
        for (int f = 1; f < 100; ++f) WriteAt(AT_FDCWD, (dc + "/F" + std::to_string(f) + ".TXT").c_str(), "");
      }
    }
  }
}

// Seconds of one run of argv with `keys` on its standard input, output to
// /dev/null, the working directory and drive X: at `root`.
double TimeRun(const std::vector<std::string>& args, const std::string& root, const char* keys) {
  int toChild[2];
  if (pipe(toChild) != 0) return -1;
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
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(toChild[0]);
  const size_t n = strlen(keys);
  if (n > 0 && write(toChild[1], keys, n) != static_cast<ssize_t>(n)) perror("write");
  close(toChild[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AgainstFind(const std::string& program) {
  const std::string root = MakeRoot();
  HundredThousand(root);
  std::vector<double> walk, find;
  const std::vector<std::string> findArgs = {"/usr/bin/find", root};
  for (int turn = 0; turn < 7; ++turn) {
    walk.push_back(TimeRun({program}, root, "YN"));
    find.push_back(TimeRun(findArgs, root, ""));
  }
  std::sort(walk.begin(), walk.end());
  std::sort(find.begin(), find.end());
  const double w = walk[walk.size() / 2], f = find[find.size() / 2];
  printf("100,000 files: WENTRAX %.3f s, find %.3f s (medians of 7), ratio %.2f\n", w, f, w / f);
  const std::string cleanup = "rm -rf '" + root + "'";
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root.c_str());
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
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("%-9s %8d listed files  %8.3f s  peak %6ld KiB  exit %d\n", shape, listed, seconds,
         usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  const std::string cleanup = "rm -rf '" + root + "'";
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : VARNEL_BIN_DIR "/WENTRAX.EXE";
  {
    FILE* f = fopen(VARNEL_BIN_DIR "/../dist/stage/GUIDE.DOC", "rb");
    if (f != nullptr) {
      g_guide.clear();
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) g_guide.append(buffer, n);
      fclose(f);
    } else {
      fprintf(stderr, "no delivered GUIDE.DOC: listed files hold other bytes and stay\n");
    }
  }
  AgainstFind(program);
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
  for (int levels : {300, 1000, 2000}) {
    const std::string root = MakeRoot();
    const int listed = Deep(root, levels);
    char shape[16];
    snprintf(shape, sizeof shape, "deep%d", levels);
    Run(shape, program, root, listed);
  }
  return 0;
}
