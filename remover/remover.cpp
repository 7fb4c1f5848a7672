#include "remover/remover.h"

#include <stdint.h>
#include <string.h>

#include "platform/platform.h"
#include "remover/path_buffer.h"
#include "remover/product_files.h"

namespace {

// Directory search mask: every entry, hidden, system, read-only, archive,
// directory and volume-label entries included.
constexpr uint8_t kSearchEverything = 63;
constexpr int kDosAccessDenied = 5;

struct RemoverState {
  uint8_t attr = 0x07;      // every write, and the cleared screen
  bool confirm = false;     // ask before each deletion
  PathStack stack;          // directories still to search
  PathText current;         // the directory being searched ("" = root)
  PathText path;            // the entry being handled
  PathText pattern;         // current directory followed by "\*.*"
};

void Write(const RemoverState& st, const char* s) { PlatConsoleWriteC(s, st.attr); }
void WriteBytes(const RemoverState& st, const char* s, size_t n) {
  PlatConsoleWrite(reinterpret_cast<const uint8_t*>(s), static_cast<int>(n), st.attr);
}
void NewLine(const RemoverState& st) { Write(st, "\r\n"); }

void WriteNumber(const RemoverState& st, int value) {
  char digits[12];
  int at = 11;
  digits[at] = '\0';
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && at > 1);
  if (value < 0) digits[--at] = '-';
  Write(st, digits + at);
}

// One key, read without echo; only Y or y counts as yes. A key without a
// character arrives as two keys (0, then its scan code), each an answer.
bool AnswerIsYes() {
  uint8_t key = PlatReadKey();
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
  return key == 'Y';
}

// Memory for paths ran out: say so and stop the walk cleanly.
[[noreturn]] void OutOfMemory(RemoverState& st) {
  NewLine(st);
  Write(st, "Not enough memory to search the rest of the drive.");
  NewLine(st);
  PlatExit(0);
}

// What the line of a file that could not be erased ends with.
void ReportNotErased(const RemoverState& st, int error) {
  if (error == kDosAccessDenied) {
    Write(st, "not deleted (access denied)");
  } else {
    Write(st, "not deleted (DOS error ");
    WriteNumber(st, error);
    Write(st, ")");
  }
  NewLine(st);
}

// A file entry (or a directory with further attribute bits, which is never
// searched): erased when its name is listed.
void HandleFile(RemoverState& st, const char* name) {
  if (!IsProductFile(name)) return;
  if (!PathClear(&st.path) || !PathAppend(&st.path, st.current.data, st.current.length) ||
      !PathAppendC(&st.path, "\\") || !PathAppendC(&st.path, name)) {
    OutOfMemory(st);
  }
  WriteBytes(st, st.path.data, st.path.length);
  Write(st, " ");
  if (st.confirm) {
    Write(st, "Delete? (Y/N) ");
    if (!AnswerIsYes()) {
      Write(st, "skipped");
      NewLine(st);
      return;
    }
  }
  const int error = PlatDelete(st.path.data);
  if (error != 0) {
    ReportNotErased(st, error);
    return;
  }
  Write(st, "deleted");
  NewLine(st);
}

void HandleEntry(RemoverState& st, const PlatFindRecord& rec) {
  if (rec.attributes == kAttrDirectory) {
    if (strcmp(rec.name, ".") == 0 || strcmp(rec.name, "..") == 0) return;
    if (!StackPush(&st.stack, st.current.data, st.current.length, "\\", rec.name)) {
      OutOfMemory(st);
    }
    return;
  }
  HandleFile(st, rec.name);
}

// Searches one directory. One that can't be searched yields no entries.
void SearchDirectory(RemoverState& st) {
  if (!PathClear(&st.pattern) || !PathAppend(&st.pattern, st.current.data, st.current.length) ||
      !PathAppendC(&st.pattern, "\\*.*")) {
    OutOfMemory(st);
  }
  PlatFindRecord rec;
  int error = PlatFindFirst(st.pattern.data, kSearchEverything, &rec);
  while (error == 0) {
    HandleEntry(st, rec);
    error = PlatFindNext(&rec);
  }
}

void WalkDrive(RemoverState& st) {
  if (!StackPush(&st.stack, "\\", 1, nullptr, nullptr)) OutOfMemory(st);
  while (st.stack.count > 0) {
    if (!StackPop(&st.stack, &st.current)) OutOfMemory(st);
    if (st.current.length > 0 && st.current.data[st.current.length - 1] == '\\') {
      st.current.data[--st.current.length] = '\0';
    }
    SearchDirectory(st);
  }
}

}  // namespace

int RunRemover() {
  RemoverState st;
  PlatSetBreakChecking(false);
  st.attr = static_cast<uint8_t>(PlatStartAttribute() & 0x7F);
  PlatClearScreen(st.attr);
  PlatGotoXY(1, 1);

  const int drive = PlatCurrentDrive();
  char question_tail[] = "?:? (Y/N) ";
  question_tail[0] = static_cast<char>('A' + drive - 1);
  Write(st, "You wish to delete ALL Varnel files on drive ");
  Write(st, question_tail);
  if (!AnswerIsYes()) return 0;

  NewLine(st);
  Write(st, "Do you wish to confirm the deletion of each file? (Y/N) ");
  st.confirm = AnswerIsYes();
  NewLine(st);

  WalkDrive(st);

  StackRelease(&st.stack);
  PathRelease(&st.current);
  PathRelease(&st.path);
  PathRelease(&st.pattern);
  return 0;
}
