// Disk free space in DOS's own geometry, from statvfs of the drive's root.
#include <sys/statvfs.h>

#include "platform/host/host_internal.h"
#include "platform/platform.h"

namespace {

// The sector size is fixed, so only the sectors per cluster vary with the drive. All four results
// must fit 16-bit fields, which is why cluster counts stop at 65535.
constexpr uint32_t kBytesPerSector = 512;
constexpr uint32_t kMostClusters = 65535;
constexpr uint32_t kMostSectorsPerCluster = 64;

uint16_t Clamp(uint64_t clusters) {
  return static_cast<uint16_t>(clusters > kMostClusters ? kMostClusters : clusters);
}

}  // namespace

PlatDiskSpace HostDiskGeometry(uint64_t totalBytes, uint64_t freeBytes) {
  uint64_t totalSectors = totalBytes / kBytesPerSector;
  uint64_t freeSectors = freeBytes < totalBytes ? freeBytes / kBytesPerSector : totalSectors;
  uint32_t perCluster = 1;
  // Clusters double until the total fits 16 bits. With 1 GiB, 2097152 sectors, 32 per cluster
  // still gives 65536, so it ends at 64 with 32768 clusters. Just under 2 GiB is the most that
  // fits; above it Clamp caps both counts.
  while (perCluster < kMostSectorsPerCluster && totalSectors / perCluster > kMostClusters) {
    perCluster *= 2;
  }
  PlatDiskSpace space;
  space.sectorsPerCluster = static_cast<uint16_t>(perCluster);
  space.bytesPerSector = static_cast<uint16_t>(kBytesPerSector);
  space.totalClusters = Clamp(totalSectors / perCluster);
  space.freeClusters = Clamp(freeSectors / perCluster);
  return space;
}

int PlatGetDiskSpace(int drive, PlatDiskSpace* space) {
  if (drive == 0) drive = PlatCurrentDrive();
  const char* root = HostDriveRoot(drive);
  if (root[0] == '\0') return kDosInvalidDrive;
  struct statvfs fs;
  if (statvfs(root, &fs) != 0) return kDosInvalidDrive;
  // statvfs counts blocks in f_frsize units; f_bsize stands in when that is zero.
  uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  *space = HostDiskGeometry(static_cast<uint64_t>(fs.f_blocks) * unit,
                            static_cast<uint64_t>(fs.f_bavail) * unit);
  return 0;
}
