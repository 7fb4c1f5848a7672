// Drives, current directories and DOS names on the host.
//
// Drive C: is the host root. Other drives come from VARNEL_DRIVE_<letter>
// variables naming host directories. Every drive keeps its current
// directory as a list of components from its root, in host case; the host
// working directory follows the current directory of the current drive.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/host_internal.h"
#include "platform/platform.h"

namespace {

constexpr int kDriveCount = 26;
constexpr int kDriveC = 3;

struct Drive {
  bool mapped = false;
  std::string root;              // host path, no trailing '/' unless it is "/"
  std::vector<std::string> cwd;  // current directory, components from the root
};

Drive g_drives[kDriveCount];
int g_current = kDriveC;
bool g_namesStarted = false;

void EnsureStarted() {
  if (!g_namesStarted) HostNamesStart();
}

bool ValidDrive(int drive) {
  return drive >= 1 && drive <= kDriveCount && g_drives[drive - 1].mapped;
}

char FoldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string HostPathOf(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const std::string& p : parts) path = HostJoin(path, p);
  return path;
}

// The rest of `path` below `root` when root is a prefix of it at a
// component boundary.
bool UnderRoot(const std::string& root, const std::string& path, std::string* rest) {
  if (root == "/") {
    if (path.empty() || path[0] != '/') return false;
    *rest = path.substr(1);
    return true;
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest->clear();
    return true;
  }
  if (path[root.size()] != '/') return false;
  *rest = path.substr(root.size() + 1);
  return true;
}

// The drive whose root is the longest prefix of an absolute host path; the
// first letter wins a tie. 0 when none.
int DriveOfHostPath(const std::string& path, std::string* rest) {
  int best = 0;
  size_t bestLength = 0;
  for (int d = 1; d <= kDriveCount; ++d) {
    const Drive& drive = g_drives[d - 1];
    std::string r;
    if (!drive.mapped || !UnderRoot(drive.root, path, &r)) continue;
    if (best == 0 || drive.root.size() > bestLength) {
      best = d;
      bestLength = drive.root.size();
      *rest = r;
    }
  }
  return best;
}

// Looks a component up in a host directory: the exact name first, then
// the first entry in byte order that equals it case-blind.
bool FindEntry(const std::string& dir, const std::string& name, std::string* actual) {
  struct stat st;
  if (lstat(HostJoin(dir, name).c_str(), &st) == 0) {
    *actual = name;
    return true;
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    if (!HostCaseBlindEqual(e->d_name, name.c_str())) continue;
    if (!found || strcmp(e->d_name, actual->c_str()) < 0) *actual = e->d_name;
    found = true;
  }
  closedir(d);
  return found;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Moves the host working directory to the current directory of the current
// drive; when that directory has gone, to the drive's root.
void FollowCurrentDirectory() {
  Drive& drive = g_drives[g_current - 1];
  if (chdir(HostPathOf(drive.root, drive.cwd).c_str()) == 0) return;
  drive.cwd.clear();
  if (chdir(drive.root.c_str()) != 0) {
    // Nothing more can be done: the host keeps its working directory.
  }
}

// The root of a mapped drive from its variable: an existing directory,
// made absolute and free of links so that it compares with getcwd().
bool MappedRoot(const char* value, std::string* root) {
  if (value == nullptr || value[0] == '\0') return false;
  char real[PATH_MAX];
  if (realpath(value, real) == nullptr || !IsDirectory(real)) return false;
  *root = real;
  return true;
}

int CopyOut(const std::string& s, char* out, size_t size) {
  if (out == nullptr || s.size() + 1 > size) return 8;
  memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- internal

std::string HostJoin(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool HostCaseBlindEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldLetter(*a) != FoldLetter(*b)) return false;
    if (*a == '\0') return true;
  }
}

void HostNamesStart() {
  for (Drive& d : g_drives) d = Drive();
  g_drives[kDriveC - 1].mapped = true;
  g_drives[kDriveC - 1].root = "/";
  for (int d = 1; d <= kDriveCount; ++d) {
    if (d == kDriveC) continue;
    char var[] = "VARNEL_DRIVE_?";
    var[sizeof var - 2] = static_cast<char>('A' + d - 1);
    std::string root;
    if (MappedRoot(getenv(var), &root)) {
      g_drives[d - 1].mapped = true;
      g_drives[d - 1].root = root;
    }
  }
  g_current = kDriveC;
  g_namesStarted = true;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return;
  std::string rest;
  int drive = DriveOfHostPath(cwd, &rest);
  if (drive == 0) return;
  g_current = drive;
  g_drives[drive - 1].cwd = SplitHostPath(rest);
}

std::string HostDriveRoot(int drive) {
  EnsureStarted();
  return ValidDrive(drive) ? g_drives[drive - 1].root : std::string();
}

int HostResolve(const char* dosName, HostResolved* out) {
  EnsureStarted();
  if (dosName == nullptr || dosName[0] == '\0') return 3;
  const char* p = dosName;
  int drive = g_current;
  if (p[1] == ':') {
    char letter = FoldLetter(p[0]);
    if (letter < 'A' || letter > 'Z') return 15;
    drive = letter - 'A' + 1;
    if (!ValidDrive(drive)) return 15;
    p += 2;
  }
  std::vector<std::string> parts;
  if (*p != '\\' && *p != '/') parts = g_drives[drive - 1].cwd;
  std::string part;
  for (;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  size_t length = g_drives[drive - 1].root.size();
  for (const std::string& q : parts) {
    if (q.size() > NAME_MAX) return 3;
    length += q.size() + 1;
  }
  if (length >= PATH_MAX) return 3;
  out->drive = drive;
  out->host = g_drives[drive - 1].root;
  out->missingFrom = parts.size();
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string actual;
    bool last = i + 1 == parts.size();
    if (!FindEntry(out->host, parts[i], &actual) ||
        (!last && !IsDirectory(HostJoin(out->host, actual)))) {
      out->missingFrom = i;
      for (size_t j = i; j < parts.size(); ++j) out->host = HostJoin(out->host, parts[j]);
      break;
    }
    parts[i] = actual;
    out->host = HostJoin(out->host, actual);
  }
  out->parts = parts;
  return 0;
}

int HostMissingError(const HostResolved& r) {
  if (r.missingFrom >= r.parts.size()) return 0;
  return r.missingFrom + 1 == r.parts.size() ? 2 : 3;
}

std::string HostDosFormOfHostPath(const std::string& hostPath) {
  EnsureStarted();
  if (hostPath.empty() || hostPath[0] != '/') {
    std::string dos;
    for (const std::string& p : SplitHostPath(hostPath)) dos += (dos.empty() ? "" : "\\") + p;
    return dos.empty() ? std::string(".") : dos;
  }
  std::string rest;
  int drive = DriveOfHostPath(hostPath, &rest);
  if (drive == 0) return std::string();
  std::string dos;
  dos += static_cast<char>('A' + drive - 1);
  dos += ":\\";
  bool first = true;
  for (const std::string& p : SplitHostPath(rest)) {
    if (!first) dos += '\\';
    dos += p;
    first = false;
  }
  return dos;
}

// ---------------------------------------------------------------- interface

int PlatCurrentDrive() {
  EnsureStarted();
  return g_current;
}

void PlatSelectDrive(int drive) {
  EnsureStarted();
  if (!ValidDrive(drive)) return;
  g_current = drive;
  FollowCurrentDirectory();
}

bool PlatDriveMapped(int drive) {
  EnsureStarted();
  return ValidDrive(drive);
}

int PlatGetCurrentDirectory(int drive, char* out, size_t size) {
  EnsureStarted();
  if (drive == 0) drive = g_current;
  if (!ValidDrive(drive)) return 15;
  std::string dos;
  for (const std::string& p : g_drives[drive - 1].cwd) dos += (dos.empty() ? "" : "\\") + p;
  return CopyOut(dos, out, size);
}

int PlatChangeDirectory(const char* name) {
  HostResolved r;
  int err = HostResolve(name, &r);
  if (err != 0) return err;
  if (r.missingFrom < r.parts.size() || !IsDirectory(r.host)) return 3;
  if (r.drive == g_current && chdir(r.host.c_str()) != 0) return DosErrorFromErrno(errno, false);
  g_drives[r.drive - 1].cwd = r.parts;
  return 0;
}

int PlatFullDosName(const char* name, char* out, size_t size) {
  HostResolved r;
  int err = HostResolve(name, &r);
  if (err != 0) return err;
  std::string dos;
  dos += static_cast<char>('A' + r.drive - 1);
  dos += ":\\";
  for (size_t i = 0; i < r.parts.size(); ++i) dos += (i == 0 ? "" : "\\") + r.parts[i];
  return CopyOut(dos, out, size);
}

int PlatHostName(const char* name, char* out, size_t size) {
  HostResolved r;
  int err = HostResolve(name, &r);
  if (err != 0) return err;
  return CopyOut(r.host, out, size);
}

void HostSystemStart(int argc, char** argv) {
  HostNamesStart();
  HostMemoryStart(argc, argv);
  HostEnvironmentStart();
}
