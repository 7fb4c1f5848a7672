// A batch file's lines as the translation reads them: cut at line ends
// (LF or CR LF; a Ctrl-Z ends the text) and converted from UTF-8 to code
// page 437 when the whole file is UTF-8 beyond ASCII. The lines are read
// from the file again each time the translation goes through them, one
// block at a time, so that a batch file of any length compiles in the
// near memory of the DOS compiler.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/byte_text.h"
#include "compiler/text_encoding.h"

// No batch file is this long; a device or a disk image given as one is
// not read without end.
inline constexpr uint32_t kBatchTextLimit = 1u << 20;

class BatchText {
 public:
  // The bytes of a batch file in memory (kept by the caller), an open
  // batch file read from its start (kept open by the caller while the
  // text is read), or a batch file by its name, which the text opens
  // when it reads and closes when it is paused or ends.
  explicit BatchText(const ByteText& bytes) : bytes_(&bytes) {}
  explicit BatchText(int handle) : handle_(handle) {}
  struct ByName {
    const ByteText& path;
  };
  explicit BatchText(ByName file) : path_(file.path), named_(true) {}
  BatchText(const BatchText&) = delete;
  BatchText& operator=(const BatchText&) = delete;
  ~BatchText() { Pause(); }

  // Reads the text once to its end (a file at most kBatchTextLimit
  // bytes): false on a read error or a longer file.
  bool Scan();
  // A NUL before any Ctrl-Z: a program or data file given as a batch file.
  bool binary() const { return binary_; }
  size_t size() const { return lines_; }
  // Line i in code page 437; `missing` (when given) gets its first
  // character without a code page 437 form (written as ?), 0 when there is
  // none. The line asked for last and the lines after it are read on; an
  // earlier line reads the text again from its start.
  ByteText Line(size_t i, uint32_t* missing = nullptr);
  // A read of the file after Scan failed: a line read then is empty.
  bool readFailed() const { return readFailed_; }
  // A file opened by name is closed until the text is read again (DOS
  // gives a program few handles, and a batch file compiled in by CALL is
  // read while its caller is not).
  void Pause();

 private:
  static constexpr uint32_t kBlock = 1024;
  bool Fill();
  bool Open();
  // The next byte of the text; false at its end (or at a Ctrl-Z).
  bool NextByte(char* c);
  bool NextLine();
  void Rewind();

  const ByteText* bytes_ = nullptr;
  int handle_ = -1;
  ByteText path_;
  bool named_ = false;
  ByteText block_;      // bytes read and not yet taken
  uint32_t taken_ = 0;  // of block_
  uint32_t at_ = 0;     // of the text: where block_ ends
  bool ended_ = false;
  bool readFailed_ = false;
  bool binary_ = false;
  bool utf8_ = false;
  size_t lines_ = 0;
  // The line read last: its number (none before the first), its text
  // and its first missing character.
  size_t current_ = static_cast<size_t>(-1);
  ByteText line_;
  uint32_t missing_ = 0;
};
