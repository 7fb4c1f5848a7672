// How a compiled program starts among what its parent left it: closed
// standard descriptors and signals set to be ignored; and how a signal from
// outside ends it.
#include <signal.h>

#include <string>
#include <vector>

#include "tests/system_commands/system_command_fixture.h"

namespace {

// Runs `exe` through the shell after `setup` (a shell command).
ProcessResult RunAfter(const std::string& cwd, const std::string& path, const std::string& setup,
                       const std::string& exe) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", setup + "; exec \"$0\"", exe};
  spec.cwd = cwd;
  spec.env["PATH"] = path;
  return RunProcess(spec);
}

}  // namespace

TEST_F(SystemCommandTest, ClosedStandardDescriptorsAreNeverTakenByTheProgramsFiles) {
  // With standard input closed, the program's own file once became
  // descriptor 0 and the key reads took the program's last bytes as keys.
  // On /dev/null the first key read finds the end of the input instead.
  std::string exe =
      Compile("T", {"VARIABLE K 3", "LABEL L", "READKEY K", "WRITE '['", "WRITE K", "GOTO L"});
  for (const char* setup : {"exec <&-", "exec <&- 2>&-"}) {
    ProcessResult r = RunAfter(dir.path(), path, setup, exe);
    EXPECT_EQ(r.exitCode, 255) << setup;
    EXPECT_EQ(r.out, "^C\n") << setup << ": nothing read, nothing echoed";
  }
}

TEST_F(SystemCommandTest, ASignalIgnoredAtStartStaysIgnored) {
  // As under nohup: SIGHUP from a child does not end the program.
  Script("bin", "hangup.com", "kill -HUP $PPID; sleep 0.2");
  path = dir.file("bin") + ":/usr/bin:/bin";
  std::string exe = Compile("T", {"HANGUP", "WRITELIN 'still here'"});
  ProcessResult r = RunAfter(dir.path(), path, "trap '' HUP", exe);
  EXPECT_EQ(r.signal, 0) << r.out;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "still here\n");
}

TEST_F(SystemCommandTest, ASignalThatEndsTheProgramLeavesWhatItWrote) {
  // Output to a pipe or file is held back and written in blocks: a signal
  // that ends the program while it computes still gets it out first.
  std::string exe = Compile("T", {"WRITELIN 'one'", "WRITE 'two'", "LABEL L", "GOTO L"});
  struct {
    const char* name;
    int sig;
  } cases[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"USR1", SIGUSR1}, {"ALRM", SIGALRM}};
  for (const auto& c : cases) {
    ProcessResult r =
        RunAfter(dir.path(), path, std::string("(sleep 0.3; kill -") + c.name + " $$) & :", exe);
    EXPECT_EQ(r.signal, c.sig) << c.name;
    EXPECT_EQ(r.out, "one\ntwo") << c.name;
  }
}
