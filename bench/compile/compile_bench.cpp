// Times the compiler's passes, from pass 1 to the written program bytes, on
// generated sources of 1,000, 10,000 and 30,000 statements with many
// distinct variables, literals and labels, and reports the peak memory of
// each size (every size runs in a child process of its own).
//
// The sources stay valid programs: VarIds of variables and literals never
// meet and both areas stay below 64 KiB, so the run ends with the bytes of a
// complete program. Mix per 100 statements: 30 VARIABLE, 30 LABEL, 8 GOTO to
// a label further down (resolved in pass 2), 5 WRITE of a new literal and a
// variable, 27 reserved keywords with operands.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/program_writer.h"
#include "compiler/compiler_state.h"
#include "compiler/driver.h"
#include "compiler/executable_builder.h"
#include "compiler/source_input.h"

namespace {

std::string Generate(int statements) {
  std::string src;
  int var = 0, label = 0, lit = 0;
  for (int i = 0; i < statements; i++) {
    int kind = i % 100;
    if (kind < 30) {
      src += "VARIABLE VAR" + std::to_string(var++) + " 1\r\n";
    } else if (kind < 60) {
      src += "LABEL LBL" + std::to_string(label++) + "\r\n";
    } else if (kind < 68) {
      src += "GOTO LBL" + std::to_string(label + 5) + "\r\n";
    } else if (kind < 73) {
      src += "WRITE 'T" + std::to_string(lit++) + "' VAR" + std::to_string(var > 0 ? var - 1 : 0) + "\r\n";
    } else {
      src += "ADD VAR" + std::to_string(var) + " 1\r\n";
    }
  }
  for (int k = label; k < label + 6; k++) src += "LABEL LBL" + std::to_string(k) + "\r\n";
  return src;
}

bool Discard(void* context, const uint8_t*, uint32_t count) {
  *static_cast<uint64_t*>(context) += count;
  return true;
}

// One compile of the source; returns false when it did not yield a program.
bool CompileOnce(const std::string& src, uint64_t* bytes) {
  auto s = std::make_unique<CompilerState>();
  ByteText screen;
  s->screenCapture = &screen;
  s->outputName = "BENCH.EXE";
  SourceFromMemory(s->source, reinterpret_cast<const uint8_t*>(src.data()),
                   static_cast<uint32_t>(src.size()));
  CompileSource(*s);
  if (s->errorFlag) {
    std::fprintf(stderr, "%s", screen.substr(0, 2000).c_str());
    return false;
  }
  ProgramSink sink = {bytes, Discard};
  return WriteCompiledProgram(*s, sink, 0);
}

constexpr int kRounds = 15;

int RunSize(int statements) {
  std::string src = Generate(statements);
  double best = 1e30;
  uint64_t bytes = 0;
  for (int round = 0; round < kRounds; round++) {
    bytes = 0;
    auto start = std::chrono::steady_clock::now();
    if (!CompileOnce(src, &bytes)) return 1;
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%6d statements  %8.2f ms (best of %d)  %7lu KiB peak  %6llu program bytes\n",
              statements, best, kRounds, static_cast<unsigned long>(usage.ru_maxrss),
              static_cast<unsigned long long>(bytes));
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return RunSize(std::atoi(argv[1]));
  const int sizes[] = {1000, 10000, 30000};
  for (int size : sizes) {
    pid_t child = fork();
    if (child == 0) _exit(RunSize(size));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "size %d failed\n", size);
      return 1;
    }
  }
  return 0;
}
