// Files and their attributes on the host. A DOS handle is the host file
// descriptor; every file is opened close-on-exec so that children do not
// inherit it. Names are resolved before the host is asked, so that a
// missing file and a missing directory give their own DOS errors.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

// A handle is checked by the call that uses it: a closed one fails there
// with EBADF, which is DOS's invalid handle. Only a call that would not
// reach the host (nothing to read or write) asks about the handle itself.
bool ValidHandle(int handle) { return handle >= 0 && fcntl(handle, F_GETFD) != -1; }
// EBADF is taken out first because DosErrorFromErrno has no case for it and would turn it into
// kDosGeneralFailure.
int HandleError(int err) { return err == EBADF ? kDosInvalidHandle : DosErrorFromErrno(err, true); }

// Only the owner's write bit counts, not whether this process could write the file.
bool ReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// Resolves a name that must exist and gives its attributes.
int ExistingEntry(const char* name, HostResolved* r, uint8_t* attributes) {
  int err = HostResolve(name, r);
  if (err == 0) err = HostMissingError(*r);
  if (err != 0) return err;
  uint64_t device = 0;
  // When the root's status cannot be had, device stays 0, which switches off the other-device test
  // in HostAttributesFromStatus.
  HostRootDevice(r->drive, &device);
  uint32_t size = 0;
  size_t lastLength = 0;
  const char* last = HostLastPart(*r, &lastLength);
  return HostAttributesOf(r->host.text, last, lastLength, device, attributes, &size);
}

// The mask can only be read by setting one, so it is set to 0 and put back at once.
mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Shared by all the create calls. With onlyNew an existing name is refused, without it an existing
// file is emptied. The handle is written only on success.
int CreateFile(const char* name, mode_t mode, bool executable, int* handle, bool onlyNew = false) {
  HostResolved r;
  int err = HostResolve(name, &r);
  if (err != 0) return err;
  if (r.count == 0) return kDosAccessDenied;  // the root itself
  // missingFrom is the index of the first part that does not exist. For a name of three parts, 1
  // means a directory is missing, 2 means only the last part is and can be created, and 3 means
  // the whole name exists.
  if (r.missingFrom + 1 < r.count) return kDosPathNotFound;
  if (onlyNew && r.missingFrom >= r.count) return kDosFileExists;
  if (r.missingFrom >= r.count) {
    uint8_t attributes = 0;
    uint32_t size = 0;
    size_t lastLength = 0;
    const char* last = HostLastPart(r, &lastLength);
    err = HostAttributesOf(r.host.text, last, lastLength, 0, &attributes, &size);
    // A directory or read-only file is refused here by its attributes, even where the host would
    // let this process write it. If the attributes cannot be read, the open below decides. Device
    // 0 will do, as the system bit is not looked at.
    if (err == 0 && (attributes & (kAttrDirectory | kAttrReadOnly))) return kDosAccessDenied;
  }
  // O_EXCL repeats the onlyNew check inside the host, so a file that appears after the name was
  // resolved is still not overwritten; EEXIST then gives the same kDosFileExists. O_NOCTTY keeps
  // an opened terminal from becoming the controlling one.
  int fd = openat(AT_FDCWD, r.host.text,
                  O_RDWR | O_CREAT | (onlyNew ? O_EXCL : O_TRUNC) | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  // An existing file keeps its mode through O_TRUNC; an executable must
  // still come out executable.
  struct stat st;
  // With mode 0777 and umask 022 the file should have 0755; an old file of 0644 differs and is
  // changed. Devices and pipes keep their mode.
  if (executable && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (st.st_mode & 0777) != (mode & ~CurrentUmask())) {
    if (fchmod(fd, mode & ~CurrentUmask()) != 0) {
      // The file is still usable; the mode stays as the host left it.
    }
  }
  *handle = fd;
  return 0;
}

}  // namespace

// lastComponent matters for ENOENT alone: it tells a missing file from a missing directory. Errors
// without a case of their own become kDosGeneralFailure.
int DosErrorFromErrno(int err, bool lastComponent) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return lastComponent ? kDosFileNotFound : kDosPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kDosAccessDenied;
    case ENOMEM:
    case E2BIG:
      return kDosNoMemory;
    case ENOEXEC:
      return kDosBadFormat;
    case EXDEV:
      return kDosNotSameDrive;
    case ETXTBSY:
    case EAGAIN:
      return kDosFileInUse;
    case EEXIST:
      return kDosFileExists;
    default:
      return kDosGeneralFailure;
  }
}

// On false, device is left untouched, so callers set it beforehand.
bool HostRootDevice(int drive, uint64_t* device) {
  const char* root = HostDriveRoot(drive);
  struct stat st;
  if (root[0] == '\0' || stat(root, &st) != 0) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  return true;
}

// st describes the target of a link, and link says whether the name itself was one. A directory
// reached through a link, or lying on another device than the drive's root, is marked system as
// well; a rootDevice of 0 skips the device test. Size stays 0 for everything but regular files.
uint8_t HostAttributesFromStatus(const struct stat& st, bool link, const char* name, size_t nameLength,
                                 uint64_t rootDevice, uint32_t* size) {
  uint8_t a = 0;
  *size = 0;
  if (S_ISDIR(st.st_mode)) {
    a = kAttrDirectory;
    if (link || (rootDevice != 0 && static_cast<uint64_t>(st.st_dev) != rootDevice)) {
      a |= kAttrSystem;
    }
  } else {
    if (S_ISREG(st.st_mode)) {
      a = kAttrArchive;
      *size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                          : static_cast<uint32_t>(st.st_size);
    } else {
      a = kAttrSystem;
    }
    // Directories do not come through here, so one without write permission is not shown as
    // read-only.
    if (ReadOnlyMode(st.st_mode)) a |= kAttrReadOnly;
  }
  // The names "." and ".." are not hidden, while ".profile" is. The length test alone accepts any
  // single character; the test for a leading dot below narrows it.
  bool dots = (nameLength == 1) || (nameLength == 2 && name[1] == '.');
  if (nameLength > 0 && name[0] == '.' && !dots) a |= kAttrHidden;
  return a;
}

int HostAttributesOf(const char* hostPath, const char* name, size_t nameLength, uint64_t rootDevice,
                     uint8_t* attributes, uint32_t* size) {
  struct stat st;
  // lstat sees the link itself. The answer must be kept before stat overwrites st with the
  // target's status.
  if (lstat(hostPath, &st) != 0) return DosErrorFromErrno(errno, true);
  bool link = S_ISLNK(st.st_mode);
  if (link && stat(hostPath, &st) != 0) return kDosFileNotFound;  // a broken link names nothing
  *attributes = HostAttributesFromStatus(st, link, name, nameLength, rootDevice, size);
  return 0;
}

int PlatGetAttributes(const char* name, uint8_t* attributes) {
  HostResolved r;
  return ExistingEntry(name, &r, attributes);
}

// Device and inode are compared, not names, so two spellings, a link and its target, or two hard
// links count as the same file. A name that does not resolve or exist gives false.
bool PlatSameFile(const char* a, const char* b) {
  HostResolved ra, rb;
  struct stat sa, sb;
  if (HostResolve(a, &ra) != 0 || HostMissingError(ra) != 0 || stat(ra.host.text, &sa) != 0)
    return false;
  if (HostResolve(b, &rb) != 0 || HostMissingError(rb) != 0 || stat(rb.host.text, &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int PlatOpen(const char* name, PlatOpenMode mode, int* handle) {
  HostResolved r;
  uint8_t attributes = 0;
  int err = ExistingEntry(name, &r, &attributes);
  if (err != 0) return err;
  if (attributes & kAttrDirectory) return kDosAccessDenied;
  // The attribute decides before the host does, so a read-only file is refused even to a process
  // whose privileges would let it write.
  if (mode != kOpenRead && (attributes & kAttrReadOnly)) return kDosAccessDenied;
  int flags = mode == kOpenRead ? O_RDONLY : mode == kOpenWrite ? O_WRONLY : O_RDWR;
  int fd = openat(AT_FDCWD, r.host.text, flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  *handle = fd;
  return 0;
}

int PlatCreate(const char* name, int* handle) { return CreateFile(name, 0666, false, handle); }

int PlatCreateAfresh(const char* name, int* handle) {
  HostResolved r;
  // A name that fails to resolve or does not exist is passed on, and CreateFile reports the error
  // or makes the file.
  if (HostResolve(name, &r) == 0 && r.count > 0 && r.missingFrom >= r.count) {
    struct stat st;
    // Links, special files and files with several hard links are unlinked first, so that the new
    // contents do not reach the link's target or the other names. A plain file with one name is
    // emptied in place, and a directory is left for CreateFile to refuse.
    if (lstat(r.host.text, &st) == 0 && !S_ISDIR(st.st_mode) &&
        (!S_ISREG(st.st_mode) || st.st_nlink > 1) && unlink(r.host.text) != 0) {
      return DosErrorFromErrno(errno, true);
    }
  }
  return CreateFile(name, 0666, false, handle);
}

int PlatCreateExecutable(const char* name, int* handle) {
  return CreateFile(name, 0777, true, handle);
}

int PlatCreateNew(const char* name, int* handle) { return CreateFile(name, 0666, false, handle, true); }

int PlatCreateNewExecutable(const char* name, int* handle) {
  return CreateFile(name, 0777, true, handle, true);
}

int PlatRead(int handle, void* buf, uint32_t count, uint32_t* got) {
  *got = 0;
  // With a count of 0 the loop never calls read, so a closed handle has to be found here.
  if (handle < 0 || (count == 0 && !ValidHandle(handle))) return kDosInvalidHandle;
  // Whether the handle is a regular file matters only after a short read:
  // a file is read on to its end, a pipe or terminal gives what it has.
  bool known = false, regular = false;
  uint8_t* p = static_cast<uint8_t*>(buf);
  while (*got < count) {
    ssize_t n = read(handle, p + *got, count - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HandleError(errno);
    if (n == 0) break;
    *got += static_cast<uint32_t>(n);
    // Asked for 100 bytes, a pipe that gives 30 ends the call with 30, since another read might
    // block. A regular file is read again until the count is reached or read returns 0. The fstat
    // is done at most once per call.
    if (*got < count && !known) {
      struct stat st;
      regular = fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
      known = true;
    }
    if (!regular) break;
  }
  return 0;
}

int PlatWrite(int handle, const void* buf, uint32_t count, uint32_t* wrote) {
  *wrote = 0;
  if (handle < 0 || (count == 0 && !ValidHandle(handle))) return kDosInvalidHandle;
  HostSignalsArm();
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  // A short write is continued with the remaining bytes. On an error, wrote still tells how many
  // bytes went out before it.
  while (*wrote < count) {
    ssize_t n = write(handle, p + *wrote, count - *wrote);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HandleError(errno);
    // Without this return, a host that keeps taking nothing would hold the loop forever.
    if (n == 0) return kDosWriteFault;  // write fault: the host took nothing
    *wrote += static_cast<uint32_t>(n);
  }
  return 0;
}

int PlatSeek(int handle, int32_t offset, PlatSeekFrom from, uint32_t* position) {
  if (handle < 0) return kDosInvalidHandle;
  int whence = from == kSeekStart ? SEEK_SET : from == kSeekCurrent ? SEEK_CUR : SEEK_END;
  // The offset is signed for all three origins. A move to before the start makes lseek fail with
  // EINVAL, which comes out as kDosGeneralFailure, and position is not written.
  off_t at = lseek(handle, offset, whence);
  if (at < 0) return HandleError(errno);
  if (at > static_cast<off_t>(UINT32_MAX)) return kDosGeneralFailure;
  *position = static_cast<uint32_t>(at);
  return 0;
}

// Sizes past 32 bits are capped: a 5 GiB file reports 4294967295. The file position does not move.
int PlatFileSize(int handle, uint32_t* size) {
  if (handle < 0) return kDosInvalidHandle;
  struct stat st;
  if (fstat(handle, &st) != 0) return HandleError(errno);
  *size =
      st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
  return 0;
}

// A terminal is what gives terminal settings (the C library's isatty asks
// for the window size instead, which needs code of its own).
bool HostIsTerminal(int fd) {
  struct termios settings;
  return tcgetattr(fd, &settings) == 0;
}

bool PlatHandleIsTerminal(int handle) { return handle >= 0 && HostIsTerminal(handle); }

int PlatClose(int handle) {
  if (handle < 0) return kDosInvalidHandle;
  // An interrupted close counts as done, because Linux has already released the descriptor; a
  // second close could hit one opened since.
  if (close(handle) != 0 && errno != EINTR) return HandleError(errno);
  return 0;
}

int PlatDelete(const char* name) {
  HostResolved r;
  uint8_t attributes = 0;
  int err = ExistingEntry(name, &r, &attributes);
  if (err != 0) return err;
  // The attributes are those of a link's target, so a link to a directory is refused too. For a
  // link to a writable file, unlink removes the link and leaves the target.
  if (attributes & (kAttrDirectory | kAttrReadOnly)) return kDosAccessDenied;
  if (unlink(r.host.text) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}

int PlatRename(const char* from, const char* to) {
  HostResolved source;
  uint8_t attributes = 0;
  int err = ExistingEntry(from, &source, &attributes);
  if (err != 0) return err;
  if (source.count == 0) return kDosAccessDenied;
  HostResolved target;
  err = HostResolve(to, &target);
  if (err != 0) return err;
  if (target.count == 0) return kDosAccessDenied;
  // As in CreateFile, only the last part of the new name may be missing.
  if (target.missingFrom + 1 < target.count) return kDosPathNotFound;
  if (target.drive != source.drive) return kDosNotSameDrive;
  HostPath targetHost = target.host;
  if (target.missingFrom >= target.count) {
    if (strcmp(target.host.text, source.host.text) == 0) {
      // The same entry under another case: take the new name as given.
      const char* last = to;
      // The colon counts as a separator too, so "C:NAME" gives "NAME".
      for (const char* p = to; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
      size_t n = strlen(last);
      // These name no new spelling, so there is nothing to rename and the call succeeds.
      if (n == 0 || (n == 1 && last[0] == '.') || (n == 2 && last[0] == '.' && last[1] == '.'))
        return 0;
      // The host path is cut back to just after its last slash and the new spelling is joined on:
      // "/d/readme.txt" becomes "/d/" before README.TXT is added.
      size_t cut = targetHost.length;
      while (cut > 0 && targetHost.text[cut - 1] != '/') --cut;
      targetHost.length = cut;
      targetHost.text[cut] = '\0';
      if (!HostPathJoinDos(&targetHost, last, n)) return kDosPathNotFound;
    } else {
      uint8_t targetAttributes = 0;
      uint32_t size = 0;
      size_t lastLength = 0;
      const char* last = HostLastPart(target, &lastLength);
      // The host's rename silently replaces an existing file. That is let through for a writable
      // one, but a directory or read-only target is refused first.
      if (HostAttributesOf(target.host.text, last, lastLength, 0, &targetAttributes, &size) == 0 &&
          (targetAttributes & (kAttrDirectory | kAttrReadOnly))) {
        return kDosAccessDenied;
      }
    }
  }
  if (rename(source.host.text, targetHost.text) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}
