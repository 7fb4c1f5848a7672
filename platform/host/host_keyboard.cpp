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

KeyDecoder g_terminalDecoder(KeyMode::kTerminal);
KeyDecoder g_streamDecoder(KeyMode::kStream);

// Keys decoded but not yet taken.
DecodedKey g_queue[16];
int g_queueHead = 0;
int g_queueLen = 0;

int g_pendingScan = -1;  // the second read of a key without a character
bool g_inputEnded = false;


KeyDecoder& Decoder() { return HostInputIsTerminal() ? g_terminalDecoder : g_streamDecoder; }

void Enqueue(const DecodedKey* keys, int n) {
  for (int i = 0; i < n && g_queueLen < 16; i++) {
    g_queue[(g_queueHead + g_queueLen) % 16] = keys[i];
    g_queueLen++;
  }
}

// The end of the input ends the program as Ctrl-Break does, whatever the
// break checking, so that a scripted run never waits for ever.
[[noreturn]] void EndOfInput() { HostBreakEnd(); }

// The next key; ends the program at the end of the input.
DecodedKey NextKey() {
  while (g_queueLen == 0) {
    if (g_inputEnded) EndOfInput();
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
      g_inputEnded = true;
    }
    Enqueue(keys, n);
  }
  DecodedKey k = g_queue[g_queueHead];
  g_queueHead = (g_queueHead + 1) % 16;
  g_queueLen--;
  // Ctrl-C typed at the keyboard is Ctrl-Break while break checking is on.
  if (k.ch == 3 && PlatBreakChecking()) HostBreakEnd();
  return k;
}

// A key for the line editor: its character, 0 for a key without one.
uint8_t LineKey() { return NextKey().ch; }

}  // namespace

void HostKeyboardDiscard() {
  HostInputDiscard();
  g_queueLen = 0;
  g_pendingScan = -1;
}

uint8_t PlatReadKey() {
  HostBreakCheck();
  if (g_pendingScan >= 0) {
    uint8_t scan = static_cast<uint8_t>(g_pendingScan);
    g_pendingScan = -1;
    return scan;
  }
  DecodedKey k = NextKey();
  if (k.ch == 0) g_pendingScan = k.scan;
  return k.ch;
}

int PlatReadLine(uint8_t* out, int limit, uint8_t attr) {
  g_pendingScan = -1;
  return EditLine(LineKey, out, limit, attr);
}
