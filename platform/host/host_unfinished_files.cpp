// Files that a program is writing and that must not outlive it unfinished.
// Their host paths are kept in fixed slots, so that a signal handler can
// delete them with nothing but unlink.
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "platform/bulk_storage.h"
#include "platform/host/host_internal.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

namespace {

constexpr int kSlots = 4;
constexpr size_t kPathMax = 4096;

// The files to delete on a signal: their host paths, and which slots hold
// one (read by the signal handlers).
struct UnfinishedFiles {
  char paths[kSlots][kPathMax];
  volatile sig_atomic_t used[kSlots];
};
PLAT_BULK(g_unfinished) UnfinishedFiles g_unfinished;

int SlotOf(const char* hostPath) {
  for (int i = 0; i < kSlots; i++)
    if (g_unfinished.used[i] && strcmp(g_unfinished.paths[i], hostPath) == 0) return i;
  return -1;
}

}  // namespace

bool PlatDeleteIfInterrupted(const char* name) {
  char host[kPathMax];
  if (PlatHostName(name, host, sizeof host) != 0) return false;
  if (SlotOf(host) >= 0) return true;
  HostSignalsArm();
  for (int i = 0; i < kSlots; i++) {
    if (g_unfinished.used[i]) continue;
    memcpy(g_unfinished.paths[i], host, strlen(host) + 1);
    g_unfinished.used[i] = 1;
    return true;
  }
  return false;
}

void PlatForgetIfInterrupted(const char* name) {
  char host[kPathMax];
  if (PlatHostName(name, host, sizeof host) != 0) return;
  int slot = SlotOf(host);
  if (slot >= 0) g_unfinished.used[slot] = 0;
}

void HostDeleteUnfinishedFiles() {
  for (int i = 0; i < kSlots; i++) {
    if (!g_unfinished.used[i]) continue;
    g_unfinished.used[i] = 0;
    unlink(g_unfinished.paths[i]);
  }
}
