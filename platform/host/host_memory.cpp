// Memory and the program's own file on the host.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bulk_storage.h"
#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

// The program's own file: whether it has been looked for, and the name it
// was started by; the host path it was found under lies with the large
// tables (most programs never ask for it).
struct OwnFileState {
  bool found = false;
  const char* argv0 = nullptr;  // the program's own argv[0], there for its whole run
};
OwnFileState g_ownFile;
PLAT_BULK(g_ownPath) HostPath g_ownPath;

bool IsExecutableFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

bool RealPath(const char* path, HostPath* out) {
  char real[PATH_MAX];
  if (realpath(path, real) == nullptr) return false;
  HostPathSetC(out, real);
  return true;
}

bool FindOwnPath(HostPath* out) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = '\0';
    if (IsExecutableFile(buf)) {
      HostPathSet(out, buf, static_cast<size_t>(n));
      return true;
    }
  }
  return HostProgramFromArgv0(g_ownFile.argv0, out);
}

void EnsureOwnPath() {
  if (g_ownFile.found) return;
  if (!FindOwnPath(&g_ownPath)) HostPathSetC(&g_ownPath, "");
  g_ownFile.found = true;
}

}  // namespace

bool HostProgramFromArgv0(const char* argv0, HostPath* out) {
  if (argv0 == nullptr || argv0[0] == '\0') return false;
  if (strchr(argv0, '/') != nullptr) return IsExecutableFile(argv0) && RealPath(argv0, out);
  const char* p = getenv("PATH");
  if (p == nullptr) p = "";
  size_t nameLength = strlen(argv0);
  for (;;) {
    const char* colon = strchr(p, ':');
    size_t n = colon != nullptr ? static_cast<size_t>(colon - p) : strlen(p);
    HostPath candidate;
    if (n == 0) {
      HostPathSetC(&candidate, ".");
    } else {
      HostPathSet(&candidate, p, n);
    }
    if (n < kHostPathRoom && HostPathJoin(&candidate, argv0, nameLength) &&
        IsExecutableFile(candidate.text)) {
      return RealPath(candidate.text, out);
    }
    if (colon == nullptr) return false;
    p = colon + 1;
  }
}

void HostMemoryStart(int argc, char** argv) {
  g_ownFile.argv0 = argc > 0 && argv != nullptr ? argv[0] : nullptr;
  g_ownFile.found = false;
}

const char* HostOwnPath() {
  EnsureOwnPath();
  return g_ownPath.text;
}

bool PlatOwnHostPath(char* out, size_t size) {
  const char* path = HostOwnPath();
  size_t n = strlen(path);
  if (n == 0 || out == nullptr || n + 1 > size) return false;
  memcpy(out, path, n + 1);
  return true;
}

int PlatOpenOwnFile(int* handle) {
#ifdef VARNEL_TEST_SWITCHES
  int image = HostOwnFileImage();
  if (image >= 0) {
    *handle = image;
    return 0;
  }
#endif
  int fd = openat(AT_FDCWD, "/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const char* path = HostOwnPath();
    if (path[0] == '\0') return kDosFileNotFound;
    fd = openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno, true);
  }
  // The first file a program opens: where a standard descriptor was
  // closed at start, it would otherwise be taken for it.
  fd = HostAboveStandardFiles(fd);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  *handle = fd;
  return 0;
}

void* PlatAllocate(uint32_t size) { return calloc(size == 0 ? 1 : size, 1); }
