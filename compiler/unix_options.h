// The command line of the Unix face: dravok [options] SOURCE, with GNU
// conventions (short options that can be bundled, long options that can be
// abbreviated to a unique prefix, "--" to end the options, options and the
// source in any order).
#pragma once
#include <string>
#include <vector>

struct UnixOptions {
  std::string source;
  std::string output;       // -o; empty: the source without its extension
  bool listing = false;     // --listing or --map
  std::string listingFile;  // --listing=FILE; empty: QELVIN.ERR beside the output
  bool map = false;
  bool quiet = false;
  std::string model;   // --model=FILE
  std::string target;  // --target=NAME
  bool fromBatch = false;  // --from=bat
  bool fromVrl = false;    // --from=vrl: a Varnel source whatever its name
  bool emitVrl = false;    // --emit-vrl
  bool help = false;
  bool version = false;
  std::string error;  // a usage error; empty when the line is sound
};

UnixOptions ParseUnixOptions(const std::vector<std::string>& args);

// The text of --help.
extern const char* const kUnixUsage;
