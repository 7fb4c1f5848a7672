// The folder that the self-extractor unpacks into, on DOS. DOS names are
// code page 437 as they stand and DOS finds an entry whatever its case, so
// an entry stands for a member when DOS gives the attributes of the
// member's name in the folder. A member is written to a temporary file
// that no member can be named (its name begins with '-', which the
// extractor refuses in a member), and renamed into place once it is whole
// and its CRC checked.
#include <string.h>

#include "dist/tools/extract_folder.h"
#include "platform/platform.h"

namespace {

constexpr int kDosAccessDenied = 5;

struct FileSink {
  int handle;
  bool full;
  bool failed;
};

bool WriteToFile(void* context, const uint8_t* bytes, size_t count) {
  FileSink* f = static_cast<FileSink*>(context);
  uint32_t wrote = 0;
  if (PlatWrite(f->handle, bytes, static_cast<uint32_t>(count), &wrote) != 0) {
    f->failed = true;
    return false;
  }
  if (wrote != count) {  // DOS writes fewer bytes when the disk is full
    f->full = true;
    return false;
  }
  return true;
}

// The reason for a DOS error code, as the Linux form gives strerror's.
const char* ReasonFor(int error) {
  switch (error) {
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    default:
      return "DOS refused it";
  }
}

}  // namespace

ExtractFolder::~ExtractFolder() = default;

bool ExtractFolder::Open(const char* named, const char** reason) {
  size_t n = strlen(named);
  if (n + 2 > sizeof folder_) {
    *reason = "name too long";
    return false;
  }
  memcpy(folder_, named, n);
  // "C:" and "C:\" name a folder of their own; a name is joined to them
  // without another backslash.
  if (n != 0 && named[n - 1] != '\\' && named[n - 1] != ':') folder_[n++] = '\\';
  folder_[n] = 0;
  if (n != 0) {
    uint8_t attributes = 0;
    if (PlatGetAttributes(named, &attributes) != 0 || (attributes & kAttrDirectory) == 0) {
      *reason = "no directory";
      return false;
    }
  }
  return true;
}

bool ExtractFolder::Existing(const char* member, char* shown) const {
  char path[sizeof folder_ + 13];
  const size_t n = strlen(folder_);
  memcpy(path, folder_, n);
  memcpy(path + n, member, strlen(member) + 1);
  uint8_t attributes = 0;
  if (PlatGetAttributes(path, &attributes) != 0) return false;
  memcpy(shown, member, strlen(member) + 1);  // DOS keeps names in capitals
  return true;
}

ExtractFolder::Result ExtractFolder::Replace(const char* member, const LzhEntry& entry, bool,
                                             const char** reason) {
  char path[sizeof folder_ + 13];
  char temporary[sizeof folder_ + 13];
  const size_t n = strlen(folder_);
  memcpy(path, folder_, n);
  memcpy(path + n, member, strlen(member) + 1);
  memcpy(temporary, folder_, n);
  // "-UNPACK0.TMP" with a serial number at the end of its base, the first
  // name that does not exist yet.
  uint8_t attributes = 0;
  do {
    memcpy(temporary + n, "-UNPACK0.TMP", 13);
    unsigned v = serial_++;
    for (int at = 7; at >= 1 && v != 0; --at, v /= 10)
      temporary[n + static_cast<size_t>(at)] = static_cast<char>('0' + v % 10);
  } while (PlatGetAttributes(temporary, &attributes) == 0 && serial_ < 100000);
  int out = -1;
  const int created = PlatCreate(temporary, &out);
  if (created != 0) {
    *reason = ReasonFor(created);
    return Result::kFailed;
  }
  FileSink sink = {out, false, false};
  const LzhFault fault = LzhUnpackEntry(entry, WriteToFile, &sink);
  const bool closed = PlatClose(out) == 0;
  Result result = Result::kWritten;
  if (sink.full) {
    *reason = "disk full";
    result = Result::kDiskFull;
  } else if (sink.failed || !closed) {
    *reason = "write error";
    result = Result::kFailed;
  } else if (fault != LzhFault::kNone) {
    *reason = "the archive is damaged";
    result = Result::kDamaged;
  } else {
    // DOS renames only onto a free name: the rename takes the old file
    // away first, and refuses one that is read-only or a directory.
    const int renamed = PlatRename(temporary, path);
    if (renamed == 0) return Result::kWritten;
    *reason = ReasonFor(renamed);
    result = Result::kFailed;
  }
  PlatDelete(temporary);
  return result;
}
