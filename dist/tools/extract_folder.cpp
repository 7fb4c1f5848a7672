#include "dist/tools/extract_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

bool NoRoomLeft(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

ExtractFolder::~ExtractFolder() {
  if (fd_ >= 0) close(fd_);
}

bool ExtractFolder::Open(const std::string& hostPath, std::string* reason) {
  fd_ = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    *reason = strerror(errno);
    return false;
  }
  const int listFd = dup(fd_);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (dir == nullptr) {
    *reason = strerror(errno);
    if (listFd >= 0) close(listFd);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) Remember(n);
  return true;
}

void ExtractFolder::Remember(const std::string& name) {
  exact_[name] = true;
  folded_.emplace(Folded(name), name);  // keeps the first in byte order
}

std::string ExtractFolder::Existing(const std::string& name) const {
  if (exact_.count(name) != 0) return name;
  const auto it = folded_.find(Folded(name));
  return it == folded_.end() ? std::string() : it->second;
}

ExtractFolder::Result ExtractFolder::Replace(const std::string& name, const uint8_t* data,
                                             size_t size, bool executable, std::string* reason) {
  // A new name of our own; O_EXCL and O_NOFOLLOW make sure it is a new file
  // in this folder and nothing that stood there before.
  std::string temporary;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temporary = ".unpack-" + std::to_string(getpid()) + "-" + std::to_string(serial_++) + ".tmp";
    out = openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 executable ? 0777 : 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const int error = errno;
    *reason = NoRoomLeft(error) ? "disk full" : strerror(error);
    return NoRoomLeft(error) ? Result::kDiskFull : Result::kFailed;
  }
  int error = 0;
  for (size_t done = 0; done < size && error == 0;) {
    const ssize_t n = write(out, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      error = n < 0 ? errno : ENOSPC;  // a write of nothing: no room left
    }
  }
  if (close(out) != 0 && error == 0) error = errno;
  if (error == 0 && renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) error = errno;
  if (error != 0) {
    unlinkat(fd_, temporary.c_str(), 0);
    *reason = NoRoomLeft(error) ? "disk full" : strerror(error);
    return NoRoomLeft(error) ? Result::kDiskFull : Result::kFailed;
  }
  Remember(name);
  return Result::kWritten;
}
