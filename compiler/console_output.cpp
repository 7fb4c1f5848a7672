/*
 * Sends console text to one of three places: nowhere when `consoleOff` is set, into
 * `screenCapture` when there is one, else to the platform in the current attribute. `consoleOff`
 * is tested first, so it silences a capture too.
 */
#include "compiler/console_output.h"

#include "common/dos_helpers.h"
#include "platform/platform.h"

void ConWrite(CompilerState& s, const ByteText& text) {
  if (s.consoleOff) return;
  if (s.screenCapture != nullptr) {
    s.screenCapture->append(text);
    return;
  }
  PlatConsoleWrite(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()),
                   s.attribute);
}

void ConWriteLine(CompilerState& s, const ByteText& text) {
  if (s.consoleOff) return;
  if (s.screenCapture != nullptr) {
    s.screenCapture->append(text);
    // A capture gets a bare newline, where the platform gets a carriage return and a line feed.
    s.screenCapture->push_back('\n');
    return;
  }
  ConWrite(s, text);
  ConWrite(s, "\r\n");
}

void ConDirectWrite(CompilerState& s, int row, int col, const ByteText& text) {
  if (s.screenCapture != nullptr || s.consoleOff) return;
  PlatDirectWrite(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), row,
                  col, s.attribute);
}

void ConBeep(CompilerState& s) {
  if (s.screenCapture == nullptr && !s.consoleOff) Beep();
}
