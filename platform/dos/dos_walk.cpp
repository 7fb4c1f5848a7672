// Folders held open for the walk of a whole drive (the remover), on DOS.
// DOS has no folder handles: a folder here is its path from the drive's
// root, kept in a slot, and every service works on that path with the
// directory search (4Eh, 4Fh), the attributes (43h), open and delete.
// DOS has no links either, so a path names one folder and one folder has
// one path: what tells two folders apart is the drive and the path.
#include <string.h>

#include "platform/dos/dos_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

// The longest name DOS takes, with the drive, the path, "\*.*" or a file's
// name, and the zero byte.
constexpr size_t kNameMax = 128;
// The remover keeps the folders nearest the root open, and one more.
constexpr int kSlots = 40;

struct Slot {
  bool open;
  char path[kNameMax];  // "C:" for the root, "C:\A\B" below it
};

Slot g_slots[kSlots];

bool Valid(int folder) { return folder >= 0 && folder < kSlots && g_slots[folder].open; }

int Take(const char* path, size_t length, int* folder) {
  for (int i = 0; i < kSlots; ++i) {
    if (!g_slots[i].open) {
      g_slots[i].open = true;
      memcpy(g_slots[i].path, path, length);
      g_slots[i].path[length] = 0;
      *folder = i;
      return 0;
    }
  }
  return kDosTooManyOpen;
}

// A name as a search gave it: one entry of the folder, no path.
bool IsEntryName(const char* name) {
  if (name[0] == 0) return false;
  for (const char* c = name; *c != 0; ++c) {
    if (*c == '\\' || *c == '/' || *c == ':') return false;
  }
  return strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// The folder's path, "\" and the name, or "\*.*": false when DOS would not
// take a name that long.
bool Join(int folder, const char* name, char* out) {
  const size_t p = strlen(g_slots[folder].path);
  const size_t n = strlen(name);
  if (p + 1 + n + 1 > kNameMax) return false;
  memcpy(out, g_slots[folder].path, p);
  out[p] = '\\';
  memcpy(out + p + 1, name, n + 1);
  return true;
}

// FNV-1a of the bytes, capitals and small letters alike (DOS keeps names
// in capitals, but a caller may not).
uint64_t Hash(uint64_t h, const void* bytes, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = b[i];
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
    h = (h ^ c) * 0x100000001b3ull;
  }
  return h;
}

PlatFolderId IdentityOf(const char* path) {
  PlatFolderId id;
  id.device = static_cast<uint64_t>(path[0]);  // the drive letter: never 0
  id.node = Hash(0xcbf29ce484222325ull, path, strlen(path));
  return id;
}

// The directory entry of one file by its full name (hidden, system and
// read-only files too); a DOS error code when there is none.
int FindEntry(const char* full, DosFindArea* area) {
  DosRegs r = DosRegsFor(0x2F00);  // the transfer area of the search under way
  DosCall(&r);
  const uint16_t oldSeg = static_cast<uint16_t>(r.es);
  const uint32_t oldOff = r.bx & 0xFFFF;
  r = DosRegsFor(0x1A00);
  r.dx = Near(area);
  DosCall(&r);
  r = DosRegsFor(0x4E00);
  r.cx = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
  r.dx = Near(full);
  const int e = DosCall(&r);
  DosRegs back = DosRegsFor(0x1A00);
  back.ds = oldSeg;
  back.dx = oldOff;
  DosInt21(&back);
  return e;
}

// What tells a file apart: its path, and its size, date and time as the
// directory has them, so that a file written anew under the name since
// (a later time, another size) is another file.
int FileIdentity(const char* full, PlatFolderId* id) {
  DosFindArea area;  // its own transfer area: a search under way is not disturbed
  const int e = FindEntry(full, &area);
  if (e != 0) return e == kDosNoMoreFiles ? kDosFileNotFound : e;
  *id = IdentityOf(full);
  id->node = Hash(id->node, &area.size, sizeof area.size);
  id->node = Hash(id->node, &area.date, sizeof area.date);
  id->node = Hash(id->node, &area.time, sizeof area.time);
  if (id->node == 0) id->node = 1;
  return 0;
}

}  // namespace

int PlatFolderOpenRoot(int drive, int* folder) {
  if (drive == 0) drive = PlatCurrentDrive();
  if (drive < 1 || drive > 26 || !PlatDriveMapped(drive)) return kDosInvalidDrive;
  const char root[2] = {static_cast<char>('A' + drive - 1), ':'};
  return Take(root, sizeof root, folder);
}

int PlatFolderOpenChild(int folder, const char* name, int* child) {
  char full[kNameMax];
  if (!Valid(folder) || !IsEntryName(name)) return kDosPathNotFound;
  // Room for the search pattern behind the child's path.
  if (!Join(folder, name, full) || strlen(full) + 4 >= kNameMax) return kDosPathNotFound;
  uint8_t attributes = 0;
  const int e = PlatGetAttributes(full, &attributes);
  if (e != 0) return e == kDosFileNotFound ? kDosPathNotFound : e;
  // The search gave the entry as a folder that is neither hidden nor
  // system; here only one that has become so meanwhile (or is no folder
  // now) is refused. Read-only and archive bits do not count (DOSBox's 43h
  // adds the archive bit to folders that its search does not).
  if ((attributes & (kAttrDirectory | kAttrHidden | kAttrSystem | kAttrVolume)) != kAttrDirectory) {
    return kDosAccessDenied;
  }
  return Take(full, strlen(full), child);
}

int PlatFolderOpenParent(int folder, int* parent) {
  if (!Valid(folder)) return kDosPathNotFound;
  const char* path = g_slots[folder].path;
  size_t last = 0;
  for (size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == '\\') last = i;
  }
  if (last == 0) return kDosAccessDenied;  // the root has none
  return Take(path, last, parent);
}

int PlatFolderIdentity(int folder, PlatFolderId* id) {
  if (!Valid(folder)) return kDosPathNotFound;
  *id = IdentityOf(g_slots[folder].path);
  return 0;
}

bool PlatFoldersMayRepeat() { return false; }

void PlatFolderClose(int folder) {
  if (Valid(folder)) g_slots[folder].open = false;
}

int PlatFolderFindFirst(int folder, uint8_t mask, PlatFindRecord* rec) {
  char pattern[kNameMax];
  if (!Valid(folder) || !Join(folder, "*.*", pattern)) return kDosPathNotFound;
  int e = PlatFindFirst(pattern, mask, rec);
  while (e == 0 && !IsEntryName(rec->name)) e = PlatFindNext(rec);
  return e;
}

int PlatFolderFindNext(PlatFindRecord* rec) {
  int e = PlatFindNext(rec);
  while (e == 0 && !IsEntryName(rec->name)) e = PlatFindNext(rec);
  return e;
}

void PlatFolderFindClose(PlatFindRecord* rec) { PlatFindClose(rec); }

int PlatFolderOpenFile(int folder, const char* name, int* handle, PlatFolderId* identity) {
  char full[kNameMax];
  if (!Valid(folder) || !IsEntryName(name) || !Join(folder, name, full)) return kDosFileNotFound;
  if (identity != nullptr) {
    const int e = FileIdentity(full, identity);
    if (e != 0) return e;
  }
  return PlatOpen(full, kOpenRead, handle);
}

int PlatFolderDelete(int folder, const char* name, const PlatFolderId* expected) {
  char full[kNameMax];
  if (!Valid(folder) || !IsEntryName(name) || !Join(folder, name, full)) return kDosFileNotFound;
  if (expected != nullptr) {
    PlatFolderId now;
    const int e = FileIdentity(full, &now);
    if (e != 0) return e;
    if (now.device != expected->device || now.node != expected->node) return kDosFileNotFound;
  }
  return PlatDelete(full);
}
