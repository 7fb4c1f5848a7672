/*
 * Clears the tables together with the indexes whose entries point into them, so that no lookup can
 * land on an entry that is gone; `failed`, the options and the diagnostics keep their values.
 */
#include "compiler/compiler_state.h"

void ResetForPassOne(CompilerState& s) {
  s.errorFlag = false;
  s.secondPass = false;
  s.endOfSource = false;
  s.aborted = false;
  s.lineNumber = 0;
  s.variableCount = 0;
  s.variableBytes = 0;
  s.commandBytes = 0;
  s.commandNumber = 1;
  s.nextVariableId = kErrorLevelId;
  s.nextLiteralId = kFirstLiteralId;
  s.variables.Clear();
  s.literals.Clear();
  s.commands.Clear();
  s.variableIndex.Clear();
  s.literalIndex.Clear();
  s.labelIndex.Clear();
  for (bool& taken : s.parameterTaken) taken = false;
  s.labelledStatements.Clear();
  s.statementOrdinal = 0;
}
