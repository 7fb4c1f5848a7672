#include "compiler/file_names.h"

#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

static size_t ExtensionSearchStart(const std::string& name) {
  size_t last = name.find_last_of("\\/:");
  return last == std::string::npos ? 0 : last + 1;
}

bool HasExtension(const std::string& name) {
  return name.find('.', ExtensionSearchStart(name)) != std::string::npos;
}

std::string CutAtExtension(const std::string& name) {
  size_t dot = name.find('.', ExtensionSearchStart(name));
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string UpToExtension(const std::string& name) {
  size_t dot = name.find('.', ExtensionSearchStart(name));
  return dot == std::string::npos ? name + "." : name.substr(0, dot + 1);
}

bool NameExists(const std::string& name) {
  Text t;
  TextSetC(&t, name.c_str());
  return name.size() <= 255 && FileExists(&t);
}

bool RegularOrMissing(const std::string& name) {
  uint8_t attributes = 0;
  return PlatGetAttributes(name.c_str(), &attributes) != 0 ||
         (attributes & (kAttrSystem | kAttrDirectory)) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  return PlatSameFile(a.c_str(), b.c_str());
}
