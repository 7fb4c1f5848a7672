// The own and master environment blocks on the host.
//
// Both are built from the host environment when first needed, every
// string in its DOS form (code page 437 where it comes back unchanged) and
// PATH as DOS names. The own block carries, behind its strings, the word 1 and the DOS
// path of the program's own file, as DOS puts them there. Children get the
// own block back in host form.
#include <string.h>

#include "common/record_array.h"  // RecordPlace
#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

extern char** environ;

namespace {

constexpr size_t kMinFree = 4096;
constexpr size_t kLargestBlock = 65520;  // the largest multiple of 16 a word can size
constexpr char kShell[] = "/bin/sh";

// The two environment blocks: the program's own and the master block.
struct EnvironmentState {
  HostBuffer own;
  HostBuffer master;
};
// Made at its first use and never destroyed (the process's end frees the
// blocks), so that a start registers no destructor for it.
alignas(EnvironmentState) unsigned char g_environmentRoom[sizeof(EnvironmentState)];
bool g_environmentMade = false;

EnvironmentState& Environment() {
  if (!g_environmentMade) {
    new (g_environmentRoom, RecordPlace{}) EnvironmentState;
    g_environmentMade = true;
  }
  return *reinterpret_cast<EnvironmentState*>(g_environmentRoom);
}

bool StartsWith(const char* s, const char* prefix) {
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

// The host's own string for a DOS string that came from it unchanged: the
// host string of the same name whose DOS form it is. nullptr when the
// program made the string itself (or changed it).
const char* HostOriginal(const char* s, size_t n) {
  const char* eq = static_cast<const char*>(memchr(s, '=', n));
  if (eq == nullptr) return nullptr;
  size_t nameLength = static_cast<size_t>(eq - s) + 1;  // with the '='
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* h = *e;
    if (strncmp(h, s, nameLength) != 0) continue;
    size_t hn = strlen(h);
    if (hn < n) return nullptr;  // the DOS form is never longer
    HostBuffer dos;
    HostAppendToDos(&dos, h, hn);
    return dos.length == n && memcmp(dos.data, s, n) == 0 ? h : nullptr;
  }
  return nullptr;
}

// The host environment as DOS strings, NUL-ended back to back: PATH in DOS
// form, COMSPEC added when the host has none.
void StartingStrings(HostBuffer* strings) {
  bool comspec = false;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* s = *e;
    const char* eq = strchr(s, '=');
    if (eq == nullptr || eq == s) continue;  // no NAME=value string
    if (HostIsPathList(s, static_cast<size_t>(eq - s))) {
      HostBufferAppendC(strings, "PATH=");
      HostPathListToDos(s + 5, strings);
    } else {
      if (StartsWith(s, "COMSPEC=")) comspec = true;
      HostAppendToDos(strings, s, strlen(s));
    }
    HostBufferAppendByte(strings, '\0');
  }
  if (!comspec) {
    HostBufferAppendC(strings, "COMSPEC=");
    HostDosFormOfHostPath(kShell, sizeof kShell - 1, strings);
    HostBufferAppendByte(strings, '\0');
  }
}

// Steps through NUL-ended strings stored back to back, up to `end`.
const char* NextString(const char* at, const char* end) {
  return at + strnlen(at, static_cast<size_t>(end - at)) + 1;
}

}  // namespace

bool HostBuildEnvironmentBlock(const HostBuffer& strings, const char* ownDosPath, size_t minFree,
                               HostBuffer* block) {
  size_t ownLength = ownDosPath != nullptr ? strlen(ownDosPath) : 0;
  size_t trailer = 1 + (ownDosPath != nullptr ? 2 + ownLength + 1 : 0);
  const char* end = strings.data + strings.length;
  size_t used = trailer;
  for (const char* s = strings.data; s != nullptr && s < end; s = NextString(s, end)) {
    size_t n = strnlen(s, static_cast<size_t>(end - s));
    if (n == 0 || used + n + 1 + minFree > kLargestBlock) continue;
    used += n + 1;
  }
  size_t size = (used + minFree + 15) / 16 * 16;
  if (size > kLargestBlock) size = kLargestBlock;
  HostBufferClear(block);
  char* out = HostBufferExtend(block, size);
  if (out == nullptr) return false;
  // The same choice again, now copying what was kept.
  size_t at = 0;
  used = trailer;
  for (const char* s = strings.data; s != nullptr && s < end; s = NextString(s, end)) {
    size_t n = strnlen(s, static_cast<size_t>(end - s));
    if (n == 0 || used + n + 1 + minFree > kLargestBlock) continue;
    used += n + 1;
    memcpy(out + at, s, n);
    at += n + 1;
  }
  at += 1;  // the empty string
  if (ownDosPath != nullptr && at + 2 + ownLength + 1 <= size) {
    out[at] = 1;
    out[at + 1] = 0;
    memcpy(out + at + 2, ownDosPath, ownLength);
  }
  return true;
}

bool HostIsPathList(const char* name, size_t length) {
  return length == 4 && memcmp(name, "PATH", 4) == 0;
}

void HostPathListToDos(const char* hostList, HostBuffer* out) {
  const char* p = hostList;
  for (bool first = true;; first = false) {
    const char* colon = strchr(p, ':');
    size_t n = colon != nullptr ? static_cast<size_t>(colon - p) : strlen(p);
    if (!first) HostBufferAppendByte(out, ';');
    if (n == 0) {
      HostBufferAppendByte(out, '.');
    } else if (!HostDosFormOfHostPath(p, n, out)) {
      HostBufferAppend(out, p, n);  // on no drive: kept as it stands
    }
    if (colon == nullptr) return;
    p = colon + 1;
  }
}

void HostPathListFromDos(const char* dosList, HostBuffer* out) {
  bool first = true;
  const char* p = dosList;
  for (;;) {
    const char* semi = strchr(p, ';');
    size_t n = semi != nullptr ? static_cast<size_t>(semi - p) : strlen(p);
    char element[kHostPathRoom];
    char host[kHostPathRoom];
    const char* h = nullptr;
    if (n > 0 && n < sizeof element) {
      memcpy(element, p, n);
      element[n] = '\0';
      if (n == 1 && element[0] == '.') {
        h = ".";
      } else if (PlatHostName(element, host, sizeof host) == 0) {
        h = host;
      }
    }
    if (h != nullptr) {  // empty elements and those on no drive are dropped
      if (!first) HostBufferAppendByte(out, ':');
      HostBufferAppendC(out, h);
      first = false;
    }
    if (semi == nullptr) return;
    p = semi + 1;
  }
}

void HostEnvironmentStringToHost(const char* s, size_t n, HostBuffer* out) {
  if (const char* original = HostOriginal(s, n)) {
    HostBufferAppendC(out, original);
  } else {
    HostAppendFromDos(out, s, n);
  }
}

size_t HostEnvironmentFromBlock(const uint8_t* block, size_t size, HostBuffer* out) {
  size_t count = 0;
  size_t at = 0;
  const char* b = reinterpret_cast<const char*>(block);
  while (at < size && b[at] != 0) {
    size_t n = strnlen(b + at, size - at);
    const char* eq = static_cast<const char*>(memchr(b + at, '=', n));
    if (eq != nullptr && HostIsPathList(b + at, static_cast<size_t>(eq - (b + at)))) {
      char value[65536];
      memcpy(value, b + at + 5, n - 5);
      value[n - 5] = '\0';
      HostBufferAppendC(out, "PATH=");
      HostPathListFromDos(value, out);
    } else {
      HostEnvironmentStringToHost(b + at, n, out);
    }
    HostBufferAppendByte(out, '\0');
    ++count;
    at += n + 1;
  }
  return count;
}

size_t HostChildEnvironment(HostBuffer* out) {
  uint16_t size = 0;
  const uint8_t* block = PlatOwnEnvironment(&size);
  return HostEnvironmentFromBlock(block, size, out);
}

// Each block is built when it is first asked for (many programs never
// touch the environment): from the host environment, which the program
// never changes, and the drive mapping, fixed at start, so a block built
// later is the block that a start would have built.
void HostEnvironmentStart() {
  if (!g_environmentMade) return;  // nothing built yet
  HostBufferClear(&Environment().own);
  HostBufferClear(&Environment().master);
}

uint8_t* PlatOwnEnvironment(uint16_t* size) {
  HostBuffer& block = Environment().own;
  if (block.length == 0) {
    HostBuffer strings;
    StartingStrings(&strings);
    const char* own = HostOwnPath();
    HostBuffer ownDos;
    if (own[0] != '\0') HostDosFormOfHostPath(own, strlen(own), &ownDos);
    HostBuildEnvironmentBlock(strings, HostBufferText(&ownDos), kMinFree, &block);
  }
  *size = static_cast<uint16_t>(block.length);
  return reinterpret_cast<uint8_t*>(block.data);
}

uint8_t* PlatMasterEnvironment(uint16_t* size) {
  HostBuffer& block = Environment().master;
  if (block.length == 0) {
    HostBuffer strings;
    StartingStrings(&strings);
    HostBuildEnvironmentBlock(strings, nullptr, kMinFree, &block);
  }
  *size = static_cast<uint16_t>(block.length);
  return reinterpret_cast<uint8_t*>(block.data);
}
