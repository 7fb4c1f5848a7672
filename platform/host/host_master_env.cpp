// The master environment on the host: every change is appended to the
// journal named by VARNEL_MASTER_ENV, from which the shell hook applies it
// to the user's shell once the program has ended.
//
// The journal is a file of NUL-ended NAME=value records in host form (PATH
// converted back, other values as UTF-8, an empty value meaning "removed"). Its first record is
// the mark VARNEL_JOURNAL=1, written when the file is empty: a program
// appends only to a file that begins with the mark (or is empty), and the
// hook empties only such a file, so that neither ever writes into or
// empties a file of the user's that merely bears the name. A file that is
// not a regular file, is a symbolic link, has a second hard link or
// belongs to someone else is refused without being read or written; a
// FIFO or device is never opened in a way that could block.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"

namespace {

const char kJournalMark[] = "VARNEL_JOURNAL=1";  // with its NUL: the first record
constexpr size_t kMarkSize = sizeof kJournalMark;

// The longest values the hook accepts: 255 code page 437 characters as
// UTF-8 (at most 3 bytes each), and for PATH the host form of a 255-character
// DOS path list, whose drive letters may stand for long host folders.
constexpr size_t kMaxValue = 765;
constexpr size_t kMaxPathValue = 4096;
constexpr size_t kMaxName = 256;

// A record under construction in a fixed buffer.
struct Record {
  char bytes[kMarkSize + kMaxName + 1 + kMaxPathValue + 1];
  size_t length = 0;
  bool overflow = false;
};

void Append(Record* r, const char* s, size_t n) {
  if (n > sizeof r->bytes - r->length) {
    r->overflow = true;
    return;
  }
  memcpy(r->bytes + r->length, s, n);
  r->length += n;
}

void AppendC(Record* r, const char* s) { Append(r, s, strlen(s)); }

// A value in host form, by the platform's one rule for text going out:
// UTF-8 already (the environment the program started with) keeps its
// bytes, code page 437 has its upper half written as UTF-8.
void AppendHostValue(Record* r, const char* value) {
  HostBuffer host;
  HostAppendFromDos(&host, value, strlen(value));
  if (host.failed) {
    r->overflow = true;
    return;
  }
  Append(r, HostBufferText(&host), host.length);
}

// The record for one change: NAME=value and its zero byte. False when the
// value in host form is longer than the hook would take, or when a PATH
// that is set names no folder the host has (its record would remove the
// shell's PATH).
bool MakeRecord(const char* name, const char* value, Record* r) {
  const size_t nameLength = strlen(name);
  if (nameLength > kMaxName) return false;
  Append(r, name, nameLength);
  AppendC(r, "=");
  const size_t valueStart = r->length;
  const bool path = HostIsPathList(name, nameLength);
  if (path) {
    HostBuffer host;
    HostPathListFromDos(value, &host);
    if (host.failed) return false;
    Append(r, HostBufferText(&host), host.length);
  } else {
    AppendHostValue(r, value);
  }
  const size_t valueLength = r->length - valueStart;
  if (r->overflow || valueLength > (path ? kMaxPathValue : kMaxValue)) return false;
  if (path && valueLength == 0 && value[0] != 0) return false;
  Append(r, "", 1);
  return !r->overflow;
}

// Opens the journal for appending without following a link, without
// blocking on a FIFO and without opening anything that is not a regular
// file. A new file gets mode 0600 (less the umask), an existing one keeps
// its mode. -1 when refused.
int OpenJournal(const char* path) {
  struct stat before;
  const bool existed = lstat(path, &before) == 0;
  if (existed && !S_ISREG(before.st_mode)) return -1;
  const int fd = open(
      path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st;
  const bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                    st.st_nlink == 1 &&
                    (!existed || (st.st_dev == before.st_dev && st.st_ino == before.st_ino));
  if (!ours) {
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

bool WriteAll(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Whether a file that is not empty begins with the journal's mark.
bool BeginsWithMark(int fd) {
  char head[kMarkSize];
  size_t got = 0;
  while (got < kMarkSize) {
    const ssize_t n = pread(fd, head + got, kMarkSize - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return memcmp(head, kJournalMark, kMarkSize) == 0;
}

// Appends the record, behind the mark when the journal is new. A record
// that cannot be written whole (disk full, file-size limit) is cut off
// again, so the hook never applies part of a value. Called under the lock.
bool AppendRecord(int fd, const Record& rec) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_nlink != 1) return false;
  Record out;
  if (st.st_size == 0) {
    Append(&out, kJournalMark, kMarkSize);
  } else if (!BeginsWithMark(fd)) {
    return false;
  }
  Append(&out, rec.bytes, rec.length);
  if (out.overflow) return false;
  if (WriteAll(fd, out.bytes, out.length)) return true;
  if (ftruncate(fd, st.st_size) != 0) {
    // Nothing more can be done; the failure is reported all the same.
  }
  return false;
}

}  // namespace

bool PlatMasterChanged(const char* name, const char* value) {
  const char* path = getenv("VARNEL_MASTER_ENV");
  if (path == nullptr || path[0] == 0) return true;
  if (name == nullptr || name[0] == 0) return false;
  Record rec;
  if (!MakeRecord(name, value == nullptr ? "" : value, &rec)) return false;
  const int fd = OpenJournal(path);
  if (fd < 0) return false;
  bool ok = Lock(fd, LOCK_EX);
  if (ok) {
    ok = AppendRecord(fd, rec);
    Lock(fd, LOCK_UN);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}
