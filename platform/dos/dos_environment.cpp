// The own and the master environment block. The runtime changes a block in
// place through a pointer into the data segment, so each block is copied
// in from its DOS segment: the own block once at start (and back out
// before a child starts, which inherits it), the master block whenever it
// is looked up (and back out when a change has been made to it).
#include <string.h>

#include "platform/dos/dos_internal.h"
#include "platform/platform.h"

namespace {

// DOS environment blocks hold at most 32 KiB.
constexpr uint32_t kBlockMax = 0x8000;

// The most room the own block is given beyond what DOS gave it.
constexpr uint16_t kOwnRoomMax = 0x1000;

uint16_t g_ownSeg = 0;
uint8_t* g_own = nullptr;
uint16_t g_ownSize = 0;

uint16_t g_masterSeg = 0;
uint8_t* g_master = nullptr;
uint16_t g_masterSize = 0;
uint16_t g_masterRoom = 0;  // bytes allocated for g_master

bool IsControlBlockOf(uint16_t mcb, uint16_t owner) {
  return FarRead8(mcb, 0) == 'M' && FarRead16(mcb, 1) == owner;
}

uint16_t BlockBytes(uint16_t segment) {
  uint32_t bytes = static_cast<uint32_t>(FarRead16(static_cast<uint16_t>(segment - 1), 3)) * 16u;
  return static_cast<uint16_t>(bytes > kBlockMax ? kBlockMax : bytes);
}

// The environment of the command interpreter whose program segment prefix
// is at `c`: the block its PSP names, or, when that word is 0, the block
// right behind the interpreter's own memory.
uint16_t InterpreterEnvironment(uint16_t c) {
  if (c == 0 || !IsControlBlockOf(static_cast<uint16_t>(c - 1), c)) return 0;
  uint16_t e = FarRead16(c, 0x2C);
  if (e == 0) {
    uint16_t next = static_cast<uint16_t>(c + FarRead16(static_cast<uint16_t>(c - 1), 3));
    if (!IsControlBlockOf(next, c)) return 0;
    e = static_cast<uint16_t>(next + 1);
  }
  return e;
}

// The primary command interpreter is found through int 2Eh, whose vector
// points into its resident part. Where that vector leads to no program
// (an emulator's shell may leave it in the BIOS), the interpreter is the
// first program of the chain of parents: the one that is its own parent.
uint16_t FindMasterSegment() {
  uint16_t e = InterpreterEnvironment(FarRead16(0, 0xBA));
  if (e != 0) return e;
  uint16_t p = g_dosPsp;
  for (int depth = 0; depth < 64; depth++) {
    uint16_t parent = FarRead16(p, 0x16);
    if (parent == p) return InterpreterEnvironment(p);
    if (parent == 0) return 0;
    p = parent;
  }
  return 0;
}

}  // namespace

// DOS gives a program a copy of its parent's strings with hardly any room
// behind them, where a batch file run from the prompt sets its variables
// in the master block itself: the own block gets a DOS block of the master
// block's size (up to kOwnRoomMax) when DOS has one to spare, and the
// children get that one.
void DosEnvironmentStart() {
  uint16_t e = FarRead16(g_dosPsp, 0x2C);
  if (e == 0 || !IsControlBlockOf(static_cast<uint16_t>(e - 1), g_dosPsp)) return;
  uint16_t size = BlockBytes(e);
  uint16_t master = FindMasterSegment();
  uint16_t room = master != 0 ? BlockBytes(master) : 0;
  if (room > kOwnRoomMax) room = kOwnRoomMax;
  uint8_t* copy = room > size ? static_cast<uint8_t*>(PlatAllocate(room)) : nullptr;
  g_ownSeg = e;
  g_ownSize = size;
  if (copy != nullptr) {
    DosRegs r = DosRegsFor(0x4800);
    r.bx = static_cast<uint16_t>(room / 16u);
    if (DosInt21(&r) == 0) {
      g_ownSeg = static_cast<uint16_t>(r.ax);
      g_ownSize = room;
    }
  } else {
    copy = static_cast<uint8_t*>(PlatAllocate(size));
    if (copy == nullptr) return;
  }
  g_own = copy;
  FarGet(g_own, e, 0, size);
  memset(g_own + size, 0, g_ownSize - size);
}

uint16_t DosOwnEnvironmentSegment() {
  if (g_own != nullptr) FarPut(g_ownSeg, 0, g_own, g_ownSize);
  return g_ownSeg;
}

bool DosGetEnv(const char* name, char* out, size_t size) {
  out[0] = 0;
  if (g_own == nullptr) return false;
  size_t n = strlen(name);
  uint32_t pos = 0;
  while (pos < g_ownSize && g_own[pos] != 0) {
    uint32_t start = pos;
    while (pos < g_ownSize && g_own[pos] != 0) pos++;
    uint32_t len = pos - start;
    if (len > n && g_own[start + n] == '=' && memcmp(g_own + start, name, n) == 0) {
      // A value cut short could name another file: it counts as missing.
      uint32_t v = len - n - 1;
      if (v + 1 > size) return false;
      memcpy(out, g_own + start + n + 1, v);
      out[v] = 0;
      return true;
    }
    pos++;
  }
  return false;
}

uint8_t* PlatOwnEnvironment(uint16_t* size) {
  *size = g_ownSize;
  return g_own;
}

uint8_t* PlatMasterEnvironment(uint16_t* size) {
  *size = 0;
  uint16_t e = FindMasterSegment();
  if (e == 0) return nullptr;
  uint16_t bytes = BlockBytes(e);
  if (bytes > g_masterRoom) {
    uint8_t* p = static_cast<uint8_t*>(PlatAllocate(bytes));
    if (p == nullptr) return nullptr;
    g_master = p;
    g_masterRoom = bytes;
  }
  FarGet(g_master, e, 0, bytes);
  g_masterSeg = e;
  g_masterSize = bytes;
  *size = bytes;
  return g_master;
}

bool PlatMasterChanged(const char*, const char*) {
  if (g_master == nullptr || g_masterSeg == 0) return false;
  FarPut(g_masterSeg, 0, g_master, g_masterSize);
  return true;
}
