// The master environment on the host: every change is appended to the
// file named by VARNEL_MASTER_ENV, from which the shell hook applies it to
// the user's shell once the program has ended.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_internal.h"
#include "platform/platform.h"

namespace {

// One record: NAME=value and its zero byte, PATH in host form.
std::string Record(const char* name, const char* value) {
  std::string v = value;
  if (strcmp(name, "PATH") == 0 && !v.empty()) {
    HostBuffer host;
    HostPathListFromDos(value, &host);
    v = HostBufferText(&host);
  }
  std::string r = name;
  r += '=';
  r += v;
  r.push_back('\0');
  return r;
}

// Opens the file for appending without following a link at its last
// component; a new file gets mode 0600 (less the umask), an existing one
// keeps its mode. Only a regular file of our own is written to. -1 when
// refused.
int OpenForAppend(const char* path) {
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Lock(int fd, int operation) {
  while (flock(fd, operation) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool PlatMasterChanged(const char* name, const char* value) {
  const char* path = getenv("VARNEL_MASTER_ENV");
  if (path == nullptr || path[0] == 0) return true;
  if (name == nullptr || name[0] == 0) return false;
  int fd = OpenForAppend(path);
  if (fd < 0) return false;
  bool ok = Lock(fd, LOCK_EX);
  if (ok) {
    // A record that cannot be written whole (disk full, file-size limit)
    // is cut off again, so the hook never applies part of a value.
    struct stat st;
    bool sized = fstat(fd, &st) == 0;
    ok = sized && WriteAll(fd, Record(name, value == nullptr ? "" : value));
    if (!ok && sized) (void)!ftruncate(fd, st.st_size);
    Lock(fd, LOCK_UN);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}
