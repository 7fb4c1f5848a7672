/*
 * Collects variables and commands in vectors and turns them into the little-endian bytes that
 * follow a runtime model. The adding calls just record entries; Appendix works out sizes and
 * counts from what the vectors hold when it is called, so entries may be altered and overrides set
 * until then. WriteExecutable joins model and appendix into one runnable file.
 */
#include "tests/runtime/program_builder.h"

#include <sys/stat.h>

#include <fstream>

namespace {

void U16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void U32(std::string* s, uint32_t v) {
  U16(s, v & 0xFFFF);
  U16(s, v >> 16);
}

}  // namespace

ProgramBuilder::ProgramBuilder() {
  Variable(17, 3, "000");
  Variable(18, 5, "00000");
}

int16_t ProgramBuilder::Variable(int16_t id, uint8_t maxLength, const std::string& value) {
  vars_.push_back({id, maxLength, value});
  return id;
}

int16_t ProgramBuilder::Literal(const std::string& text) {
  // The id test keeps named variables out of the search: Literal("000") must not return 17, or a
  // store into ERRORLEVEL would change the literal.
  for (const BuiltVariable& v : vars_)
    if (v.id > 16000 && v.value == text) return v.id;
  int16_t id = nextLiteral_--;
  vars_.push_back({id, static_cast<uint8_t>(text.size()), text});
  return id;
}

int16_t ProgramBuilder::Command(uint8_t opcode, std::vector<int16_t> operands) {
  int16_t n = static_cast<int16_t>(cmds_.size() + 1);
  cmds_.push_back({n, opcode, std::move(operands)});
  return n;
}

std::string ProgramBuilder::Appendix(uint32_t modelSize) const {
  // The string is split after its first byte because the hex escape would otherwise swallow the
  // digits behind it.
  std::string s("\x06" "062939", 7);
  uint32_t varBytes = 0;
  // Counts the maximum length, not the bytes stored: an empty variable of maximum 20 adds 24 here
  // but writes 4 bytes below.
  for (const BuiltVariable& v : vars_) varBytes += 4u + v.maxLength;
  U32(&s, variableAreaSize >= 0 ? static_cast<uint32_t>(variableAreaSize) : varBytes);
  U16(&s, static_cast<uint32_t>(variableCount >= 0 ? variableCount : static_cast<int32_t>(vars_.size())));
  for (const BuiltVariable& v : vars_) {
    U16(&s, static_cast<uint16_t>(v.id));
    s.push_back(static_cast<char>(v.maxLength));
    s.push_back(static_cast<char>(v.value.size()));
    s += v.value;
  }
  U16(&s, 0);  // reserved count
  uint32_t cmdBytes = 4;
  for (const BuiltCommand& c : cmds_) cmdBytes += 4u + 2u * static_cast<uint32_t>(c.operands.size());
  U32(&s, commandAreaSize >= 0 ? static_cast<uint32_t>(commandAreaSize) : cmdBytes);
  U16(&s, static_cast<uint32_t>(commandCount >= 0 ? commandCount : static_cast<int32_t>(cmds_.size())));
  for (const BuiltCommand& c : cmds_) {
    U16(&s, static_cast<uint16_t>(c.number));
    s.push_back(static_cast<char>(c.opcode));
    s.push_back(static_cast<char>(c.operandCount >= 0 ? c.operandCount : static_cast<int>(c.operands.size())));
    for (int16_t o : c.operands) U16(&s, static_cast<uint16_t>(o));
  }
  s.push_back(0);
  s += std::string(35, '\0');  // tail field
  U32(&s, modelSize);
  return s;
}

std::string WriteExecutable(const std::string& dir, const std::string& name,
                            const std::string& model, const std::string& appendix) {
  std::string path = dir + "/" + name;
  {
    // The inner scope closes the stream, so the contents are flushed before the mode changes and
    // the path is handed out.
    std::ofstream f(path, std::ios::binary);
    f << model << appendix;
  }
  chmod(path.c_str(), 0755);
  return path;
}
