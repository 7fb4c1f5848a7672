/*
 * Holds one target folder open and unpacks archive members into it, matching names without regard
 * to the case of a to z. Open has to succeed first: it keeps the folder's descriptor and a sorted
 * snapshot of the entries, with names_ holding the text and sorted_ pointing into it. Existing and
 * Replace turn a member's DOS name into its host form and look it up there through EntryOf.
 * Replace writes a temporary file and renames it over the target last, so a failed unpacking
 * leaves the old file as it was.
 */
#include "dist/tools/extract_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform_host.h"

namespace {

// Folds ASCII alone, whatever the locale, so the bytes of UTF-8 sequences pass unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compared with a to z taken as A to Z.
int CompareFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(Upper(*a));
    const unsigned char y = static_cast<unsigned char>(Upper(*b));
    if (x != y || x == 0) return x < y ? -1 : x > y ? 1 : 0;
  }
}

int BySortOrder(const void* a, const void* b) {
  const char* x = *static_cast<const char* const*>(a);
  const char* y = *static_cast<const char* const*>(b);
  const int folded = CompareFolded(x, y);
  // The folded order has to come first, because EntryOf's binary search compares folded names.
  // Bytes break the tie, which puts README before readme whatever order readdir gave.
  return folded != 0 ? folded : strcmp(x, y);
}

bool NoRoomLeft(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// "<prefix><n>.tmp": a temporary name that is no 8.3 name, so no member
// can have it.
void TemporaryName(char* out, unsigned long pid, unsigned serial) {
  char digits[48];
  int n = 0;
  // Digits come out lowest first, so the serial is stored before the process number and the whole
  // is copied backwards: 1234 and 7 are held as 7-4321 and give .unpack-1234-7.tmp.
  for (unsigned v = serial;; v /= 10) {
    digits[n++] = static_cast<char>('0' + v % 10);
    if (v < 10) break;
  }
  digits[n++] = '-';
  for (unsigned long v = pid;; v /= 10) {
    digits[n++] = static_cast<char>('0' + v % 10);
    if (v < 10) break;
  }
  memcpy(out, ".unpack-", 8);
  char* at = out + 8;
  while (n > 0) *at++ = digits[--n];
  memcpy(at, ".tmp", 5);
}

// Shared by Replace and WriteToFile; error keeps the cause of a failed write, which the callback's
// bool cannot carry.
struct FileSink {
  int fd;
  int error;
};

bool WriteToFile(void* context, const uint8_t* bytes, size_t count) {
  FileSink* f = static_cast<FileSink*>(context);
  // write may take fewer bytes than asked, so the rest is offered again from done onwards.
  for (size_t done = 0; done < count;) {
    const ssize_t n = write(f->fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      f->error = n < 0 ? errno : ENOSPC;  // a write of nothing: no room left
      return false;
    }
  }
  return true;
}

// The host form of a DOS name: code page 437 above 7Fh as UTF-8.
void HostFormOf(const char* name, char* out) {
  for (; *name != 0; ++name) out += PlatUtf8OfCp437(static_cast<uint8_t>(*name), out);
  *out = 0;
}

// The DOS form of a folder entry that stands for the member: the
// member's name with the case of a to z as the entry has it.
void EntryAsShown(const char* member, const char* entry, char* out) {
  // The entry must have matched the member's host form. Both then advance in step: one byte for
  // ASCII, otherwise the length of the character's UTF-8 form, whose bytes in skip are not used.
  for (; *member != 0; ++member) {
    const unsigned char c = static_cast<unsigned char>(*member);
    if (c < 0x80) {
      *out++ = *entry++;
    } else {
      char skip[4];
      entry += PlatUtf8OfCp437(c, skip);
      *out++ = static_cast<char>(c);
    }
  }
  *out = 0;
}

}  // namespace

ExtractFolder::~ExtractFolder() {
  if (fd_ >= 0) close(fd_);
  free(sorted_);
  free(names_);
}

bool ExtractFolder::Open(const char* named, const char** reason) {
  static char hostPath[4096] = ".";
  if (named[0] != 0 && PlatHostName(named, hostPath, sizeof hostPath) != 0) {
    *reason = strerror(ENAMETOOLONG);
    return false;
  }
  fd_ = open(hostPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    *reason = strerror(errno);
    return false;
  }
  // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
  // fd_ stays open for Replace.
  const int listFd = dup(fd_);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (dir == nullptr) {
    *reason = strerror(errno);
    // The reason is taken before this, as close may change errno. A failed fdopendir leaves the
    // descriptor to be closed here.
    if (listFd >= 0) close(listFd);
    return false;
  }
  size_t used = 0, room = 0;
  bool full = false;
  while (const dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    const size_t n = strlen(e->d_name) + 1;
    if (used + n > room) {
      const size_t more = room * 2 + n + 4096;
      char* grown = static_cast<char*>(realloc(names_, more));
      // The old block is still valid and stays in names_ for the destructor to free.
      if (grown == nullptr) {
        full = true;
        break;
      }
      names_ = grown;
      room = more;
    }
    memcpy(names_ + used, e->d_name, n);
    used += n;
    ++count_;
  }
  closedir(dir);
  // An empty folder skips the allocation, since malloc(0) may return null and would pass for a
  // lack of memory.
  if (!full && count_ != 0) {
    sorted_ = static_cast<const char**>(malloc(count_ * sizeof *sorted_));
    full = sorted_ == nullptr;
  }
  if (full) {
    *reason = strerror(ENOMEM);
    return false;
  }
  const char* at = names_;
  // The pointers are set only now, because realloc may move the block while names are being added.
  for (size_t i = 0; i < count_; ++i, at += strlen(at) + 1) sorted_[i] = at;
  if (count_ != 0) qsort(sorted_, count_, sizeof *sorted_, BySortOrder);
  return true;
}

bool ExtractFolder::Existing(const char* member, char* shown) const {
  // Room for the 12 characters of an 8.3 name and the zero, at four bytes each; HostFormOf does
  // not check the length.
  char host[4 * 13];
  HostFormOf(member, host);
  const char* entry = EntryOf(host);
  if (entry != nullptr) EntryAsShown(member, entry, shown);
  return entry != nullptr;
}

const char* ExtractFolder::EntryOf(const char* name) const {
  // The first name that is not folded below `name`.
  size_t low = 0, high = count_;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (CompareFolded(sorted_[mid], name) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low == count_ || CompareFolded(sorted_[low], name) != 0) return nullptr;
  // Among names equal when folded the exact spelling wins, otherwise the first in byte order:
  // readme.txt finds README.TXT before Readme.txt.
  for (size_t i = low; i < count_ && CompareFolded(sorted_[i], name) == 0; ++i) {
    if (strcmp(sorted_[i], name) == 0) return sorted_[i];
  }
  return sorted_[low];
}

ExtractFolder::Result ExtractFolder::Replace(const char* memberName, const LzhEntry& member,
                                             bool executable, const char** reason) {
  char host[4 * 13];
  HostFormOf(memberName, host);
  const char* existing = EntryOf(host);
  // Keeping the entry's own spelling makes the rename replace it instead of adding a second name
  // that differs in case.
  const char* name = existing != nullptr ? existing : host;
  // A new name of our own; O_EXCL and O_NOFOLLOW make sure it is a new file
  // in this folder and nothing that stood there before.
  char temporary[64];
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    TemporaryName(temporary, static_cast<unsigned long>(getpid()), serial_++);
    out = openat(fd_, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 executable ? 0777 : 0666);
    // Only a name already taken is worth another try, with the next serial.
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const int error = errno;
    *reason = NoRoomLeft(error) ? "disk full" : strerror(error);
    return NoRoomLeft(error) ? Result::kDiskFull : Result::kFailed;
  }
  FileSink sink = {out, 0};
  const LzhFault fault = LzhUnpackEntry(member, WriteToFile, &sink);
  int error = sink.error;
  // Some file systems report a failed write only at close, so its result counts before the rename.
  if (close(out) != 0 && error == 0) error = errno;
  // A write error outranks a fault, since stopping the unpacker may itself produce one. The
  // archive is blamed only when writing and closing succeeded.
  const bool damaged = error == 0 && fault != LzhFault::kNone;
  if (!damaged && error == 0 && renameat(fd_, temporary, fd_, name) != 0) error = errno;
  if (damaged || error != 0) {
    unlinkat(fd_, temporary, 0);
    if (damaged) {
      *reason = "the archive is damaged";
      return Result::kDamaged;
    }
    *reason = NoRoomLeft(error) ? "disk full" : strerror(error);
    return NoRoomLeft(error) ? Result::kDiskFull : Result::kFailed;
  }
  return Result::kWritten;
}
