// Memory and the program's own file on the host.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_internal.h"
#include "platform/platform.h"

namespace {

std::string g_ownPath;
std::string g_argv0;
bool g_ownPathFound = false;

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

}  // namespace

std::string HostProgramFromArgv0(const std::string& argv0) {
  if (argv0.empty()) return std::string();
  if (argv0.find('/') != std::string::npos) {
    return IsExecutableFile(argv0) ? RealPath(argv0) : std::string();
  }
  const char* path = getenv("PATH");
  std::string list = path != nullptr ? path : "";
  size_t start = 0;
  for (;;) {
    size_t end = list.find(':', start);
    std::string dir = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = HostJoin(dir.empty() ? std::string(".") : dir, argv0);
    if (IsExecutableFile(candidate)) return RealPath(candidate);
    if (end == std::string::npos) return std::string();
    start = end + 1;
  }
}

namespace {

std::string FindOwnPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = '\0';
    if (IsExecutableFile(buf)) return std::string(buf);
  }
  return HostProgramFromArgv0(g_argv0);
}

void EnsureOwnPath() {
  if (g_ownPathFound) return;
  g_ownPath = FindOwnPath();
  g_ownPathFound = true;
}

}  // namespace

void HostMemoryStart(int argc, char** argv) {
  g_argv0 = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
  g_ownPathFound = false;
  EnsureOwnPath();
}

const std::string& HostOwnPath() {
  EnsureOwnPath();
  return g_ownPath;
}

bool PlatOwnHostPath(char* out, size_t size) {
  const std::string& path = HostOwnPath();
  if (path.empty() || out == nullptr || path.size() + 1 > size) return false;
  memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

int PlatOpenOwnFile(int* handle) {
  int image = HostOwnFileImage();
  if (image >= 0) {
    *handle = image;
    return 0;
  }
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const std::string& path = HostOwnPath();
    if (path.empty()) return 2;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno, true);
  }
  *handle = fd;
  return 0;
}

void* PlatAllocate(uint32_t size) { return calloc(size == 0 ? 1 : size, 1); }
