// Directory search on the host. Find first reads the whole directory at
// once, keeps the entries that match in the byte order of their names and
// hands them out one by one; nothing is kept between searches.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/host_internal.h"
#include "platform/platform.h"

namespace {

constexpr int kNoMoreFiles = 18;
constexpr uint8_t kMaskedBits = kAttrDirectory | kAttrHidden | kAttrSystem;

struct Found {
  std::string name;
  uint8_t attributes;
  uint32_t size;
};

struct Search {
  bool active = false;
  std::vector<Found> entries;
  size_t next = 0;
};

std::vector<Search> g_searches;

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// One half of a name against one half of a pattern.
bool MatchHalf(const std::string& p, const std::string& s) {
  size_t pi = 0, si = 0, star = std::string::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && Fold(p[pi]) == Fold(s[si])))) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == '*' || p[pi] == '?')) ++pi;
  return pi == p.size();
}

void SplitAtLastDot(const std::string& s, std::string* base, std::string* ext) {
  size_t dot = s.find_last_of('.');
  if (s == "." || s == ".." || dot == std::string::npos) {
    *base = s;
    ext->clear();
  } else {
    *base = s.substr(0, dot);
    *ext = s.substr(dot + 1);
  }
}

bool Wanted(uint8_t attributes, uint8_t mask) { return (attributes & kMaskedBits & ~mask) == 0; }

void SplitPattern(const std::string& pattern, std::string* dir, std::string* mask) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string::npos) {
    *dir = pattern.substr(0, cut + 1);
    *mask = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    *dir = pattern.substr(0, 2);
    *mask = pattern.substr(2);
  } else {
    dir->assign(1, '.');  // (assigning "." trips a false -Wrestrict in GCC 12)
    *mask = pattern;
  }
}

// The host path of a directory's lexical parent, or the drive root.
std::string ParentHost(const HostResolved& r) {
  std::string path = HostDriveRoot(r.drive);
  for (size_t i = 0; i + 1 < r.parts.size(); ++i) path = HostJoin(path, r.parts[i]);
  return path;
}

void AddEntry(std::vector<Found>* out, const std::string& hostPath, const std::string& name,
              uint64_t rootDevice, const std::string& mask, uint8_t attrMask) {
  Found f{name, 0, 0};
  if (HostAttributesOf(hostPath, name, rootDevice, &f.attributes, &f.size) != 0) return;
  if (!Wanted(f.attributes, attrMask) || !HostNameMatches(mask.c_str(), name.c_str())) return;
  out->push_back(f);
}

int Snapshot(const char* pattern, uint8_t attrMask, std::vector<Found>* out) {
  std::string dir, mask;
  SplitPattern(pattern == nullptr ? std::string() : std::string(pattern), &dir, &mask);
  HostResolved r;
  int err = HostResolve(dir.c_str(), &r);
  if (err != 0) return err;
  if (r.missingFrom < r.parts.size()) return 3;
  DIR* d = opendir(r.host.c_str());
  if (d == nullptr) return DosErrorFromErrno(errno, false);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  closedir(d);
  if (mask.empty() || attrMask == kAttrVolume) return kNoMoreFiles;
  std::sort(names.begin(), names.end());
  uint64_t device = 0;
  HostRootDevice(r.drive, &device);
  if (!r.parts.empty()) {
    AddEntry(out, HostJoin(r.host, "."), ".", device, mask, attrMask);
    AddEntry(out, HostJoin(ParentHost(r), "."), "..", device, mask, attrMask);
  }
  for (const std::string& name : names) {
    AddEntry(out, HostJoin(r.host, name), name, device, mask, attrMask);
  }
  return out->empty() ? kNoMoreFiles : 0;
}

void Fill(PlatFindRecord* rec, const Found& f) {
  rec->attributes = f.attributes;
  rec->size = f.size;
  size_t n = std::min(f.name.size(), sizeof rec->name - 1);
  memcpy(rec->name, f.name.data(), n);
  rec->name[n] = '\0';
}

}  // namespace

bool HostNameMatches(const char* pattern, const char* name) {
  std::string p = pattern, n = name;
  if (p == "*" || p == "*.*") return true;
  std::string pb, pe, nb, ne;
  SplitAtLastDot(p, &pb, &pe);
  SplitAtLastDot(n, &nb, &ne);
  return MatchHalf(pb, nb) && MatchHalf(pe, ne);
}

int PlatFindFirst(const char* pattern, uint8_t mask, PlatFindRecord* rec) {
  rec->search = -1;
  std::vector<Found> entries;
  int err = Snapshot(pattern, mask, &entries);
  if (err != 0) return err;
  size_t slot = 0;
  while (slot < g_searches.size() && g_searches[slot].active) ++slot;
  if (slot == g_searches.size()) g_searches.emplace_back();
  Search& s = g_searches[slot];
  s.active = true;
  s.entries = std::move(entries);
  s.next = 1;
  rec->search = static_cast<int>(slot);
  Fill(rec, s.entries[0]);
  return 0;
}

int PlatFindNext(PlatFindRecord* rec) {
  if (rec->search < 0 || static_cast<size_t>(rec->search) >= g_searches.size()) {
    return kNoMoreFiles;
  }
  Search& s = g_searches[static_cast<size_t>(rec->search)];
  if (!s.active || s.next >= s.entries.size()) {
    PlatFindClose(rec);
    return kNoMoreFiles;
  }
  Fill(rec, s.entries[s.next++]);
  return 0;
}

void PlatFindClose(PlatFindRecord* rec) {
  if (rec->search >= 0 && static_cast<size_t>(rec->search) < g_searches.size()) {
    Search& s = g_searches[static_cast<size_t>(rec->search)];
    s.active = false;
    s.entries.clear();
    s.entries.shrink_to_fit();
  }
  rec->search = -1;
}
