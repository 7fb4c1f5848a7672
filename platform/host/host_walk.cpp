// Folders held open for the walk of a drive. Every operation works relative
// to an open folder (openat and its kin), so an entry is reached by its own
// name whatever bytes it holds, and a step down or up is one call at any
// depth: a walk costs time in proportion to the entries it meets, not to
// the square or cube of the tree's depth. A folder is opened once, read
// with getdents64 on that one descriptor, and its entries take their kind
// from the directory read: no entry is looked at on its own unless the read
// cannot tell what it is (a link, or a file system that gives no types).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

constexpr uint8_t kMaskedBits = kAttrDirectory | kAttrHidden | kAttrSystem;

struct Folder {
  bool used;
  bool searched;     // read at least once: the next read starts from the top again
  int fd;
  dev_t device;      // the folder's own, taken when it was opened
  ino_t node;
  dev_t rootDevice;  // of the drive's root: a folder elsewhere is never entered
  ino_t rootNode;    // the drive's root itself, above which nothing is opened
};

struct Entry {
  size_t nameAt;  // offset of the NUL-ended name in the names block
  uint8_t attributes;
  uint32_t size;
};

// A search's names and entries. The blocks stay with their slot when the
// search ends, for the next search to fill again.
struct Snapshot {
  bool used;
  char* names;
  Entry* entries;
  size_t namesCap;
  size_t entriesCap;
  size_t count;
  size_t next;
};

// What the walk keeps: the folders held open and the searches over them
// (a folder or search handle is an index into these), and the names of the
// snapshot being sorted, for the comparison.
struct WalkState {
  Folder folders[64]{};
  Snapshot snapshots[16]{};
  const char* sortNames = nullptr;
};
WalkState g_walk;

Folder* FolderAt(int handle) {
  if (handle < 0 || handle >= static_cast<int>(sizeof g_walk.folders / sizeof g_walk.folders[0]))
    return nullptr;
  Folder* f = &g_walk.folders[handle];
  return f->used ? f : nullptr;
}

// Takes a free slot for an open folder whose status is `st`; closes it
// when there is none.
int HoldFolder(int fd, const struct stat& st, dev_t rootDevice, ino_t rootNode, int* handle) {
  for (int i = 0; i < static_cast<int>(sizeof g_walk.folders / sizeof g_walk.folders[0]); ++i) {
    if (!g_walk.folders[i].used) {
      g_walk.folders[i] = Folder{true, false, fd, st.st_dev, st.st_ino, rootDevice, rootNode};
      *handle = i;
      return 0;
    }
  }
  close(fd);
  return kDosTooManyOpen;
}

// The kernel's own file systems, which hold no files of anyone's: a walk
// never enters them, whatever drive they are mapped as.
// Their type numbers as statfs gives them (the kernel's magic numbers):
// proc, sysfs, devpts, cgroup, cgroup2, debugfs, tracefs, securityfs, bpf,
// pstore, efivarfs, binfmt_misc.
bool IsPseudoFileSystem(int fd) {
  static const unsigned long kTypes[] = {0x9fa0,     0x62656572, 0x1cd1,     0x27e0eb,
                                         0x63677270, 0x64626720, 0x74726163, 0x73636673,
                                         0xcafe4a11, 0x6165676c, 0xde5e81e4, 0x42494e4d};
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  const unsigned long type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  for (unsigned long t : kTypes) {
    if (type == t) return true;
  }
  return false;
}

// The folders of the host's root that the kernel and the running system
// fill (/proc, /sys, /dev, /run): never entered, even where one of them
// lies on the root's own file system.
bool IsSystemFolderOfTheHostRoot(const Folder& f, const char* name) {
  if (strcmp(name, "proc") != 0 && strcmp(name, "sys") != 0 && strcmp(name, "dev") != 0 &&
      strcmp(name, "run") != 0) {
    return false;
  }
  struct stat root;
  return stat("/", &root) == 0 && root.st_dev == f.device && root.st_ino == f.node;
}

// True when the open folder `fd` (of status `st`) is one of the host
// root's system folders or lies below one: the folders above it are
// followed up to the host's root, a few steps once per drive.
bool LiesInSystemFolder(int fd, const struct stat& st) {
  struct stat top;
  if (stat("/", &top) != 0) return false;
  struct stat system[4];
  int systemCount = 0;
  static const char* const kSystemFolders[] = {"/proc", "/sys", "/dev", "/run"};
  for (const char* path : kSystemFolders) {
    if (stat(path, &system[systemCount]) == 0) ++systemCount;
  }
  struct stat at = st;
  int up = -1;  // the folder above, once opened
  bool inside = false;
  for (int steps = 0; steps < 4096; ++steps) {
    if (at.st_dev == top.st_dev && at.st_ino == top.st_ino) break;
    for (int i = 0; i < systemCount; ++i) {
      if (at.st_dev == system[i].st_dev && at.st_ino == system[i].st_ino) inside = true;
    }
    if (inside) break;
    const int next = openat(up >= 0 ? up : fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (up >= 0) close(up);
    up = next;
    if (up < 0 || fstat(up, &at) != 0) break;
  }
  if (up >= 0) close(up);
  return inside;
}

// True when the DOS name is its own host name: ASCII alone converts to
// itself, so no entry need be looked for to tell the two forms apart.
bool IsAscii(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    if (*p >= 0x80) return false;
  }
  return true;
}

// The DOS attributes and size of an entry, by the rules of the directory
// search; a broken link gives 2.
int AttributesAt(const Folder& f, const char* name, uint8_t* attributes, uint32_t* size) {
  struct stat st;
  if (fstatat(f.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DosErrorFromErrno(errno, true);
  const bool link = S_ISLNK(st.st_mode);
  if (link && fstatat(f.fd, name, &st, 0) != 0) return kDosFileNotFound;
  *attributes = HostAttributesFromStatus(st, link, name, strlen(name), static_cast<uint64_t>(f.rootDevice), size);
  return 0;
}

int CompareEntries(const void* a, const void* b) {
  return strcmp(g_walk.sortNames + static_cast<const Entry*>(a)->nameAt,
                g_walk.sortNames + static_cast<const Entry*>(b)->nameAt);
}

// Ends a search; its blocks stay for the next one.
void FreeSnapshot(Snapshot* s) {
  s->used = false;
  s->count = 0;
  s->next = 0;
}

// Adds one name and the kind the directory read gave it (DT_*).
int AddName(Snapshot* s, const char* name, uint8_t type, size_t* namesUsed) {
  size_t* namesCap = &s->namesCap;
  size_t* entriesCap = &s->entriesCap;
  const size_t n = strlen(name) + 1;
  if (*namesUsed + n > *namesCap) {
    size_t cap = *namesCap == 0 ? 4096 : *namesCap * 2;
    while (cap < *namesUsed + n) cap *= 2;
    char* grown = static_cast<char*>(realloc(s->names, cap));
    if (grown == nullptr) return kDosNoMemory;
    s->names = grown;
    *namesCap = cap;
  }
  if (s->count == *entriesCap) {
    const size_t cap = *entriesCap == 0 ? 64 : *entriesCap * 2;
    Entry* grown = static_cast<Entry*>(realloc(s->entries, cap * sizeof(Entry)));
    if (grown == nullptr) return kDosNoMemory;
    s->entries = grown;
    *entriesCap = cap;
  }
  memcpy(s->names + *namesUsed, name, n);
  s->entries[s->count++] = Entry{*namesUsed, type, 0};
  *namesUsed += n;
  return 0;
}

// Reads every name of the folder, with the kind of entry the read gives,
// into one block and one table of entries: straight from the folder's own
// descriptor, from its start.
int ReadNames(Folder* f, Snapshot* s) {
  const int fd = f->fd;
  if (f->searched && lseek(fd, 0, SEEK_SET) != 0) return DosErrorFromErrno(errno, false);
  f->searched = true;
  alignas(8) static char buffer[32768];
  size_t namesUsed = 0;
  for (;;) {
    // The records are those of getdents64 (struct dirent on this system).
    const ssize_t got = getdents64(fd, reinterpret_cast<struct dirent*>(buffer), sizeof buffer);
    if (got < 0) return DosErrorFromErrno(errno, false);
    if (got == 0) return 0;
    for (ssize_t at = 0; at < got;) {
      const struct dirent* e = reinterpret_cast<const struct dirent*>(buffer + at);
      at += e->d_reclen;
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      const int err = AddName(s, e->d_name, e->d_type, &namesUsed);
      if (err != 0) return err;
    }
  }
}

// The attributes of an entry from the kind the directory read gave it:
// a folder 10h, a file 20h, anything else that is no link 04h, and 02h for
// a hidden name. What the read cannot tell (a link, an unknown kind) is
// looked at on its own; a broken link gives 2. Read-only and a folder's
// file system are left to the operations that need them.
int QuickAttributes(const Folder& f, const char* name, uint8_t type, uint8_t* attributes) {
  uint32_t size = 0;
  switch (type) {
    case DT_DIR:
      *attributes = kAttrDirectory;
      break;
    case DT_REG:
      *attributes = kAttrArchive;
      break;
    case DT_LNK:
    case DT_UNKNOWN:
      return AttributesAt(f, name, attributes, &size);
    default:
      *attributes = kAttrSystem;
      break;
  }
  if (name[0] == '.') *attributes |= kAttrHidden;
  return 0;
}

// The name goes to the program in its DOS form (code page 437 where it
// comes back the same, see HostTextToDos).
void Fill(PlatFindRecord* rec, const Snapshot& s, const Entry& e) {
  rec->attributes = e.attributes;
  rec->size = e.size;
  const char* name = s.names + e.nameAt;
  size_t n = strlen(name);
  if (n > sizeof rec->name - 1) n = sizeof rec->name - 1;
  rec->name[HostTextToDos(name, n, rec->name)] = '\0';
}

// The host's name of an entry given in its DOS form, as a search of the
// folder gives it: its host form when the folder holds that, else its own
// bytes (a host name that is no UTF-8 comes back from the search as such).
const char* HostNameIn(const Folder& f, const char* name, HostPath* host) {
  if (IsAscii(name)) return name;
  size_t n = strlen(name);
  size_t length = HostTextFromDos(name, n, host->text, kHostPathRoom - 1);
  struct stat st;
  if (length >= kHostPathRoom) return name;
  host->text[length] = '\0';
  host->length = length;
  return fstatat(f.fd, host->text, &st, AT_SYMLINK_NOFOLLOW) == 0 ? host->text : name;
}

}  // namespace

int PlatFolderOpenRoot(int drive, int* folder) {
  *folder = -1;
  if (drive == 0) drive = PlatCurrentDrive();
  if (drive < 1 || drive > 26 || !PlatDriveMapped(drive)) return kDosInvalidDrive;
  const char dosRoot[4] = {static_cast<char>('A' + drive - 1), ':', '\\', '\0'};
  char host[4096];
  if (PlatHostName(dosRoot, host, sizeof host) != 0) return kDosInvalidDrive;
  const int fd = openat(AT_FDCWD, host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, false);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return kDosGeneralFailure;
  }
  if (IsPseudoFileSystem(fd) || LiesInSystemFolder(fd, st)) {
    close(fd);
    return kDosAccessDenied;
  }
  return HoldFolder(fd, st, st.st_dev, st.st_ino, folder);
}

int PlatFolderOpenChild(int folder, const char* name, int* child) {
  *child = -1;
  const Folder* f = FolderAt(folder);
  if (f == nullptr) return kDosInvalidHandle;
  HostPath host;
  name = HostNameIn(*f, name, &host);
  // Only a plain folder: not hidden, no link, on the drive's own file
  // system, and none of the host root's system folders.
  if (name[0] == '.' || IsSystemFolderOfTheHostRoot(*f, name)) return kDosAccessDenied;
  const int fd = openat(f->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return kDosPathNotFound;
    if (err == ENOTDIR || err == ELOOP) return kDosAccessDenied;
    return DosErrorFromErrno(err, false);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != f->rootDevice) {
    close(fd);
    return kDosAccessDenied;
  }
  return HoldFolder(fd, st, f->rootDevice, f->rootNode, child);
}

int PlatFolderOpenParent(int folder, int* parent) {
  *parent = -1;
  const Folder* f = FolderAt(folder);
  if (f == nullptr) return kDosInvalidHandle;
  if (f->device == f->rootDevice && f->node == f->rootNode) return kDosAccessDenied;
  const int fd = openat(f->fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, false);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return kDosGeneralFailure;
  }
  return HoldFolder(fd, st, f->rootDevice, f->rootNode, parent);
}

int PlatFolderIdentity(int folder, PlatFolderId* id) {
  const Folder* f = FolderAt(folder);
  if (f == nullptr) return kDosInvalidHandle;
  id->device = static_cast<uint64_t>(f->device);
  id->node = static_cast<uint64_t>(f->node);
  return 0;
}

// Links and mounts lead to one folder by several paths, even below itself.
bool PlatFoldersMayRepeat() { return true; }

void PlatFolderClose(int folder) {
  Folder* f = FolderAt(folder);
  if (f == nullptr) return;
  close(f->fd);
  *f = Folder{};
}

int PlatFolderFindFirst(int folder, uint8_t mask, PlatFindRecord* rec) {
  rec->search = -1;
  Folder* f = FolderAt(folder);
  if (f == nullptr) return kDosInvalidHandle;
  int slot = 0;
  while (slot < static_cast<int>(sizeof g_walk.snapshots / sizeof g_walk.snapshots[0]) &&
         g_walk.snapshots[slot].used)
    ++slot;
  if (slot == static_cast<int>(sizeof g_walk.snapshots / sizeof g_walk.snapshots[0]))
    return kDosTooManyOpen;
  Snapshot* s = &g_walk.snapshots[slot];
  s->count = 0;
  int err = ReadNames(f, s);
  if (err != 0 || mask == kAttrVolume) {
    FreeSnapshot(s);
    return err != 0 ? err : kDosNoMoreFiles;
  }
  // Attributes and sizes are fixed now; entries that are unwanted or gone
  // (a broken link) are dropped.
  size_t kept = 0;
  for (size_t i = 0; i < s->count; ++i) {
    Entry e = s->entries[i];
    if (QuickAttributes(*f, s->names + e.nameAt, e.attributes, &e.attributes) != 0) continue;
    if ((e.attributes & kMaskedBits & ~mask) != 0) continue;
    s->entries[kept++] = e;
  }
  s->count = kept;
  if (kept == 0) {
    FreeSnapshot(s);
    return kDosNoMoreFiles;
  }
  g_walk.sortNames = s->names;
  HostSort(s->entries, s->count, sizeof(Entry), CompareEntries);
  s->used = true;
  s->next = 1;
  rec->search = slot;
  Fill(rec, *s, s->entries[0]);
  return 0;
}

int PlatFolderFindNext(PlatFindRecord* rec) {
  if (rec->search < 0 ||
      rec->search >= static_cast<int>(sizeof g_walk.snapshots / sizeof g_walk.snapshots[0])) {
    return kDosNoMoreFiles;
  }
  Snapshot* s = &g_walk.snapshots[rec->search];
  if (!s->used || s->next >= s->count) {
    PlatFolderFindClose(rec);
    return kDosNoMoreFiles;
  }
  Fill(rec, *s, s->entries[s->next++]);
  return 0;
}

void PlatFolderFindClose(PlatFindRecord* rec) {
  if (rec->search >= 0 &&
      rec->search < static_cast<int>(sizeof g_walk.snapshots / sizeof g_walk.snapshots[0])) {
    FreeSnapshot(&g_walk.snapshots[rec->search]);
  }
  rec->search = -1;
}

int PlatFolderOpenFile(int folder, const char* name, int* handle, PlatFolderId* identity) {
  *handle = -1;
  const Folder* f = FolderAt(folder);
  if (f == nullptr) return kDosInvalidHandle;
  HostPath host;
  name = HostNameIn(*f, name, &host);
  uint8_t attributes = 0;
  uint32_t size = 0;
  const int err = AttributesAt(*f, name, &attributes, &size);
  if (err != 0) return err;
  if (attributes & (kAttrDirectory | kAttrSystem)) return kDosAccessDenied;
  // Without blocking, should the entry have become a FIFO meanwhile.
  const int fd = openat(f->fd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kDosAccessDenied;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *handle = fd;
  if (identity != nullptr) {
    identity->device = static_cast<uint64_t>(st.st_dev);
    identity->node = static_cast<uint64_t>(st.st_ino);
  }
  return 0;
}

int PlatFolderDelete(int folder, const char* name, const PlatFolderId* expected) {
  const Folder* f = FolderAt(folder);
  if (f == nullptr) return kDosInvalidHandle;
  HostPath host;
  name = HostNameIn(*f, name, &host);
  // The entry and, for a link, its target, as the search reports it.
  struct stat st;
  if (fstatat(f->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DosErrorFromErrno(errno, true);
  const bool link = S_ISLNK(st.st_mode);
  if (link && fstatat(f->fd, name, &st, 0) != 0) return kDosFileNotFound;
  uint32_t size = 0;
  const uint8_t attributes =
      HostAttributesFromStatus(st, link, name, strlen(name), static_cast<uint64_t>(f->rootDevice), &size);
  if (attributes & (kAttrDirectory | kAttrReadOnly)) return kDosAccessDenied;
  if (expected != nullptr && (static_cast<uint64_t>(st.st_dev) != expected->device ||
                              static_cast<uint64_t>(st.st_ino) != expected->node)) {
    return kDosFileNotFound;
  }
  if (unlinkat(f->fd, name, 0) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}
