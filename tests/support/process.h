// Test support: run a program as a child with arguments, extra environment,
// a working directory and bytes on standard input; collect what it wrote
// and how it ended.
#pragma once
#include <map>
#include <string>
#include <vector>

struct ProcessResult {
  std::string out;   // standard output
  std::string err;   // standard error
  int exitCode = -1; // exit status, or -1 when ended by a signal
  int signal = 0;    // the signal that ended it, if any
};

struct ProcessSpec {
  std::string program;                     // host path
  std::vector<std::string> args;           // argv[1] on
  std::map<std::string, std::string> env;  // set on top of the test's environment
  std::vector<std::string> unsetEnv;       // removed from it
  std::string cwd;                         // empty: the test's own
  std::string input;                       // standard input bytes
  int timeoutSeconds = 20;                 // killed after this
};

ProcessResult RunProcess(const ProcessSpec& spec);

// A fresh temporary directory, removed with everything in it by the
// destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes, int mode = 0644) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
