// The built-in interpreter's file commands: TYPE, COPY, DEL and ERASE, REN
// and RENAME, MD, RD, CD and VOL, with DOS's wildcards and messages.
#include <string.h>

#include "platform/platform.h"
#include "platform/platform_host.h"
#include "runtime/runtime_state.h"
#include "runtime/shell/shell_internal.h"

namespace {

// Carries out the shell's commands on files, folders and volumes: typing, copying, joining,
// deleting and renaming files, making, removing and changing folders, and showing a volume's
// serial number. A handler splits its operands into words and switches, turns a bad operand away
// with a message, and then calls the platform layer on DOS names. Where a pattern may match
// several files, a search yields bare names, which are joined back to the pattern's folder before
// use. Copying first parses its operands into one record, then either copies file by file or pours
// the sources into one target. Text goes through the shell's output, so a redirection applies to
// it.
constexpr uint8_t kCtrlZ = 0x1A;

void OutCount(int count, const char* what) {
  ShellOutNumber(static_cast<uint32_t>(count), 9, false);
  ShellOutLine(what);
}

// The name with a folder's "*.*" behind it when it names a folder.
void FolderPattern(const char* name, char* out, int room) {
  // "SUB" becomes "SUB\*.*" when SUB is a folder, so COPY and DEL can treat a folder and a pattern
  // alike; other names pass through as they are.
  if (ShellIsDirectory(name)) {
    ShellJoin(out, room, name, "*.*");
  } else {
    ShellCopyName(out, room, name);
  }
}

// The folder part of a pattern joined to a name found by its search.
void Sibling(const char* pattern, const char* found, char* out, int room) {
  // A search gives names without their folder, so "C:\TXT\*.TXT" and a found "A.TXT" make
  // "C:\TXT\A.TXT". Without this the file would be looked for in the current folder.
  char folder[kShellName];
  int cut = ShellFolderLength(pattern);
  memcpy(folder, pattern, static_cast<size_t>(cut));
  folder[cut] = '\0';
  ShellJoin(out, room, folder, found);
}

// Whether two names are one file: the same full name, or, for files that
// exist, the same file on the host under another name (a linked folder, a
// hard link, a mapped drive's folder under C:), which a copy would empty
// before it read it.
bool SameFile(const char* a, const char* b) {
  char fa[kShellName], fb[kShellName];
  ShellFullName(a, fa, sizeof fa);
  ShellFullName(b, fb, sizeof fb);
  // Equal full names settle it without asking the host. The host is asked only when neither name
  // is a device, as a device has no file to compare.
  if (strcmp(fa, fb) == 0) return true;
  return ShellDevice(a) == 0 && ShellDevice(b) == 0 && PlatSameFile(a, b);
}

// Used for names that are shown; a name longer than room - 1 characters is cut, and the result
// always ends in NUL.
void Upper(const char* s, char* out, int room) {
  int n = 0;
  for (; s[n] != '\0' && n < room - 1; ++n) out[n] = ShellUpper(s[n]);
  out[n] = '\0';
}

// ---------------------------------------------------------------- COPY

struct CopyTarget {
  int handle;  // a file, -2 NUL, -1 the console
  // When set, CloseTarget ends the file with a Ctrl-Z.
  bool ascii;
};

// Appends one source to the open target; false when it cannot be read.
bool CopyInto(const char* source, CopyTarget* target, bool ascii) {
  char device = ShellDevice(source);
  // The NUL class of device gives no bytes, so the source counts as read and the target stays as
  // it is.
  if (device == 'N') return true;
  uint8_t buf[4096];
  int handle = -1;
  if (device == 'C') {
    // The keyboard until Ctrl-Z, line by line.
    for (;;) {
      char line[kShellLine];
      int n = ShellReadLine(line, sizeof line);
      char* z = static_cast<char*>(memchr(line, kCtrlZ, static_cast<size_t>(n)));
      // Only what stands before the Ctrl-Z is kept: "AB", Ctrl-Z, "CD" writes "AB" and ends the
      // copy.
      int keep = z != nullptr ? static_cast<int>(z - line) : n;
      uint32_t wrote = 0;
      if (target->handle >= 0) {
        PlatWrite(target->handle, line, static_cast<uint32_t>(keep), &wrote);
        // ShellReadLine drops the line end, so it is put back here, but not after the line that
        // holds the Ctrl-Z.
        if (z == nullptr) PlatWrite(target->handle, "\r\n", 2, &wrote);
      }
      if (z != nullptr) return true;
    }
  }
  if (PlatOpen(source, kOpenRead, &handle) != 0) return false;
  for (;;) {
    uint32_t got = 0;
    if (PlatRead(handle, buf, sizeof buf, &got) != 0 || got == 0) break;
    bool end = false;
    // A text source ends at its first Ctrl-Z, which is not copied; CloseTarget writes a single one
    // at the end of a text target. A binary source is copied to its last byte, whatever it holds.
    if (ascii) {
      uint8_t* z = static_cast<uint8_t*>(memchr(buf, kCtrlZ, got));
      if (z != nullptr) {
        got = static_cast<uint32_t>(z - buf);
        end = true;
      }
    }
    uint32_t wrote = 0;
    if (target->handle >= 0) {
      PlatWrite(target->handle, buf, got, &wrote);
    } else if (target->handle == -1) {
      // A NUL target (-2) matches neither branch, so its source is read through and the bytes are
      // dropped.
      PlatConsoleWrite(buf, static_cast<int>(got), g_rt.currentAttr);
    }
    if (end) break;
  }
  PlatClose(handle);
  return true;
}

// Opens the target of a copy: 0, or the message already written. On the
// host a copy of a program can be run as its source can (DOS has no such
// leave to keep).
bool OpenTarget(const char* name, bool append, CopyTarget* t, bool runnable = false) {
  char device = ShellDevice(name);
  if (device != 0) {
    // Devices get negative handles, by which CopyInto and CloseTarget tell them from files:
    // nothing is opened here, so nothing is closed later.
    t->handle = device == 'N' ? -2 : -1;
    return true;
  }
  // Appending opens the file that is there and moves to its end; the create calls further down
  // would start it afresh and lose the contents that are to stay in front.
  if (append) {
    if (PlatOpen(name, kOpenWrite, &t->handle) != 0) return false;
    uint32_t at = 0;
    PlatSeek(t->handle, 0, kSeekEnd, &at);
    return true;
  }
  int err = runnable ? PlatCreateExecutable(name, &t->handle) : PlatCreate(name, &t->handle);
  if (err == 0) return true;
  ShellMessage(err == kDosAccessDenied ? "Access denied" : "File creation error");
  return false;
}

// Must follow the last CopyInto, since the Ctrl-Z of a text target has to be the file's last byte.
// It goes in once per target, not once per source.
void CloseTarget(CopyTarget* t) {
  if (t->handle < 0) return;
  if (t->ascii) {
    uint8_t z = kCtrlZ;
    uint32_t wrote = 0;
    PlatWrite(t->handle, &z, 1, &wrote);
  }
  PlatClose(t->handle);
}

// The pieces of COPY's operands: names, with '+' between the sources of a
// concatenation.
struct CopyItems {
  char names[8][kShellName];
  // At most 8, the room in names; ParseCopy refuses a ninth.
  int sources;
  bool hasTarget;
  char target[kShellName];
  bool sourceAscii, targetAscii;
  bool concatenate;
};

// Walks the words and cuts them at '+'. The first name is a source, a name after a '+' is another
// source, and a name without a '+' before it is the target. "A+B C" gives sources A and B and
// target C. False means too many names, with the message written, or no source at all.
bool ParseCopy(const ShellArgs& a, CopyItems* c) {
  c->sources = 0;
  c->hasTarget = false;
  // Kept from one word to the next, so "A + B", "A+ B" and "A +B" parse like "A+B".
  bool joinNext = false;
  int sourceWords = 0;
  for (int i = 0; i < a.words; ++i) {
    const char* w = a.word[i];
    bool first = true;
    // An empty piece, as from a word that is just "+", stores no name but still sets joinNext.
    while (*w != '\0' || first) {
      const char* plus = strchr(w, '+');
      int n = plus != nullptr ? static_cast<int>(plus - w) : static_cast<int>(strlen(w));
      if (n > 0) {
        bool isSource = c->sources == 0 || joinNext;
        if ((!isSource && c->hasTarget) || (isSource && c->sources == 8)) {
          ShellMessage("Too many parameters");
          return false;
        }
        char* out = isSource ? c->names[c->sources] : c->target;
        if (n > kShellName - 1) n = kShellName - 1;
        memcpy(out, w, static_cast<size_t>(n));
        out[n] = '\0';
        if (isSource) {
          ++c->sources;
          // The number of words up to and including the last source, on the same scale as swAfter,
          // so the two can be compared below.
          sourceWords = i + 1;
        } else {
          c->hasTarget = true;
        }
        joinNext = false;
      }
      first = false;
      if (plus == nullptr) break;
      joinNext = true;
      w = plus + 1;
    }
  }
  c->concatenate = c->sources > 1;
  // /A and /B: the last one given among the sources counts for them, the
  // last of all for the target; without, a concatenation is of text.
  int sourceMode = 0, targetMode = 0;
  for (int i = 0; i < a.switches; ++i) {
    char s = ShellUpper(a.sw[i][0]);
    if (s != 'A' && s != 'B') continue;
    // In "A/B C/A" the /B stands after one word and sourceWords is 1, so it counts for the source;
    // /A stands after two words and sets only the target. In "/B A+B C" the switch stands after no
    // words and sets both.
    if (a.swAfter[i] <= sourceWords) sourceMode = s;
    targetMode = s;
  }
  c->sourceAscii = sourceMode == 'A' || (sourceMode == 0 && c->concatenate);
  c->targetAscii = targetMode == 'A' || (targetMode == 0 && c->concatenate);
  return c->sources > 0;
}

// One file copied to another as it is (its stamp kept).
int CopyOne(const char* source, const char* target, const CopyItems& c) {
  // This has to come before OpenTarget, because creating the target would already have emptied the
  // source.
  if (SameFile(source, target)) {
    ShellMessage("File cannot be copied onto itself");
    return 0;
  }
  CopyTarget t{-1, c.targetAscii};
  if (!OpenTarget(target, false, &t, PlatIsExecutableFile(source))) return 0;
  bool ok = CopyInto(source, &t, c.sourceAscii);
  CloseTarget(&t);
  // The stamp is set after the close, when no more writes can change it, and only between two
  // files, as a device has none to give or take.
  if (ok && ShellDevice(target) == 0 && ShellDevice(source) == 0) PlatCopyStamp(source, target);
  return ok ? 1 : 0;
}

// The target of one source file: the given name, its pattern filled in,
// or the file's own name in the given folder (the current one when none).
void TargetFor(const CopyItems& c, const char* foundName, char* out, int room) {
  // The order of the cases matters only for the first: without a target, c.target was never filled
  // in and must not be read.
  if (!c.hasTarget) {
    ShellCopyName(out, room, foundName);
  } else if (ShellIsDirectory(c.target)) {
    ShellJoin(out, room, c.target, foundName);
  } else if (ShellHasWildcard(c.target)) {
    char made[kShellName];
    // The folder is taken off before the pattern is applied and put back after: A.TXT copied to
    // "BAK\*.OLD" becomes "A.OLD" and then "BAK\A.OLD".
    ShellWildName(foundName, c.target + ShellFolderLength(c.target), made, sizeof made);
    Sibling(c.target, made, out, room);
  } else {
    ShellCopyName(out, room, c.target);
  }
}

// Every source, in order, into one target.
int Concatenate(const CopyItems& c, const char* target, bool listNames) {
  // With "A+B" and no other target, A is both first source and target. It is then opened for
  // appending, and its own turn in the loop copies nothing, as its contents are already in place.
  bool append = SameFile(c.names[0], target) && !ShellHasWildcard(c.names[0]);
  CopyTarget t{-1, c.targetAscii};
  bool opened = false;
  int copied = 0;
  for (int i = 0; i < c.sources; ++i) {
    char pattern[kShellName];
    FolderPattern(c.names[i], pattern, sizeof pattern);
    PlatFindRecord rec;
    bool device = ShellDevice(pattern) != 0;
    int err = device ? 0 : PlatFindFirst(pattern, 0, &rec);
    // A device has no search behind it: it starts with 0 for one pass, and 18, DOS's code for no
    // more files, ends the loop.
    for (; err == 0; err = device ? 18 : PlatFindNext(&rec)) {
      char source[kShellName];
      if (device) {
        strcpy(source, pattern);
      } else {
        Sibling(pattern, rec.name, source, sizeof source);
      }
      bool isTarget = SameFile(source, target);
      // The target met again as a source is passed over, since copying it would feed the file its
      // own output. The message comes when an earlier source was given or the target is already
      // open.
      if (isTarget && !(append && i == 0)) {
        if (i > 0 || opened) ShellMessage("Content of destination lost before copy");
        continue;
      }
      // The target is opened only once there is a source to copy, so a pattern that matches
      // nothing neither creates nor empties a file.
      if (!opened) {
        if (!OpenTarget(target, append, &t)) {
          // The search has not run to its end here, so it is closed by hand.
          if (!device) PlatFindClose(&rec);
          return 0;
        }
        opened = true;
      }
      char shown[kShellName];
      Upper(source, shown, sizeof shown);
      if (listNames) ShellOutLine(shown);
      if (!isTarget) CopyInto(source, &t, c.sourceAscii);
      // Set, not added to: many sources make one file, and the count shown is of files written.
      copied = 1;
    }
  }
  if (opened) CloseTarget(&t);
  if (!opened) {
    char shown[kShellName];
    Upper(c.names[0], shown, sizeof shown);
    ShellMessage2("File not found", shown);
  }
  return copied;
}

}  // namespace

void ShellType(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  if (ShellTooFew(a, 1)) return;
  if (ShellBadSwitch(a, "")) return;
  int handle = -1;
  // Wildcards are refused before the open, as TYPE shows one file only.
  if (ShellHasWildcard(a.word[0]) || PlatOpen(a.word[0], kOpenRead, &handle) != 0) {
    char shown[kShellName];
    Upper(a.word[0], shown, sizeof shown);
    ShellMessage2("File not found", shown);
    return;
  }
  char buf[4096];
  for (;;) {
    uint32_t got = 0;
    if (PlatRead(handle, buf, sizeof buf, &got) != 0 || got == 0) break;
    char* z = static_cast<char*>(memchr(buf, kCtrlZ, got));
    // Output stops just before the first Ctrl-Z. If that is the first byte of the block the length
    // is 0, and ShellWrite writes nothing.
    ShellWrite(buf, z != nullptr ? static_cast<int>(z - buf) : static_cast<int>(got));
    if (z != nullptr) break;
  }
  PlatClose(handle);
}

// Picks one of three ways: several sources, or a pattern into a single file, go to Concatenate; a
// device goes straight to CopyOne; other names are searched for and copied match by match. Each
// way gives the number reported at the end.
void ShellCopy(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  if (ShellBadSwitch(a, "ABV")) return;
  CopyItems c;
  if (!ParseCopy(a, &c)) {
    // Without operands this writes the missing parameter message. After "Too many parameters"
    // there are words, so it stays silent and no second message follows.
    ShellTooFew(a, 1);
    return;
  }
  int copied = 0;
  bool wild = ShellHasWildcard(c.names[0]) || ShellIsDirectory(c.names[0]);
  bool toOneFile = c.hasTarget && !ShellIsDirectory(c.target) && !ShellHasWildcard(c.target);
  if (c.concatenate || (wild && toOneFile)) {
    char target[kShellName];
    if (c.hasTarget) {
      strcpy(target, c.target);
    } else {
      // Without a target the result takes the first source's name in the current folder:
      // "D:\TXT\A+B" is written to "A".
      strcpy(target, c.names[0] + ShellFolderLength(c.names[0]));
    }
    copied = Concatenate(c, target, true);
  } else if (ShellDevice(c.names[0]) != 0) {
    char target[kShellName];
    TargetFor(c, c.names[0], target, sizeof target);
    copied = CopyOne(c.names[0], target, c);
  } else {
    char pattern[kShellName];
    FolderPattern(c.names[0], pattern, sizeof pattern);
    PlatFindRecord rec;
    int err = PlatFindFirst(pattern, 0, &rec);
    if (err != 0) {
      char shown[kShellName];
      Upper(c.names[0], shown, sizeof shown);
      ShellMessage2("File not found", shown);
    }
    for (; err == 0; err = PlatFindNext(&rec)) {
      char source[kShellName], target[kShellName];
      Sibling(pattern, rec.name, source, sizeof source);
      TargetFor(c, rec.name, target, sizeof target);
      // Names are listed for a pattern or a folder, where the user has not typed them; a single
      // named file is copied without showing its name.
      if (wild) {
        char shown[kShellName];
        Upper(source, shown, sizeof shown);
        ShellOutLine(shown);
      }
      copied += CopyOne(source, target, c);
    }
  }
  OutCount(copied, " file(s) copied");
}

namespace {

// Whether a pattern names every file of its folder ("*.*", "*").
bool EveryFile(const char* pattern) {
  const char* base = pattern + ShellFolderLength(pattern);
  bool star = false;
  for (const char* p = base; *p != '\0'; ++p) {
    if (*p == '*') star = true;
    if (*p != '*' && *p != '?' && *p != '.') return false;
  }
  return star;
}

bool AskYesNo(const char* question) {
  ShellOut(question);
  uint8_t key = ShellReadKey();
  char shown[2] = {static_cast<char>(key), '\0'};
  // Control keys such as Enter are not echoed. Any key but Y or y means no, and so does the end of
  // a redirected input, which ShellReadKey gives as Enter.
  if (key >= ' ') ShellOut(shown);
  ShellNewLine();
  return key == 'Y' || key == 'y';
}

}  // namespace

void ShellDel(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  if (ShellBadSwitch(a, "P")) return;
  if (ShellTooFew(a, 1)) return;
  if (a.words > 1) {
    ShellMessage2("Too many parameters", a.word[1]);
    return;
  }
  bool each = ShellHasSwitch(a, 'P');
  char pattern[kShellName];
  FolderPattern(a.word[0], pattern, sizeof pattern);
  // A folder name has become "SUB\*.*" by now, so DEL SUB asks as well. With /P the question is
  // left out, since one follows for each file.
  if (!each && EveryFile(pattern)) {
    ShellOutLine("All files in directory will be deleted!");
    ShellOut("Are you sure (Y/N)?");
    char answer[kShellLine];
    ShellReadLine(answer, sizeof answer);
    const char* p = answer;
    while (ShellIsBlank(*p)) ++p;
    if (*p != 'Y' && *p != 'y') return;
  }
  PlatFindRecord rec;
  int err = PlatFindFirst(pattern, 0, &rec);
  if (err != 0) {
    ShellMessage("File not found");
    return;
  }
  bool single = !ShellHasWildcard(pattern);
  for (; err == 0; err = PlatFindNext(&rec)) {
    char name[kShellName];
    Sibling(pattern, rec.name, name, sizeof name);
    if (each) {
      // The name is cut to 255 characters and the question adds 18 and a NUL, which the 24 extra
      // bytes hold.
      char full[kShellName], question[kShellName + 24];
      ShellFullName(name, full, sizeof full);
      Upper(full, question, kShellName);
      strcat(question, ",    Delete (Y/N)?");
      if (!AskYesNo(question)) continue;
    }
    // A refusal is reported for a single name or under /P; a wildcard run passes over the file and
    // goes on.
    if (PlatDelete(name) != 0 && (single || each)) ShellMessage("Access denied");
  }
}

void ShellRen(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  if (ShellBadSwitch(a, "")) return;
  if (ShellTooFew(a, 2)) return;
  if (a.words > 2) {
    ShellMessage2("Too many parameters", a.word[2]);
    return;
  }
  const char* pattern = a.word[0];
  const char* to = a.word[1];
  if (ShellFolderLength(to) != 0) {
    ShellMessage("Invalid parameter");
    return;
  }
  PlatFindRecord rec;
  int err = PlatFindFirst(pattern, 0, &rec);
  bool failed = err != 0;
  for (; err == 0; err = PlatFindNext(&rec)) {
    char made[kShellName], from[kShellName], target[kShellName];
    ShellWildName(rec.name, to, made, sizeof made);
    Sibling(pattern, rec.name, from, sizeof from);
    Sibling(pattern, made, target, sizeof target);
    // A target that exists blocks the rename unless it is the file itself, as when only the case
    // of the name changes.
    bool taken = ShellAttributes(target) >= 0 && !SameFile(from, target);
    if (taken || PlatRename(from, target) != 0) failed = true;
  }
  // One message stands for the whole run; files after a failed one are still tried.
  if (failed) ShellMessage("Duplicate file name or file not found");
}

void ShellMd(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  if (ShellTooFew(a, 1)) return;
  if (PlatMakeDirectory(a.word[0]) != 0) ShellMessage("Unable to create directory");
}

void ShellRd(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  if (ShellTooFew(a, 1)) return;
  if (PlatRemoveDirectory(a.word[0]) != 0) {
    ShellMessage("Invalid path, not directory,");
    ShellMessage("or directory not empty");
  }
}

void ShellCd(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  char folder[kShellName];
  // No operand or a bare "D:" only shows a folder. ShellSplit keeps no empty words, so reading the
  // second character is within the word or its NUL.
  if (a.words == 0 || (a.word[0][1] == ':' && a.word[0][2] == '\0')) {
    // Drives count from A as 1, with 0 for the current one: "D:" gives 4.
    int drive = a.words == 0 ? 0 : ShellUpper(a.word[0][0]) - 'A' + 1;
    if (drive != 0 && (drive < 1 || drive > 26 || !PlatDriveMapped(drive))) {
      ShellMessage("Invalid drive specification");
      return;
    }
    ShellCurrentFolder(drive, folder, sizeof folder);
    ShellOutLine(folder);
    return;
  }
  if (a.word[0][1] == ':') {
    int drive = ShellUpper(a.word[0][0]) - 'A' + 1;
    if (drive < 1 || drive > 26 || !PlatDriveMapped(drive)) {
      ShellMessage("Invalid drive specification");
      return;
    }
  }
  if (PlatChangeDirectory(a.word[0]) != 0) ShellMessage("Invalid directory");
}

void ShellVolumeLines(int drive) {
  // 0 is resolved first, because the letter is worked out from a number that starts at 1 for A.
  if (drive == 0) drive = PlatCurrentDrive();
  char letter[2] = {static_cast<char>('A' + drive - 1), '\0'};
  ShellOut(" Volume in drive ");
  ShellOut(letter);
  ShellOutLine(" has no label");
  uint32_t serial = PlatVolumeSerial(drive);
  char hex[10];
  for (int i = 0; i < 8; ++i) {
    int digit = static_cast<int>((serial >> (28 - 4 * i)) & 0xF);
    // Digits are taken from the top four bits down, and from the fifth on they move one place to
    // leave room for the dash: 0x1234ABCD becomes "1234-ABCD".
    hex[i + (i >= 4 ? 1 : 0)] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
  }
  hex[4] = '-';
  hex[9] = '\0';
  ShellOut(" Volume Serial Number is ");
  ShellOutLine(hex);
}

void ShellVol(const char* args) {
  ShellArgs a;
  ShellSplit(args, &a);
  int drive = 0;
  if (a.words > 0) {
    drive = ShellUpper(a.word[0][0]) - 'A' + 1;
    // The operand must begin with a letter and a colon. It is checked before the blank line goes
    // out, so an error stands alone.
    if (a.word[0][1] != ':' || drive < 1 || drive > 26 || !PlatDriveMapped(drive)) {
      ShellMessage("Invalid drive specification");
      return;
    }
  }
  ShellNewLine();
  ShellVolumeLines(drive);
}
