/*
 * Runs the probe in two ways and picks its results apart. Probe waits for the program to end and
 * takes the screen from a dump file in a temporary folder, while StartOnPipes returns at once, so
 * that a test can act while the program waits. There the caller closes both pipe ends and reaps
 * the process.
 */
#include "tests/platform/probe_run.h"

#include <unistd.h>

#include <utility>

#include "tests/support/screen_dump.h"

Dump ParseDump(const std::string& text) {
  Dump d;
  ScreenDump dump = ParseScreenDump(text);
  if (!dump.complete || dump.rows.size() != 25) return d;
  d.rows = dump.rows;
  d.attrs = dump.attributes;
  d.ok = true;
  return d;
}

ProbeRun Probe(const std::vector<std::string>& actions, const std::string& input,
               std::map<std::string, std::string> env) {
  TempDir dir;
  ProcessSpec spec;
  spec.program = SCREEN_PROBE;
  spec.args = actions;
  spec.input = input;
  spec.env = std::move(env);
  spec.env["VARNEL_SCREEN_DUMP"] = dir.file("screen");
  spec.unsetEnv = {"VARNEL_SOUND_LOG", "VARNEL_CLOCK"};
  ProbeRun run;
  run.result = RunProcess(spec);
  if (dir.exists("screen")) run.dump = ParseDump(dir.read("screen"));
  return run;
}

std::string CursorOf(const ProbeRun& r) {
  const std::string& e = r.result.err;
  // The last '@' counts, since each "pos" action adds a line.
  size_t at = e.rfind('@');
  return at == std::string::npos ? "" : e.substr(at, e.find('\n', at) - at);
}

pid_t StartOnPipes(const std::vector<std::string>& actions, int* in, int* out) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[0]);
    close(toChild[1]);
    close(fromChild[0]);
    close(fromChild[1]);
    std::vector<char*> argv = {const_cast<char*>(SCREEN_PROBE)};
    for (const std::string& a : actions) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(toChild[0]);
  // Without this the test's own copy would keep the pipe open and its reads would never see the
  // end.
  close(fromChild[1]);
  *in = toChild[1];
  *out = fromChild[0];
  return pid;
}
