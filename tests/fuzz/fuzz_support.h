// What every fuzz target of a program needs before its first input: no
// keys on standard input, output to nowhere, a small fixed environment, no
// waits, and every input started from the directory the
// fuzzer was started in (run it in a scratch directory).
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

inline std::string& FuzzHome() {
  static std::string home;
  return home;
}

inline void FuzzQuietProcess() {
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
  // A small environment of its own (every start of a program converts it
  // into its blocks), without a master environment file or a screen dump.
  clearenv();
  setenv("COMSPEC", "C:\\bin\\sh", 1);
  // Tones and pauses logged to nowhere instead of waited for, and a fixed
  // clock, so an input runs the same way every time.
  setenv("VARNEL_SOUND_LOG", "/dev/null", 1);
  setenv("VARNEL_CLOCK", "1991-06-14 09:30:00", 1);
  char dir[4096];
  if (getcwd(dir, sizeof dir) != nullptr) FuzzHome() = dir;
  // The search path is the scratch directory alone: a case-blind search
  // of a large system directory for every inquiry would cost most of the
  // time.
  setenv("PATH", FuzzHome().c_str(), 1);
}

// Back to the fuzz target's own directory after an input that changed it.
inline void FuzzBackHome() {
  if (!FuzzHome().empty() && chdir(FuzzHome().c_str()) != 0) abort();
}
