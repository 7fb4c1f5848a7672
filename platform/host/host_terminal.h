// The terminal side of the host layer, as the rest of platform/ uses it:
// the terminal's modes, the output buffer to standard output, input bytes
// from standard input, and the parts of the screen, keyboard and break
// handling that the host files share with each other.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/host/terminal_sequences.h"

// ---------------------------------------------------------------- for the child launcher

// Flushes everything written so far and hands the terminal over in its
// normal mode (for a child program).
void HostTerminalSuspend();
// Takes the terminal back after a child: raw mode again, the modes the
// child may have left undone, and the cursor position read back from the
// terminal.
void HostTerminalResume();

// ---------------------------------------------------------------- terminal (host_terminal.cpp)

// Looks at standard input: whether it is a terminal (its settings, to be
// put back, read with it). Standard output is looked at when something
// first needs to know what it is.
void HostTerminalStart();
// A command-line tool's start (PlatStartPlain): it draws no screen and
// reads no keys, so neither handle is looked at and both count as no
// terminal.
void HostTerminalStartPlain();
// Standard output is a terminal that takes control sequences (not
// TERM=dumb): terminal mode of the screen.
bool HostOutputIsTerminal();
bool HostInputIsTerminal();  // standard input is a terminal: terminal mode of the keyboard

// Raw input mode on standard input (the settings are saved the first time).
void HostTerminalEnterRaw();
// The output held back written out, the saved settings back, and, in
// terminal mode when anything was drawn since the last time, the reset
// (SeqFormatReset). Safe to call from a signal handler and more than once.
void HostTerminalRestore();
// Whether raw mode is in effect now.
bool HostTerminalRawWanted();
// Whether the terminal is handed over to a child (between suspend and resume).
bool HostTerminalHandedOver();

// Output to standard output, buffered until HostOutFlush (which the key
// read, the pause, the hand-over to a child and every end call).
void HostOutWrite(const char* s, size_t n);
void HostOutText(const char* s);
// n bytes and a line feed after them.
void HostOutLine(const char* s, size_t n);
// One control sequence with its numbers (a and b where it takes them).
void HostOutSeq(Seq s, int a = 0, int b = 0);
void HostOutSeqList(Seq s, const int* numbers, int count);
void HostOutFlush();

// Asks the terminal where its cursor is (with the device query as a
// sentinel) and waits a short time for the answer. Keys that arrive
// meanwhile are kept for HostInputByte. When standard input is no terminal
// the controlling terminal is asked, if standard output shows it. False
// when there is no answer.
bool HostTerminalQueryCursor(int* row, int* col);
// The terminal's size; false when it has none.
bool HostTerminalSize(int* rows, int* cols);

enum : int { kInputTimeout = -1, kInputEnd = -2, kInputInterrupted = -3 };
// One byte from standard input (kept bytes first). timeoutMs < 0 waits for
// ever. Returns the byte, kInputTimeout, kInputEnd at the end of the input
// or on an error, or kInputInterrupted when a signal came.
int HostInputByte(int timeoutMs);
// Forgets the input bytes kept for the key reads.
void HostInputDiscard();

// Looks at the terminal without waiting (unless looked at less than a few
// milliseconds ago and `now` is false): a typed Ctrl-C ends the program
// while break checking is on (other typed keys are kept for the key
// reads), a pending SIGINT break too, and a terminal that is gone ends it.
void HostTerminalPoll(bool now);
// A pause: a real wait that a break (typed Ctrl-C or SIGINT, while break
// checking is on) cuts short; the break itself is acted on by the next
// console write, key read or poll.
void HostTerminalPause(int milliseconds);

// ---------------------------------------------------------------- screen (host_screen.cpp)

// Starts the model afresh. It is set up at its first operation of any kind
// (size and cursor from the terminal in terminal mode, else the size
// VARNEL_SCREEN gives, 80 x 25 unless it gives one, with the cursor at the
// top left).
void HostScreenStart();
// Writes out what is held back (a carriage return waiting for its line feed
// in stream mode) and flushes.
void HostScreenFinish();
// Writes the model to a file in the dump format; false when it cannot.
bool HostScreenDump(const char* path);
// The terminal's own state is unknown (after a child or a stop): colours,
// scrolling region and cursor are sent again at the next drawing, and the
// cursor is moved to (row, col) when both are not 0.
void HostScreenTerminalReset(int row, int col);
// The attribute of the last console write (for the "^C" of a break).
uint8_t HostScreenLastAttribute();
// Rings the terminal's bell (terminal mode only).
void HostScreenBell();

// ---------------------------------------------------------------- break (host_process.cpp)

// Whether a Ctrl-Break (SIGINT) is pending with break checking on.
bool HostBreakPending();
// Ends the program when a Ctrl-Break is pending and break checking is on.
void HostBreakCheck();
// Ends the program as Ctrl-Break does: "^C", a new line, exit code 255.
[[noreturn]] void HostBreakEnd();
// Forgets the keys held by the keyboard (host_keyboard.cpp).
void HostKeyboardDiscard();
