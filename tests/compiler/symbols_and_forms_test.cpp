/*
 * Compiles whole sources and checks the symbol tables, the operands of the commands and the
 * messages for wrong statements. VarIds of variables count up from 19 and those of literals down
 * from 32767, while parameter variables take their number and label operands hold command numbers.
 * The tests therefore compare plain integers whose meaning depends on the slot. Operands and
 * Command fetch them from the compiled state, and Reported searches the listing. The last tests
 * fill the tables until a limit is reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/symbol_tables.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

std::vector<int> Operands(const CommandEntry& c) {
  return std::vector<int>(c.operands, c.operands + c.operandCount);
}

// Numbers count from 1, as the command numbers in label operands do, so Command(run, 1) is
// commands[0].
CommandEntry Command(const PhaseRun& run, int number) {
  EXPECT_LE(static_cast<size_t>(number), run.state->commands.size());
  return run.state->commands[static_cast<size_t>(number - 1)];
}

// Searches the whole listing, so the text passed needs the bracketed name, and sometimes the
// source line before it, to tie the message to one statement.
bool Reported(const PhaseRun& run, const std::string& bracketed) {
  return run.listing().find(bracketed) != std::string::npos;
}

// The 16 bytes are two records of 4 bytes plus maximum lengths 3 and 5. The 8 command bytes are a
// 4-byte start and the record of the final HALT.
TEST(SymbolTables, EmptySourceHoldsThePredefinedVariablesAndTheFinalHalt) {
  auto run = CompileText("");
  const CompilerState& s = *run->state;
  ASSERT_EQ(s.variables.size(), 2u);
  EXPECT_EQ(s.variables[0].name, "ERRORLEVEL");
  EXPECT_EQ(s.variables[0].id, 17);
  EXPECT_EQ(s.variables[0].initial, "000");
  EXPECT_EQ(s.variables[1].name, "DOSERROR");
  EXPECT_EQ(s.variables[1].maxLength, 5);
  EXPECT_TRUE(s.literals.empty());
  ASSERT_EQ(s.commands.size(), 1u);
  EXPECT_EQ(s.commands[0].opcode, 147);
  EXPECT_EQ(s.variableCount, 2);
  EXPECT_EQ(s.variableBytes, 16u);
  EXPECT_EQ(s.commandBytes, 8u);
  EXPECT_FALSE(s.errorFlag);
}

// A use before the declaration makes a placeholder that keeps its VarId when the declaration
// completes it, but completing it still uses up one number. X therefore stays 19, Y gets 21 and
// abc1, turned to upper case, gets 22. Literals keep their case, so 'ABC' and 'abc' differ.
// VARIABLE makes no command, which is why the second WRITE is command 2.
TEST(SymbolTables, VarIdsFollowFirstUseWithAGapAfterACompletedPlaceholder) {
  auto run = CompileText(
      "WRITE X\r\n"
      "VARIABLE X 5\r\n"
      "VARIABLE Y 5\r\n"
      "WRITE 'ABC' abc1 'abc'\r\n"
      "WRITE 5\r\n"
      "WRITE '5'\r\n"
      "VARIABLE ABC1 3\r\n");
  const CompilerState& s = *run->state;
  EXPECT_EQ(FindVariable(s, "X"), 19);
  EXPECT_EQ(FindVariable(s, "Y"), 21);  // 20 was used up by completing X
  EXPECT_EQ(FindVariable(s, "ABC1"), 22);
  EXPECT_EQ(FindLiteral(s, "ABC"), 32767);
  EXPECT_EQ(FindLiteral(s, "abc"), 32766);
  EXPECT_EQ(FindLiteral(s, "5"), 32765);  // the bare 5 and the quoted 5 are one literal
  EXPECT_EQ(s.literals.size(), 3u);
  EXPECT_EQ(Operands(Command(*run, 2)), (std::vector<int>{32767, 22, 32766}));
  EXPECT_EQ(Operands(Command(*run, 3)), Operands(Command(*run, 4)));
  EXPECT_FALSE(s.errorFlag);
}

// Both variable names share the 15 characters ABCDEFGHIJKLMNO, so WRITE finds the declared
// variable. The labels are equal up to the 15 of their names, and the second one is refused
// without making a command.
TEST(SymbolTables, NamesAndLabelsCountToFifteenCharacters) {
  auto run = CompileText(
      "VARIABLE ABCDEFGHIJKLMNOPQ 4\r\n"
      "WRITE ABCDEFGHIJKLMNOZZ\r\n"
      "LABEL LONGLABELNAME15X\r\n"
      "LABEL LONGLABELNAME15Y\r\n");
  const CompilerState& s = *run->state;
  EXPECT_EQ(Operands(Command(*run, 1)), std::vector<int>{19});
  EXPECT_TRUE(Reported(*run, "[LONGLABELNAME15] Duplicate label"));
  EXPECT_EQ(s.commands.size(), 3u);  // WRITE, the first LABEL, HALT
}

// All the uses come before the declarations, so the VarIds follow the order of use: V1999 is 19 +
// 1999 = 2018. Completing the placeholders later must not change what a lookup returns.
TEST(SymbolTables, HashIndexesGiveTheFirstEntryOfManyNames) {
  std::string source;
  for (int i = 0; i < 2000; i++) source += "WRITE V" + std::to_string(i) + " 'L" + std::to_string(i) + "'\r\n";
  for (int i = 0; i < 2000; i++) source += "VARIABLE V" + std::to_string(i) + " 9\r\n";
  auto run = CompileText(source);
  const CompilerState& s = *run->state;
  EXPECT_EQ(FindVariable(s, "V0"), 19);
  EXPECT_EQ(FindVariable(s, "V1999"), 19 + 1999);
  EXPECT_EQ(FindLiteral(s, "L1999"), 32767 - 1999);
  EXPECT_FALSE(s.errorFlag);
}

// The maximum length is kept in one byte, so 300 becomes 300 - 256 = 44. $10 is hexadecimal and
// gives 16. Entries 0 and 1 are the predefined variables, so N, Z and H are entries 2, 3 and 4. A
// length of 0 also marks a variable as not yet defined, so Z is reported although it was declared.
TEST(Declarations, MaximumLengthsInitialValuesAndTheirErrors) {
  auto run = CompileText(
      "VARIABLE N 300\r\n"
      "VARIABLE Z 0\r\n"
      "VARIABLE H $10 'init'\r\n"
      "VARIABLE B ABC\r\n"
      "VARIABLE E\r\n"
      "VARIABLE ERRORLEVEL 3\r\n"
      "VARIABLE LONG 2 'toolong'\r\n");
  const CompilerState& s = *run->state;
  ASSERT_GE(s.variables.size(), 5u);
  EXPECT_EQ(s.variables[2].name, "N");
  EXPECT_EQ(s.variables[2].maxLength, 44);
  EXPECT_EQ(s.variables[4].maxLength, 16);
  EXPECT_EQ(s.variables[4].initial, "init");
  EXPECT_TRUE(Reported(*run, "[ABC] Invalid max length specified"));
  EXPECT_TRUE(Reported(*run, "[] Invalid max length specified"));
  EXPECT_TRUE(Reported(*run, "[ERRORLEVEL] Duplicate variable"));
  EXPECT_TRUE(Reported(*run, "[LONG] Initial value longer than max len"));
  EXPECT_TRUE(Reported(*run, "[Z] Variable not defined"));  // a maximum length of 0
}

// At most two digits are read, so CLP%123 is parameter 12. The number and not the spelling
// decides, so CLP%03 collides with CLP%3.
TEST(Declarations, ParameterVariables) {
  auto run = CompileText(
      "VARIABLE CLP%3 20\r\n"
      "VARIABLE CLP%123 5\r\n"
      "VARIABLE AFTER 1\r\n"
      "VARIABLE CLP%X 5\r\n"
      "VARIABLE CLP%17 5\r\n"
      "VARIABLE CLP%0 5\r\n"
      "VARIABLE CLP%03 5\r\n");
  const CompilerState& s = *run->state;
  EXPECT_EQ(FindVariable(s, "CLP%3"), 3);
  EXPECT_EQ(FindVariable(s, "CLP%123"), 12);
  EXPECT_EQ(FindVariable(s, "AFTER"), 19);  // parameters do not move the counter
  EXPECT_TRUE(Reported(*run, "[CLP%X] Parameter number must be 1 to 16"));
  EXPECT_TRUE(Reported(*run, "[CLP%17] Parameter number must be 1 to 16"));
  EXPECT_TRUE(Reported(*run, "[CLP%0] Parameter number must be 1 to 16"));
  EXPECT_TRUE(Reported(*run, "[CLP%03] Duplicate variable"));  // VarId 3 is taken
}

// A name or a parameter number is declared once: a later declaration is a
// duplicate whether the first one's maximum length came out as 0 or a use
// made the second name a placeholder before it was declared.
TEST(Declarations, SecondDeclarationOfANameOrParameterNumberIsADuplicate) {
  const struct {
    const char* name;
    std::string source;
    const char* duplicate;
  } cases[] = {
      {"zero length, then a length", "VARIABLE X 0\r\nVARIABLE X 5 'hi'\r\nWRITE X\r\n", "[X]"},
      {"256, then a length", "VARIABLE X 256\r\nVARIABLE X 5\r\n", "[X]"},
      {"zero-length parameter, then a length", "VARIABLE CLP%1 0\r\nVARIABLE CLP%1 5\r\n",
       "[CLP%1]"},
      {"second name for a number", "VARIABLE CLP%1 2\r\nVARIABLE CLP%01 10\r\n", "[CLP%01]"},
      {"second name used first", "VARIABLE CLP%1 2\r\nWRITELIN CLP%01\r\nVARIABLE CLP%01 10\r\n",
       "[CLP%01]"},
      {"zero-length parameter, then a second name", "VARIABLE CLP%1 0\r\nVARIABLE CLP%01 5\r\n",
       "[CLP%01]"},
  };
  for (const auto& c : cases) {
    auto run = CompileText(c.source);
    EXPECT_TRUE(run->state->errorFlag) << c.name;
    EXPECT_TRUE(Reported(*run, std::string(c.duplicate) + " Duplicate variable")) << c.name << "\n"
                                                                                 << run->listing();
    // Counts the entries that hold VarId 1. The cases about X have none, hence a bound and not an
    // exact count.
    int parameterOnes = 0;
    for (const VariableEntry& v : run->state->variables) parameterOnes += v.id == 1;
    EXPECT_LE(parameterOnes, 1) << c.name;
  }
}

// The name alone fixes the VarId: first use gives 2 here, where an ordinary variable would get 19.
TEST(Declarations, ParameterUsedBeforeItsDeclarationGetsItsParameterId) {
  auto run = CompileText(
      "WRITE CLP%2\r\n"
      "LABEL L\r\n"
      "GOTO L\r\n"
      "VARIABLE CLP%2 10\r\n");
  const CompilerState& s = *run->state;
  EXPECT_EQ(FindVariable(s, "CLP%2"), 2);
  EXPECT_EQ(Operands(Command(*run, 1)), std::vector<int>{2});
  EXPECT_EQ(Operands(Command(*run, 3)), std::vector<int>{2});  // a label operand: command 2
  EXPECT_FALSE(s.errorFlag);
}

// Operands that the keyword does not take are still counted but stored as 0, such as the third of
// WRITELIN and the only one of BLINK. CONCAT needs a variable in first place, so the quoted 'A'
// and the number 5 are both refused. A refused statement makes no command, and "write x" becomes
// command 3.
TEST(CompileForms, GeneralFormCountsAndChecksOperands) {
  auto run = CompileText(
      "VARIABLE X 5\r\n"
      "WRITELIN 'a' 1 2\r\n"
      "BLINK X\r\n"
      "CONCAT 'A' X\r\n"
      "CONCAT 5 X\r\n"
      "GOTOXY 1\r\n"
      "write x\r\n");
  const CompilerState& s = *run->state;
  EXPECT_EQ(Operands(Command(*run, 1)), (std::vector<int>{32767, 32766, 0}));
  EXPECT_EQ(Command(*run, 1).opcode, 238);
  EXPECT_EQ(Operands(Command(*run, 2)), std::vector<int>{0});
  EXPECT_EQ(Command(*run, 3).opcode, 230);  // the two CONCATs and GOTOXY made nothing
  EXPECT_TRUE(Reported(*run, "[A] Expected a variable name"));
  EXPECT_TRUE(Reported(*run, "[5] Expected a variable name"));
  EXPECT_TRUE(Reported(*run, "6  GOTOXY 1\n[] Missing variable"));
  // The 4-byte start, then operands and record header for WRITELIN (6 + 4), BLINK (2 + 4) and
  // WRITE (2 + 4), then HALT with 4: 30 in all.
  EXPECT_EQ(s.commandBytes, 4u + 6 + 4 + 2 + 4 + 2 + 4 + 4);
}

// A label left out points at the command after its own: COMPARE is command 3 and gets 4 three
// times, and ?FILEEXI, command 4, gets 1 for TOP and 5 for the missing one. GOTO has no such
// default, so without an operand it is an error. An unknown label leaves its command in place with
// operand 0, so later command numbers do not shift.
TEST(CompileForms, LabelsBackwardForwardLeftOutAndMissing) {
  auto run = CompileText(
      "LABEL TOP\r\n"           // 1
      "GOTO DOWN\r\n"           // 2
      "COMPARE A B\r\n"         // 3
      "?FILEEXI 'x.txt' TOP\r\n"  // 4
      "GOTO TOP\r\n"            // 5
      "LABEL DOWN\r\n"          // 6
      "GOTO NOWHERE\r\n"        // 7
      "GOTO\r\n"
      "VARIABLE A 1\r\nVARIABLE B 1\r\n");
  EXPECT_EQ(Operands(Command(*run, 2)), std::vector<int>{6});
  EXPECT_EQ(Operands(Command(*run, 3)), (std::vector<int>{19, 20, 4, 4, 4}));
  EXPECT_EQ(Operands(Command(*run, 4)), (std::vector<int>{32767, 1, 5}));
  EXPECT_EQ(Operands(Command(*run, 5)), std::vector<int>{1});
  EXPECT_EQ(Operands(Command(*run, 7)), std::vector<int>{0});
  EXPECT_TRUE(Reported(*run, "7  GOTO NOWHERE\n[NOWHERE] Label not defined"));
  EXPECT_TRUE(Reported(*run, "8  GOTO\n[] Missing variable"));
}

// Both missing values look up the same empty name, which becomes one placeholder with VarId 19.
// The three labels fall through to command 2.
TEST(CompileForms, CompareWithoutOperandsUsesTheEmptyName) {
  auto run = CompileText("COMPARE\r\n");
  EXPECT_EQ(Operands(Command(*run, 1)), (std::vector<int>{19, 19, 2, 2, 2}));
  EXPECT_TRUE(Reported(*run, "[] Variable not defined"));
}

// For an unknown word the word itself becomes the first literal operand, while EXECUTE takes the
// program from its operand and does not store its own name. ADD leaves neither a command nor a
// literal, so the literal at index 5 belongs to the last line. The screen shows the full program
// name, the listing its first 8 characters.
TEST(CompileForms, ExternalCommandsAndExecute) {
  auto run = CompileText(
      "DIR 'A:'\r\n"
      "EXECUTE \"prog.exe\" 5\r\n"
      "SOMEPROGRAM\r\n"
      "ADD X 1\r\n"
      "\xFF\r\n"
      "\xFF" "AB\r\n");
  const CompilerState& s = *run->state;
  EXPECT_EQ(Command(*run, 1).opcode, 135);
  EXPECT_EQ(s.literals[0].text, "DIR");
  EXPECT_EQ(Operands(Command(*run, 1)), (std::vector<int>{32767, 32766}));
  EXPECT_EQ(s.literals[2].text, "prog.exe");
  EXPECT_EQ(s.literals[4].text, "SOMEPROGRAM");
  EXPECT_TRUE(Reported(*run, "5  \xFF\n[\xFF] Invalid Varnel command"));
  EXPECT_EQ(s.literals[5].text, "\xFF" "AB");  // longer words after the sentinel run outside
  EXPECT_EQ(s.commands.size(), 5u);             // DIR, EXECUTE, SOMEPROGRAM, \xFFAB, HALT
  EXPECT_NE(run->screen.find("External command > 3 SOMEPROGRAM\n"), std::string::npos);
  EXPECT_NE(run->listing().find("External command > 3 SOMEPROG\n"), std::string::npos);
}

// The program name takes up a slot of its own, so PROG has room for 7 arguments and its eighth is
// refused, whereas WRITE can take 8. The message names the first operand too many.
TEST(CompileForms, MoreThanEightOperandsAreRefused) {
  auto run = CompileText(
      "WRITE 1 2 3 4 5 6 7 8\r\n"
      "WRITE 1 2 3 4 5 6 7 8 9\r\n"
      "PROG 1 2 3 4 5 6 7\r\n"
      "PROG 1 2 3 4 5 6 7 8\r\n");
  const CompilerState& s = *run->state;
  ASSERT_EQ(s.commands.size(), 3u);
  EXPECT_EQ(s.commands[0].operandCount, 8);
  EXPECT_EQ(s.commands[1].operandCount, 8);  // PROG and its 7 arguments
  EXPECT_TRUE(Reported(*run, "2  WRITE 1 2 3 4 5 6 7 8 9\n[9] Too many operands, 8 at most"));
  EXPECT_TRUE(Reported(*run, "4  PROG 1 2 3 4 5 6 7 8\n[8] Too many operands, 8 at most"));
}

// The numbers from 19 to 32767 are 32749 VarIds, and 16400 lines with a new variable and a new
// literal each would need 32800. The compile must stop before the rising and the falling counter
// cross, or one VarId would stand for two things.
TEST(TableLimits, VariableAndLiteralIdsNeverMeet) {
  std::string source;
  for (int i = 0; i < 16400; i++) source += "WRITE V" + std::to_string(i) + " 'L" + std::to_string(i) + "'\r\n";
  auto run = CompileText(source);
  const CompilerState& s = *run->state;
  EXPECT_TRUE(s.aborted);
  EXPECT_TRUE(s.errorFlag);
  EXPECT_NE(run->screen.find("Too many variables and literals"), std::string::npos);
  int16_t highestVariable = 0, lowestLiteral = 32767;
  for (const auto& v : s.variables) highestVariable = std::max(highestVariable, v.id);
  for (const auto& l : s.literals) lowestLiteral = std::min(lowestLiteral, l.id);
  EXPECT_LT(highestVariable, lowestLiteral);
}

// One command more than a signed 16-bit number can count, so the last BLINK finds no room.
TEST(TableLimits, CommandNumbersEndAt32767) {
  std::string source;
  for (int i = 0; i < 32768; i++) source += "BLINK\r\n";
  auto run = CompileText(source);
  EXPECT_TRUE(run->state->aborted);
  EXPECT_EQ(run->state->commands.size(), 32767u);
  EXPECT_NE(run->screen.find("Unable to allocate Command heap space.\n"), std::string::npos);
}

// Each variable takes 4 + 255 = 259 bytes, so 260 of them and the 16 predefined bytes make 67356.
// The values are unused and empty, which shows that the declared room is what counts. A single
// such variable needs 275 bytes and passes.
TEST(TableLimits, AreasOf64KiBOrMoreAreRefused) {
  std::string source;
  for (int i = 0; i < 260; i++) source += "VARIABLE V" + std::to_string(i) + " 255\r\n";
  auto run = CompileText(source);
  EXPECT_TRUE(run->state->errorFlag);
  EXPECT_NE(run->listing().find("Variable area of 67356 bytes is over the limit of 65535 bytes"),
            std::string::npos);
  auto fits = CompileText("VARIABLE V 255\r\n");
  EXPECT_FALSE(fits->state->errorFlag);
}

}  // namespace
