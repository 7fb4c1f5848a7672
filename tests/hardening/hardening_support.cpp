/*
 * Runs shell lines through RunProcess, probes for private mounts with one, and supplies quoted
 * words and sorted folder listings.
 */
#include "tests/hardening/hardening_support.h"

#include <dirent.h>

#include <algorithm>

ProcessResult Shell(const std::string& script, const std::string& cwd,
                    const std::vector<std::string>& args, const std::string& input,
                    int timeoutSeconds) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  // The word after the script becomes $0, so args begin at $1.
  spec.args = {"-c", script, "sh"};
  for (const std::string& a : args) spec.args.push_back(a);
  spec.cwd = cwd;
  spec.input = input;
  spec.unsetEnv = {"VARNEL_SCREEN_DUMP", "VARNEL_MASTER_ENV"};
  spec.timeoutSeconds = timeoutSeconds;
  return RunProcess(spec);
}

bool PrivateMountsWork() {
  TempDir d;
  // The touch proves the tmpfs writable; the mount ends with its namespace.
  ProcessResult r = Shell("unshare -rm sh -c 'mount -t tmpfs -o size=64k none \"$1\" && touch \"$1\"/x' sh " +
                              Quote(d.path()),
                          d.path());
  return r.exitCode == 0;
}

std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  // A folder that cannot be opened looks the same as an empty one.
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // Single quotes cannot hold a quote, so the word closes, adds an escaped one and reopens: a'b
    // becomes 'a'\''b'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}
