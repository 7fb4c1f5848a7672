// Key read and line read on top of the key decoder: bytes from standard
// input become keys, keys without a character come as 0 and then the scan
// code, and the line read does the editing keys of the PC's line input.
#include "platform/host/host_terminal.h"
#include "platform/host/key_decoder.h"
#include "platform/platform.h"
#include "platform/shared/line_editor.h"

namespace {

// How long the rest of an escape sequence may take before a lone Esc is
// taken as the Esc key.
constexpr int kSequenceWaitMs = 60;

// What the key reads keep between calls.
struct KeyboardState {
  KeyDecoder terminalDecoder{KeyMode::kTerminal};
  KeyDecoder streamDecoder{KeyMode::kStream};
  DecodedKey queue[16]{};  // keys decoded but not yet taken
  int queueHead = 0;
  int queueLen = 0;
  int pendingScan = -1;  // the second read of a key without a character
  bool inputEnded = false;
};
constinit KeyboardState g_keyboard;

KeyDecoder& Decoder() {
  return HostInputIsTerminal() ? g_keyboard.terminalDecoder : g_keyboard.streamDecoder;
}

void Enqueue(const DecodedKey* keys, int n) {
  for (int i = 0; i < n && g_keyboard.queueLen < 16; i++) {
    g_keyboard.queue[(g_keyboard.queueHead + g_keyboard.queueLen) % 16] = keys[i];
    g_keyboard.queueLen++;
  }
}

// The end of the input ends the program as Ctrl-Break does, whatever the
// break checking, so that a scripted run never waits for ever.
[[noreturn]] void EndOfInput() { HostBreakEnd(); }

// The next key; ends the program at the end of the input.
DecodedKey NextKey() {
  while (g_keyboard.queueLen == 0) {
    if (g_keyboard.inputEnded) EndOfInput();
    HostBreakCheck();
    KeyDecoder& d = Decoder();
    int b = HostInputByte(d.Pending() ? kSequenceWaitMs : -1);
    DecodedKey keys[KeyDecoder::kMaxOut];
    int n = 0;
    if (b >= 0) {
      n = d.Feed(static_cast<uint8_t>(b), keys);
    } else if (b == kInputTimeout) {
      n = d.Flush(keys);
    } else if (b == kInputEnd) {
      n = d.Flush(keys);
      g_keyboard.inputEnded = true;
    }
    Enqueue(keys, n);
  }
  DecodedKey k = g_keyboard.queue[g_keyboard.queueHead];
  g_keyboard.queueHead = (g_keyboard.queueHead + 1) % 16;
  g_keyboard.queueLen--;
  // Ctrl-C typed at the keyboard is Ctrl-Break while break checking is on.
  if (k.ch == 3 && PlatBreakChecking()) HostBreakEnd();
  return k;
}

// A key for the line editor: its character, 0 for a key without one.
uint8_t LineKey() { return NextKey().ch; }

}  // namespace

void HostKeyboardDiscard() {
  HostInputDiscard();
  g_keyboard.queueLen = 0;
  g_keyboard.pendingScan = -1;
}

uint8_t PlatReadKey() {
  HostBreakCheck();
  if (g_keyboard.pendingScan >= 0) {
    uint8_t scan = static_cast<uint8_t>(g_keyboard.pendingScan);
    g_keyboard.pendingScan = -1;
    return scan;
  }
  DecodedKey k = NextKey();
  if (k.ch == 0) g_keyboard.pendingScan = k.scan;
  return k.ch;
}

int PlatReadLine(uint8_t* out, int limit, uint8_t attr) {
  g_keyboard.pendingScan = -1;
  return EditLine(LineKey, out, limit, attr);
}
