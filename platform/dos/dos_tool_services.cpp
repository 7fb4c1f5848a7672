// What a command-line tool (the compiler) needs on DOS beyond the services
// of a compiled program: creating a file only when none stands at its name,
// telling whether two names lead to one file, the files to delete when the
// run is broken off. The text conversions are platform/shared/text_encoding.cpp.
#include <string.h>

#include "platform/dos/dos_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

// The files to delete when a break ends the program, by their full DOS
// names, so that a change of directory in between does not matter.
constexpr int kSlots = 4;
constexpr size_t kNameRoom = 128;
char g_unfinished[kSlots][kNameRoom];

bool FullName(const char* name, char* out) { return PlatFullDosName(name, out, kNameRoom) == 0; }

int SlotOf(const char* full) {
  for (int i = 0; i < kSlots; i++)
    if (g_unfinished[i][0] != 0 && strcmp(g_unfinished[i], full) == 0) return i;
  return -1;
}

// Called by the break end before the program ends. DOS must not delete a
// file that is still open, so the handles the program may hold are closed
// first; it ends right after.
void DeleteUnfinished() {
  for (int handle = 5; handle < 20; handle++) PlatClose(handle);
  for (int i = 0; i < kSlots; i++) {
    if (g_unfinished[i][0] == 0) continue;
    PlatDelete(g_unfinished[i]);
    g_unfinished[i][0] = 0;
  }
}

}  // namespace

void PlatStartPlain(int argc, char** argv) { PlatStart(argc, argv); }

// DOS names are code page 437 bytes already.
void PlatKeepParameterBytesInNames() {}

// DOS has no links: one file has one full name (function 60h).
bool PlatSameFile(const char* a, const char* b) {
  char fa[kNameRoom], fb[kNameRoom];
  uint8_t attributes = 0;
  if (PlatGetAttributes(a, &attributes) != 0 || PlatGetAttributes(b, &attributes) != 0) return false;
  return FullName(a, fa) && FullName(b, fb) && strcmp(fa, fb) == 0;
}

// The executables of DOS are MZ files, which the compiler judges itself.
bool PlatExecutableFits(const uint8_t*, uint32_t, uint32_t) { return true; }

bool PlatDeleteIfInterrupted(const char* name) {
  char full[kNameRoom];
  if (!FullName(name, full)) return false;
  if (SlotOf(full) >= 0) return true;
  for (int i = 0; i < kSlots; i++) {
    if (g_unfinished[i][0] != 0) continue;
    memcpy(g_unfinished[i], full, strlen(full) + 1);
    g_dosBreakEndHook = DeleteUnfinished;
    return true;
  }
  return false;
}

void PlatForgetIfInterrupted(const char* name) {
  char full[kNameRoom];
  if (!FullName(name, full)) return;
  int slot = SlotOf(full);
  if (slot >= 0) g_unfinished[slot][0] = 0;
}

// No links, FIFOs or second names on DOS: a plain create.
int PlatCreateAfresh(const char* name, int* handle) { return PlatCreate(name, handle); }

// Function 5Bh creates a file only where none exists (error 80); DOS has
// no mode that makes a file runnable, so both kinds are the same call.
int PlatCreateNew(const char* name, int* handle) { return PlatCreateNewExecutable(name, handle); }

int PlatCreateNewExecutable(const char* name, int* handle) {
  char n[kNameRoom];
  size_t length = strnlen(name, kNameRoom);
  if (length == 0 || length >= kNameRoom) return kDosPathNotFound;
  memcpy(n, name, length + 1);
  DosRegs r = DosRegsFor(0x5B00);
  r.cx = 0;
  r.dx = Near(n);
  int e = DosCall(&r);
  if (e == 0) *handle = static_cast<int>(r.ax & 0xFFFF);
  return e;
}

// IOCTL 4400h: a character device (bit 7) that is the console's input or
// output (bit 0 or 1).
bool PlatHandleIsTerminal(int handle) {
  DosRegs r = DosRegsFor(0x4400);
  r.bx = static_cast<uint32_t>(handle);
  if (DosCall(&r) != 0) return false;
  return (r.dx & 0x80) != 0 && (r.dx & 0x03) != 0;
}

