// Start-up and loading of the program appended to the runtime's own file.
//
// The appended sections carry no check of their own, so the loader checks
// everything it relies on: every record must lie inside its area, no
// command may carry more than 8 operands, record n must carry number n, and
// every label operand must name a command. A file that fails any check is
// refused before a command runs, with the same first line as a file
// without the signature and the reason in brackets.
#include "runtime/loader.h"

#include <string.h>

#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/interpreter.h"
#include "runtime/own_file_reader.h"
#include "runtime/runtime_state.h"
#include "runtime/variable_area.h"

namespace {

// The program's own DOS path, as it stands behind the strings of the
// environment block.
void OwnPath(Text* path) {
  TextClear(path);
  uint16_t size = 0;
  const uint8_t* block = PlatOwnEnvironment(&size);
  uint32_t pos = 0;
  if (block != nullptr) {
    while (pos < size && block[pos] != 0) {
      while (pos < size && block[pos] != 0) pos++;
      pos++;
    }
    pos += 3;  // the empty string's zero byte and the count word
    while (pos < size && block[pos] != 0) TextAppendChar(path, block[pos++]);
  }
}

// The first line of every refusal: the file is no program.
void NotValid() {
  Text path;
  OwnPath(&path);
  WriteText(&path);
  WriteLineC(" is not a valid Varnel executable file.");
}

[[noreturn]] void Refuse(const uint8_t* what, int n) {
  NotValid();
  Beep();
  Text t;
  TextSetC(&t, "terminating...[");
  TextAppend(&t, what, n);
  TextAppendC(&t, "]");
  WriteText(&t);
  WriteC("\r\n");
  EndProgram(kExitRefused);
}

// The own file is an executable with nothing behind it: the runtime model
// by itself, or a program whose appended part `strip` has removed.
[[noreturn]] void RefuseMissing() {
  NotValid();
  WriteLineC("No compiled program is appended to this file (strip removes it).");
  Beep();
  WriteLineC("terminating...[no program]");
  EndProgram(kExitRefused);
}

// Whether the file ends where the executable's own bytes end, as its
// header describes them.
bool NothingAppended(int handle, uint32_t fileSize) {
  uint8_t head[4096];
  uint32_t at = 0, got = 0, end = 0;
  return PlatSeek(handle, 0, kSeekStart, &at) == 0 &&
         PlatRead(handle, head, sizeof head, &got) == 0 && PlatExecutableEnd(head, got, &end) &&
         end >= fileSize;
}

[[noreturn]] void RefuseDamaged(const char* reason) {
  Refuse(reinterpret_cast<const uint8_t*>(reason), static_cast<int>(strlen(reason)));
}

[[noreturn]] void OutOfMemory() {
  WriteLineC("Run time error 203...not enough memory for the program");
  EndProgram(203);
}

// Gives an area and its index their room, or ends the program: it does
// not fit in memory.
void Allocate(PlatArea area, uint32_t size, PlatArea index, uint32_t indexSize) {
  if (!PlatAreaAllocateTwo(area, size, index, indexSize)) OutOfMemory();
}

[[noreturn, gnu::cold]] void RefuseTruncated() { RefuseDamaged("program truncated"); }

[[gnu::always_inline]] inline void RefuseIfTruncated(bool ok) {
  if (!ok) RefuseTruncated();
}

// The next n bytes of the program, where the reader holds them; a file
// that ends before them is refused.
[[gnu::always_inline]] inline const uint8_t* Take(OwnFileReader* r, uint32_t n) {
  const uint8_t* p = ReaderTake(r, n);
  RefuseIfTruncated(p != nullptr);
  return p;
}

// An area's head: its size in bytes and its count of records.
[[gnu::always_inline]] inline void ReadAreaHead(OwnFileReader* r, uint32_t* size, uint16_t* count) {
  const uint8_t* head = Take(r, 6);
  *size = GetU32(head);
  *count = GetU16(head + 4);
}

// The signature as two words that overlap in its middle: one compare of
// each instead of a byte-wise comparison.
constexpr uint32_t SignatureWord(int at) {
  return static_cast<uint32_t>(kProgramSignature[at]) |
         static_cast<uint32_t>(kProgramSignature[at + 1]) << 8 |
         static_cast<uint32_t>(kProgramSignature[at + 2]) << 16 |
         static_cast<uint32_t>(kProgramSignature[at + 3]) << 24;
}
static_assert(kSignatureSize == 7, "the signature's two words cover it");
bool IsSignature(const uint8_t* at) {
  return GetU32(at) == SignatureWord(0) && GetU32(at + 3) == SignatureWord(3);
}

// Opens the own file, follows the trailer and checks the signature. Returns
// with the reader placed just after the signature.
void FindProgram(OwnFileReader* r) {
  int handle = -1;
  uint32_t fileSize = 0;
  uint32_t offset = 0;
  // The file's last bytes in one read: the trailer, and a program small
  // enough to lie within them, so that most programs read their own file
  // once.
  static_assert(kTrailerSize == 4, "the trailer is the file's last four bytes");
  bool ok = PlatOpenOwnFile(&handle) == 0 && ReaderStartAtEnd(r, handle, &fileSize) &&
            fileSize >= kTrailerSize && fileSize <= 0x7FFFFFFFu;
  if (ok) offset = GetU32(ReaderLastFour(r));
  // A trailer that points past the signature's room reads nothing.
  uint32_t limit = ok ? fileSize - kTrailerSize : 0;
  // The signature is the reader's first bytes, so that it comes in the
  // same read as the program behind it.
  const uint8_t* sig = nullptr;
  if (ok && offset <= limit && limit - offset >= kSignatureSize && ReaderMoveTo(r, offset, limit))
    sig = ReaderTake(r, kSignatureSize);
  if (sig == nullptr || !IsSignature(sig)) {
    if (handle >= 0 && NothingAppended(handle, fileSize)) RefuseMissing();
    uint8_t read[kSignatureSize];
    int got = sig != nullptr ? kSignatureSize : 0;
    if (got != 0) memcpy(read, sig, kSignatureSize);
    Refuse(read + 1, got > 1 ? got - 1 : 0);
  }
}

// Each record is put into its entry as one piece: its header and the
// characters that fit its room (a longer initial value is cut to the
// maximum length), and is entered into the VarId index as it comes.
void LoadVariables(OwnFileReader* r) {
  uint32_t size = 0;
  uint16_t count = 0;
  ReadAreaHead(r, &size, &count);
  if (size > kMaxAreaSize) RefuseDamaged("variable area of 64 KiB or more");
  if (static_cast<int16_t>(count) < 0) RefuseDamaged("negative variable count");
  g_rt.variableCount = static_cast<int16_t>(count);
  // Each entry takes at least its header, so the loop refuses more
  // entries than a quarter of the area: the index takes at most 64 KiB.
  uint32_t fitting = size / kVarEntryHeader;
  uint32_t slots = VarIndexSlots(static_cast<int16_t>(count < fitting ? count : fitting));
  Allocate(kAreaVariables, size, kAreaVarIndex, slots * 2);
  PlatAreaFill(kAreaVariables, 0, ' ', size);
  VarIndexStart(slots);
  uint32_t offset = 0;
  for (uint16_t k = 0; k < count; k++) {
    const uint8_t* head = ReaderPeek(r, kVarEntryHeader);
    RefuseIfTruncated(head != nullptr);
    uint8_t maxLength = VarEntryMaxLength(head);
    uint8_t valueLength = VarEntryLength(head);
    if (offset + VarEntryAreaBytes(maxLength) > size)
      RefuseDamaged("variable records do not fit their area");
    uint8_t kept = valueLength < maxLength ? valueLength : maxLength;
    const uint8_t* rec = Take(r, kVarEntryHeader + kept);
    uint16_t e = static_cast<uint16_t>(offset);
    PlatAreaPut(kAreaVariables, e, rec, static_cast<uint16_t>(kVarEntryHeader + kept));
    if (kept < valueLength) {
      PlatAreaPut8(kAreaVariables, e + 3u, kept);
      RefuseIfTruncated(ReaderRead(r, nullptr, static_cast<uint32_t>(valueLength - kept)));
      SetEntryCut(e, true);
    }
    VarIndexEnter(e);
    offset += VarEntryAreaBytes(maxLength);
  }
}

// Each argument is one parameter, as the user's shell split them (so a
// quoted argument keeps its blanks), in code page 437. Parameter 17 on
// would land on ERRORLEVEL, DOSERROR and the named variables: they are
// held back, and SHIFT brings them in one at a time (StoreArgument).
void StoreParameters() {
  g_rt.nextArgument = kLastParameterId + 1;
  for (int a = 1; a <= PlatArgCount() && a <= kLastParameterId; a++)
    StoreArgument(static_cast<int16_t>(a), a);
}

void SkipReserved(OwnFileReader* r) {
  uint16_t count = GetU16(Take(r, 2));
  int16_t words = static_cast<int16_t>(count);
  if (words > 0) RefuseIfTruncated(ReaderRead(r, nullptr, 2u * static_cast<uint32_t>(words)));
}

bool LabelInRange(int16_t v) { return v >= 1 && v <= g_rt.commandCount; }

// A record's label operands must all be there and name commands.
void CheckLabels(uint32_t at, uint8_t count, LabelSlots labels) {
  if (count < labels.first + labels.count - 1) RefuseDamaged("label operand missing");
  for (int s = labels.first; s < labels.first + labels.count; s++) {
    uint32_t word = at + kCommandEntryHeader + 2u * static_cast<uint32_t>(s - 1);
    if (!LabelInRange(static_cast<int16_t>(PlatAreaGet16(kAreaCommands, word))))
      RefuseDamaged("label outside the program");
  }
}

// The end record that follows the last command: an opcode without a
// command and no operands.
constexpr uint8_t kEndOpcode = 0;

// The opcode a decoded record at `at` runs by: one of the loader's own
// where the command has a handler for operands that all name entries
// (`noEntry` as in the record's first byte), otherwise the record's. Those
// handlers store without the note of a store into a literal, so a record
// whose target is a literal keeps its opcode. A file that holds one of the
// loader's opcodes holds no command there.
uint8_t RunOpcode(uint32_t at, uint8_t opcode, uint8_t count, uint8_t noEntry) {
  if (opcode >= kFirstRunOpcode && opcode <= kLastRunOpcode) return kEndOpcode;
  // Most records (those without two operands) are done here.
  if ((noEntry & 3) != 0) return opcode;
  bool intoFirst = opcode == kOpSetVar || opcode == kOpLength || opcode == kOpConcat;
  if (!intoFirst && opcode != kOpCompare) return opcode;
  uint16_t first = PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader);
  uint16_t second = PlatAreaGet16(kAreaCommands, at + kCommandEntryHeader + 2u);
  if (opcode == kOpCompare) {
    int32_t n = 0;
    if (!IsLiteralId(EntryId(second)) || !EntryShortDecimal(second, &n) || n > 255)
      return kRunCompareEntries;
    PlatAreaPut8(kAreaCommands, at + 1u, static_cast<uint8_t>(n));
    return kRunCompareSmall;
  }
  if (IsLiteralId(EntryId(first))) return opcode;
  if (opcode == kOpSetVar) return kRunSetVarEntries;
  if (opcode == kOpLength) return kRunLengthEntries;
  // CONCAT: a third slot that names an entry makes it a join of operands
  // 2 and 3; a third slot that names none goes by its VarId.
  if (count < 3) return kRunAppendEntries;
  return (noEntry & 4) == 0 ? uint8_t{kRunJoinEntries} : opcode;
}

// Checks the labels of every record and rewrites it into the form the
// interpreter runs (described in runtime_state.h), once: each VarId
// operand becomes the offset of its entry, each label the offset of the
// record a jump there runs next, and the first byte marks the slots that
// have no entry. `end` is the offset of the end record. A LABEL does
// nothing, so a jump passes over the labels it lands on; the index is
// turned, from the last command back to the first, into the offset of the
// first record at or after each command that is no LABEL, so that every
// label is resolved in one step. A record's labels are checked before it
// is rewritten, so every label is checked as the file holds it.
void DecodeCommands(uint32_t end) {
  uint16_t next = static_cast<uint16_t>(end);
  for (int16_t k = g_rt.commandCount; k >= 1; k--) {
    uint16_t at = PlatAreaGet16(kAreaCommandIndex, 2u * static_cast<uint16_t>(k));
    if (PlatAreaGet8(kAreaCommands, at + 2u) != kOpLabel) next = at;
    PlatAreaPut16(kAreaCommandIndex, 2u * static_cast<uint16_t>(k), next);
  }
  uint32_t at = 0;
  while (at < end) {
    uint8_t opcode = PlatAreaGet8(kAreaCommands, at + 2);
    uint8_t count = PlatAreaGet8(kAreaCommands, at + 3);
    LabelSlots labels = LabelSlotsOf(opcode);
    if (labels.count != 0) CheckLabels(at, count, labels);
    // The slots beyond the operand count have no entry.
    uint8_t noEntry = static_cast<uint8_t>(0xFFu << count);
    for (int slot = 1; slot <= count; slot++) {
      uint32_t word = at + kCommandEntryHeader + 2u * static_cast<uint32_t>(slot - 1);
      uint16_t v = PlatAreaGet16(kAreaCommands, word);
      if (IsLabelSlot(labels, slot)) {
        PlatAreaPut16(kAreaCommands, word, PlatAreaGet16(kAreaCommandIndex, 2u * v));
        continue;
      }
      uint16_t e = FindEntry(static_cast<int16_t>(v));
      if (e == kNoEntry)
        noEntry = static_cast<uint8_t>(noEntry | 1u << (slot - 1));  // the VarId stays
      else
        PlatAreaPut16(kAreaCommands, word, e);
    }
    PlatAreaPut8(kAreaCommands, at, noEntry);
    PlatAreaPut8(kAreaCommands, at + 1, 0);
    PlatAreaPut8(kAreaCommands, at + 2, RunOpcode(at, opcode, count, noEntry));
    at += CommandEntryBytes(count);
  }
}

// The bytes of the command record whose header is at `head`, to be put at
// `offset` of an area of `size` bytes; a record with more operands than a
// command has, or one that reaches past the area, is refused.
uint32_t CheckedRecordBytes(const uint8_t* head, uint32_t offset, uint32_t size) {
  uint8_t operands = CommandOperandCount(head);
  if (operands > kMaxOperands) RefuseDamaged("more than 8 operands");
  uint32_t bytes = CommandEntryBytes(operands);
  if (offset + bytes > size) RefuseDamaged("command records do not fit their area");
  return bytes;
}

void LoadCommands(OwnFileReader* r) {
  uint32_t size = 0;
  uint16_t count = 0;
  ReadAreaHead(r, &size, &count);
  if (size > kMaxAreaSize) RefuseDamaged("command area of 64 KiB or more");
  if (static_cast<int16_t>(count) < 0) RefuseDamaged("negative command count");
  g_rt.commandCount = static_cast<int16_t>(count);
  // The size counts the end record's room behind the records; a file whose
  // size leaves none gets it all the same, where the area can hold it.
  uint32_t room = size + kCommandEntryHeader <= kAreaMaxBytes ? size + kCommandEntryHeader : size;
  // Every record takes at least its header, so no more than a quarter of
  // the area's bytes can be records: the index needs no room beyond those
  // (a larger count is refused before it gets that far).
  uint32_t fitting = size / kCommandEntryHeader;
  Allocate(kAreaCommands, room, kAreaCommandIndex, 2u * ((count < fitting ? count : fitting) + 1u));
  // The records that lie whole among the bytes at hand are checked there
  // and put into the area in one piece; a record that reaches past them is
  // gathered by the reader, and the next round takes it and those behind.
  uint32_t offset = 0;
  uint16_t k = 1;
  while (k <= count) {
    uint32_t atHand = 0, used = 0, first = offset;
    const uint8_t* run = ReaderAtHand(r, &atHand);
    for (; k <= count; k++) {
      if (offset + kCommandEntryHeader > size) RefuseDamaged("command records do not fit their area");
      if (atHand - used < kCommandEntryHeader) break;
      const uint8_t* rec = run + used;
      uint32_t bytes = CheckedRecordBytes(rec, offset, size);
      if (atHand - used < bytes) break;
      if (CommandNumber(rec) != static_cast<int16_t>(k))
        RefuseDamaged("command numbers out of order");
      PlatAreaPut16(kAreaCommandIndex, 2u * k, static_cast<uint16_t>(offset));
      offset += bytes;
      used += bytes;
    }
    PlatAreaPut(kAreaCommands, first, run, static_cast<uint16_t>(used));
    ReaderSkip(r, used);
    if (k <= count) {
      const uint8_t* head = ReaderPeek(r, kCommandEntryHeader);
      RefuseIfTruncated(head != nullptr);
      RefuseIfTruncated(ReaderPeek(r, CheckedRecordBytes(head, offset, size)) != nullptr);
    }
  }
  if (offset + kCommandEntryHeader > room) RefuseDamaged("command records do not fit their area");
  const uint8_t end[kCommandEntryHeader] = {0, 0, kEndOpcode, 0};
  PlatAreaPut(kAreaCommands, offset, end, kCommandEntryHeader);
  DecodeCommands(offset);
}

}  // namespace

void StoreArgument(int16_t n, int a) {
  // One byte more than a text holds tells a parameter that had to be cut.
  uint8_t bytes[sizeof(Text::ch) + 1];
  int length = a <= PlatArgCount() ? PlatArgText(a, bytes, sizeof bytes) : 0;
  Text value;
  TextSet(&value, bytes, length);
  StoreValueMarked(n, &value, length > value.len);
}

void LoadRuntime(int argc, char** argv) {
  PlatStart(argc, argv);
  g_rt.currentAttr = static_cast<uint8_t>(PlatStartAttribute() & 0x7F);
  g_rt.savedAttr = g_rt.currentAttr;

  OwnFileReader reader;
  FindProgram(&reader);
  LoadVariables(&reader);
  StoreParameters();
  SkipReserved(&reader);
  LoadCommands(&reader);

  g_rt.cursor = 0;
}

[[noreturn]] void StartRuntime(int argc, char** argv) {
  LoadRuntime(argc, argv);
  RunInterpreter();
}
