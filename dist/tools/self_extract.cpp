// The self-extracting distribution: unpacks the archive appended to its
// own file into the current directory, or into the directory named as its
// one parameter. The whole archive is checked before anything is written:
// every header, every name and every member's bytes and CRC. The archive
// is read from the program's file a piece at a time and members are
// unpacked straight into their files through a small window, so memory
// stays the same whatever the archive holds; the same sources make the
// Linux program and the DOS one. An existing file is replaced only when
// the user says so, and only once its replacement has been written whole.
//
// Only DOS 8.3 names are unpacked, in capitals, and written as the host
// form of the name shown (extract_folder.h): a member can neither make a
// hidden file, an option-like name, a blank name or a device, nor be
// written under another name than the one the user read.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dist/tools/extract_folder.h"
#include "dist/tools/lzh_stream.h"
#include "dist/tools/self_extract_format.h"
#include "platform/platform.h"

namespace {

// All members together may declare at most this much: the product is a
// few megabytes, and a damaged archive must not keep the unpacker busy
// for minutes.
constexpr uint64_t kLargestArchiveContent = 256u << 20;

// Room for the folder's name as given, and how names are joined to it.
#ifdef VARNEL_DOS
constexpr size_t kPathRoom = 128;
constexpr char kSeparator = '\\';
#else
constexpr size_t kPathRoom = 4096;
constexpr char kSeparator = '/';
#endif

uint8_t g_attr = 0x07;

void Write(const char* s) { PlatConsoleWriteC(s, g_attr); }

void WriteNumber(uint64_t n) {
  char digits[24];
  int at = sizeof digits - 1;
  digits[at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  Write(digits + at);
}

void WriteCount(uint64_t n) {
  WriteNumber(n);
  Write(n == 1 ? " file" : " files");
}

[[noreturn]] void Fail(const char* a, const char* b = "", const char* c = "", const char* d = "",
                       const char* e = "") {
  Write(a);
  Write(b);
  Write(c);
  Write(d);
  Write(e);
  Write("\r\n");
  PlatExit(1);
}

bool ReadExactly(int handle, uint8_t* into, uint32_t count) {
  uint32_t got = 0;
  return PlatRead(handle, into, count, &got) == 0 && got == count;
}

// The program's own file, from which the archive is read a piece at a
// time: on DOS a program's data shares 64 KiB with its stack, far less
// than the archive. Short reads near one another (the headers) are served
// from one block.
struct OwnFile {
  int handle;
  uint32_t base;  // where the archive begins in the file
  uint32_t fileSize;
  uint32_t blockAt;  // the archive's bytes from here are in the block
  uint32_t blockLength;
  uint8_t block[512];
};

bool ReadFileAt(const OwnFile* f, uint32_t at, uint8_t* into, uint32_t count) {
  uint32_t position = 0;
  return at <= 0x7FFFFFFF &&
         PlatSeek(f->handle, static_cast<int32_t>(at), kSeekStart, &position) == 0 &&
         ReadExactly(f->handle, into, count);
}

bool ReadArchive(const void* context, uint32_t at, uint8_t* into, uint32_t count) {
  OwnFile* f = const_cast<OwnFile*>(static_cast<const OwnFile*>(context));
  if (count > sizeof f->block) return ReadFileAt(f, f->base + at, into, count);
  if (at < f->blockAt || uint64_t{at} + count > uint64_t{f->blockAt} + f->blockLength) {
    const uint32_t left = f->fileSize - f->base - at;  // the caller keeps `at` in the archive
    const uint32_t n = left < sizeof f->block ? left : static_cast<uint32_t>(sizeof f->block);
    f->blockLength = 0;
    if (n < count || !ReadFileAt(f, f->base + at, f->block, n)) return false;
    f->blockAt = at;
    f->blockLength = n;
  }
  memcpy(into, f->block + (at - f->blockAt), count);
  return true;
}

// The archive behind the extractor, found through the trailer.
LzhBytes OpenOwnArchive() {
  static OwnFile own;
  if (PlatOpenOwnFile(&own.handle) != 0) Fail("Cannot open the program's own file.");
  uint32_t size = 0;
  uint8_t trailer[kSelfExtractTrailerSize];
  uint32_t position = 0;
  if (PlatFileSize(own.handle, &size) != 0 || size < kSelfExtractTrailerSize ||
      PlatSeek(own.handle, static_cast<int32_t>(size - kSelfExtractTrailerSize), kSeekStart,
               &position) != 0 ||
      !ReadExactly(own.handle, trailer, kSelfExtractTrailerSize) ||
      memcmp(trailer, kSelfExtractMark, sizeof kSelfExtractMark) != 0) {
    Fail("This program carries no archive.");
  }
  const uint32_t offset =
      static_cast<uint32_t>(trailer[4] | (trailer[5] << 8) | (trailer[6] << 16)) |
      (static_cast<uint32_t>(trailer[7]) << 24);
  if (offset > size - kSelfExtractTrailerSize) Fail("The archive is damaged: bad trailer.");
  own.base = offset;
  own.fileSize = size;
  own.blockAt = own.blockLength = 0;
  return LzhBytes{ReadArchive, &own, size - kSelfExtractTrailerSize - offset};
}

bool IsDevice(const char* base, size_t n) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* d : kDevices) {
    if (strlen(d) == n && memcmp(base, d, n) == 0) return true;
  }
  return n == 4 && (memcmp(base, "COM", 3) == 0 || memcmp(base, "LPT", 3) == 0) && base[3] >= '0' &&
         base[3] <= '9';
}

// A DOS 8.3 name as the product's names are: a base of 1 to 8 and an
// optional extension of 1 to 3 characters, each a capital, a digit, one of
// the marks DOS allows in names, or a code page 437 character above 7Fh
// but the blank FFh. Refused besides: a first character '-' (an option to
// every host tool) or E5h (the mark of a deleted entry), and the DOS
// devices, with any extension.
bool IsDosName(const char* name, size_t length) {
  if (length == 0 || length > 12) return false;
  size_t dot = length;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '.') {
      if (dot != length) return false;
      dot = i;
      continue;
    }
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    (c != 0 && strchr("!#$%&'()-@^_{}~", c) != nullptr) || (c >= 0x80 && c != 0xFF);
    if (!ok) return false;
  }
  const size_t extension = dot == length ? 0 : length - dot - 1;
  if (dot == 0 || dot > 8 || (dot != length && (extension == 0 || extension > 3))) return false;
  if (name[0] == '-' || static_cast<unsigned char>(name[0]) == 0xE5) return false;
  return !IsDevice(name, dot);
}

bool EndsWith(const char* s, const char* tail) {
  const size_t n = strlen(s), t = strlen(tail);
  return n >= t && strcmp(s + n - t, tail) == 0;
}

bool AnswerIsYes() {
  uint8_t key = PlatReadKey();
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
  return key == 'Y';
}

bool Discard(void*, const uint8_t*, size_t) { return true; }

int ByName(const void* a, const void* b) {
  return strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

[[noreturn]] void FailDamaged(LzhFault fault, const LzhEntry& e) {
  if (LzhFaultNamesMember(fault))
    Fail("The archive is damaged: member ", e.name, " ", LzhFaultText(fault), ".");
  Fail("The archive is damaged: ", LzhFaultText(fault), ".");
}

// Goes through the whole archive: headers, names, sizes, every member's
// bytes and CRC, and no name twice. Returns the number of members.
size_t CheckArchive(const LzhBytes& a) {
  uint32_t at = 0;
  size_t count = 0;
  uint64_t declared = 0;
  LzhEntry e;
  LzhFault fault;
  LzhStep step;
  while ((step = LzhNextEntry(a, &at, &e, &fault)) == LzhStep::kMember) {
    ++count;
    if (!IsDosName(e.name, e.nameLength)) {
      char number[24];
      char* p = number + sizeof number - 1;
      *p = 0;
      for (size_t n = count; n != 0; n /= 10) *--p = static_cast<char>('0' + n % 10);
      Fail("The archive is damaged: member ", p, " has no DOS 8.3 name.");
    }
    declared += e.originalSize;
    if (declared > kLargestArchiveContent)
      Fail("The archive is damaged: its members are too large.");
  }
  if (step == LzhStep::kDamaged) FailDamaged(fault, e);
  // Each name at most once: a second member of a name would overwrite the
  // first without a question.
  char(*names)[13] = static_cast<char(*)[13]>(malloc(count * 13 + 1));
  if (names == nullptr) Fail("Not enough memory to read the archive.");
  at = 0;
  for (size_t i = 0; i < count; ++i) {
    LzhNextEntry(a, &at, &e, &fault);
    fault = LzhUnpackEntry(e, Discard, nullptr);
    if (fault != LzhFault::kNone) FailDamaged(fault, e);
    memcpy(names[i], e.name, e.nameLength + 1);
  }
  qsort(names, count, sizeof *names, ByName);
  for (size_t i = 1; i < count; ++i) {
    if (strcmp(names[i - 1], names[i]) == 0)
      Fail("The archive is damaged: member ", names[i], " is there twice.");
  }
  free(names);
  return count;
}

enum class Outcome { kUnpacked, kKept, kFailed };

// Writes one member into the folder; `shown` is the folder as the user
// named it, for the messages.
Outcome Unpack(ExtractFolder* folder, const char* shown, const LzhEntry& m) {
  char target[kPathRoom + sizeof m.name + 1];
  size_t n = strlen(shown);
  memcpy(target, shown, n);
  if (n != 0 && shown[n - 1] != kSeparator && !(kSeparator == '\\' && shown[n - 1] == ':'))
    target[n++] = kSeparator;
  if (folder->Existing(m.name, target + n)) {
    Write(target);
    Write(" exists...Overwrite? (Y/N) ");
    const bool yes = AnswerIsYes();
    Write(yes ? "Y\r\n" : "N\r\n");
    if (!yes) return Outcome::kKept;
  } else {
    memcpy(target + n, m.name, m.nameLength + 1);
  }
  // Programs, and the runtime model that every compiled program copies,
  // must stay runnable after unpacking on the host.
  const bool program = EndsWith(m.name, ".EXE") || EndsWith(m.name, ".MDL");
  const char* reason = "";
  if (folder->Replace(m.name, m, program, &reason) != ExtractFolder::Result::kWritten) {
    Write(target);
    Write(" could not be written: ");
    Write(reason);
    Write("\r\n");
    return Outcome::kFailed;
  }
  Write("  ");
  Write(target);
  Write("  ");
  WriteNumber(m.originalSize);
  Write(" bytes\r\n");
  return Outcome::kUnpacked;
}

}  // namespace

int main(int argc, char** argv) {
  PlatStart(argc, argv);
  PlatSetBreakChecking(false);
  g_attr = static_cast<uint8_t>(PlatStartAttribute() & 0x7F);
  Write("Varnel 1.4 self-extracting distribution\r\n");

  // The folder as named (its bytes, for the host) and as shown (code page
  // 437, like every name on the screen).
  const char* named = PlatArgCount() >= 1 ? PlatArg(1) : "";
  static char shown[kPathRoom];
  if (named[0] != 0) {
    const int n = PlatArgText(1, reinterpret_cast<uint8_t*>(shown), sizeof shown - 1);
    shown[n < 0 ? 0 : n] = 0;
    uint8_t attributes = 0;
    if (PlatGetAttributes(named, &attributes) != 0 || (attributes & kAttrDirectory) == 0)
      Fail("The directory ", shown, " does not exist.");
  }

  const LzhBytes archive = OpenOwnArchive();
  const size_t members = CheckArchive(archive);

  ExtractFolder folder;
  const char* error = "";
  if (!folder.Open(named, &error))
    Fail("The directory ", shown[0] == 0 ? "." : shown, " cannot be read: ", error);
  size_t unpacked = 0, kept = 0, failed = 0;
  uint32_t at = 0;
  LzhEntry m;
  LzhFault fault;
  while (LzhNextEntry(archive, &at, &m, &fault) == LzhStep::kMember) {
    switch (Unpack(&folder, shown, m)) {
      case Outcome::kUnpacked:
        ++unpacked;
        break;
      case Outcome::kKept:
        ++kept;
        break;
      case Outcome::kFailed:
        ++failed;
        break;
    }
  }
  WriteCount(unpacked);
  Write(" unpacked");
  if (kept != 0) {
    Write(", ");
    WriteCount(kept);
    Write(kept == 1 ? " kept as it was" : " kept as they were");
  }
  if (failed != 0) {
    Write("; ");
    WriteCount(failed);
    Write(" of ");
    WriteNumber(members);
    Write(" could not be unpacked.\r\n");
    PlatExit(1);
  }
  Write(". Start INSTALL there to install Varnel.\r\n");
  PlatExit(0);
}
