/*
 * Takes file names apart at their extension and asks the platform about the files behind them. The
 * extension functions share ExtensionSearchStart, so they agree on where the last component
 * begins.
 */
#include "compiler/file_names.h"

#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

// For C:\MY.DIR\PROG the last separator is at 9, so the search starts at 10 and finds no
// extension.
static size_t ExtensionSearchStart(const ByteText& name) {
  size_t last = name.find_last_of("\\/:");
  return last == ByteText::npos ? 0 : last + 1;
}

bool HasExtension(const ByteText& name) {
  return name.find('.', ExtensionSearchStart(name)) != ByteText::npos;
}

bool IsBatchName(const ByteText& name) {
  if (name.size() < 4) return false;
  const char* ext = name.data() + name.size() - 4;
  for (int i = 0; i < 4; i++) {
    char c = ext[i] >= 'a' && ext[i] <= 'z' ? static_cast<char>(ext[i] - 'a' + 'A') : ext[i];
    if (c != ".BAT"[i]) return false;
  }
  return true;
}

// The first '.' counts: A.B.C becomes A here and "A." in UpToExtension.
ByteText CutAtExtension(const ByteText& name) {
  size_t dot = name.find('.', ExtensionSearchStart(name));
  return dot == ByteText::npos ? name : name.substr(0, dot);
}

ByteText UpToExtension(const ByteText& name) {
  size_t dot = name.find('.', ExtensionSearchStart(name));
  return dot == ByteText::npos ? name + "." : name.substr(0, dot + 1);
}

bool NameExists(const ByteText& name) {
  Text t;
  TextSetC(&t, name.c_str());
  // A name over 255 bytes counts as missing without a lookup.
  return name.size() <= 255 && FileExists(&t);
}

bool RegularOrMissing(const ByteText& name) {
  uint8_t attributes = 0;
  // Unreadable attributes count as missing, hence true.
  return PlatGetAttributes(name.c_str(), &attributes) != 0 ||
         (attributes & (kAttrSystem | kAttrDirectory)) == 0;
}

bool SameFile(const ByteText& a, const ByteText& b) {
  return PlatSameFile(a.c_str(), b.c_str());
}
