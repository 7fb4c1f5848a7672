// Builds compiled programs byte by byte, without the compiler: the
// sections that follow the runtime model, with every size field and count
// taken from what was added unless a test overrides it to make damage.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct BuiltVariable {
  int16_t id;
  uint8_t maxLength;
  std::string value;  // may be longer than maxLength, to make damage
};

struct BuiltCommand {
  int16_t number;
  uint8_t opcode;
  std::vector<int16_t> operands;
  int operandCount = -1;  // written count; -1: the operands' size
};

class ProgramBuilder {
 public:
  // Starts with ERRORLEVEL and DOSERROR, as the compiler writes them.
  ProgramBuilder();

  int16_t Variable(int16_t id, uint8_t maxLength, const std::string& value = "");
  int16_t Literal(const std::string& text);  // 32767 downward; reuses equal texts
  // Appends command n (the next number) and returns n.
  int16_t Command(uint8_t opcode, std::vector<int16_t> operands = {});

  std::vector<BuiltVariable>& variables() { return vars_; }
  std::vector<BuiltCommand>& commands() { return cmds_; }

  // Overrides for damage; unset fields are computed.
  int64_t variableAreaSize = -1;
  int32_t variableCount = -1;
  int64_t commandAreaSize = -1;
  int32_t commandCount = -1;

  // The bytes after a model of `modelSize` bytes: signature to trailer.
  std::string Appendix(uint32_t modelSize) const;

 private:
  std::vector<BuiltVariable> vars_;
  std::vector<BuiltCommand> cmds_;
  int16_t nextLiteral_ = 32767;
};

// Writes model + appendix as an executable file and returns its path.
std::string WriteExecutable(const std::string& dir, const std::string& name,
                            const std::string& model, const std::string& appendix);
