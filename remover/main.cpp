// WENTRAX: removes the product's distribution files from the current drive.
#include "platform/platform.h"
#include "remover/remover.h"

int main(int argc, char** argv) {
  PlatStart(argc, argv);
  PlatExit(RunRemover());
}
