/* The peer of a compiled program's start-up: a static C program that does
   nothing. */
int main(void) { return 0; }
