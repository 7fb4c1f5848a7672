// Files, attributes, directory search, drives, current directories and
// disk space through int 21h. DOS itself resolves the names.
#include <string.h>

#include "platform/dos/dos_internal.h"
#include "platform/platform.h"

namespace {

// DOS takes names of at most 127 characters, ended by a zero byte.
constexpr size_t kNameMax = 128;

bool CopyName(const char* name, char* out) {
  size_t n = strnlen(name, kNameMax);
  if (n == 0 || n >= kNameMax) return false;
  memcpy(out, name, n + 1);
  return true;
}

int OpenOrCreate(uint16_t function, const char* name, uint16_t cx, int* handle) {
  char n[kNameMax];
  if (!CopyName(name, n)) return kDosPathNotFound;
  DosRegs r = DosRegsFor(function);
  r.cx = cx;
  r.dx = Near(n);
  int e = DosCall(&r);
  if (e == 0) *handle = static_cast<int>(r.ax & 0xFFFF);
  return e;
}

// The disk transfer area of the searches.
DosFindArea g_find;

// Hands a name that DOS wrote into `from` to the caller; kDosNoMemory
// when the caller's room is too small.
int CopyOut(const char* from, size_t fromSize, char* out, size_t size) {
  size_t n = strnlen(from, fromSize - 1);
  if (n + 1 > size) return kDosNoMemory;
  memcpy(out, from, n);
  out[n] = 0;
  return 0;
}

void SetFindArea() {
  DosRegs r = DosRegsFor(0x1A00);
  r.dx = Near(&g_find);
  DosCall(&r);
}

void FillRecord(PlatFindRecord* rec) {
  rec->attributes = g_find.attributes;
  rec->size = g_find.size;
  size_t n = strnlen(g_find.name, sizeof g_find.name);
  memcpy(rec->name, g_find.name, n);
  rec->name[n] = 0;
}

}  // namespace

int PlatOpen(const char* name, PlatOpenMode mode, int* handle) {
  return OpenOrCreate(static_cast<uint16_t>(0x3D00 | mode), name, 0, handle);
}

// Open mode bit 7: the handle is the program's own, not inherited by the
// children it starts.
int DosOpenPrivate(const char* name, int* handle) {
  return OpenOrCreate(static_cast<uint16_t>(0x3D80 | kOpenRead), name, 0, handle);
}

int PlatCreate(const char* name, int* handle) { return OpenOrCreate(0x3C00, name, 0, handle); }
int PlatCreateExecutable(const char* name, int* handle) { return PlatCreate(name, handle); }

// DOS moves at most 64 KiB less one byte at a time; the data segment
// holds no more anyway.
int PlatRead(int handle, void* buf, uint32_t count, uint32_t* got) {
  *got = 0;
  if (count > 0xFFFF) count = 0xFFFF;
  DosRegs r = DosRegsFor(0x3F00);
  r.bx = static_cast<uint32_t>(handle);
  r.cx = count;
  r.dx = Near(buf);
  int e = DosCall(&r);
  if (e == 0) *got = r.ax & 0xFFFF;
  return e;
}

int PlatWrite(int handle, const void* buf, uint32_t count, uint32_t* wrote) {
  *wrote = 0;
  // A write of 0 bytes would cut the file.
  if (count == 0) return 0;
  if (count > 0xFFFF) count = 0xFFFF;
  DosRegs r = DosRegsFor(0x4000);
  r.bx = static_cast<uint32_t>(handle);
  r.cx = count;
  r.dx = Near(buf);
  int e = DosCall(&r);
  if (e == 0) *wrote = r.ax & 0xFFFF;
  if (e == 0 && *wrote == 0) return kDosWriteFault;
  return e;
}

int PlatSeek(int handle, int32_t offset, PlatSeekFrom from, uint32_t* position) {
  DosRegs r = DosRegsFor(static_cast<uint16_t>(0x4200 | from));
  uint32_t o = static_cast<uint32_t>(offset);
  r.bx = static_cast<uint32_t>(handle);
  r.cx = o >> 16;
  r.dx = o & 0xFFFF;
  int e = DosCall(&r);
  if (e == 0) *position = (r.dx & 0xFFFF) << 16 | (r.ax & 0xFFFF);
  return e;
}

int PlatFileSize(int handle, uint32_t* size) {
  uint32_t here = 0, end = 0;
  int e = PlatSeek(handle, 0, kSeekCurrent, &here);
  if (e == 0) e = PlatSeek(handle, 0, kSeekEnd, &end);
  if (e == 0) e = PlatSeek(handle, static_cast<int32_t>(here), kSeekStart, &here);
  if (e == 0) *size = end;
  return e;
}

int PlatClose(int handle) {
  DosRegs r = DosRegsFor(0x3E00);
  r.bx = static_cast<uint32_t>(handle);
  return DosCall(&r);
}

int PlatDelete(const char* name) {
  char n[kNameMax];
  if (!CopyName(name, n)) return kDosPathNotFound;
  DosRegs r = DosRegsFor(0x4100);
  r.dx = Near(n);
  return DosCall(&r);
}

int PlatRename(const char* from, const char* to) {
  char a[kNameMax], b[kNameMax];
  if (!CopyName(from, a) || !CopyName(to, b)) return kDosPathNotFound;
  // DOS refuses an existing target; a read-only or directory target stays.
  uint8_t attributes = 0;
  if (PlatGetAttributes(b, &attributes) == 0) {
    if (attributes & (kAttrReadOnly | kAttrDirectory)) return kDosAccessDenied;
    int e = PlatDelete(b);
    if (e != 0) return e;
  }
  DosRegs r = DosRegsFor(0x5600);
  r.dx = Near(a);
  r.di = Near(b);
  return DosCall(&r);
}

int PlatGetAttributes(const char* name, uint8_t* attributes) {
  char n[kNameMax];
  if (!CopyName(name, n)) return kDosFileNotFound;
  DosRegs r = DosRegsFor(0x4300);
  r.dx = Near(n);
  int e = DosCall(&r);
  if (e == 0) *attributes = static_cast<uint8_t>(r.cx);
  return e;
}

uint8_t PlatFilesAmong(const char* stem, const char* const* extensions, int count) {
  // DOS reads its directories itself: each name is asked for on its own.
  uint8_t present = 0;
  char n[kNameMax];
  size_t s = strnlen(stem, sizeof n);
  for (int i = 0; i < count && i < 8; ++i) {
    size_t e = strlen(extensions[i]);
    if (s + e >= sizeof n) continue;
    memcpy(n, stem, s);
    memcpy(n + s, extensions[i], e + 1);
    uint8_t attributes = 0;
    if (PlatGetAttributes(n, &attributes) == 0 && (attributes & (kAttrDirectory | kAttrVolume)) == 0)
      present = static_cast<uint8_t>(present | (1u << i));
  }
  return present;
}

int PlatFindFirst(const char* pattern, uint8_t mask, PlatFindRecord* rec) {
  char n[kNameMax];
  if (!CopyName(pattern, n)) return kDosPathNotFound;
  SetFindArea();
  DosRegs r = DosRegsFor(0x4E00);
  r.cx = mask;
  r.dx = Near(n);
  int e = DosCall(&r);
  rec->search = 0;
  if (e == 0) FillRecord(rec);
  // Some DOS versions say "file not found" where nothing matches.
  return e == kDosFileNotFound ? kDosNoMoreFiles : e;
}

// DOS keeps the search in the transfer area, so one search runs at a time.
int PlatFindNext(PlatFindRecord* rec) {
  SetFindArea();
  DosRegs r = DosRegsFor(0x4F00);
  int e = DosCall(&r);
  if (e == 0) FillRecord(rec);
  return e;
}

void PlatFindClose(PlatFindRecord*) {}

int PlatCurrentDrive() {
  DosRegs r = DosRegsFor(0x1900);
  DosCall(&r);
  return static_cast<int>(r.ax & 0xFF) + 1;
}

void PlatSelectDrive(int drive) {
  if (drive < 1 || drive > 26) return;
  DosRegs r = DosRegsFor(0x0E00);
  r.dx = static_cast<uint32_t>(drive - 1);
  DosCall(&r);
}

// A drive exists when DOS gives its current directory.
bool PlatDriveMapped(int drive) {
  char dir[64];
  return drive >= 1 && drive <= 26 && PlatGetCurrentDirectory(drive, dir, sizeof dir) == 0;
}

int PlatGetCurrentDirectory(int drive, char* out, size_t size) {
  char dir[64];
  DosRegs r = DosRegsFor(0x4700);
  r.dx = static_cast<uint32_t>(drive);
  r.si = Near(dir);
  int e = DosCall(&r);
  return e != 0 ? e : CopyOut(dir, sizeof dir, out, size);
}

int PlatChangeDirectory(const char* name) {
  char n[kNameMax];
  if (!CopyName(name, n)) return kDosPathNotFound;
  DosRegs r = DosRegsFor(0x3B00);
  r.dx = Near(n);
  return DosCall(&r);
}

int PlatGetDiskSpace(int drive, PlatDiskSpace* space) {
  DosRegs r = DosRegsFor(0x3600);
  r.dx = static_cast<uint32_t>(drive);
  DosInt21(&r);
  if ((r.ax & 0xFFFF) == 0xFFFF) return kDosInvalidDrive;
  space->sectorsPerCluster = static_cast<uint16_t>(r.ax);
  space->freeClusters = static_cast<uint16_t>(r.bx);
  space->bytesPerSector = static_cast<uint16_t>(r.cx);
  space->totalClusters = static_cast<uint16_t>(r.dx);
  return 0;
}

// DOS's own canonical form of a name (function 60h).
int PlatFullDosName(const char* name, char* out, size_t size) {
  char n[kNameMax], full[kNameMax];
  if (!CopyName(name, n)) return kDosPathNotFound;
  DosRegs r = DosRegsFor(0x6000);
  r.si = Near(n);
  r.di = Near(full);
  int e = DosCall(&r);
  return e != 0 ? e : CopyOut(full, sizeof full, out, size);
}
