/* Starts a program N times, one after the other, and prints the mean wall
   time of one start-to-end in microseconds. Standard output of the program
   goes to /dev/null, so a compiled program runs in stream mode. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s count program\n", argv[0]);
    return 2;
  }
  int count = atoi(argv[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  char* args[] = {argv[2], NULL};
  double start = Now();
  for (int i = 0; i < count; i++) {
    pid_t pid;
    if (posix_spawn(&pid, argv[2], &actions, NULL, args, environ) != 0) {
      perror(argv[2]);
      return 1;
    }
    int status;
    waitpid(pid, &status, 0);
  }
  printf("%.1f\n", (Now() - start) / count);
  return 0;
}
