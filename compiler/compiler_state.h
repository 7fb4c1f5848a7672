// The one compiler state record: everything a compiler run knows, from the
// parameters to the tables, lives here and is handed to every phase.
#pragma once
#include <stdint.h>

#include "common/byte_text.h"
#include "common/record_array.h"
#include "common/text_index.h"

#include "common/program_format.h"
#include "common/store_array.h"
#include "compiler/program_tables.h"

// A report of the Unix face: an error or a warning at a source line (0: the
// source as a whole) and column (1 for the first character; 0: none), with
// the line as the user wrote it (UTF-8) and how many characters from the
// column the report is about.
struct Diagnostic {
  int32_t line;
  bool warning;
  ByteText text;
  ByteText sourceLine;
  int column = 0;
  int width = 0;
};

// Where the source comes from: an open file of the platform, or bytes in
// memory (for tests). Read in blocks; rewound for the second pass.
struct SourceInput {
  int handle = -1;                 // platform handle, or -1 for memory
  const uint8_t* memory = nullptr; // memory source
  uint32_t memorySize = 0;
  uint32_t memoryPos = 0;
  uint8_t block[4096];
  uint32_t blockLen = 0;
  uint32_t blockPos = 0;
  bool atEnd = false;     // no further byte (end of file or Ctrl-Z)
  bool readFailed = false;
  bool utf8 = false;        // the source is UTF-8: lines are converted to code page 437
  uint32_t lineMissing = 0; // the last line's first character without a code page 437 form
  uint32_t missingAt = 0;   // and its index in the line
  uint32_t lineLength = 0;  // the last line's length in characters, before it was cut to 255
  ByteText rawLine;      // a UTF-8 source's last line as read, to show it as written
};

inline constexpr int kTokenCount = 17;  // 0 command word, 1-15 operands, 16 empty
inline constexpr int kNameLength = 15;  // names of variables and labels count to this

struct CompilerState {
  // Names and options.
  ByteText sourceName;
  ByteText outputName;
  ByteText modelPath = "ZORVIK.MDL";
  bool modelNamed = false;  // --model: the file as named, never searched
#ifdef VARNEL_DOS
  bool targetDos = true;  // the compiler on DOS builds DOS programs only
#else
  bool targetDos = false;   // --target=dos: the DOS model, an MZ executable
#endif
  bool mapWanted = false;

  // Run flags.
  bool errorFlag = false;
  bool secondPass = false;
  bool endOfSource = false;
  bool aborted = false;  // table space ran out: the run ends after the statement
  bool failed = false;   // refused or could not be done (not the source's errors)
  int32_t lineNumber = 0;

  // The statement being compiled.
  ByteText messageLine;
  ByteText tokens[kTokenCount];
  // Where each token stands in the line: its first column (1-based; 0 for
  // no token) and its width; endColumn is the column after the statement's
  // last character, where a missing operand would stand.
  int tokenColumn[kTokenCount] = {};
  int tokenWidth[kTokenCount] = {};
  int endColumn = 1;
  // The Unix face compiles nothing of a statement whose line could not be
  // read as written (an unclosed literal, a line over 255 characters): its
  // one error says all.
  bool statementDropped = false;
  uint8_t currentOpcode = 0;
  int16_t operandIds[kMaxOperands] = {};

  // Counters of the compiled program.
  uint16_t variableCount = 0;
  uint32_t variableBytes = 0;
  uint32_t commandBytes = 0;
  int32_t commandNumber = 1;  // number of the next command
  int32_t nextVariableId = kErrorLevelId;
  int32_t nextLiteralId = kFirstLiteralId;

  // Tables in insertion order, with hash indexes that give the first entry
  // of a name or text; all of them in the platform store.
  VariableTable variables;
  LiteralTable literals;
  CommandTable commands;
  TextIndex variableIndex;  // name -> entry
  TextIndex literalIndex;   // text -> entry
  TextIndex labelIndex;     // label -> command number
  bool parameterTaken[kLastParameterId + 1] = {};      // CLP% numbers declared

  // The statements whose command has label operands, in source order: the
  // statement's ordinal and the index of its command in `commands`. Pass 2
  // resolves their labels when it reads them again; no other statement
  // needs its command then.
  struct LabelledStatement {
    uint32_t ordinal;
    int16_t command;
  };
  StoreArray<LabelledStatement> labelledStatements;
  int statementOrdinal = 0;

  // Files.
  SourceInput source;
  ByteText listingName = "QELVIN.ERR";
  // The listing under its own name replaces a link or FIFO found there; one
  // the user named is written where the name leads (/dev/stdout, say).
  bool listingNamed = false;
  bool listingDeletable = true;  // false for a device: an unfinished run leaves it
  int listingHandle = -1;
  // A listing that may be replaced is written under a name of its own
  // beside it and renamed over it at the end, so that two compiles in one
  // folder never write into one file: the listing is always one run's.
  ByteText listingTemporary;
  ByteText listingPending;  // written to the listing at the next flush
  bool listingFailed = false;
  ByteText temporaryName;  // the executable being written, until it is renamed

  // The Unix face: no screen at all, the listing only when asked for, and
  // the reports collected here to be written in line order.
  bool consoleOff = false;
  bool listingWanted = true;
  RecordArray<Diagnostic>* diagnostics = nullptr;
#ifdef VARNEL_DOS
  // DOS has the DOS face alone: what only the Unix face reports is left out.
  static constexpr bool UnixFace() { return false; }
#else
  bool UnixFace() const { return diagnostics != nullptr; }
#endif

  // Screen. When `screenCapture` is set, console writes go there instead of
  // the platform, and direct writes are dropped (tests of the phases).
  ByteText* screenCapture = nullptr;
  uint8_t attribute = 0x07;
};

// Empties tables and counters for pass 1, keeping names and files.
void ResetForPassOne(CompilerState& s);
