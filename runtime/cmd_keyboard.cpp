// The keyboard commands: READKEY, READUPKE, READYN and READSTR.
#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/interpreter.h"
#include "runtime/variable_area.h"

namespace {

uint8_t Upcase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

void EchoAndStore(uint8_t c, int16_t id) {
  PlatConsoleWrite(&c, 1, g_rt.currentAttr);
  Text t;
  TextSet(&t, &c, 1);
  StoreValue(id, &t);
}

}  // namespace

void CmdReadKey() { EchoAndStore(PlatReadKey(), Operand(1)); }

void CmdReadUpKey() { EchoAndStore(Upcase(PlatReadKey()), Operand(1)); }

void CmdReadYN() {
  Text prompt;
  FetchValue(Operand(1), &prompt);
  WriteText(&prompt);
  uint8_t c = Upcase(PlatReadKey());
  while (c != 'Y' && c != 'N') {
    Beep();
    c = Upcase(PlatReadKey());
  }
  EchoAndStore(c, Operand(2));
}

void CmdReadStr() {
  uint16_t e = FindEntry(Operand(1));
  if (e == kNoEntry) {
    Text unused;
    FetchValue(Operand(1), &unused);  // reports the missing variable and ends
    return;
  }
  int room = EntryMaxLength(e);
  uint8_t line[128];
  int n = PlatReadLine(line, room, g_rt.currentAttr);
  // The line never passes the limit it was read with, but a limit of 0
  // reads up to 126 characters: an entry with no room (the empty literal)
  // keeps none of them.
  if (n > room) n = room;
  if (n < 0) n = 0;
  PlatAreaPut(kAreaVariables, EntryChars(e), line, static_cast<uint16_t>(n));
  SetEntryLength(e, n);
  SetEntryCut(e, false);
}
