// The self-extracting distribution: unpacks the archive appended to its
// own file into the current directory, or into the directory named as its
// one parameter. An existing file is replaced only when the user says so.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "dist/tools/lzh_archive.h"
#include "dist/tools/self_extract_format.h"
#include "platform/platform.h"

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
      PlatSeek(handle, static_cast<int32_t>(size - kSelfExtractTrailerSize), kSeekStart, &position) != 0 ||
      !ReadExactly(handle, trailer, kSelfExtractTrailerSize) ||
      memcmp(trailer, kSelfExtractMark, sizeof kSelfExtractMark) != 0) {
    Fail("This program carries no archive.");
  }
  const uint32_t offset = static_cast<uint32_t>(trailer[4] | (trailer[5] << 8) | (trailer[6] << 16)) |
                          (static_cast<uint32_t>(trailer[7]) << 24);
  if (offset > size - kSelfExtractTrailerSize) Fail("The archive is damaged: bad trailer.");
  std::vector<uint8_t> archive(size - kSelfExtractTrailerSize - offset);
  if (PlatSeek(handle, static_cast<int32_t>(offset), kSeekStart, &position) != 0 ||
      (!archive.empty() && !ReadExactly(handle, archive.data(), static_cast<uint32_t>(archive.size())))) {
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

// Writes one member; false when it could not be written.
bool Unpack(const std::string& directory, const LzhMember& m) {
  std::string target = m.name;
  if (!directory.empty()) {
    const char last = directory.back();
    target = directory + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + m.name;
  }
  uint8_t attributes = 0;
  if (PlatGetAttributes(target.c_str(), &attributes) == 0) {
    Write(target + " exists...Overwrite? (Y/N) ");
    const bool yes = AnswerIsYes();
    WriteLine(yes ? "Y" : "N");
    if (!yes) return true;
  }
  // Programs, and the runtime model that every compiled program copies,
  // must stay runnable after unpacking on the host.
  const bool program = EndsWith(m.name, ".EXE") || EndsWith(m.name, ".MDL");
  int handle = -1;
  int error = program ? PlatCreateExecutable(target.c_str(), &handle) : PlatCreate(target.c_str(), &handle);
  uint32_t wrote = 0;
  if (error == 0 && !m.data.empty()) {
    error = PlatWrite(handle, m.data.data(), static_cast<uint32_t>(m.data.size()), &wrote);
    if (error == 0 && wrote != m.data.size()) error = 39;  // disk full
  }
  if (handle >= 0 && PlatClose(handle) != 0 && error == 0) error = 29;  // write fault
  if (error != 0) {
    WriteLine(target + " could not be written (DOS error " + std::to_string(error) + ")");
    if (handle >= 0) PlatDelete(target.c_str());
    return false;
  }
  WriteLine("  " + target + "  " + std::to_string(m.data.size()) + " bytes");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  PlatStart(argc, argv);
  PlatSetBreakChecking(false);
  g_attr = static_cast<uint8_t>(PlatStartAttribute() & 0x7F);
  WriteLine("Varnel 1.4 self-extracting distribution");

  const std::string directory = PlatArgCount() >= 1 ? PlatArg(1) : "";
  if (!directory.empty()) {
    uint8_t attributes = 0;
    if (PlatGetAttributes(directory.c_str(), &attributes) != 0 || (attributes & kAttrDirectory) == 0) {
      Fail("The directory " + directory + " does not exist.");
    }
  }

  const std::vector<uint8_t> archive = ReadOwnArchive();
  std::vector<LzhMember> members;
  std::string error;
  if (!LzhRead(archive.data(), archive.size(), &members, &error)) Fail("The archive is damaged: " + error + ".");

  int failed = 0;
  for (const LzhMember& m : members) failed += Unpack(directory, m) ? 0 : 1;
  if (failed != 0) {
    WriteLine(std::to_string(failed) + " of " + std::to_string(members.size()) + " files could not be unpacked.");
    PlatExit(1);
  }
  WriteLine(std::to_string(members.size()) + " files unpacked. Start INSTALL there to install Varnel.");
  PlatExit(0);
}
