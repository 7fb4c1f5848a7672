// Directory search on the host. Find first reads the whole directory at
// once, keeps the entries that match in the byte order of their names and
// hands them out one by one; nothing is kept between searches.
#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kMaskedBits = kAttrDirectory | kAttrHidden | kAttrSystem;

// One entry of a snapshot; its name lies in the snapshot's name buffer.
struct Found {
  uint8_t attributes;
  uint32_t size;
  size_t name;  // offset in `names`
};

// A snapshot: the names NUL-ended back to back, and the entries in order.
struct Search {
  bool active;
  char* names;
  Found* entries;
  size_t count;
  size_t next;
};

// A snapshot while it is taken.
struct SnapshotBeingTaken {
  HostBuffer names;
  HostBuffer entries;  // Found records
  size_t count = 0;
};

// The searches, each behind a pointer so that a record keeps its place
// while the table grows.
struct SearchState {
  Search** searches = nullptr;
  size_t count = 0;
};
SearchState g_search;

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// One half of a name against one half of a pattern.
bool MatchNamePart(const char* p, size_t pn, const char* s, size_t sn) {
  size_t pi = 0, si = 0, mark = 0;
  bool starred = false;
  size_t star = 0;
  while (si < sn) {
    if (pi < pn && (p[pi] == '?' || (p[pi] != '*' && Fold(p[pi]) == Fold(s[si])))) {
      ++pi;
      ++si;
    } else if (pi < pn && p[pi] == '*') {
      starred = true;
      star = pi++;
      mark = si;
    } else if (starred) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < pn && (p[pi] == '*' || p[pi] == '?')) ++pi;
  return pi == pn;
}

// The length of the part before the last '.' ("." and ".." have none).
size_t BaseLength(const char* s, size_t n) {
  if ((n == 1 && s[0] == '.') || (n == 2 && s[0] == '.' && s[1] == '.')) return n;
  for (size_t i = n; i > 0; --i)
    if (s[i - 1] == '.') return i - 1;
  return n;
}

bool MaskAdmits(uint8_t attributes, uint8_t mask) {
  return (attributes & kMaskedBits & ~mask) == 0;
}

// The directory part of a pattern (into dir) and where its mask begins.
const char* SplitPattern(const char* pattern, char* dir, size_t room) {
  const char* cut = nullptr;
  for (const char* p = pattern; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') cut = p;
  size_t n = 0;
  const char* mask = pattern;
  if (cut != nullptr) {
    n = static_cast<size_t>(cut - pattern) + 1;
    mask = cut + 1;
  } else if (pattern[0] != '\0' && pattern[1] == ':') {
    n = 2;
    mask = pattern + 2;
  } else {
    dir[0] = '.';
    dir[1] = '\0';
    return mask;
  }
  if (n >= room) n = room - 1;
  memcpy(dir, pattern, n);
  dir[n] = '\0';
  return mask;
}

// The host path of a directory's lexical parent, or the drive root.
void ParentHost(const HostResolved& r, HostPath* out) {
  HostPathSetC(out, HostDriveRoot(r.drive));
  size_t lastLength = 0;
  const char* last = HostLastPart(r, &lastLength);
  size_t keep = static_cast<size_t>(last - r.parts.text);
  if (keep > 0) HostPathJoin(out, r.parts.text, keep - 1);
}

void AddEntry(SnapshotBeingTaken* s, const HostPath& dir, const char* name, uint64_t rootDevice,
              const char* mask, uint8_t attrMask, const char* hostName = nullptr) {
  HostPath path = dir;
  const char* joined = hostName != nullptr ? hostName : name;
  if (!HostPathJoin(&path, joined, strlen(joined))) return;
  Found f{0, 0, 0};
  size_t n = strlen(name);
  if (HostAttributesOf(path.text, name, n, rootDevice, &f.attributes, &f.size) != 0) return;
  if (!MaskAdmits(f.attributes, attrMask) || !HostNameMatches(mask, name)) return;
  f.name = s->names.length;
  HostBufferAppend(&s->names, name, n + 1);
  HostBufferAppend(&s->entries, &f, sizeof f);
  ++s->count;
}

// Orders pairs of names (DOS form, host form) by the DOS form; two host
// names with one DOS form follow their own bytes.
int CompareNames(const void* a, const void* b) {
  const char* const* x = static_cast<const char* const*>(a);
  const char* const* y = static_cast<const char* const*>(b);
  int order = strcmp(x[0], y[0]);
  return order != 0 ? order : strcmp(x[1], y[1]);
}

int Snapshot(const char* pattern, uint8_t attrMask, SnapshotBeingTaken* s) {
  char dir[kHostPathRoom];
  const char* mask = SplitPattern(pattern == nullptr ? "" : pattern, dir, sizeof dir);
  HostResolved r;
  int err = HostResolve(dir, &r);
  if (err != 0) return err;
  if (r.missingFrom < r.count) return kDosPathNotFound;
  DIR* d = opendir(r.host.text);
  if (d == nullptr) return DosErrorFromErrno(errno, false);
  // Every name twice, NUL-ended: its DOS form (what the program is given
  // and what the order follows), then the host's own bytes.
  HostBuffer raw;
  size_t total = 0;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    size_t n = strlen(e->d_name);
    char* dos = HostBufferExtend(&raw, n + 1);
    if (dos == nullptr) break;
    raw.length -= n + 1 - (HostTextToDos(e->d_name, n, dos) + 1);
    raw.data[raw.length] = '\0';
    HostBufferAppend(&raw, e->d_name, n + 1);
    total += 2;
  }
  closedir(d);
  if (raw.failed) return kDosNoMemory;
  if (mask[0] == '\0' || attrMask == kAttrVolume) return kDosNoMoreFiles;
  char** sorted = HostStringVector(&raw, total);
  if (sorted == nullptr) return kDosNoMemory;
  HostSort(sorted, total / 2, 2 * sizeof(char*), CompareNames);
  uint64_t device = 0;
  HostRootDevice(r.drive, &device);
  if (r.count > 0) {
    AddEntry(s, r.host, ".", device, mask, attrMask);
    HostPath parent;
    ParentHost(r, &parent);
    AddEntry(s, parent, "..", device, mask, attrMask, ".");
  }
  for (size_t i = 0; i < total; i += 2)
    AddEntry(s, r.host, sorted[i], device, mask, attrMask, sorted[i + 1]);
  free(sorted);
  if (s->names.failed || s->entries.failed) return kDosNoMemory;
  return s->count == 0 ? kDosNoMoreFiles : 0;
}

void Fill(PlatFindRecord* rec, const Search& s, size_t k) {
  const Found& f = s.entries[k];
  rec->attributes = f.attributes;
  rec->size = f.size;
  const char* name = s.names + f.name;
  size_t n = strlen(name);
  if (n > sizeof rec->name - 1) n = sizeof rec->name - 1;
  memcpy(rec->name, name, n);
  rec->name[n] = '\0';
}

void Reset(Search* s) {
  s->active = false;
  free(s->names);
  free(s->entries);
  s->names = nullptr;
  s->entries = nullptr;
  s->count = 0;
  s->next = 0;
}

// A free slot of the table (grown when all are taken); nullptr without memory.
Search* FreeSlot(size_t* slot) {
  for (size_t k = 0; k < g_search.count; ++k) {
    if (!g_search.searches[k]->active) {
      *slot = k;
      return g_search.searches[k];
    }
  }
  void* grown = realloc(g_search.searches, (g_search.count + 1) * sizeof(Search*));
  if (grown == nullptr) return nullptr;
  g_search.searches = static_cast<Search**>(grown);
  Search* s = static_cast<Search*>(calloc(1, sizeof(Search)));
  if (s == nullptr) return nullptr;
  g_search.searches[g_search.count] = s;
  *slot = g_search.count++;
  return s;
}

Search* Active(const PlatFindRecord* rec) {
  if (rec->search < 0 || static_cast<size_t>(rec->search) >= g_search.count) return nullptr;
  Search* s = g_search.searches[rec->search];
  return s->active ? s : nullptr;
}

}  // namespace

bool HostNameMatches(const char* pattern, const char* name) {
  if (strcmp(pattern, "*") == 0 || strcmp(pattern, "*.*") == 0) return true;
  size_t pn = strlen(pattern), nn = strlen(name);
  size_t pb = BaseLength(pattern, pn), nb = BaseLength(name, nn);
  const char* pe = pattern + (pb < pn ? pb + 1 : pn);
  const char* ne = name + (nb < nn ? nb + 1 : nn);
  return MatchNamePart(pattern, pb, name, nb) &&
         MatchNamePart(pe, static_cast<size_t>(pattern + pn - pe), ne,
                       static_cast<size_t>(name + nn - ne));
}

int PlatFindFirst(const char* pattern, uint8_t mask, PlatFindRecord* rec) {
  rec->search = -1;
  size_t slot = 0;
  Search* s = FreeSlot(&slot);
  if (s == nullptr) return kDosNoMemory;
  SnapshotBeingTaken taken;
  int err = Snapshot(pattern, mask, &taken);
  if (err != 0) return err;
  s->names = HostBufferTake(&taken.names);
  s->entries = reinterpret_cast<Found*>(HostBufferTake(&taken.entries));
  s->count = taken.count;
  s->active = true;
  s->next = 1;
  rec->search = static_cast<int>(slot);
  Fill(rec, *s, 0);
  return 0;
}

int PlatFindNext(PlatFindRecord* rec) {
  Search* s = Active(rec);
  if (s == nullptr) {
    rec->search = -1;
    return kDosNoMoreFiles;
  }
  if (s->next >= s->count) {
    PlatFindClose(rec);
    return kDosNoMoreFiles;
  }
  Fill(rec, *s, s->next++);
  return 0;
}

void PlatFindClose(PlatFindRecord* rec) {
  if (Search* s = Active(rec)) Reset(s);
  rec->search = -1;
}
