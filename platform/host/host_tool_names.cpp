// Names of the host tools (the compiler): a name the user gave on the
// command line goes back to the host byte for byte when its bytes are no
// UTF-8. Kept apart from host_names.cpp so that a program that never asks
// for it (a compiled program) does not carry it.
#include <string.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

// Whether a name in DOS form holds a host name's own bytes: it has bytes of
// 80h and above but is no UTF-8, and each run of them is found in one of
// the program's parameters that is itself no UTF-8 (which came in as its
// bytes). Such a name is one the user gave on the command line, or one
// made from it (an output named after its source): written as the glyphs
// of its bytes it would be another name, perhaps another user's file, so
// it goes back to the host byte for byte.
bool BytesOfParameter(const char* name, size_t n) {
  if (HostIsUtf8BeyondAscii(name, n)) return false;
  bool any = false;
  for (size_t at = 0; at < n;) {
    if (static_cast<uint8_t>(name[at]) < 0x80) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < n && static_cast<uint8_t>(name[end]) >= 0x80) ++end;
    bool inParameter = false;
    for (int i = 1; i <= PlatArgCount() && !inParameter; ++i) {
      const char* arg = PlatArg(i);
      size_t length = strlen(arg);
      if (HostIsUtf8BeyondAscii(arg, length)) continue;
      inParameter = memmem(arg, length, name + at, end - at) != nullptr;
    }
    if (!inParameter) return false;
    any = true;
    at = end;
  }
  return any;
}

}  // namespace

void PlatKeepParameterBytesInNames() { g_hostNameBytes = BytesOfParameter; }
