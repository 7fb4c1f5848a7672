// The inquiries ?COLOR, ?DATE and ?TIME.
#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/interpreter.h"
#include "runtime/time_picture.h"

namespace {

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// The byte is stored raw as a one-character text, not as decimal digits.
void StoreChar(int16_t id, uint8_t c) {
  Text t;
  TextSet(&t, &c, 1);
  StoreValue(id, &t);
}

// v right-aligned in `width` places; blanks become zeros when asked.
void StorePadded(int16_t id, int v, int width, bool zeros) {
  Text digits;
  TextClear(&digits);
  TextAppendInt(&digits, v);
  Text t;
  TextClear(&t);
  // A number already `width` digits or longer skips the padding and is stored whole; 7 in two
  // places becomes "07" with zeros.
  for (int i = digits.len; i < width; i++) TextAppendChar(&t, zeros ? '0' : ' ');
  TextAppendText(&t, &digits);
  StoreValue(id, &t);
}

}  // namespace

// Attribute 0x1E gives characters 14, 1 and 30 in operands 1, 2 and 3.
void CmdInqColor() {
  uint8_t a = g_rt.currentAttr;
  StoreChar(Operand(3), a);
  StoreChar(Operand(2), static_cast<uint8_t>(a >> 4));
  StoreChar(Operand(1), static_cast<uint8_t>(a & 0x0F));
}

void CmdInqDate() {
  PlatDateTime now;
  PlatNow(&now);
  StorePadded(Operand(4), now.year, 4, false);
  StorePadded(Operand(2), now.month, 2, true);
  StorePadded(Operand(3), now.day, 2, true);
  // A weekday outside 0 to 6 counts as Sunday, so the index stays inside the table.
  int day = now.weekday >= 0 && now.weekday < 7 ? now.weekday : 0;
  StoreValueC(Operand(1), kDayNames[day]);
}

void CmdInqTime() {
  PlatDateTime now;
  PlatNow(&now);
  // Seconds since midnight: 13:05:09 gives 47109, and 23:59:60 wraps to 0.
  int32_t t = ((now.hour % 24) * 3600 + now.minute * 60 + now.second) % 86400;
  Text picture, out;
  TextSetC(&picture, "hh:mm:ss te");
  FormatTimePicture(&picture, t, &out);
  TextCut(&out, 11);
  StoreValue(Operand(1), &out);
}
