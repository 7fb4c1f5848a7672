/* The peer of WRITELIN to a file: the same line written 100,000 times by C's
   puts. */
#include <stdio.h>

int main(void) {
  for (int i = 0; i < 100000; i++) puts("The quick brown fox jumps over the lazy dog");
  return 0;
}
