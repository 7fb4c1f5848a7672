// The drive, directory and file inquiries, CHDIR and BOOT. Inquiries never
// write a message: any failure gives "0", the current drive or the false
// branch.
#include "common/cp437.h"
#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/interpreter.h"

static uint8_t UpcaseAscii(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

// True when c (either case) is the letter of a mapped drive.
bool DriveExists(uint8_t c) {
  int drive = UpcaseAscii(c) - 0x40;
  return drive >= 1 && drive <= 26 && PlatDriveMapped(drive);
}

static void FetchName(int slot, Text* name) {
  FetchValue(Operand(slot), name);
  TextCut(name, kDosNameMax);
}

static int32_t ClusterBytes(const PlatDiskSpace& s, uint16_t clusters) {
  int64_t bytes = int64_t{s.sectorsPerCluster} * s.bytesPerSector * clusters;
  return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(bytes);
}

void CmdInqDiskSpace() {
  Text t;
  FetchValue(Operand(1), &t);
  uint8_t letter = t.len > 0 ? UpcaseAscii(t.ch[0]) : 0;
  int32_t total = 0, free = 0;
  PlatDiskSpace space;
  if (letter >= 'A' && letter <= 'Z' && PlatGetDiskSpace(letter - 0x40, &space) == 0) {
    total = ClusterBytes(space, space.totalClusters);
    free = ClusterBytes(space, space.freeClusters);
  }
  StoreNumber(Operand(2), total);
  StoreNumber(Operand(3), free);
}

void CmdInqCurrDir() {
  Text t;
  FetchValue(Operand(1), &t);
  uint8_t letter = t.len > 0 ? UpcaseAscii(t.ch[0]) : 0;
  int drive = (letter != 0 && DriveExists(letter)) ? letter - 0x40 : PlatCurrentDrive();

  Text d;
  TextClear(&d);
  TextAppendChar(&d, static_cast<uint8_t>('@' + drive));
  TextAppendC(&d, ":\\");
  char dir[256];
  if (PlatGetCurrentDirectory(drive, dir, sizeof dir) == 0) TextAppendC(&d, dir);
  TextCut(&d, kDosNameMax);

  Text first, rest;
  TextSet(&first, d.ch, 1);
  TextSet(&rest, d.ch + 2, d.len - 2);
  StoreValue(Operand(1), &first);
  StoreValue(Operand(2), &rest);
}

static bool DirectoryExists(Text* name) {
  if (name->len > 1 && name->ch[name->len - 1] == '\\') name->len--;
  if (name->len == 2 && name->ch[1] == ':') {
    uint8_t c = UpcaseCp437(name->ch[0]);
    return c >= 'A' && c <= 'Z' && DriveExists(c);
  }
  char buf[kDosNameMax + 1];
  TextToC(name, buf, sizeof buf);
  uint8_t attributes = 0;
  if (PlatGetAttributes(buf, &attributes) != 0) return false;
  return TextEqualsC(name, "..") || (attributes & kAttrDirectory) != 0;
}

void CmdInqDirExists() {
  Text name;
  FetchName(1, &name);
  Branch(DirectoryExists(&name));
}

void CmdInqDriveExists() {
  Text t;
  FetchValue(Operand(1), &t);
  Branch(t.len > 0 && DriveExists(t.ch[0]));
}

// Whether a file matches a name with wildcards: the first that a
// directory search finds, hidden and system files counted as FileExists
// counts them.
static bool FileMatches(const Text* name) {
  char pattern[kDosNameMax + 1];
  TextToC(name, pattern, sizeof pattern);
  PlatFindRecord rec;
  int error = PlatFindFirst(pattern, kAttrHidden | kAttrSystem, &rec);
  while (error == 0 && (rec.attributes & (kAttrDirectory | kAttrVolume)) != 0)
    error = PlatFindNext(&rec);
  PlatFindClose(&rec);
  return error == 0;
}

// A fourth operand (which a compiled batch file's IF EXIST gives) lets the
// name hold the wildcards * and ?.
void CmdInqFileExists() {
  Text name;
  FetchName(1, &name);
  bool wild = false;
  for (int i = 0; i < name.len && Operand(4) != 0; i++)
    wild = wild || name.ch[i] == '*' || name.ch[i] == '?';
  Branch(wild ? FileMatches(&name) : FileExists(&name));
}

// Whether `needle` occurs as a run of characters in `hay`.
static bool Contains(const Text* hay, const Text* needle) {
  if (hay->len == 0) return false;
  for (int at = 0; at + needle->len <= hay->len; at++) {
    int i = 0;
    while (i < needle->len && hay->ch[at + i] == needle->ch[i]) i++;
    if (i == needle->len) return true;
  }
  return false;
}

void CmdInqInPath() {
  Text x, p;
  FetchName(1, &x);
  GetEnvironmentStringC("PATH", &p);
  TextCut(&p, kDosNameMax);
  for (int i = 0; i < x.len; i++) x.ch[i] = UpcaseAscii(x.ch[i]);
  for (int i = 0; i < p.len; i++) p.ch[i] = UpcaseAscii(p.ch[i]);
  Branch(Contains(&p, &x));
}

void CmdChDir() {
  Text name;
  FetchName(1, &name);
  if (name.len == 0) return;
  if (name.len >= 2 && name.ch[1] == ':') {
    int drive = (name.ch[0] & 0xDF) - 0x41 + 1;
    if (drive < 1 || drive > 26) return;
    PlatSelectDrive(drive);
    if (PlatCurrentDrive() != drive) return;
    if (name.len == 2) return;
  }
  char buf[kDosNameMax + 1];
  TextToC(&name, buf, sizeof buf);
  PlatChangeDirectory(buf);
}

void CmdBoot() { PlatReboot(); }
