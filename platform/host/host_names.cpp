// Drives, current directories and DOS names on the host.
//
// Drive C: is the host root. Other drives come from VARNEL_DRIVE_<letter>
// variables naming host directories. Every drive keeps its current
// directory as its components from the root, joined by '/', in host case;
// the host working directory follows the current directory of the current
// drive.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bulk_storage.h"
#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

extern char** environ;

namespace {

constexpr int kDriveCount = 26;
constexpr int kDriveC = 3;

struct Drive {
  HostPath root;  // host path, no trailing '/' unless it is "/"
  HostPath cwd;   // current directory: components from the root joined by '/'
  int cwdCount;
};

// The drives: each one's root and current directory. A drive takes a few
// pages; only those of the mapped drives are ever touched, so they lie with
// the large tables, apart from the flags that say which are mapped.
PLAT_BULK(g_drives) Drive g_drives[kDriveCount];

// Which drives are mapped, the current drive, and whether the map has been
// read.
struct DriveTable {
  bool mapped[kDriveCount]{};
  int current = 0;  // C: or the drive of the working directory once the map is read
  bool started = false;
};
DriveTable g_driveTable;

void EnsureStarted() {
  if (!g_driveTable.started) HostNamesStart();
}

bool ValidDrive(int drive) {
  return drive >= 1 && drive <= kDriveCount && g_driveTable.mapped[drive - 1];
}

char FoldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsDot(const char* s, size_t n) { return n == 1 && s[0] == '.'; }
bool IsDotDot(const char* s, size_t n) { return n == 2 && s[0] == '.' && s[1] == '.'; }

// Drops the last component of a '/'-joined list.
void PopPart(HostPath* parts, int* count) {
  if (*count == 0) return;
  size_t cut = parts->length;
  while (cut > 0 && parts->text[cut - 1] != '/') --cut;
  parts->length = cut > 0 ? cut - 1 : 0;
  parts->text[parts->length] = '\0';
  --*count;
}

// Appends the components of a host path (separated by runs of '/') to a
// '/'-joined list. False when they do not fit.
bool AddHostComponents(HostPath* parts, int* count, const char* path, size_t n) {
  size_t i = 0;
  while (i < n) {
    while (i < n && path[i] == '/') ++i;
    size_t start = i;
    while (i < n && path[i] != '/') ++i;
    if (i == start) continue;
    if (!HostPathJoin(parts, path + start, i - start)) return false;
    ++*count;
  }
  return true;
}

// Steps through the components of a '/'-joined list: *at is where the next
// one begins; false at the end.
bool NextPart(const HostPath& parts, size_t* at, const char** part, size_t* n) {
  if (*at >= parts.length) return false;
  size_t end = *at;
  while (end < parts.length && parts.text[end] != '/') ++end;
  *part = parts.text + *at;
  *n = end - *at;
  *at = end + 1;
  return true;
}

// The host path of a drive's root and a '/'-joined list below it.
bool HostPathOf(const HostPath& root, const HostPath& parts, HostPath* out) {
  *out = root;
  return parts.length == 0 || HostPathJoin(out, parts.text, parts.length);
}

// The rest of `path` below `root` when root is a prefix of it at a
// component boundary.
bool UnderRoot(const HostPath& root, const char* path, size_t n, const char** rest) {
  if (root.length == 1 && root.text[0] == '/') {
    if (n == 0 || path[0] != '/') return false;
    *rest = path + 1;
    return true;
  }
  if (n < root.length || memcmp(path, root.text, root.length) != 0) return false;
  if (n == root.length) {
    *rest = path + n;
    return true;
  }
  if (path[root.length] != '/') return false;
  *rest = path + root.length + 1;
  return true;
}

// The drive whose root is the longest prefix of an absolute host path; the
// first letter wins a tie. 0 when none.
int DriveOfHostPath(const char* path, size_t n, const char** rest) {
  int best = 0;
  size_t bestLength = 0;
  for (int d = 1; d <= kDriveCount; ++d) {
    if (!g_driveTable.mapped[d - 1]) continue;
    const Drive& drive = g_drives[d - 1];
    const char* r = nullptr;
    if (!UnderRoot(drive.root, path, n, &r)) continue;
    if (best == 0 || drive.root.length > bestLength) {
      best = d;
      bestLength = drive.root.length;
      *rest = r;
    }
  }
  return best;
}

// The most components FindEntries looks up with one read of a directory.
constexpr int kMaxEntriesAtOnce = 8;

// An entry of a host directory as the host spells its name.
struct Entry {
  char name[NAME_MAX + 1];
  size_t length;
};

void SetEntry(Entry* e, const char* name, size_t n) {
  memcpy(e->name, name, n);
  e->name[n] = '\0';
  e->length = n;
}

bool Exists(const HostPath& dir, const char* name, size_t n) {
  HostPath full = dir;
  struct stat st;
  return n <= NAME_MAX && HostPathJoin(&full, name, n) && lstat(full.text, &st) == 0;
}

// Case-blind comparison of the letters a to z; every other byte exact.
bool CaseBlindEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldLetter(*a) != FoldLetter(*b)) return false;
    if (*a == '\0') return true;
  }
}

// Whether the form a parameter naming the host name has (look-alikes such
// as U+03B2 converted) equals `wanted` case-blind, so that a name given on
// the command line is found. Out of line: few names need it, and its
// buffer stays out of the directory scan's frame.
[[gnu::noinline]] bool ParameterFormEqual(const char* name, size_t length, const char* wanted) {
  char loose[NAME_MAX + 1];
  loose[HostCp437FromHost(name, length, reinterpret_cast<uint8_t*>(loose), NAME_MAX)] = '\0';
  return CaseBlindEqual(loose, wanted);
}

// Looks components given in DOS form (code page 437) up in a host
// directory, reading it at most once for them all: `base` (n bytes)
// followed by each of `count` extensions. Exact names first: the name
// written for the host (UTF-8), then its bytes as they stand (how a host
// name that is no UTF-8 comes back from a search). Otherwise the entry
// whose DOS form, its own bytes or the form a parameter naming it has
// equals it case-blind; of several the first in the byte order of the DOS
// forms, as a search lists them, and of two with one DOS form the UTF-8
// one, as for an exact name. got[i] tells whether extension i was found
// (count at most kMaxEntriesAtOnce).
void FindEntries(const HostPath& dir, const char* base, size_t n, const char* const* extensions,
                 int count, Entry* found, bool* got) {
  char wanted[kMaxEntriesAtOnce][NAME_MAX + 1];
  char best[kMaxEntriesAtOnce][NAME_MAX + 1];
  bool bestConverted[kMaxEntriesAtOnce] = {};
  bool looking[kMaxEntriesAtOnce] = {};
  bool bytes[kMaxEntriesAtOnce] = {};  // a host name's own bytes: matched as bytes only
  bool missing = false;
  for (int i = 0; i < count; ++i) {
    got[i] = false;
    size_t e = strlen(extensions[i]);
    size_t length = n + e;
    if (length > NAME_MAX) continue;  // no entry has so long a name
    memcpy(wanted[i], base, n);
    memcpy(wanted[i] + n, extensions[i], e + 1);
    char host[NAME_MAX + 1];
    bytes[i] = g_hostNameBytes != nullptr && g_hostNameBytes(wanted[i], length);
    size_t hostLength = bytes[i] ? 0 : HostTextFromDos(wanted[i], length, host, NAME_MAX);
    // The host's form first (none for a name of host bytes), then the
    // bytes as they stand where they differ from it.
    const bool tryHost = !bytes[i] && hostLength <= NAME_MAX;
    const bool same = tryHost && hostLength == length && memcmp(host, wanted[i], length) == 0;
    const char* exact = tryHost && Exists(dir, host, hostLength) ? host : nullptr;
    size_t exactLength = hostLength;
    if (exact == nullptr && !same && Exists(dir, wanted[i], length)) {
      exact = wanted[i];
      exactLength = length;
    }
    if (exact != nullptr) {
      SetEntry(&found[i], exact, exactLength);
      got[i] = true;
    } else {
      looking[i] = missing = true;
    }
  }
  if (!missing) return;
  DIR* d = opendir(dir.text);
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    size_t length = 0;
    unsigned bits = 0;  // every byte's bits together: below 80h for ASCII alone
    for (; e->d_name[length] != '\0'; ++length) bits |= static_cast<uint8_t>(e->d_name[length]);
    const bool ascii = bits < 0x80;
    if (length <= 2 && e->d_name[0] == '.' && e->d_name[length - 1] == '.') continue;  // "." and ".."
    // A name of ASCII alone (nearly every name) is its own DOS form and
    // its own parameter form, so it is converted to neither and compared
    // once. A name whose every character has its exact byte has its DOS
    // form as its parameter form: that is made only for the few others.
    char dosForm[NAME_MAX + 1];
    const char* dos = e->d_name;
    size_t dosLength = length;
    if (!ascii) {
      dosLength = HostTextToDos(e->d_name, length, dosForm);
      dosForm[dosLength] = '\0';
      dos = dosForm;
    }
    bool converted = dosLength != length;
    for (int i = 0; i < count; ++i) {
      if (!looking[i]) continue;
      if (!CaseBlindEqual(e->d_name, wanted[i]) &&
          (ascii || bytes[i] ||
           (!CaseBlindEqual(dos, wanted[i]) &&
            (converted || !ParameterFormEqual(e->d_name, length, wanted[i])))))
        continue;
      int order = got[i] ? strcmp(dos, best[i]) : -1;
      if (order == 0 && converted != bestConverted[i]) order = converted ? -1 : 1;
      if (order == 0) order = strcmp(e->d_name, found[i].name);
      if (order >= 0) continue;
      memcpy(best[i], dos, dosLength + 1);
      bestConverted[i] = converted;
      SetEntry(&found[i], e->d_name, length);
      got[i] = true;
    }
  }
  closedir(d);
}

bool FindEntry(const HostPath& dir, const char* name, size_t n, Entry* found) {
  static const char* const kAsItIs[] = {""};
  bool got = false;
  FindEntries(dir, name, n, kAsItIs, 1, found, &got);
  return got;
}

// Looks up a component kept in host form (one of the current directory's):
// its own bytes first, then as its DOS form would be found.
bool FindHostEntry(const HostPath& dir, const char* name, size_t n, Entry* found) {
  if (n > NAME_MAX) return false;
  if (Exists(dir, name, n)) {
    SetEntry(found, name, n);
    return true;
  }
  char dos[NAME_MAX + 1];
  return FindEntry(dir, dos, HostTextToDos(name, n, dos), found);
}

bool IsDirectory(const char* hostPath) {
  struct stat st;
  return stat(hostPath, &st) == 0 && S_ISDIR(st.st_mode);
}

// Moves the host working directory to the current directory of the current
// drive; when that directory has gone, to the drive's root.
void FollowCurrentDirectory() {
  HostOwnPath();  // found while a name the program was started by still leads to it
  Drive& drive = g_drives[g_driveTable.current - 1];
  HostPath path;
  if (HostPathOf(drive.root, drive.cwd, &path) && chdir(path.text) == 0) return;
  drive.cwd.length = 0;
  drive.cwd.text[0] = '\0';
  drive.cwdCount = 0;
  if (chdir(drive.root.text) != 0) {
    // Nothing more can be done: the host keeps its working directory.
  }
}

// The root of a mapped drive from its variable: an existing directory,
// made absolute and free of links so that it compares with getcwd().
bool MappedRoot(const char* value, HostPath* root) {
  if (value == nullptr || value[0] == '\0') return false;
  char real[PATH_MAX];
  if (realpath(value, real) == nullptr || !IsDirectory(real)) return false;
  HostPathSetC(root, real);
  return true;
}

// A '/'-joined list of host components as DOS components joined by '\\'
// (each in its DOS form), NUL-ended into out behind `prefix`.
int CopyOutDos(const HostPath& parts, const char* prefix, char* out, size_t size) {
  char dos[kHostPathRoom];
  size_t length = 0;
  size_t at = 0;
  const char* part = nullptr;
  size_t n = 0;
  while (NextPart(parts, &at, &part, &n)) {
    if (length > 0) dos[length++] = '\\';
    length += HostTextToDos(part, n, dos + length);  // never longer than the part
  }
  size_t p = strlen(prefix);
  if (out == nullptr || p + length + 1 > size) return kDosNoMemory;
  memcpy(out, prefix, p);
  memcpy(out + p, dos, length);
  out[p + length] = '\0';
  return 0;
}

void ClearDrive(Drive* d) {
  d->root.length = 0;
  d->root.text[0] = '\0';
  d->cwd.length = 0;
  d->cwd.text[0] = '\0';
  d->cwdCount = 0;
}

}  // namespace

// ---------------------------------------------------------------- internal

bool (*g_hostNameBytes)(const char* name, size_t n) = nullptr;

void HostNamesStart() {
  // Only a mapped drive's paths are ever set, so only those need clearing
  // (a start after the first, in tests).
  for (int d = 0; d < kDriveCount; ++d) {
    if (g_driveTable.mapped[d]) ClearDrive(&g_drives[d]);
    g_driveTable.mapped[d] = false;
  }
  g_driveTable.mapped[kDriveC - 1] = true;
  HostPathSetC(&g_drives[kDriveC - 1].root, "/");
  // The mappings in one pass over the environment; of two strings for one
  // letter the first counts, as getenv would find it.
  static const char kPrefix[] = "VARNEL_DRIVE_";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  bool seen[kDriveCount] = {};
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* s = *e;
    if (strncmp(s, kPrefix, kPrefixLength) != 0) continue;
    char letter = s[kPrefixLength];
    if (letter < 'A' || letter > 'Z' || s[kPrefixLength + 1] != '=') continue;
    int d = letter - 'A' + 1;
    if (seen[d - 1]) continue;
    seen[d - 1] = true;
    if (d != kDriveC && MappedRoot(s + kPrefixLength + 2, &g_drives[d - 1].root))
      g_driveTable.mapped[d - 1] = true;
  }
  g_driveTable.current = kDriveC;
  g_driveTable.started = true;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return;
  const char* rest = nullptr;
  int drive = DriveOfHostPath(cwd, strlen(cwd), &rest);
  if (drive == 0) return;
  g_driveTable.current = drive;
  Drive& d = g_drives[drive - 1];
  if (!AddHostComponents(&d.cwd, &d.cwdCount, rest, strlen(rest))) {
    d.cwd.length = 0;
    d.cwd.text[0] = '\0';
    d.cwdCount = 0;
  }
}

const char* HostDriveRoot(int drive) {
  EnsureStarted();
  return ValidDrive(drive) ? g_drives[drive - 1].root.text : "";
}

bool HostPathJoinDos(HostPath* p, const char* dosName, size_t n) {
  if (g_hostNameBytes != nullptr && g_hostNameBytes(dosName, n)) return HostPathJoin(p, dosName, n);
  char host[kHostPathRoom];
  size_t length = HostTextFromDos(dosName, n, host, sizeof host);
  return length <= sizeof host && HostPathJoin(p, host, length);
}

int HostResolve(const char* dosName, HostResolved* out) {
  EnsureStarted();
  if (dosName == nullptr || dosName[0] == '\0') return kDosPathNotFound;
  const char* p = dosName;
  int drive = g_driveTable.current;
  if (p[1] == ':') {
    char letter = FoldLetter(p[0]);
    if (letter < 'A' || letter > 'Z') return kDosInvalidDrive;
    drive = letter - 'A' + 1;
    if (!ValidDrive(drive)) return kDosInvalidDrive;
    p += 2;
  }
  const Drive& d = g_drives[drive - 1];
  // The components from the drive's root: the first `fromCwd` are the
  // current directory's, in host form; the rest come from the name, in
  // DOS form.
  HostPath names;
  int count = 0;
  int fromCwd = 0;
  names.length = 0;
  names.text[0] = '\0';
  if (*p != '\\' && *p != '/') {
    names = d.cwd;
    count = fromCwd = d.cwdCount;
  }
  while (*p != '\0') {
    while (*p == '\\' || *p == '/') ++p;
    const char* start = p;
    while (*p != '\0' && *p != '\\' && *p != '/') ++p;
    size_t n = static_cast<size_t>(p - start);
    if (n == 0 || IsDot(start, n)) continue;
    if (IsDotDot(start, n)) {
      PopPart(&names, &count);
      if (fromCwd > count) fromCwd = count;
      continue;
    }
    if (n > NAME_MAX || !HostPathJoin(&names, start, n)) return kDosPathNotFound;
    ++count;
  }
  if (d.root.length + 1 + names.length >= kHostPathRoom) return kDosPathNotFound;
  out->drive = drive;
  out->count = count;
  out->host = d.root;
  out->parts.length = 0;
  out->parts.text[0] = '\0';
  out->missingFrom = count;
  size_t at = 0;
  const char* part = nullptr;
  size_t n = 0;
  for (int i = 0; NextPart(names, &at, &part, &n); ++i) {
    bool hostForm = i < fromCwd;
    if (out->missingFrom == count) {
      Entry entry;
      HostPath candidate = out->host;
      bool found = hostForm ? FindHostEntry(out->host, part, n, &entry)
                            : FindEntry(out->host, part, n, &entry);
      if (found && HostPathJoin(&candidate, entry.name, entry.length) &&
          (i + 1 == count || IsDirectory(candidate.text))) {
        if (!HostPathJoin(&out->parts, entry.name, entry.length)) return kDosPathNotFound;
        out->host = candidate;
        continue;
      }
      out->missingFrom = i;
    }
    // From the first component that does not exist on, the rest are taken
    // as given, written for the host.
    bool fits = hostForm
                    ? HostPathJoin(&out->parts, part, n) && HostPathJoin(&out->host, part, n)
                    : HostPathJoinDos(&out->parts, part, n) && HostPathJoinDos(&out->host, part, n);
    if (!fits) return kDosPathNotFound;
  }
  return 0;
}

int HostMissingError(const HostResolved& r) {
  if (r.missingFrom >= r.count) return 0;
  return r.missingFrom + 1 == r.count ? 2 : 3;
}

const char* HostLastPart(const HostResolved& r, size_t* length) {
  size_t cut = r.parts.length;
  while (cut > 0 && r.parts.text[cut - 1] != '/') --cut;
  *length = r.parts.length - cut;
  return r.parts.text + cut;
}

bool HostDosFormOfHostPath(const char* hostPath, size_t length, HostBuffer* out) {
  EnsureStarted();
  const char* rest = hostPath;
  size_t restLength = length;
  if (length > 0 && hostPath[0] == '/') {
    int drive = DriveOfHostPath(hostPath, length, &rest);
    if (drive == 0) return false;
    restLength = length - static_cast<size_t>(rest - hostPath);
    char prefix[3] = {static_cast<char>('A' + drive - 1), ':', '\\'};
    HostBufferAppend(out, prefix, sizeof prefix);
  } else if (length == 0) {
    HostBufferAppendByte(out, '.');
    return true;
  }
  bool first = true;
  bool any = false;
  size_t i = 0;
  while (i < restLength) {
    while (i < restLength && rest[i] == '/') ++i;
    size_t start = i;
    while (i < restLength && rest[i] != '/') ++i;
    if (i == start) continue;
    if (!first) HostBufferAppendByte(out, '\\');
    HostAppendToDos(out, rest + start, i - start);
    first = false;
    any = true;
  }
  if (!any && hostPath[0] != '/') HostBufferAppendByte(out, '.');
  return true;
}

// ---------------------------------------------------------------- interface

int PlatCurrentDrive() {
  EnsureStarted();
  return g_driveTable.current;
}

void PlatSelectDrive(int drive) {
  EnsureStarted();
  if (!ValidDrive(drive)) return;
  g_driveTable.current = drive;
  FollowCurrentDirectory();
}

bool PlatDriveMapped(int drive) {
  EnsureStarted();
  return ValidDrive(drive);
}

int PlatGetCurrentDirectory(int drive, char* out, size_t size) {
  EnsureStarted();
  if (drive == 0) drive = g_driveTable.current;
  if (!ValidDrive(drive)) return kDosInvalidDrive;
  return CopyOutDos(g_drives[drive - 1].cwd, "", out, size);
}

int PlatChangeDirectory(const char* name) {
  HostResolved r;
  int err = HostResolve(name, &r);
  if (err != 0) return err;
  if (r.missingFrom < r.count || !IsDirectory(r.host.text)) return kDosPathNotFound;
  HostOwnPath();  // found while a name the program was started by still leads to it
  if (r.drive == g_driveTable.current && chdir(r.host.text) != 0)
    return DosErrorFromErrno(errno, false);
  g_drives[r.drive - 1].cwd = r.parts;
  g_drives[r.drive - 1].cwdCount = r.count;
  return 0;
}

uint8_t PlatFilesAmong(const char* stem, const char* const* extensions, int count) {
  if (count > kMaxEntriesAtOnce) count = kMaxEntriesAtOnce;
  // The folder: everything up to the last separator, or the drive prefix.
  char folder[kHostPathRoom] = ".";
  size_t cut = 0;
  for (size_t i = 0; stem[i] != '\0'; ++i)
    if (stem[i] == '\\' || stem[i] == '/') cut = i + 1;
  if (cut == 0 && stem[0] != '\0' && stem[1] == ':') cut = 2;
  if (cut >= sizeof folder) return 0;
  if (cut > 0) {
    memcpy(folder, stem, cut);
    folder[cut] = '\0';
  }
  HostResolved r;
  if (HostResolve(folder, &r) != 0 || r.missingFrom < r.count) return 0;
  // A base of "." or ".." (or none) names the folder itself, which is no
  // file: it is found, and is a directory.
  Entry entries[kMaxEntriesAtOnce];
  bool got[kMaxEntriesAtOnce] = {};
  const char* base = stem + cut;
  FindEntries(r.host, base, strlen(base), extensions, count, entries, got);
  uint8_t present = 0;
  for (int i = 0; i < count; ++i) {
    // A file: anything but a directory that the name leads to (a broken
    // link leads nowhere).
    HostPath path = r.host;
    struct stat st;
    if (got[i] && HostPathJoin(&path, entries[i].name, entries[i].length) &&
        stat(path.text, &st) == 0 && !S_ISDIR(st.st_mode))
      present = static_cast<uint8_t>(present | (1u << i));
  }
  return present;
}

int PlatFullDosName(const char* name, char* out, size_t size) {
  HostResolved r;
  int err = HostResolve(name, &r);
  if (err != 0) return err;
  char prefix[4] = {static_cast<char>('A' + r.drive - 1), ':', '\\', '\0'};
  return CopyOutDos(r.parts, prefix, out, size);
}

int PlatHostName(const char* name, char* out, size_t size) {
  HostResolved r;
  int err = HostResolve(name, &r);
  if (err != 0) return err;
  if (out == nullptr || r.host.length + 1 > size) return kDosNoMemory;
  memcpy(out, r.host.text, r.host.length + 1);
  return 0;
}

// The drive map and the own file's path are found when first asked for:
// the host's working directory changes only through this layer, and the
// environment is the one the program started with, so a late look finds
// what a look at start would have.
void HostSystemStart(int argc, char** argv) {
  g_driveTable.started = false;
  HostMemoryStart(argc, argv);
  HostEnvironmentStart();
}
