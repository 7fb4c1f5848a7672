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
//
// Names through which a tool the user runs later would run, load or read
// text of the value's choosing are never recorded (master_env_refused.def);
// the program says that the change could not be recorded. The journal's
// lock is waited for a second at most, and the journal is kept small: when
// a record would take it past kJournalCap bytes or kJournalRecords records,
// the older records of names recorded again are dropped first, so that a
// program changing a variable in a loop leaves one record of it and the
// hook's next prompt stays quick.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/bulk_storage.h"
#include "platform/host/host_internal.h"
#include "platform/host/host_terminal.h"
#include "platform/platform.h"

namespace {

// The refused patterns, each followed by a blank.
const char kRefused[] =
#define REFUSED(pattern) pattern " "
#include "platform/host/master_env_refused.def"
#undef REFUSED
    ;

// Whether `name` matches the pattern that ends at the next blank, in which
// '*' stands for any characters.
bool Matches(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != 0) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == ' ';
}

// A name the hook would set: a shell identifier in capitals, not beginning
// with '_', of no refused family.
bool Recordable(const char* name) {
  if (!((name[0] >= 'A' && name[0] <= 'Z'))) return false;
  for (const char* c = name; *c != 0; ++c) {
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
  }
  // PATH and the locale are the system's own. PROMPT is the DOS prompt
  // that the PROMPT command sets: it is recorded as that command's change,
  // and the hook never gives it to the shell, whose PROMPT it is not.
  if (strcmp(name, "PATH") == 0 || strcmp(name, "LANG") == 0 || strcmp(name, "LANGUAGE") == 0 ||
      strncmp(name, "LC_", 3) == 0 || strcmp(name, "PROMPT") == 0) {
    return true;
  }
  for (const char* p = kRefused; *p != 0; p = strchr(p, ' ') + 1) {
    if (Matches(p, name)) return false;
  }
  return true;
}

// How long a program waits for a journal that another holds locked, and
// how often it looks again meanwhile.
constexpr long kLockWaitMs = 1000;
constexpr int kLockRetryMs = 10;
// The journal's largest size and most records (besides the mark): the hook
// reads and applies it at the next prompt in a few milliseconds. Below
// kCountFrom bytes it cannot hold too many records.
constexpr size_t kJournalCap = 64 * 1024;
constexpr size_t kJournalRecords = 256;
constexpr size_t kCountFrom = kJournalRecords * 3;  // "A=" and its NUL, the shortest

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
  const int fd =
      openat(AT_FDCWD, path,
             O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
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

long MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The exclusive lock, waited for at most kLockWaitMs; a break (Ctrl-C or
// SIGINT while break checking is on) ends the wait and the program at once.
bool LockExclusive(int fd) {
  const long deadline = MonotonicMs() + kLockWaitMs;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (MonotonicMs() >= deadline) return false;
    HostTerminalPause(kLockRetryMs);
  }
}

void Unlock(int fd) {
  while (flock(fd, LOCK_UN) != 0 && errno == EINTR) {
  }
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  HostSignalsArm();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, into + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Whether a file that is not empty begins with the journal's mark.
bool BeginsWithMark(int fd) {
  char head[kMarkSize];
  return ReadAll(fd, head, kMarkSize) && memcmp(head, kJournalMark, kMarkSize) == 0;
}

size_t NameLength(const char* record) {
  const char* eq = strchr(record, '=');
  return eq == nullptr ? strlen(record) : static_cast<size_t>(eq - record);
}

// The journal's bytes while it is compacted.
PLAT_BULK(g_journal) char g_journal[kJournalCap];

bool SameName(const char* a, const char* b) {
  const size_t n = NameLength(a);
  return n == NameLength(b) && memcmp(a, b, n) == 0;
}

// The records behind the mark in a journal of `size` bytes; more than
// kJournalRecords when it cannot be read.
size_t RecordCount(int fd, size_t size) {
  if (size > sizeof g_journal || !ReadAll(fd, g_journal, size)) return kJournalRecords + 1;
  size_t count = 0;
  for (size_t at = kMarkSize; at < size; ++at) count += g_journal[at] == 0 ? 1 : 0;
  return count;
}

// Rewrites the journal (of `size` bytes, behind its mark) with only the
// last record of each name, leaving out the name of `rec` too, which is
// recorded next. False, the journal as it was, when it cannot be read or
// the record would still not fit.
bool Compact(int fd, size_t size, const Record& rec) {
  if (size > sizeof g_journal || !ReadAll(fd, g_journal, size) ||
      memcmp(g_journal, kJournalMark, kMarkSize) != 0) {
    return false;
  }
  // Each record is kept when no later one, nor `rec`, has its name; the
  // kept ones move down in their order. A journal holds at most
  // kJournalRecords records, so comparing each with the later ones is quick.
  size_t length = kMarkSize, kept = 0;
  for (size_t at = kMarkSize; at < size;) {
    const char* record = g_journal + at;
    const char* end = static_cast<const char*>(memchr(record, 0, size - at));
    if (end == nullptr) break;  // a record cut off: left out
    const size_t next = static_cast<size_t>(end - g_journal) + 1;
    bool later = SameName(record, rec.bytes);
    for (size_t k = next; !later && k < size;) {
      const char* e = static_cast<const char*>(memchr(g_journal + k, 0, size - k));
      if (e == nullptr) break;
      later = SameName(record, g_journal + k);
      k = static_cast<size_t>(e - g_journal) + 1;
    }
    if (!later) {
      memmove(g_journal + length, record, next - at);
      length += next - at;
      ++kept;
    }
    at = next;
  }
  if (length + rec.length > kJournalCap || kept + 1 > kJournalRecords) return false;
  // The journal is opened for appending: emptied, then written anew.
  if (ftruncate(fd, 0) != 0) return false;
  return WriteAll(fd, g_journal, length);
}

// Appends the record, behind the mark when the journal is new, making room
// first when the journal would grow past kJournalCap. A record that cannot
// be written whole (disk full, file-size limit) is cut off again, so the
// hook never applies part of a value. Called under the lock.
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
  off_t before = st.st_size;
  const size_t size = static_cast<size_t>(before);
  if (size + out.length > kJournalCap ||
      (size >= kCountFrom && RecordCount(fd, size) + 1 > kJournalRecords)) {
    if (!Compact(fd, static_cast<size_t>(before), rec) || fstat(fd, &st) != 0) return false;
    before = st.st_size;
  }
  if (WriteAll(fd, out.bytes, out.length)) return true;
  if (ftruncate(fd, before) != 0) {
    // Nothing more can be done; the failure is reported all the same.
  }
  return false;
}

}  // namespace

bool PlatMasterChanged(const char* name, const char* value) {
  const char* path = getenv("VARNEL_MASTER_ENV");
  if (path == nullptr || path[0] == 0) return true;
  if (name == nullptr || !Recordable(name)) return false;
  Record rec;
  if (!MakeRecord(name, value == nullptr ? "" : value, &rec)) return false;
  const int fd = OpenJournal(path);
  if (fd < 0) return false;
  bool ok = LockExclusive(fd);
  if (ok) {
    ok = AppendRecord(fd, rec);
    Unlock(fd);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}
