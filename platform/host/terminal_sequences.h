// Every control sequence the host layer sends to a terminal, in one table
// with what each does. Writers name a sequence and give its numbers; the
// text is built here and nowhere else. Formatting uses no library call
// and no shared state, so the reset can be built inside a signal handler.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum class Seq : uint8_t {
  kCursorTo,          // CSI row ; col H: moves the cursor (1-based)
  kScrollRegion,      // CSI top ; bottom r: scrolling region; homes the cursor
  kRegionOff,         // CSI r: the whole terminal scrolls; homes the cursor
  kEraseChars,        // CSI n X: blanks n cells from the cursor, cursor stays
  kEraseToLineEnd,    // CSI K: blanks from the cursor to the end of the row
  kEraseDown,         // CSI J: blanks from the cursor to the end of the terminal
  kColours,           // CSI 0 ; n ; ... m: attributes off, then the colours given
  kColoursOff,        // CSI 0 m: attributes and colours off
  kDefaultColours,    // CSI 0 ; 39 ; 49 m: the terminal's own colours
  kSaveCursor,        // ESC 7: remembers the cursor position
  kRestoreCursor,     // ESC 8: goes back to the remembered position
  kShowCursor,        // CSI ? 25 h: cursor visible
  kReplaceMode,       // CSI 4 l: insert mode off
  kCursorKeysNormal,  // CSI ? 1 l: cursor keys send CSI A, not SS3 A
  kKeypadNormal,      // ESC >: keypad sends its characters
  kAutoWrap,          // CSI ? 7 h: text reaching the last column wraps
  kAskPosition,       // CSI 6 n: the terminal answers CSI row ; col R
  kAskDevice,         // CSI c: the terminal answers CSI ? ... c (a sentinel)
  kBell,              // BEL: the terminal's bell
};

// Room for any one sequence with up to kSeqMaxNumbers numbers.
constexpr size_t kSeqMaxLength = 48;
constexpr int kSeqMaxNumbers = 6;

// Writes sequence `s` with its numbers into out (room for kSeqMaxLength)
// and returns its length. Numbers beyond those the sequence takes are
// ignored; kColours takes any count up to kSeqMaxNumbers.
size_t SeqFormat(Seq s, const int* numbers, int count, char* out);

// The modes a program or a child may leave behind, put back as the
// terminal had them before: scrolling region off (between cursor save and
// restore, since it homes the cursor), colours off, cursor shown, insert
// mode off, normal cursor keys and keypad, wrap on. Writes it into out (room for kSeqResetLength)
// and returns its length.
constexpr size_t kSeqResetLength = 96;
size_t SeqFormatReset(char* out);

// The decimal digits of v (with a '-' when negative) into out (room for
// 12); returns the count.
size_t FormatDecimal(long v, char* out);
