// What the runtime's own command interpreter needs of the host beyond the
// DOS services: directories made and removed, file stamps, a volume's
// serial number, whether a file runs, and which interpreter is the
// default one.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

// A name resolved, with the error for one that must exist.
int Existing(const char* name, HostResolved* r) {
  int err = HostResolve(name, r);
  // HostResolve can succeed for a name whose last parts don't exist, so this second check is what
  // turns a missing part into an error.
  if (err == 0) err = HostMissingError(*r);
  return err;
}

}  // namespace

int PlatMakeDirectory(const char* name) {
  HostResolved r;
  int err = HostResolve(name, &r);
  if (err != 0) return err;
  // missingFrom is the index of the first part that doesn't exist. A drive root has no parts, and
  // missingFrom at count means the whole name is already there; neither can be made.
  if (r.count == 0 || r.missingFrom >= r.count) return kDosAccessDenied;
  // Only the last part may be missing, since mkdir makes one level. With three parts of which only
  // the first exists, missingFrom is 1 and 2 < 3 fails here; with two existing, 3 < 3 is false and
  // mkdir runs.
  if (r.missingFrom + 1 < r.count) return kDosPathNotFound;
  if (mkdir(r.host.text, 0777) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}

int PlatRemoveDirectory(const char* name) {
  HostResolved r;
  int err = Existing(name, &r);
  if (err != 0) return err == kDosFileNotFound ? kDosPathNotFound : err;
  if (r.count == 0) return kDosAccessDenied;
  struct stat st;
  // lstat doesn't follow links, so a symbolic link to a directory is refused here.
  if (lstat(r.host.text, &st) != 0 || !S_ISDIR(st.st_mode)) return kDosPathNotFound;
  // The current directory of any drive stays, as DOS keeps it.
  for (int drive = 1; drive <= 26; ++drive) {
    if (!PlatDriveMapped(drive)) continue;
    char dos[kHostPathRoom];
    char full[kHostPathRoom];
    dos[0] = static_cast<char>('A' + drive - 1);
    dos[1] = ':';
    dos[2] = '.';
    dos[3] = '\0';
    // A name such as "C:." (drive 3) stands for that drive's current directory. This must come
    // before rmdir, which can remove a directory that is still current.
    if (PlatHostName(dos, full, sizeof full) == 0 && strcmp(full, r.host.text) == 0)
      return kDosAccessDenied;
  }
  // POSIX lets rmdir report a directory that isn't empty with either of these codes.
  if (rmdir(r.host.text) != 0)
    return errno == ENOTEMPTY || errno == EEXIST ? kDosAccessDenied
                                                 : DosErrorFromErrno(errno, true);
  return 0;
}

int PlatFileStamp(const char* name, PlatDateTime* stamp) {
  HostResolved r;
  int err = Existing(name, &r);
  if (err != 0) return err;
  struct stat st;
  if (stat(r.host.text, &st) != 0) return DosErrorFromErrno(errno, true);
  time_t t = st.st_mtime;
  struct tm local;
  // The stamp is written only after this succeeds, so on every error the caller's record is
  // unchanged.
  if (localtime_r(&t, &local) == nullptr) return kDosGeneralFailure;
  stamp->year = local.tm_year + 1900;
  stamp->month = local.tm_mon + 1;
  stamp->day = local.tm_mday;
  stamp->weekday = local.tm_wday;
  stamp->hour = local.tm_hour;
  stamp->minute = local.tm_min;
  stamp->second = local.tm_sec;
  return 0;
}

int PlatCopyStamp(const char* from, const char* to) {
  HostResolved a, b;
  int err = Existing(from, &a);
  if (err == 0) err = Existing(to, &b);
  if (err != 0) return err;
  struct stat st;
  if (stat(a.host.text, &st) != 0) return DosErrorFromErrno(errno, true);
  // utimes sets both times at once, so the access time is passed along too; fractions of a second
  // are dropped.
  struct timeval times[2] = {{st.st_atime, 0}, {st.st_mtime, 0}};
  if (utimes(b.host.text, times) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}

uint32_t PlatVolumeSerial(int drive) {
  if (drive == 0) drive = PlatCurrentDrive();
  struct statvfs vfs;
  const char* root = HostDriveRoot(drive);
  if (root[0] == '\0' || statvfs(root, &vfs) != 0) return 0;
  uint64_t id = static_cast<uint64_t>(vfs.f_fsid);
  // Folds the upper half into the lower, so both count: 0x0000000100000002 gives 3.
  return static_cast<uint32_t>(id ^ (id >> 32));
}

bool PlatIsExecutableFile(const char* name) {
  HostResolved r;
  if (Existing(name, &r) != 0) return false;
  struct stat st;
  // Directories usually carry the execute bit as well, hence the test for a regular file.
  return stat(r.host.text, &st) == 0 && S_ISREG(st.st_mode) && access(r.host.text, X_OK) == 0;
}

bool PlatInterpreterIsDefault(const char* name) {
  if (name == nullptr || name[0] == '\0') return true;
  char host[kHostPathRoom];
  // A leading slash marks a host path, which is used as it stands; other names go through the DOS
  // mapping.
  if (name[0] == '/') {
    size_t n = strlen(name);
    if (n >= sizeof host) return false;
    memcpy(host, name, n + 1);
  } else if (PlatHostName(name, host, sizeof host) != 0) {
    return false;
  }
  char mine[PATH_MAX], shell[PATH_MAX];
  // Links are resolved on both sides, so a shell that /bin/sh links to also counts as the default.
  if (realpath(host, mine) == nullptr || realpath("/bin/sh", shell) == nullptr) return false;
  return strcmp(mine, shell) == 0;
}
