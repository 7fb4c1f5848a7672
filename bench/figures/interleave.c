/* Runs several commands in turn, round after round, and prints for each the
   median wall time of one run in microseconds and the median of its page
   faults. Interleaving the rounds spreads the swings of a shared machine
   over every command alike.

     interleave ROUNDS INPUT OUTPUT -- COMMAND ARGS... [-- COMMAND ARGS...]...

   Every run reads INPUT and writes OUTPUT (truncated first); standard error
   is kept. One line per command: "<median us> <median faults>". */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static int Ascending(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : (x > y ? 1 : 0);
}

static double Median(double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, Ascending);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc < 6 || strcmp(argv[4], "--") != 0) {
    fprintf(stderr, "usage: %s ROUNDS INPUT OUTPUT -- COMMAND... [-- COMMAND...]...\n", argv[0]);
    return 2;
  }
  int rounds = atoi(argv[1]);
  if (rounds < 1) rounds = 1;
  const char* input = argv[2];
  const char* output = argv[3];
  char** commands[64];
  int count = 0;
  for (int i = 4; i < argc && count < 64; i++) {
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      if (i + 1 < argc) commands[count++] = &argv[i + 1];
    }
  }
  double* times = calloc((size_t)(rounds * count), sizeof *times);
  double* faults = calloc((size_t)(rounds * count), sizeof *faults);
  if (times == NULL || faults == NULL) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (int r = 0; r < rounds; r++) {
    for (int c = 0; c < count; c++) {
      pid_t pid;
      double start = Now();
      if (posix_spawnp(&pid, commands[c][0], &actions, NULL, commands[c], environ) != 0) {
        perror(commands[c][0]);
        return 1;
      }
      int status;
      struct rusage usage;
      wait4(pid, &status, 0, &usage);
      times[c * rounds + r] = Now() - start;
      faults[c * rounds + r] = (double)(usage.ru_minflt + usage.ru_majflt);
    }
  }
  for (int c = 0; c < count; c++)
    printf("%.1f %.0f\n", Median(times + c * rounds, rounds), Median(faults + c * rounds, rounds));
  return 0;
}
