// The command line of the Unix face: dravok [options] SOURCE, with GNU
// conventions (short options that can be bundled, long options that can be
// abbreviated to a unique prefix, "--" to end the options, options and the
// source in any order).
#pragma once
#include "common/byte_text.h"
#include "common/record_array.h"

struct UnixOptions {
  ByteText source;
  ByteText output;       // -o; empty: the source without its extension
  bool listing = false;     // --listing or --map
  ByteText listingFile;  // --listing=FILE; empty: QELVIN.ERR beside the output
  bool map = false;
  bool quiet = false;
  ByteText model;   // --model=FILE
  ByteText target;  // --target=NAME
  bool fromBatch = false;  // --from=bat
  bool fromVrl = false;    // --from=vrl: a Varnel source whatever its name
  bool emitVrl = false;    // --emit-vrl
  bool help = false;
  bool version = false;
  ByteText error;  // a usage error; empty when the line is sound
};

UnixOptions ParseUnixOptions(const RecordArray<ByteText>& args);

// The text of --help.
extern const char* const kUnixUsage;
