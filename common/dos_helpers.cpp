#include "common/dos_helpers.h"

#include "platform/platform.h"

bool FileExists(const Text* name) {
  if (name->len == 0) return false;
  char buf[256];
  TextToC(name, buf, sizeof buf);
  uint8_t attributes = 0;
  if (PlatGetAttributes(buf, &attributes) != 0) return false;
  return (attributes & (kAttrDirectory | kAttrVolume)) == 0;
}

bool GetEnvironmentString(const Text* name, Text* value) {
  TextClear(value);
  uint8_t key[32];
  int keyLen = name->len < 31 ? name->len : 31;
  for (int i = 0; i < keyLen; i++) {
    uint8_t c = name->ch[i];
    key[i] = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
  }
  key[keyLen++] = '=';
  uint16_t size = 0;
  const uint8_t* block = PlatOwnEnvironment(&size);
  if (block == nullptr) return true;
  uint32_t pos = 0;
  while (pos < size && block[pos] != 0) {
    uint32_t start = pos;
    while (pos < size && block[pos] != 0) pos++;
    uint32_t len = pos - start;
    if (len >= static_cast<uint32_t>(keyLen)) {
      bool match = true;
      for (int i = 0; i < keyLen && match; i++) match = block[start + i] == key[i];
      if (match) {
        TextSet(value, block + start + keyLen, static_cast<int>(len - keyLen));
        return len - keyLen <= sizeof value->ch;
      }
    }
    pos++;  // the string's zero byte
  }
  return true;
}

void GetEnvironmentStringC(const char* name, Text* value) {
  Text t;
  TextSetC(&t, name);
  GetEnvironmentString(&t, value);
}

// The program's own DOS path as it stands behind the strings of the own
// environment block (after the empty string and the 16-bit count).
static void OwnPathFromEnvironment(Text* path) {
  TextClear(path);
  uint16_t size = 0;
  const uint8_t* block = PlatOwnEnvironment(&size);
  if (block == nullptr) return;
  uint32_t pos = 0;
  while (pos < size && block[pos] != 0) {
    while (pos < size && block[pos] != 0) pos++;
    pos++;
  }
  pos++;     // the empty string's zero byte
  pos += 2;  // the count word
  while (pos < size && block[pos] != 0 && path->len < 255) TextAppendChar(path, block[pos++]);
}

// Candidate: dir, a backslash unless dir is empty or ends in ':' or '\', name.
static bool FoundInDirectory(const Text* dir, const Text* name, Text* found) {
  Text candidate;
  TextClear(&candidate);
  TextAppendText(&candidate, dir);
  bool slash = dir->len > 0 && dir->ch[dir->len - 1] != ':' && dir->ch[dir->len - 1] != '\\';
  if (slash) TextAppendChar(&candidate, '\\');
  TextAppendText(&candidate, name);
  if (!FileExists(&candidate)) return false;
  *found = candidate;
  return true;
}

bool LocateProgram(const Text* name, Text* found) {
  *found = *name;
  if (name->len == 0) return false;
  if (FileExists(name)) return true;

  Text own;
  OwnPathFromEnvironment(&own);
  Text dir;
  TextClear(&dir);
  int lastSlash = -1, lastColon = -1;
  for (int i = 0; i < own.len; i++) {
    if (own.ch[i] == '\\') lastSlash = i;
    if (own.ch[i] == ':') lastColon = i;
  }
  if (lastSlash >= 0) {
    int keep = lastSlash;
    if (lastSlash > 0 && own.ch[lastSlash - 1] == ':') keep = lastSlash + 1;
    TextSet(&dir, own.ch, keep);
  } else if (lastColon >= 0) {
    TextSet(&dir, own.ch, lastColon + 1);
  }
  if (FoundInDirectory(&dir, name, found)) return true;

  Text path;
  GetEnvironmentStringC("PATH", &path);
  int start = 0;
  for (int i = 0; i <= path.len; i++) {
    if (i == path.len || path.ch[i] == ';') {
      if (i > start) {
        Text element;
        TextSet(&element, path.ch + start, i - start);
        if (FoundInDirectory(&element, name, found)) return true;
      }
      start = i + 1;
    }
  }
  *found = *name;
  return false;
}

void Beep() {
  PlatTone(750);
  PlatPause(100);
  PlatSilence();
}
