#include "runtime/environment_block.h"

#include "common/cp437.h"
#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "runtime/runtime_state.h"

EnvironmentBlock FindMasterEnvironment() {
  EnvironmentBlock b;
  b.size = 0;
  b.bytes = PlatMasterEnvironment(&b.size);
  if (b.bytes == nullptr) b.size = 0;
  return b;
}

const Text* StartComspec() {
  if (!g_rt.comspecTaken) {
    g_rt.comspecTaken = true;
    GetEnvironmentStringC("COMSPEC", &g_rt.comspec);
    TextCut(&g_rt.comspec, kDosNameMax);
  }
  return &g_rt.comspec;
}

EnvironmentBlock FindOwnEnvironment() {
  StartComspec();
  EnvironmentBlock b;
  b.size = 0;
  b.bytes = PlatOwnEnvironment(&b.size);
  if (b.bytes == nullptr) b.size = 0;
  return b;
}

static bool HoldsZero(const Text* t) {
  for (int i = 0; i < t->len; i++)
    if (t->ch[i] == 0) return true;
  return false;
}

// Offset of the empty string that closes the list, or -1 when the block
// ends before one.
// The strings are measured with strnlen, which the C library does a word
// at a time: a batch file's loop of SETs goes through the block at every
// turn.
static uint32_t StringLength(const uint8_t* block, uint32_t from, uint32_t used) {
  return static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(block + from), used - from));
}

static int32_t EndOfList(const uint8_t* block, uint32_t size) {
  uint32_t pos = 0;
  while (pos < size) {
    if (block[pos] == 0) return static_cast<int32_t>(pos);
    pos += StringLength(block, pos, size) + 1;  // and the string's zero byte
  }
  return -1;
}

// Offset of the first string that begins with key[0..keyLen), or -1.
static int32_t FindString(const uint8_t* block, uint32_t used, const uint8_t* key, int keyLen) {
  uint32_t pos = 0;
  while (pos < used) {
    uint32_t start = pos;
    int i = 0;
    while (i < keyLen && pos < used && block[pos] == key[i]) {
      pos++;
      i++;
    }
    if (i == keyLen) return static_cast<int32_t>(start);
    if (pos < used) pos += StringLength(block, pos, used);
    pos++;
  }
  return -1;
}

bool SetEnvironmentString(uint8_t* block, uint32_t size, const Text* name, const Text* value) {
  if (block == nullptr || size == 0 || name->len == 0) return false;
  if (HoldsZero(name) || HoldsZero(value)) return false;

  uint8_t key[256];
  int keyLen = name->len;
  for (int i = 0; i < keyLen; i++) key[i] = UpcaseCp437(name->ch[i]);
  if (key[keyLen - 1] != '=') key[keyLen++] = '=';

  int32_t end = EndOfList(block, size);
  if (end < 0) return false;
  uint32_t used = static_cast<uint32_t>(end);
  int32_t found = FindString(block, used, key, keyLen);

  uint32_t newLen = static_cast<uint32_t>(keyLen) + value->len;
  uint32_t old = found >= 0 ? StringLength(block, static_cast<uint32_t>(found), used) : 0;
  uint32_t extra = found >= 0 ? 0 : 1;
  // Room for every string after the change, each with its zero byte, and
  // the closing empty string; the old string's bytes count as free.
  if (value->len > 0 && used + newLen + extra >= size + old) return false;

  if (found >= 0) {
    uint32_t from = static_cast<uint32_t>(found) + old + 1;
    if (from < used) memmove(block + found, block + from, used - from);
    used -= old + 1;
  }
  if (value->len > 0) {
    for (int i = 0; i < keyLen; i++) block[used++] = key[i];
    for (int i = 0; i < value->len; i++) block[used++] = value->ch[i];
  }
  // A loop of SETs in a batch file changes the block at every turn.
  memset(block + used, 0, size - used);
  return true;
}

bool SetEnvironmentString(EnvironmentBlock block, const Text* name, const Text* value) {
  return SetEnvironmentString(block.bytes, block.size, name, value);
}
