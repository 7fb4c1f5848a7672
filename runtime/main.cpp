// ZORVIK.MDL: the runtime model. Every compiled program is a copy of this
// file with its program appended.
#include "runtime/loader.h"

int main(int argc, char** argv) { StartRuntime(argc, argv); }
