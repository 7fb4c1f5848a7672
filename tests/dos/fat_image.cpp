/*
 * Builds a FAT12 floppy image in one string and looks paths up in such an image. The constructor
 * writes the boot sector and the two reserved FAT entries; Folder and File then take clusters,
 * fill them and enter a name in the parent folder, which FolderEntries finds by walking down from
 * the root. Clusters are handed out in rising order from nextCluster_, so what one call writes is
 * contiguous. Offset 0 belongs to the boot sector, which lets the lookups return 0 for "none".
 */
#include "tests/dos/fat_image.h"

#include <string.h>

namespace {

// The layout of a 1.44 MB floppy: one boot sector, two FATs of 9 sectors,
// 224 root entries (14 sectors), then the clusters, one sector each.
constexpr size_t kSector = 512;
constexpr size_t kSectors = 2880;
constexpr size_t kFatSectors = 9;
constexpr size_t kRootEntries = 224;
constexpr size_t kRootAt = (1 + 2 * kFatSectors) * kSector;
constexpr size_t kDataAt = kRootAt + kRootEntries * 32;
// The root starts at 19 * 512 = 9728 and takes 224 * 32 = 7168 bytes, so the data starts at 16896,
// which is sector 33. That leaves 2880 - 33 = 2847 clusters, numbered 2 to 2848.
constexpr size_t kClusters = kSectors - kDataAt / kSector;
constexpr uint16_t kDate = (15 << 9) | (6 << 5) | 1;  // 1995-06-01
constexpr uint16_t kTime = 12 << 11;                  // 12:00

void Put16(std::string* s, size_t at, uint16_t v) {
  (*s)[at] = static_cast<char>(v & 0xFF);
  (*s)[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string* s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

uint16_t Get16(const std::string& s, size_t at) {
  // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended where char is
  // signed.
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// Cluster numbers start at 2: cluster 2 lies at kDataAt itself and cluster 3 lies 512 bytes
// further on.
size_t ClusterAt(uint16_t cluster) { return kDataAt + (cluster - 2u) * kSector; }

// "README.DOC" as a directory entry holds it: "README  DOC".
std::string EntryName(const std::string& name) {
  std::string out(11, ' ');
  const size_t dot = name.find('.');
  // Without a dot, substr(0, npos) takes the whole name and the extension stays blank.
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  out.replace(0, base.size() > 8 ? 8 : base.size(), base.substr(0, 8));
  out.replace(8, ext.size() > 3 ? 3 : ext.size(), ext.substr(0, 3));
  return out;
}

void SplitPath(const std::string& path, std::string* parent, std::string* name) {
  const size_t slash = path.rfind('/');
  *parent = slash == std::string::npos ? "" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The live entry of that name among the entries at [at, at + bytes), or 0.
size_t FindIn(const std::string& image, size_t at, size_t bytes, const std::string& name) {
  const std::string wanted = EntryName(name);
  for (size_t e = at; e < at + bytes; e += 32) {
    const uint8_t first = static_cast<uint8_t>(image[e]);
    // A first byte of 0 marks the end of the used entries, while 0xE5 marks a deleted one, which
    // is passed over because live entries may follow it.
    if (first == 0) return 0;
    if (first != 0xE5 && image.compare(e, 11, wanted) == 0) return e;
  }
  return 0;
}

// Where a folder's entries lie: the root's area, or the one cluster that
// the images made here give each folder. False when the folder is gone.
bool FolderEntries(const std::string& image, const std::string& path, size_t* at, size_t* bytes) {
  *at = kRootAt;
  *bytes = kRootEntries * 32;
  size_t from = 0;
  while (from < path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const size_t e = FindIn(image, *at, *bytes, path.substr(from, slash - from));
    // Only an entry with the directory bit 0x10 can be walked into; a file in the middle of a path
    // ends the walk.
    if (e == 0 || (static_cast<uint8_t>(image[e + 11]) & 0x10) == 0) return false;
    *at = ClusterAt(Get16(image, e + 26));
    *bytes = kSector;
    from = slash + 1;
  }
  return true;
}

// Writes a 12-bit entry to both FAT copies, which must agree. Two entries share three bytes, so
// the half byte of the neighbour is kept. Cluster 2 starts at byte 3 and fills it and the low half
// of byte 4; cluster 3 starts at byte 4 (3 * 3 / 2), with its low four bits in the high half there
// and the other eight in byte 5.
void SetFat(std::string* image, size_t cluster, uint16_t value) {
  for (size_t copy = 0; copy < 2; ++copy) {
    const size_t at = kSector * (1 + copy * kFatSectors) + cluster * 3 / 2;
    uint8_t* b = reinterpret_cast<uint8_t*>(&(*image)[at]);
    if (cluster % 2 == 0) {
      b[0] = static_cast<uint8_t>(value & 0xFF);
      b[1] = static_cast<uint8_t>((b[1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
      b[0] = static_cast<uint8_t>((b[0] & 0x0F) | ((value & 0x0F) << 4));
      b[1] = static_cast<uint8_t>(value >> 4);
    }
  }
}

void WriteEntry(std::string* image, size_t at, const std::string& name11, uint8_t attributes,
                uint16_t cluster, uint32_t size) {
  // name11 must be exactly 11 bytes long, as EntryName makes it; any other length would shift the
  // rest of the image.
  image->replace(at, 11, name11);
  (*image)[at + 11] = static_cast<char>(attributes);
  Put16(image, at + 22, kTime);
  Put16(image, at + 24, kDate);
  Put16(image, at + 26, cluster);
  Put32(image, at + 28, size);
}

}  // namespace

FatFloppy::FatFloppy() : image_(kSectors * kSector, '\0') {
  static const uint8_t kBoot[] = {0xEB, 0x3C, 0x90, 'V', 'A', 'R', 'N', 'E', 'L', ' ', ' '};
  memcpy(&image_[0], kBoot, sizeof kBoot);
  Put16(&image_, 11, kSector);
  image_[13] = 1;  // sectors per cluster
  Put16(&image_, 14, 1);  // reserved sectors: the boot sector
  image_[16] = 2;  // FATs
  Put16(&image_, 17, kRootEntries);
  Put16(&image_, 19, kSectors);
  image_[21] = static_cast<char>(0xF0);  // media: 1.44 MB floppy
  Put16(&image_, 22, kFatSectors);
  Put16(&image_, 24, 18);  // sectors per track
  Put16(&image_, 26, 2);   // heads
  image_[38] = 0x29;       // the extended fields follow
  Put32(&image_, 39, 0x19950601);
  image_.replace(43, 11, "NO NAME    ");
  image_.replace(54, 8, "FAT12   ");
  image_[510] = 0x55;
  image_[511] = static_cast<char>(0xAA);
  // Entries 0 and 1 stand for no cluster; the low byte of entry 0 repeats the media byte 0xF0.
  SetFat(&image_, 0, 0xFF0);
  SetFat(&image_, 1, 0xFFF);
}

// Chains the next count clusters and returns the first, or 0 when count is 0 or too few are left.
// A count of 3 from cluster 2 writes 2 -> 3, 3 -> 4 and 4 -> 0xFFF, the end of the chain.
size_t FatFloppy::TakeClusters(size_t count) {
  const size_t first = nextCluster_;
  if (count == 0) return 0;
  if (first + count > kClusters + 2) return 0;
  for (size_t c = first; c < first + count; ++c)
    SetFat(&image_, c, static_cast<uint16_t>(c + 1 == first + count ? 0xFFF : c + 1));
  nextCluster_ += count;
  return first;
}

// Takes the first entry whose first byte is still 0, as the zero-filled image leaves it. A
// folder's single cluster has 16 entries, two of them "." and "..", so it takes 14 more; after
// that the result is 0.
size_t FatFloppy::FreeSlot(const std::string& parent) {
  size_t at = 0, bytes = 0;
  if (!FolderEntries(image_, parent, &at, &bytes)) return 0;
  for (size_t e = at; e < at + bytes; e += 32)
    if (image_[e] == 0) return e;
  return 0;
}

void FatFloppy::Enter(const std::string& path, uint8_t attributes, uint16_t cluster, uint32_t size) {
  std::string parent, name;
  SplitPath(path, &parent, &name);
  const size_t slot = FreeSlot(parent);
  if (slot != 0) WriteEntry(&image_, slot, EntryName(name), attributes, cluster, size);
}

void FatFloppy::Folder(const std::string& path, uint8_t attributes) {
  std::string parent, name;
  SplitPath(path, &parent, &name);
  size_t parentAt = 0, parentBytes = 0;
  FolderEntries(image_, parent, &parentAt, &parentBytes);
  // FAT has ".." hold cluster 0 when the parent is the root; otherwise this reverses ClusterAt.
  const uint16_t above = parent.empty() ? 0 : static_cast<uint16_t>((parentAt - kDataAt) / kSector + 2);
  const uint16_t cluster = static_cast<uint16_t>(TakeClusters(1));
  if (cluster == 0) return;
  WriteEntry(&image_, ClusterAt(cluster), ".          ", 0x10, cluster, 0);
  WriteEntry(&image_, ClusterAt(cluster) + 32, "..         ", 0x10, above, 0);
  Enter(path, attributes, cluster, 0);
}

void FatFloppy::File(const std::string& path, const std::string& bytes, uint8_t attributes) {
  // Rounds up to whole sectors: 513 bytes take 2 clusters. An empty file takes none, and its entry
  // holds cluster 0.
  const uint16_t cluster = static_cast<uint16_t>(TakeClusters((bytes.size() + kSector - 1) / kSector));
  if (cluster != 0) image_.replace(ClusterAt(cluster), bytes.size(), bytes);
  Enter(path, attributes, cluster, static_cast<uint32_t>(bytes.size()));
}

bool FatFloppy::Holds(const std::string& image, const std::string& path) {
  // The fixed offsets used below need an image of the full size.
  if (image.size() != kSectors * kSector) return false;
  std::string parent, name;
  SplitPath(path, &parent, &name);
  size_t at = 0, bytes = 0;
  return FolderEntries(image, parent, &at, &bytes) && FindIn(image, at, bytes, name) != 0;
}
