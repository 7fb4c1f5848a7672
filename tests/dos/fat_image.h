// A 1.44 MB FAT12 floppy image made in memory, for DOS tests that need
// what a folder mounted from the host cannot give: folders and files with
// any attribute byte, as a DOS disk holds them. DOSBox mounts the image
// with IMGMOUNT and writes its changes back into the file, where the test
// reads them again.
#pragma once
#include <stdint.h>

#include <string>

class FatFloppy {
 public:
  FatFloppy();
  // A folder or a file at a path from the root ('/' between levels, names
  // in 8.3 capitals); the folders above must have been added first.
  void Folder(const std::string& path, uint8_t attributes = 0x10);
  void File(const std::string& path, const std::string& bytes, uint8_t attributes = 0x20);
  const std::string& bytes() const { return image_; }

  // Whether an image (as DOS left it) still holds an entry at the path.
  static bool Holds(const std::string& image, const std::string& path);

 private:
  // The directory entry slot for a new entry in the folder `parent`
  // ("" for the root): its offset in the image.
  size_t FreeSlot(const std::string& parent);
  size_t TakeClusters(size_t count);
  void Enter(const std::string& path, uint8_t attributes, uint16_t cluster, uint32_t size);

  std::string image_;
  size_t nextCluster_ = 2;
};
