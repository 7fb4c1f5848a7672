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

// One place of the search: which of the names are files there, those
// after `best` only (a name found earlier wins over them). Candidate: dir,
// a backslash unless dir is empty or ends in ':' or '\', name, extension.
// Returns the index of the first found, or -1.
static int FirstFoundIn(const Text* dir, const Text* name, const char* const* extensions, int best,
                        Text* found) {
  Text stem;
  TextClear(&stem);
  TextAppendText(&stem, dir);
  bool slash = dir->len > 0 && dir->ch[dir->len - 1] != ':' && dir->ch[dir->len - 1] != '\\';
  if (slash) TextAppendChar(&stem, '\\');
  TextAppendText(&stem, name);
  char c[256];
  TextToC(&stem, c, sizeof c);
  uint8_t present = PlatFilesAmong(c, extensions, best);
  for (int i = 0; i < best; i++) {
    if ((present & (1u << i)) == 0) continue;
    *found = stem;
    TextAppendC(found, extensions[i]);
    return i;
  }
  return -1;
}

int LocateFirstOf(const Text* name, const char* const* extensions, int count, Text* found) {
  *found = *name;
  if (name->len == 0) return -1;
  // `limit`: the extensions still worth looking for, those before the best
  // found so far.
  int limit = count;
  Text dir;
  TextClear(&dir);
  for (int place = 0; limit > 0; place++) {
    if (place == 1) {
      Text own;
      OwnPathFromEnvironment(&own);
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
    } else if (place >= 2) {
      // The PATH elements, from the (place - 2)th on; empty ones skipped.
      Text path;
      GetEnvironmentStringC("PATH", &path);
      int element = 0, start = 0, i = 0;
      bool have = false;
      for (; i <= path.len && !have; i++) {
        if (i < path.len && path.ch[i] != ';') continue;
        if (i > start && element++ == place - 2) {
          TextSet(&dir, path.ch + start, i - start);
          have = true;
        }
        start = i + 1;
      }
      if (!have) break;
    }
    int at = FirstFoundIn(&dir, name, extensions, limit, found);
    if (at >= 0) limit = at;
  }
  if (limit == count) {
    *found = *name;
    return -1;
  }
  return limit;
}

bool LocateProgram(const Text* name, Text* found) {
  static const char* const kAsItIs[] = {""};
  return LocateFirstOf(name, kAsItIs, 1, found) >= 0;
}

void Beep() {
  PlatTone(750);
  PlatPause(100);
  PlatSilence();
}
