/*
 * Builds the output executable by copying the runtime model and appending the compiled program
 * through one buffered FileSink. BuildExecutable directs the work: it opens the model, creates a
 * temporary file, lets CopyModel check and copy the model, has WriteCompiledProgram add the
 * tables, then flushes, closes and renames. CheckModel applies the same tests to the model's first
 * block without writing anything. Failures travel upwards as false plus a text in `problem`; a
 * sink failure brings no text, and BuildExecutable supplies it.
 */
#include "compiler/executable_builder.h"

#include <string.h>

#include "common/program_writer.h"
#include "compiler/file_names.h"
#include "compiler/target_options.h"
#include "compiler/temporary_file.h"
#include "compiler/text_encoding.h"
#include "platform/platform.h"
#include "platform/platform_host.h"

// Also the number of bytes the model checks get to see, in CheckModel as in CopyModel, so both
// judge a model by the same first block.
static constexpr uint32_t kCopyBlock = 1028;
// Bytes gathered before a write: on DOS they take room in the data segment.
#ifdef VARNEL_DOS
static constexpr size_t kSinkFlush = 4096;
#else
static constexpr size_t kSinkFlush = 65536;
#endif

static const char* DosErrorText(int code) {
  // Each DOS_ERROR line of the included table expands to one case here, so a new error text
  // belongs in that table. The name argument is not used.
  switch (code) {
#define DOS_ERROR(value, name, text) \
  case value:                        \
    return text;
#include "platform/dos_errors.def"
#undef DOS_ERROR
    default: return "general failure";
  }
}

// The end of a message about a file: " (access denied, DOS error 5)".
static ByteText DosReason(int code) {
  return ByteText(" (") + DosErrorText(code) + ", DOS error " + Decimal(code) + ")";
}

// Buffered writes to an open platform file.
struct FileSink {
  // FileSink does not close its handle; BuildExecutable does.
  int handle;
  ByteText buffer;
  // Once set it stays set: later flushes write nothing and report failure.
  bool failed = false;
};

// A write may take only part of the bytes, so the loop goes on from where it stopped. Zero bytes
// written without an error counts as failure, or the loop would never end. The buffer is emptied
// even then.
static bool FlushSink(FileSink& f) {
  size_t done = 0;
  while (!f.failed && done < f.buffer.size()) {
    uint32_t wrote = 0;
    uint32_t want = static_cast<uint32_t>(f.buffer.size() - done);
    if (PlatWrite(f.handle, reinterpret_cast<const uint8_t*>(f.buffer.data()) + done, want, &wrote) != 0 || wrote == 0)
      f.failed = true;
    done += wrote;
  }
  f.buffer.clear();
  return !f.failed;
}

// True may mean only that the bytes are buffered, so the last ones need a FlushSink of their own.
// With a threshold of 65536, 65000 waiting bytes and a block of 1028 make 66028, and all of them
// are written at once.
static bool SinkWrite(void* context, const uint8_t* bytes, uint32_t count) {
  FileSink& f = *static_cast<FileSink*>(context);
  f.buffer.append(reinterpret_cast<const char*>(bytes), count);
  return f.buffer.size() < kSinkFlush ? !f.failed : FlushSink(f);
}

// The order of the calls is the layout of the program data, so it cannot be changed freely. Single
// results are not looked at; the writer keeps a failure in w.failed, which is tested once at the
// end.
bool WriteCompiledProgram(const CompilerState& s, ProgramSink sink, uint32_t modelSize) {
  ProgramWriter w;
  WriterBegin(&w, sink);
  WriteSignature(&w);
  WriteVariableHeader(&w, s.variableBytes, static_cast<int16_t>(s.variableCount));
  for (const VariableEntry& v : s.variables)
    WriteVarEntry(&w, v.id, v.maxLength, reinterpret_cast<const uint8_t*>(v.initial.data()),
                  static_cast<uint8_t>(v.initial.size()));
  // Literals follow the variables as entries of the same form, with their own length as the
  // maximum: a text of 4 characters gets 4 for both.
  for (const LiteralEntry& l : s.literals)
    WriteVarEntry(&w, l.id, static_cast<uint8_t>(l.text.size()),
                  reinterpret_cast<const uint8_t*>(l.text.data()),
                  static_cast<uint8_t>(l.text.size()));
  WriteReservedCount(&w);
  WriteCommandHeader(&w, s.commandBytes, static_cast<int16_t>(s.commandNumber - 1));
  for (const CommandEntry& c : s.commands)
    WriteCommandEntry(&w, c.number, c.opcode, c.operandCount, c.operands);
  WriteTailField(&w, reinterpret_cast<const uint8_t*>(kTailText),
                 static_cast<uint8_t>(strlen(kTailText)));
  WriteTrailer(&w, modelSize);
  return !w.failed;
}

// Copies the model in blocks of up to 1028 bytes; returns the bytes copied
// or sets `problem`.
static bool CopyModel(const CompilerState& s, int model, uint32_t modelSize, FileSink& out, uint32_t& copied,
                      ByteText& problem, const ByteText& modelName) {
  uint8_t block[kCopyBlock];
  copied = 0;
  for (;;) {
    uint32_t got = 0;
    int rc = PlatRead(model, block, kCopyBlock, &got);
    if (rc != 0) {
      problem = "Cannot read " + NameToShow(modelName) + DosReason(rc) + ".";
      return false;
    }
    if (got == 0) return true;
    // The checks run on the first block only, before any of it reaches the sink; copied is still 0
    // just then.
    if (copied == 0) {
      ByteText kind = ModelKindProblem(s, block, got);
      if (!kind.empty()) {
        problem = "Cannot use " + NameToShow(modelName) + " (" + kind + ").";
        return false;
      }
    }
    // A model cut short would make an executable that cannot start.
    if (copied == 0 &&
        (!PlatExecutableFits(block, got, modelSize) || !MzImageFits(block, got, modelSize))) {
      problem = "Cannot use " + NameToShow(modelName) + " (the file is cut short or damaged).";
      return false;
    }
    // `problem` stays empty here, and BuildExecutable takes that as a write failure of the output.
    if (!SinkWrite(&out, block, got)) return false;
    copied += got;
  }
}

// A device or FIFO would block the open or give bytes that are no model.
static bool RegularFile(const ByteText& modelName, ByteText& problem) {
  uint8_t attributes = 0;
  // A name whose attributes cannot be read passes, so that the open which follows reports the real
  // reason.
  if (PlatGetAttributes(modelName.c_str(), &attributes) == 0 &&
      (attributes & (kAttrSystem | kAttrDirectory)) != 0) {
    problem = "Cannot use " + NameToShow(modelName) + " (not a regular file).";
    return false;
  }
  return true;
}

// Opens the model for reading; -1 with `problem` set when it cannot be.
static int OpenModel(const ByteText& modelName, ByteText& problem) {
  if (!RegularFile(modelName, problem)) return -1;
  int model = -1;
  int rc = PlatOpen(modelName.c_str(), kOpenRead, &model);
  if (rc == 0) return model;
  problem = "Cannot open " + NameToShow(modelName) + DosReason(rc) + ".";
  return -1;
}

// The result is whether `problem` is empty, so the caller must pass it in empty. An earlier
// message also keeps the size test from replacing it with a vaguer one.
bool CheckModel(const CompilerState& s, ByteText& problem) {
  const ByteText& modelName = s.modelPath;
  int model = OpenModel(modelName, problem);
  if (model < 0) return false;
  uint8_t head[kCopyBlock];
  uint32_t got = 0, size = 0;
  int rc = PlatFileSize(model, &size);
  if (rc == 0) rc = PlatRead(model, head, sizeof head, &got);
  PlatClose(model);
  ByteText kind = rc == 0 ? ModelKindProblem(s, head, got) : ByteText();
  if (rc != 0) problem = "Cannot read " + NameToShow(modelName) + DosReason(rc) + ".";
  if (!kind.empty()) problem = "Cannot use " + NameToShow(modelName) + " (" + kind + ").";
  if (problem.empty() && (!PlatExecutableFits(head, got, size) || !MzImageFits(head, got, size)))
    problem = "Cannot use " + NameToShow(modelName) + " (the file is cut short or damaged).";
  return problem.empty();
}

bool BuildExecutable(CompilerState& s, const ByteText& modelName, ByteText& problem) {
  int model = OpenModel(modelName, problem);
  if (model < 0) return false;
  uint32_t modelSize = 0;
  int rc = PlatFileSize(model, &modelSize);
  // An empty model must be stopped here: CopyModel would meet the end of the file on its first
  // read and return true without having checked anything.
  if (rc != 0 || modelSize == 0) {
    PlatClose(model);
    problem = "Cannot read " + NameToShow(modelName) +
              (rc != 0 ? DosReason(rc) : ByteText(" (empty file)")) + ".";
    return false;
  }
  ByteText temporary;
  FileSink out;
  rc = CreateTemporary(s.outputName, "~V", true, temporary, out.handle);
  if (rc != 0) {
    PlatClose(model);
    problem = "Cannot create " + NameToShow(s.outputName) + DosReason(rc) + ".";
    return false;
  }
  // From here on AbandonRun can delete the unfinished file if the run is cut off.
  s.temporaryName = temporary;
  uint32_t copied = 0;
  bool ok = CopyModel(s, model, modelSize, out, copied, problem, modelName);
  PlatClose(model);
  // The size was taken before the copy. If it was 50000 and only 49000 bytes came through, the
  // checks made against the old size no longer hold.
  if (ok && copied != modelSize) {
    ok = false;
    problem = "Cannot read " + NameToShow(modelName) + " (it changed while it was copied).";
  }
  ProgramSink sink = {&out, SinkWrite};
  // The flush comes last because the end of the program is usually still in the buffer.
  if (ok) ok = WriteCompiledProgram(s, sink, copied) && FlushSink(out);
  if (!ok && problem.empty())
    problem = "Cannot write " + NameToShow(s.outputName) + " (disk full or write error).";
  // The file is closed in every case, but a close error is reported only if nothing failed before,
  // so the first cause is kept.
  if (PlatClose(out.handle) != 0 && ok) {
    ok = false;
    problem = "Cannot close " + NameToShow(s.outputName) + " (write error).";
  }
  if (ok) {
    // Renaming waits for a successful close, since closing can still reveal a write error.
    rc = PlatRename(temporary.c_str(), s.outputName.c_str());
    if (rc != 0) {
      ok = false;
      problem = "Cannot create " + NameToShow(s.outputName) + DosReason(rc) + ".";
    }
  }
  if (!ok) PlatDelete(temporary.c_str());
  // The name is given up only after the file has been renamed or deleted; until then a cleanup can
  // still find it.
  PlatForgetIfInterrupted(temporary.c_str());
  s.temporaryName.clear();
  return ok;
}
