// Placeholders for the commands that reach the system (programs, the
// environment, drives and files) until their families are written.
#include "runtime/commands.h"

void CmdInqCurrDir() {}
void CmdInqDirExists() {}
void CmdInqDiskSpace() {}
void CmdInqDriveExists() {}
void CmdInqEnvStr() {}
void CmdInqFileExists() {}
void CmdInqInPath() {}
void CmdBoot() {}
void CmdChDir() {}
void CmdExecute() {}
void CmdPrompt() {}
void CmdSetEnv() {}
void CmdSetPath() {}
