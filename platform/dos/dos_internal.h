// What the files of the DOS platform share: the register record of the
// interrupt calls, the segments found at start-up and the helpers of each
// service family.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/dos_far.h"

struct DosRegs {
  uint32_t ax, bx, cx, dx, si, di;
  uint16_t ds, es;
  uint16_t flags;
};

extern "C" {
// Raise the interrupt with the record's registers; they come back in the
// record. The result is the carry flag. The stack survives even a load and
// execute on DOS versions that lose it. The assembly takes its argument
// from the stack, also in a program built with -mregparm (the compiler).
#define DOS_STACK_ARGS __attribute__((regparm(0)))
DOS_STACK_ARGS int DosInt21(DosRegs* r);
DOS_STACK_ARGS int DosInt10(DosRegs* r);
DOS_STACK_ARGS int DosInt16(DosRegs* r);
void DosBreakHandler();
void DosCriticalHandler();
[[noreturn]] void DosReset();

// Set by the start-up code.
extern uint16_t g_dosPsp;
extern uint16_t g_dosDataSeg;
extern uint16_t g_dosCodeSeg;
extern uint16_t g_dosDataParagraphs;  // the data segment's size, at most 1000h
// Set by the break handler.
extern volatile uint8_t g_dosBreak;
// The first byte after the bss (from the linker script).
extern uint8_t __heap_start[];
}

// The record of a directory search (find first, find next), which DOS
// fills in the disk transfer area it is given.
struct DosFindArea {
  uint8_t reserved[21];
  uint8_t attributes;
  uint16_t time, date;
  uint32_t size;
  char name[13];
} __attribute__((packed));

// A register record with DS and ES at the data segment.
inline DosRegs DosRegsFor(uint16_t ax) {
  DosRegs r{};
  r.ax = ax;
  r.ds = g_dosDataSeg;
  r.es = g_dosDataSeg;
  return r;
}

// The offset of a data-segment object, for DX, SI, DI and BX.
inline uint32_t Near(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// int 21h with the data segment in DS and ES; the DOS error code (AX)
// when the carry flag is set, otherwise 0.
int DosCall(DosRegs* r);

// dos_files.cpp
// Opens a file for reading with a handle that the children do not inherit.
int DosOpenPrivate(const char* name, int* handle);

// dos_process.cpp
// Ends the program with a run-time error when the stack has grown past its
// room (into the heap).
void DosCheckStack();

// dos_store.cpp: the size of the store's block (0 before it is taken).
uint16_t DosStoreParagraphs();

// dos_keyboard.cpp calls it, when set, as a break ends the program:
// dos_tool_services.cpp deletes the files a tool has not finished.
extern void (*g_dosBreakEndHook)();

// dos_environment.cpp
// The value of a variable in the own environment block; false (and "")
// when it is missing or longer than `size` - 1.
bool DosGetEnv(const char* name, char* out, size_t size);
void DosEnvironmentStart();
// Copies the own block back where DOS keeps it (before a child starts);
// its segment.
uint16_t DosOwnEnvironmentSegment();

// dos_screen.cpp
void DosScreenStart();
void DosScreenFinish();
bool DosScreenDump(const char* name);
// The attribute of the last console write.
uint8_t DosScreenLastAttribute();
// The cursor as the BIOS has it, after a child has run.
void DosScreenAfterChild();

// dos_keyboard.cpp
void DosKeyboardStart();
void DosBreakVectorsTake();
void DosBreakVectorsGiveBack();
// Gives the vectors and DOS's own break checking back, at the end.
void DosKeyboardFinish();
// Ends the program as Ctrl-Break does when a break is pending and break
// checking is on.
void DosCheckBreak();
