// SETPATH, PROMPT and SETENV change the master environment, which outlives
// the program, and then the program's own block, which its children
// inherit. ?ENVSTR reads the own block.
#include "common/cp437.h"
#include "common/dos_helpers.h"
#include "platform/platform.h"
#include "runtime/commands.h"
#include "runtime/environment_block.h"
#include "runtime/interpreter.h"

// The name as it stands in the block, without its '=': what the master
// file records.
static void RecordedName(const Text* name, char* out, int size) {
  Text t = *name;
  UpcaseCp437(&t);
  if (t.len > 0 && t.ch[t.len - 1] == '=') t.len--;
  TextToC(&t, out, size);
}

static void ReportNotRecorded(const char* name) {
  WriteC("Cannot record the change of ");
  WriteC(name);
  WriteLineC(" for the master environment");
}

// Sets a variable in the master block and, when that block exists, in the
// own block. `failure` is the text written when the master block has no
// room; `failureName` (may be nullptr) follows it on the line. `shown` is
// the variable as a message names it. `noRoom`, when not nullptr, is the
// one line written instead when either block has no room (a compiled batch
// file's SET, which COMMAND.COM reports so).
static void SetVariable(const Text* name, const Text* value, const char* failure,
                        const Text* failureName, const Text* shown, bool cut,
                        const Text* noRoom = nullptr) {
  // A value that lost characters on its way in would go into the
  // environment as if it were whole (a PATH cut at 255 characters loses
  // the folders behind the cut): neither block is changed.
  if (cut) {
    WriteText(shown);
    WriteLineC(" not changed: the new value was cut short when it was read");
    return;
  }
  EnvironmentBlock master = FindMasterEnvironment();
  if (master.bytes == nullptr) return;
  bool fits = SetEnvironmentString(master, name, value);
  if (fits) {
    char recorded[257];
    char text[256];
    RecordedName(name, recorded, sizeof recorded);
    TextToC(value, text, sizeof text);
    if (!PlatMasterChanged(recorded, text)) ReportNotRecorded(recorded);
  } else if (noRoom == nullptr) {
    WriteC(failure);
    if (failureName != nullptr) WriteText(failureName);
    WriteLineC("");
  }
  EnvironmentBlock own = FindOwnEnvironment();
  if (own.bytes != nullptr && !SetEnvironmentString(own, name, value)) fits = false;
  if (!fits && noRoom != nullptr) {
    WriteText(noRoom);
    WriteLineC("");
  }
}

void CmdSetPath() {
  Text name, value;
  TextSetC(&name, "PATH");
  FetchValue(Operand(1), &value);
  SetVariable(&name, &value, "Insufficient environment space to set Path in master environment",
              nullptr, &name, ValueIsCut(Operand(1)));
}

void CmdPrompt() {
  Text name, value;
  TextSetC(&name, "PROMPT");
  FetchValue(Operand(1), &value);
  SetVariable(&name, &value, "Insufficient environment space to set prompt in master environment",
              nullptr, &name, ValueIsCut(Operand(1)));
}

void CmdSetEnv() {
  Text name, value, noRoom;
  FetchValue(Operand(1), &name);
  FetchValue(Operand(2), &value);
  FetchValue(Operand(3), &noRoom);
  SetVariable(&name, &value, "Insufficient environment space to set ", &name, &name,
              ValueIsCut(Operand(1)) || ValueIsCut(Operand(2)),
              Operand(3) != 0 ? &noRoom : nullptr);
}

void CmdInqEnvStr() {
  Text name, value;
  FetchValue(Operand(1), &name);
  while (name.len > 0 && name.ch[name.len - 1] == '=') name.len--;
  bool whole = GetEnvironmentString(&name, &value);
  StoreValueMarked(Operand(2), &value, !whole);
}
