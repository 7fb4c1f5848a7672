// The tone through timer channel 2 and the speaker gate, pauses counted
// in BIOS timer ticks, the date and the time from DOS.
#include "platform/dos/dos_internal.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kTimerHz = 1193182;
constexpr uint32_t kTicksPerDay = 0x1800B0;

inline void OutPort(uint16_t port, uint8_t value) {
  __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline uint8_t InPort(uint16_t port) {
  uint8_t value;
  __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

uint32_t Ticks() {
  return static_cast<uint32_t>(FarRead16(0x40, 0x6C)) | static_cast<uint32_t>(FarRead16(0x40, 0x6E))
                                                            << 16;
}

}  // namespace

void PlatTone(uint16_t hertz) {
  if (hertz <= 18) return;
  uint32_t divisor = kTimerHz / hertz;
  OutPort(0x43, 0xB6);
  OutPort(0x42, static_cast<uint8_t>(divisor));
  OutPort(0x42, static_cast<uint8_t>(divisor >> 8));
  OutPort(0x61, static_cast<uint8_t>(InPort(0x61) | 3));
}

void PlatSilence() { OutPort(0x61, static_cast<uint8_t>(InPort(0x61) & ~3)); }

// The timer ticks about 18.2 times a second (65536 / 1193182 s a tick); a
// pause lasts at least as long as asked, to within one tick.
void PlatPause(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  uint32_t wait = (static_cast<uint32_t>(milliseconds) * 1193u + 65535u) / 65536u + 1u;
  uint32_t start = Ticks();
  for (;;) {
    uint32_t now = Ticks();
    uint32_t passed = now >= start ? now - start : now + kTicksPerDay - start;
    if (passed >= wait) return;
  }
}

void PlatNow(PlatDateTime* now) {
  DosRegs d = DosRegsFor(0x2A00);
  DosInt21(&d);
  DosRegs t = DosRegsFor(0x2C00);
  DosInt21(&t);
  now->year = static_cast<int>(d.cx & 0xFFFF);
  now->month = static_cast<int>((d.dx >> 8) & 0xFF);
  now->day = static_cast<int>(d.dx & 0xFF);
  now->weekday = static_cast<int>(d.ax & 0xFF);
  now->hour = static_cast<int>((t.cx >> 8) & 0xFF);
  now->minute = static_cast<int>(t.cx & 0xFF);
  now->second = static_cast<int>((t.dx >> 8) & 0xFF);
}
