// The self-extracting distribution: unpacks the archive appended to its
// own file into the current directory, or into the directory named as its
// one parameter. The whole archive is checked before anything is written.
// An existing file is replaced only when the user says so, and only once
// its replacement has been written whole.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "dist/tools/extract_folder.h"
#include "dist/tools/lzh_archive.h"
#include "dist/tools/self_extract_format.h"
#include "platform/platform_host.h"

namespace {

uint8_t g_attr = 0x07;

void Write(const std::string& s) { PlatConsoleWriteC(s.c_str(), g_attr); }
void WriteLine(const std::string& s) { Write(s + "\r\n"); }

[[noreturn]] void Fail(const std::string& message) {
  WriteLine(message);
  PlatExit(1);
}

bool ReadExactly(int handle, uint8_t* into, uint32_t count) {
  uint32_t got = 0;
  return PlatRead(handle, into, count, &got) == 0 && got == count;
}

// The archive behind the extractor, found through the trailer.
std::vector<uint8_t> ReadOwnArchive() {
  int handle = -1;
  if (PlatOpenOwnFile(&handle) != 0) Fail("Cannot open the program's own file.");
  uint32_t size = 0;
  uint8_t trailer[kSelfExtractTrailerSize];
  uint32_t position = 0;
  if (PlatFileSize(handle, &size) != 0 || size < kSelfExtractTrailerSize ||
      PlatSeek(handle, static_cast<int32_t>(size - kSelfExtractTrailerSize), kSeekStart,
               &position) != 0 ||
      !ReadExactly(handle, trailer, kSelfExtractTrailerSize) ||
      memcmp(trailer, kSelfExtractMark, sizeof kSelfExtractMark) != 0) {
    Fail("This program carries no archive.");
  }
  const uint32_t offset =
      static_cast<uint32_t>(trailer[4] | (trailer[5] << 8) | (trailer[6] << 16)) |
      (static_cast<uint32_t>(trailer[7]) << 24);
  if (offset > size - kSelfExtractTrailerSize) Fail("The archive is damaged: bad trailer.");
  std::vector<uint8_t> archive(size - kSelfExtractTrailerSize - offset);
  if (PlatSeek(handle, static_cast<int32_t>(offset), kSeekStart, &position) != 0 ||
      (!archive.empty() &&
       !ReadExactly(handle, archive.data(), static_cast<uint32_t>(archive.size())))) {
    Fail("The archive could not be read.");
  }
  PlatClose(handle);
  return archive;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool AnswerIsYes() {
  uint8_t key = PlatReadKey();
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
  return key == 'Y';
}

enum class Outcome { kUnpacked, kKept, kFailed };

// Writes one member into the folder; `shown` is the folder as the user
// named it, for the messages.
Outcome Unpack(ExtractFolder* folder, const std::string& shown, const LzhMember& m) {
  const std::string existing = folder->Existing(m.name);
  const std::string entry = existing.empty() ? m.name : existing;
  const std::string target =
      shown.empty() ? entry : shown + (shown.back() == '/' ? "" : "/") + entry;
  if (!existing.empty()) {
    Write(target + " exists...Overwrite? (Y/N) ");
    const bool yes = AnswerIsYes();
    WriteLine(yes ? "Y" : "N");
    if (!yes) return Outcome::kKept;
  }
  // Programs, and the runtime model that every compiled program copies,
  // must stay runnable after unpacking on the host.
  const bool program = EndsWith(m.name, ".EXE") || EndsWith(m.name, ".MDL");
  std::string reason;
  if (folder->Replace(entry, m.data.data(), m.data.size(), program, &reason) !=
      ExtractFolder::Result::kWritten) {
    WriteLine(target + " could not be written: " + reason);
    return Outcome::kFailed;
  }
  WriteLine("  " + target + "  " + std::to_string(m.data.size()) + " bytes");
  return Outcome::kUnpacked;
}

std::string Count(size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

int main(int argc, char** argv) {
  PlatStart(argc, argv);
  PlatSetBreakChecking(false);
  g_attr = static_cast<uint8_t>(PlatStartAttribute() & 0x7F);
  WriteLine("Varnel 1.4 self-extracting distribution");

  const std::string shown = PlatArgCount() >= 1 ? PlatArg(1) : "";
  std::string hostFolder = ".";
  if (!shown.empty()) {
    uint8_t attributes = 0;
    char host[4096];
    if (PlatGetAttributes(shown.c_str(), &attributes) != 0 || (attributes & kAttrDirectory) == 0 ||
        PlatHostName(shown.c_str(), host, sizeof host) != 0) {
      Fail("The directory " + shown + " does not exist.");
    }
    hostFolder = host;
  }

  const std::vector<uint8_t> archive = ReadOwnArchive();
  std::vector<LzhMember> members;
  std::string error;
  if (!LzhRead(archive.data(), archive.size(), &members, &error))
    Fail("The archive is damaged: " + error + ".");

  ExtractFolder folder;
  if (!folder.Open(hostFolder, &error))
    Fail("The directory " + (shown.empty() ? "." : shown) + " cannot be read: " + error + ".");
  size_t unpacked = 0, kept = 0, failed = 0;
  for (const LzhMember& m : members) {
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
  std::string summary = Count(unpacked) + " unpacked";
  if (kept != 0) summary += ", " + Count(kept) + " kept as they were";
  if (failed != 0) {
    WriteLine(summary + "; " + Count(failed) + " of " + std::to_string(members.size()) +
              " could not be unpacked.");
    PlatExit(1);
  }
  WriteLine(summary + ". Start INSTALL there to install Varnel.");
  PlatExit(0);
}
