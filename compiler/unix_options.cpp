/*
 * Turns the argument list into a UnixOptions in one pass from left to right. ParseUnixOptions
 * sorts each argument into operand, long option or short cluster; TakeLong and TakeShort then tell
 * it how many arguments they used, one or two, and pass switches on to Apply. The first usage
 * error is kept in the result and ends the pass. Nothing is printed here, so the caller has to
 * look at the error field before it uses the rest.
 */
#include "compiler/unix_options.h"

const char* const kUnixUsage =
    "Usage: dravok [OPTION]... SOURCE\n"
    "Compile the Varnel source SOURCE into a stand-alone executable.\n"
    "With SOURCE -, read the source from standard input (-o is then needed).\n"
    "\n"
    "  -o FILE            write the executable to FILE (default: SOURCE without\n"
    "                     its extension, in the folder of SOURCE; with\n"
    "                     --target=dos, that name and .EXE)\n"
    "  -m, --map          write the listing with the map of literals, variables\n"
    "                     and labels\n"
    "      --listing[=FILE]  write the listing to FILE (default: QELVIN.ERR\n"
    "                     beside the executable)\n"
    "  -q, --quiet        do not print the summary line\n"
    "      --from=bat     read SOURCE as a batch file (the default for a name\n"
    "                     ending in .BAT, in any case)\n"
    "      --emit-vrl     with a batch file: write the translated program as\n"
    "                     Varnel source (to -o FILE, or SOURCE with .vrl) and\n"
    "                     build no executable\n"
    "      --model=FILE   build on the runtime model FILE\n"
    "      --target=dos   build a DOS executable on ZORVIK16.MDL\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "      --             end of the options\n"
    "\n"
    "Diagnostics go to standard error as SOURCE:LINE:COLUMN: error: TEXT or\n"
    "SOURCE:LINE:COLUMN: warning: TEXT, each followed by the source line and\n"
    "a caret under the column.\n"
    "Exit status: 0 executable written, 1 errors in the source, 2 usage error\n"
    "or failure (files, model, table space).\n";

namespace {

// A kOptional value is accepted only after "=", while a kRequired one may also be the next
// argument.
enum class Argument { kNone, kOptional, kRequired };

struct LongOption {
  const char* name;
  Argument argument;
};

// FindLong tries prefixes against this whole table, so a new name can make an abbreviation
// ambiguous: "--m" already fits both map and model, while "--ma" is still map.
const LongOption kLongOptions[] = {
    {"emit-vrl", Argument::kNone}, {"from", Argument::kRequired},
    {"help", Argument::kNone},    {"listing", Argument::kOptional},
    {"map", Argument::kNone},     {"model", Argument::kRequired},
    {"quiet", Argument::kNone},   {"target", Argument::kRequired},
    {"version", Argument::kNone},
};

// The names must match those in kLongOptions; one without a line here would be accepted and do
// nothing. model, target and from dereference value, which holds because they are kRequired and
// TakeLong calls this for them only with a value.
void Apply(UnixOptions& o, const ByteText& name, const ByteText* value) {
  if (name == "help") o.help = true;
  if (name == "version") o.version = true;
  if (name == "map") o.map = o.listing = true;
  if (name == "quiet") o.quiet = true;
  if (name == "listing") {
    o.listing = true;
    if (value != nullptr) o.listingFile = *value;
  }
  if (name == "model") o.model = *value;
  if (name == "target") o.target = *value;
  if (name == "emit-vrl") o.emitVrl = true;
  if (name == "from") {
    if (*value == "bat" || *value == "BAT")
      o.fromBatch = true;
    else if (*value == "vrl" || *value == "VRL")
      o.fromVrl = true;
    else
      o.error = "unknown source kind '" + *value + "' for --from (bat or vrl)";
  }
}

// The long option a name or a unique prefix of one stands for; nullptr
// with the error set when there is none or more than one.
const LongOption* FindLong(const ByteText& name, ByteText& error) {
  const LongOption* found = nullptr;
  ByteText candidates;
  int matches = 0;
  for (const LongOption& opt : kLongOptions) {
    ByteText full = opt.name;
    // An exact name wins before prefixes are counted, so an option whose name begins another one's
    // can still be given in full.
    if (full == name) return &opt;
    if (!full.starts_with(name.c_str())) continue;
    found = &opt;
    matches++;
    candidates += " '--" + full + "'";
  }
  if (matches == 1) return found;
  error = matches == 0 ? "unrecognized option '--" + name + "'"
                       : "option '--" + name + "' is ambiguous; possibilities:" + candidates;
  return nullptr;
}

// One "--name[=value]" argument; `next` is the argument after it, taken for
// a required value not given with "=". Returns how many arguments it used.
size_t TakeLong(UnixOptions& o, const ByteText& arg, const ByteText* next) {
  size_t eq = arg.find('=');
  // For "--from=bat" eq is 6: the name is the 4 characters from index 2 and the value starts at
  // index 7. The "=" cannot come before index 2, as the argument begins with two hyphens.
  ByteText name = arg.substr(2, eq == ByteText::npos ? ByteText::npos : eq - 2);
  const LongOption* opt = FindLong(name, o.error);
  if (opt == nullptr) return 1;
  // Messages use the full name from the table, so "--mod" without a value is reported as
  // '--model'.
  ByteText full = ByteText("--") + opt->name;
  if (eq != ByteText::npos) {
    if (opt->argument == Argument::kNone) {
      o.error = "option '" + full + "' doesn't allow an argument";
      return 1;
    }
    ByteText value = arg.substr(eq + 1);
    Apply(o, opt->name, &value);
    return 1;
  }
  // The next argument is not tried as an optional value: in "--listing prog" the word prog stays
  // an operand.
  if (opt->argument != Argument::kRequired) {
    Apply(o, opt->name, nullptr);
    return 1;
  }
  if (next == nullptr) {
    o.error = "option '" + full + "' requires an argument";
    return 1;
  }
  // Taken as it stands, even when it begins with a hyphen.
  Apply(o, opt->name, next);
  return 2;
}

// A cluster of short options ("-mq", "-ofile", "-o file").
size_t TakeShort(UnixOptions& o, const ByteText& arg, const ByteText* next) {
  // In "-mqofile" m and q are switches and o takes the rest, "file", as its value. In "-mqo"
  // nothing follows the o, so the next argument is the value and two are used.
  for (size_t i = 1; i < arg.size(); i++) {
    char c = arg[i];
    if (c == 'm')
      Apply(o, "map", nullptr);
    else if (c == 'q')
      Apply(o, "quiet", nullptr);
    else if (c == 'h')
      Apply(o, "help", nullptr);
    else if (c == 'o') {
      if (i + 1 < arg.size()) {
        o.output = arg.substr(i + 1);
        return 1;
      }
      if (next == nullptr) {
        o.error = "option requires an argument -- 'o'";
        return 1;
      }
      o.output = *next;
      return 2;
    } else {
      o.error = ByteText("invalid option -- '") + c + "'";
      return 1;
    }
  }
  return 1;
}

}  // namespace

UnixOptions ParseUnixOptions(const RecordArray<ByteText>& args) {
  UnixOptions o;
  RecordArray<ByteText> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size() && o.error.empty();) {
    const ByteText& arg = args[i];
    const ByteText* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
    // A lone "-" is shorter than two characters and so counts as an operand, which lets it name
    // standard input.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      i++;
    } else if (arg == "--") {
      optionsEnded = true;
      i++;
    } else if (arg[1] == '-') {
      i += TakeLong(o, arg, next);
    } else {
      i += TakeShort(o, arg, next);
    }
  }
  // Help and version need no source, so the operand checks are skipped for them. An error may be
  // set together with either flag.
  if (!o.error.empty() || o.help || o.version) return o;
  if (operands.empty())
    o.error = "no source file given";
  else if (operands.size() > 1)
    o.error = "extra operand '" + operands[1] + "'";
  else
    o.source = operands[0];
  return o;
}
