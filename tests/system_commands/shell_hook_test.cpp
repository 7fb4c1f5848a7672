// The shell hook in bash and zsh, run on journals written by the test: which
// names and values it takes, that no recorded text is ever run, that it
// works with noclobber set, and that it never empties a file that is no
// journal; and in an interactive shell in a real terminal (a tmux pane),
// where it takes up what a compiled program set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/startup_names.h"
#include "tests/support/tmux.h"
#include "tests/system_commands/system_command_fixture.h"

namespace {

const std::string kMark = std::string("VARNEL_JOURNAL=1") + '\0';
const std::string kProbe = "/varnel/probe";

std::string Hook() { return std::string(VARNEL_SOURCE_DIR) + "/dist/hooks/varnel-env.sh"; }

std::string Record(const std::string& name, const std::string& value) {
  return name + "=" + value + '\0';
}

// Runs `body` in a non-interactive shell that has sourced the hook with
// VARNEL_MASTER_ENV naming `journal`; noclobber and nounset are set first,
// as a user may have them.
ProcessResult RunInShell(const std::string& shell, const std::string& journal,
                         const std::string& cwd, const std::string& body) {
  ProcessSpec spec;
  spec.program = "/bin/" + shell;
  spec.args =
      shell == "zsh" ? std::vector<std::string>{"-f", "-c"} : std::vector<std::string>{"-c"};
  spec.args.push_back(
      "set -o noclobber\n"
      "export VARNEL_MASTER_ENV='" +
      journal +
      "'\n"
      ". '" +
      Hook() + "'\n" + body);
  spec.cwd = cwd;
  spec.unsetEnv = {"BASH_ENV", "ENV", "VARNEL_MASTER_ENV_OWNER"};
  return RunProcess(spec);
}

class ShellHook : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (access(("/bin/" + std::string(GetParam())).c_str(), X_OK) != 0)
      GTEST_SKIP() << "no " << GetParam();
  }
  std::string shell() const { return GetParam(); }
  TempDir dir;
};

// Every name through which one of the shells would run, source or expand
// text, or act on the value, is left as it was; ordinary names are set.
TEST_P(ShellHook, TakesOnlyNamesThatRunNothing) {
  struct Case {
    const char* name;
    bool taken;
  };
  const Case cases[] = {
      {"VT_PLAIN", true},
      {"PATH", true},
      {"LANG", true},
      {"LC_TIME", true},
      // run or expanded at every prompt, or on a mail check
      {"PROMPT_COMMAND", false},
      {"PS0", false},
      {"PS1", false},
      {"PS2", false},
      {"PS4", false},
      {"PROMPT", false},
      {"PROMPT2", false},
      {"RPROMPT", false},
      {"RPS1", false},
      {"SPROMPT", false},
      {"PROMPT_EOL_MARK", false},
      {"MAIL", false},
      {"MAILPATH", false},
      {"MAILCHECK", false},
      // sourced, or where the shell looks for what it sources or loads
      {"BASH_ENV", false},
      {"ENV", false},
      {"ZDOTDIR", false},
      {"FPATH", false},
      {"MODULE_PATH", false},
      {"HOME", false},
      {"INPUTRC", false},
      {"BASH_LOADABLES_PATH", false},
      // commands the shell runs
      {"FCEDIT", false},
      {"EDITOR", false},
      {"NULLCMD", false},
      {"READNULLCMD", false},
      {"STTY", false},
      // acts on the value: history files, time-out, word splitting, cd, globbing
      {"HISTFILE", false},
      {"HISTSIZE", false},
      {"HISTFILESIZE", false},
      {"SAVEHIST", false},
      {"TMOUT", false},
      {"IFS", false},
      {"CDPATH", false},
      {"GLOBIGNORE", false},
      {"SHELLOPTS", false},
      {"TERM", false},
      // the dynamic loader and the C library
      {"LD_PRELOAD", false},
      {"LD_LIBRARY_PATH", false},
      {"LD_AUDIT", false},
      {"GCONV_PATH", false},
      {"GLIBC_TUNABLES", false},
      {"TMPDIR", false},
      // the hook's own, and zsh's lower-case arrays tied to the names above (path is
      // tied to PATH, which is taken)
      {"VARNEL_MASTER_ENV", false},
      {"fpath", false},
      {"mailpath", false},
      {"cdpath", false},
      {"psvar", false},
  };
  std::string journal = kMark;
  std::string show;
  for (const Case& c : cases) {
    journal += Record(c.name, kProbe);
    show += std::string("printf '%s=[%s]\\n' ") + c.name + " \"${" + c.name + "-}\"\n";
  }
  dir.write("journal", journal, 0600);
  ProcessResult r =
      RunInShell(shell(), dir.file("journal"), dir.path(), "__varnel_env_apply\n" + show);
  for (const Case& c : cases) {
    const std::string line = std::string(c.name) + "=[" + kProbe + "]";
    EXPECT_EQ(r.out.find(line) != std::string::npos, c.taken) << c.name << "\n" << r.out << r.err;
  }
  EXPECT_EQ(dir.read("journal"), "");
}

// One name of each family that the programs refuse to record
// (platform/host/master_env_refused.def), each '*' made "X": the hook
// refuses them as well, so a journal written by anything else sets none.
std::vector<std::string> OneNameOfEachRefusedFamily() {
  const std::string def =
      ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/platform/host/master_env_refused.def");
  std::vector<std::string> names;
  for (size_t at = def.find("REFUSED(\""); at != std::string::npos;
       at = def.find("REFUSED(\"", at + 1)) {
    const size_t start = at + 9;
    std::string name = def.substr(start, def.find('"', start) - start);
    for (char& c : name)
      if (c == '*') c = 'X';
    names.push_back(name);
  }
  return names;
}

// The start-up and option variables of common tools, and every refused
// family, are left as they were; the plain names beside them are set.
TEST_P(ShellHook, RefusesTheStartupVariablesOfCommonTools) {
  std::vector<std::pair<std::string, bool>> cases;
  for (const char* name : kStartupNames) cases.push_back({name, false});
  for (const std::string& name : OneNameOfEachRefusedFamily()) cases.push_back({name, false});
  for (const char* name : kPlainNames) cases.push_back({name, true});
  ASSERT_GT(cases.size(), 300u);
  std::string journal = kMark;
  std::string show;
  for (const auto& [name, taken] : cases) {
    journal += Record(name, kProbe);
    show += "printf '%s=[%s]\\n' " + name + " \"${" + name + "-}\"\n";
  }
  dir.write("journal", journal, 0600);
  ProcessResult r =
      RunInShell(shell(), dir.file("journal"), dir.path(), "__varnel_env_apply\n" + show);
  const std::string out = "\n" + r.out;
  for (const auto& [name, taken] : cases) {
    const std::string line = "\n" + name + "=[" + kProbe + "]\n";
    EXPECT_EQ(out.find(line) != std::string::npos, taken) << name << "\n" << r.err;
  }
}

// Of several records of one name the last counts, a removal too.
TEST_P(ShellHook, AppliesTheLastRecordOfEachName) {
  dir.write("journal",
            kMark + Record("VT_A", "1") + Record("VT_B", "one") + Record("VT_A", "2") +
                Record("VT_GONE", "back") + Record("VT_B", "two") + Record("VT_GONE", ""),
            0600);
  ProcessResult r = RunInShell(shell(), dir.file("journal"), dir.path(),
                               "export VT_GONE=here\n__varnel_env_apply\n"
                               "echo \"[$VT_A] [$VT_B] [${VT_GONE-unset}]\"\n");
  EXPECT_EQ(r.out, "[2] [two] [unset]\n") << r.err;
}

// While a program holds the journal's lock, the prompt is not held up:
// the journal stays as it is and is applied at the next prompt.
TEST_P(ShellHook, LeavesALockedJournalForTheNextPrompt) {
  const std::string bytes = kMark + Record("VT_LATE", "applied");
  dir.write("journal", bytes, 0600);
  const int held = open(dir.file("journal").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string body = "__varnel_env_apply\necho \"[${VT_LATE-unset}]\"\n";
  // A hook that waited would be ended by the run's time-out, with no output.
  ProcessResult r = RunInShell(shell(), dir.file("journal"), dir.path(), body);
  EXPECT_EQ(r.out, "[unset]\n") << r.err;
  EXPECT_EQ(dir.read("journal"), bytes);
  close(held);
  r = RunInShell(shell(), dir.file("journal"), dir.path(), body);
  EXPECT_EQ(r.out, "[applied]\n") << r.err;
  EXPECT_EQ(dir.read("journal"), "");
}

// A value is taken as it stands, never expanded or run; one longer than a
// program can record is refused; a variable the user declared as an integer
// (whose assignment would evaluate a subscript's command), with or without
// a value, or as a reference to another variable is left alone.
TEST_P(ShellHook, RunsNoRecordedText) {
  const std::string run = "$(touch pwned)`touch pwned`";
  dir.write("journal",
            kMark + Record("VT_TEXT", run + " $HOME") + Record("VT_765", std::string(765, 'v')) +
                Record("VT_766", std::string(766, 'v')) + Record("VT_INT", "a[" + run + "]") +
                Record("VT_NOVALUE", "a[" + run + "]") + Record("VT_REF", "changed") +
                Record("VT_GONE", "") + Record("NO_EQUALS_SIGN", "") + "JUNK" + '\0',
            0600);
  const std::string declare = shell() == "zsh"
                                  ? "typeset -i VT_INT=7 VT_NOVALUE\n"
                                  : "declare -i VT_INT=7 VT_NOVALUE; declare -n VT_REF=VT_TARGET\n";
  ProcessResult r =
      RunInShell(shell(), dir.file("journal"), dir.path(),
                 declare +
                     "VT_TARGET=kept; export VT_GONE=here\n"
                     "__varnel_env_apply\n"
                     "printf '[%s] [%s] [%s] [%s] [%s] [%s]\\n' \"$VT_TEXT\" \"${#VT_765}\" "
                     "\"${VT_766-unset}\" \"$VT_INT\" \"$VT_TARGET\" \"${VT_GONE-unset}\"\n");
  EXPECT_EQ(r.out, "[" + run + " $HOME] [765] [unset] [7] [kept] [unset]\n") << r.err;
  EXPECT_FALSE(dir.exists("pwned"));
}

// With noclobber set the journal is still emptied, so an old record is not
// applied again over what the user exported afterwards.
TEST_P(ShellHook, WithNoclobberTheUsersOwnExportStays) {
  dir.write("journal", kMark + Record("VT_LATER", "program"), 0600);
  ProcessResult r = RunInShell(shell(), dir.file("journal"), dir.path(),
                               "__varnel_env_apply 2>&1\n"
                               "echo \"after program: $VT_LATER\"\n"
                               "export VT_LATER=mine\n"
                               "__varnel_env_apply 2>&1\n"
                               "echo \"after export: $VT_LATER\"\n");
  EXPECT_EQ(r.out, "after program: program\nafter export: mine\n") << r.err;
  EXPECT_EQ(dir.read("journal"), "");
}

// A file that does not begin with the journal's mark is not applied and
// not emptied, whatever it holds.
TEST_P(ShellHook, NeverEmptiesAFileThatIsNoJournal) {
  const std::vector<std::string> files = {
      "alias ll='ls -l'\nVT_X=1\n",
      Record("VT_X", "1") + kMark,
      std::string("VARNEL_JOURNAL=11") + '\0' + Record("VT_X", "1"),
  };
  for (const std::string& bytes : files) {
    dir.write("notes.rc", bytes, 0600);
    ProcessResult r = RunInShell(shell(), dir.file("notes.rc"), dir.path(),
                                 "__varnel_env_apply\necho \"[${VT_X-unset}]\"\n");
    EXPECT_EQ(r.out, "[unset]\n") << r.err;
    EXPECT_EQ(dir.read("notes.rc"), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(BashAndZsh, ShellHook, ::testing::Values("bash", "zsh"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

// How long a step in the terminal may take; the screens are searched with
// their scrollback.
constexpr std::chrono::seconds kWait(10);

// Runs an interactive shell in tmux with the hook sourced from its start-up
// file, runs a compiled program that changes the master environment, and
// checks what the shell sees afterwards. `shell` is "bash" or "zsh".
class ShellHookTest : public SystemCommandTest {
 protected:
  void CheckShellHook(const std::string& shell);
};

void ShellHookTest::CheckShellHook(const std::string& shell) {
  TmuxTerminal tmux;
  std::string shellPath = "/bin/" + shell;
  if (!TmuxTerminal::Available() || access(shellPath.c_str(), X_OK) != 0)
    GTEST_SKIP() << "no tmux or " << shell;
  Script("tools", "vtool", "echo tool ran");
  std::string exe = Compile("T", {"SETENV 'vt_greeting' 'hi there $(touch pwned) `touch pwned`'",
                                  "SETPATH 'C:\\usr\\bin;C:\\bin;" + Dos(dir.file("tools")) + "'",
                                  "SETENV 'PROMPT_COMMAND' 'touch pwned'", "SETENV 'BAD NAME' 'x'",
                                  "SETENV 'VT_LATER' 'program'", "SETENV 'VT_GONE' ''"});
  std::string hook = std::string(VARNEL_SOURCE_DIR) + "/dist/hooks/varnel-env.sh";
  std::string master = dir.file("master.env");
  std::string rcText = "cd '" + dir.path() +
                       "'\n"
                       "PS1='$ '\n"
                       "export VT_GONE=here VARNEL_MASTER_ENV='" +
                       master +
                       "'\n"
                       ". '" +
                       hook + "'";
  std::vector<std::string> start = {"/usr/bin/env", "-i", "HOME=" + dir.path()};
  if (shell == "zsh") {
    Script("zdot", ".zshrc", rcText);
    start.insert(start.end(),
                 {"ZDOTDIR=" + dir.file("zdot"), "TERM=xterm", "PATH=/usr/bin:/bin", "zsh", "-i"});
  } else {
    std::string rc = Script("", "rc.sh", rcText);
    start.insert(start.end(),
                 {"TERM=xterm", "PATH=/usr/bin:/bin", "bash", "--noprofile", "--rcfile", rc, "-i"});
  }
  ASSERT_TRUE(tmux.Start(start));
  tmux.WaitFor("$", kWait, true);
  tmux.Keys("'" + exe + "'; echo \"ran-$((3+4))\"");
  tmux.Key("Enter");
  tmux.WaitFor("ran-7", kWait, true);
  tmux.Keys(
      "printf '[%s] [%s]\\n' \"$VT_GREETING\" \"${VT_GONE-unset}\"; vtool; echo \"done-$((1+1))\"");
  tmux.Key("Enter");
  std::string s = tmux.WaitFor("done-2", kWait, true);
  EXPECT_NE(s.find("[hi there $(touch pwned) `touch pwned`] [unset]"), std::string::npos) << s;
  EXPECT_NE(s.find("tool ran"), std::string::npos) << s;
  EXPECT_FALSE(dir.exists("pwned")) << s;
  EXPECT_EQ(dir.read("master.env"), "") << "the hook empties the file";

  // The user's own export after the program stays.
  tmux.Keys("export VT_LATER=mine; true");
  tmux.Key("Enter");
  tmux.Keys("echo \"later=$VT_LATER end-$((2+1))\"");
  tmux.Key("Enter");
  s = tmux.WaitFor("end-3", kWait, true);
  EXPECT_NE(s.find("later=mine"), std::string::npos) << s;
}

TEST_F(ShellHookTest, BashTakesUpWhatAProgramSet) { CheckShellHook("bash"); }
TEST_F(ShellHookTest, ZshTakesUpWhatAProgramSet) { CheckShellHook("zsh"); }

}  // namespace
