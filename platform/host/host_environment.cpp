// The own and master environment blocks on the host.
//
// Both are built at start from the host environment, with PATH in DOS
// form. The own block carries, behind its strings, the word 1 and the DOS
// path of the program's own file, as DOS puts them there. Children get the
// own block back in host form.
#include <string.h>

#include <string>
#include <vector>

#include "platform/host/host_internal.h"
#include "platform/platform.h"

extern char** environ;

namespace {

constexpr size_t kMinFree = 4096;
constexpr size_t kLargestBlock = 65520;  // the largest multiple of 16 a word can size
constexpr char kShell[] = "/bin/sh";

std::vector<uint8_t> g_own;
std::vector<uint8_t> g_master;

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// The host environment as DOS strings: PATH in DOS form, COMSPEC added
// when the host has none.
std::vector<std::string> StartingStrings() {
  std::vector<std::string> strings;
  bool comspec = false;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string s = *e;
    size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) continue;  // no NAME=value string
    if (StartsWith(s, "PATH=")) s = "PATH=" + HostPathListToDos(s.substr(5));
    if (StartsWith(s, "COMSPEC=")) comspec = true;
    strings.push_back(s);
  }
  if (!comspec) strings.push_back("COMSPEC=" + HostDosFormOfHostPath(kShell));
  return strings;
}

}  // namespace

std::vector<uint8_t> HostBuildEnvironmentBlock(const std::vector<std::string>& strings,
                                               bool withOwnPath, const std::string& ownDosPath,
                                               size_t minFree) {
  size_t trailer = 1 + (withOwnPath ? 2 + ownDosPath.size() + 1 : 0);
  std::vector<const std::string*> kept;
  size_t used = trailer;
  for (const std::string& s : strings) {
    if (s.empty() || used + s.size() + 1 + minFree > kLargestBlock) continue;
    kept.push_back(&s);
    used += s.size() + 1;
  }
  size_t size = (used + minFree + 15) / 16 * 16;
  if (size > kLargestBlock) size = kLargestBlock;
  std::vector<uint8_t> block(size, 0);
  size_t at = 0;
  for (const std::string* s : kept) {
    memcpy(block.data() + at, s->data(), s->size());
    at += s->size() + 1;
  }
  at += 1;  // the empty string
  if (withOwnPath && at + 2 + ownDosPath.size() + 1 <= size) {
    block[at] = 1;
    block[at + 1] = 0;
    memcpy(block.data() + at + 2, ownDosPath.data(), ownDosPath.size());
  }
  return block;
}

std::vector<std::string> HostBlockStrings(const uint8_t* block, size_t size) {
  std::vector<std::string> strings;
  size_t at = 0;
  while (at < size && block[at] != 0) {
    size_t end = at;
    while (end < size && block[end] != 0) ++end;
    strings.emplace_back(reinterpret_cast<const char*>(block + at), end - at);
    at = end + 1;
  }
  return strings;
}

std::string HostPathListToDos(const std::string& hostList) {
  std::string dos;
  bool first = true;
  for (const std::string& e : Split(hostList, ':')) {
    std::string d = e.empty() ? std::string(".") : HostDosFormOfHostPath(e);
    if (d.empty()) d = e;
    if (!first) dos += ';';
    dos += d;
    first = false;
  }
  return dos;
}

std::string HostPathListFromDos(const std::string& dosList) {
  std::string host;
  bool first = true;
  for (const std::string& e : Split(dosList, ';')) {
    if (e.empty()) continue;
    std::string h;
    if (e == ".") {
      h = ".";
    } else {
      char buf[4096];
      if (PlatHostName(e.c_str(), buf, sizeof buf) != 0) continue;  // no such drive
      h = buf;
    }
    if (!first) host += ':';
    host += h;
    first = false;
  }
  return host;
}

std::vector<std::string> HostEnvironmentFromBlock(const uint8_t* block, size_t size) {
  std::vector<std::string> env = HostBlockStrings(block, size);
  for (std::string& s : env) {
    if (StartsWith(s, "PATH=")) s = "PATH=" + HostPathListFromDos(s.substr(5));
  }
  return env;
}

std::vector<std::string> HostChildEnvironment() {
  uint16_t size = 0;
  const uint8_t* block = PlatOwnEnvironment(&size);
  return HostEnvironmentFromBlock(block, size);
}

void HostEnvironmentStart() {
  std::vector<std::string> strings = StartingStrings();
  const std::string& own = HostOwnPath();
  std::string ownDos = own.empty() ? std::string() : HostDosFormOfHostPath(own);
  g_own = HostBuildEnvironmentBlock(strings, true, ownDos, kMinFree);
  g_master = HostBuildEnvironmentBlock(strings, false, std::string(), kMinFree);
}

uint8_t* PlatOwnEnvironment(uint16_t* size) {
  if (g_own.empty()) HostEnvironmentStart();
  *size = static_cast<uint16_t>(g_own.size());
  return g_own.data();
}

uint8_t* PlatMasterEnvironment(uint16_t* size) {
  if (g_master.empty()) HostEnvironmentStart();
  *size = static_cast<uint16_t>(g_master.size());
  return g_master.data();
}
