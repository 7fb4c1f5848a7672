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

HostExitHookFn g_exitHook = nullptr;
bool g_childrenBlocked = false;
bool g_imageSet = false;
int g_imageFd = -1;  // one memory file, refilled for every image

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

void PlatSetExitHook(void (*hook)(int code)) { g_exitHook = hook; }

void PlatSetOwnFileImage(const uint8_t* bytes, uint32_t size) {
  g_imageSet = bytes != nullptr;
  if (!g_imageSet) return;
  if (g_imageFd < 0) g_imageFd = memfd_create("own-file-image", MFD_CLOEXEC);
  if (g_imageFd < 0) abort();
  if (ftruncate(g_imageFd, 0) != 0 || lseek(g_imageFd, 0, SEEK_SET) != 0 ||
      !WriteAll(g_imageFd, bytes, size))
    abort();
}

void PlatSetChildrenBlocked(bool on) { g_childrenBlocked = on; }

void PlatAreasRelease() {
  for (uint8_t*& base : g_platAreaBase) {
    free(base);
    base = nullptr;
  }
}

HostExitHookFn HostExitHook() { return g_exitHook; }

int HostOwnFileImage() {
  if (!g_imageSet || g_imageFd < 0) return -1;
  if (lseek(g_imageFd, 0, SEEK_SET) != 0) return -1;
  return g_imageFd;
}

bool HostChildrenBlocked() { return g_childrenBlocked; }
