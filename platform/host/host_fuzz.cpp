// The switches that let a fuzz target run many programs in one process: an
// exit hook instead of the end of the process, an own file held in memory,
// and no child programs. Only the test build of the layer holds this file.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_test.h"

namespace {

// The test switches: the exit hook, children blocked, and the own file's
// stand-in image.
struct TestSwitches {
  HostExitHookFn exitHook = nullptr;
  bool childrenBlocked = false;
  bool imageSet = false;
  int imageFd = -1;  // one memory file, refilled for every image
};
TestSwitches g_switches;

bool WriteAll(int fd, const uint8_t* bytes, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) return false;
    done += static_cast<uint32_t>(n);
  }
  return true;
}

}  // namespace

void PlatSetExitHook(void (*hook)(int code)) { g_switches.exitHook = hook; }

void PlatSetOwnFileImage(const uint8_t* bytes, uint32_t size) {
  g_switches.imageSet = bytes != nullptr;
  if (!g_switches.imageSet) return;
  if (g_switches.imageFd < 0) g_switches.imageFd = memfd_create("own-file-image", MFD_CLOEXEC);
  if (g_switches.imageFd < 0) abort();
  if (ftruncate(g_switches.imageFd, 0) != 0 || lseek(g_switches.imageFd, 0, SEEK_SET) != 0 ||
      !WriteAll(g_switches.imageFd, bytes, size))
    abort();
}

void PlatSetChildrenBlocked(bool on) { g_switches.childrenBlocked = on; }

void PlatAreasRelease() {
  for (uint8_t*& base : g_platAreaBase) {
    free(base);
    base = nullptr;
  }
}

HostExitHookFn HostExitHook() { return g_switches.exitHook; }

int HostOwnFileImage() {
  if (!g_switches.imageSet || g_switches.imageFd < 0) return -1;
  if (lseek(g_switches.imageFd, 0, SEEK_SET) != 0) return -1;
  return g_switches.imageFd;
}

bool HostChildrenBlocked() { return g_switches.childrenBlocked; }
