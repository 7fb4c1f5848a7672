#!/bin/sh
# Builds the seed corpora of the fuzz targets from the examples, the
# distribution sources, the benchmark sources and the seeds kept here.
#   make_corpus.sh <build dir with bin/DRAVOK.EXE> <corpus dir>
# Gives <corpus dir>/compiler, runtime, key_decoder, environment and archive.
set -eu
# Both folders as absolute paths: the programs are compiled from inside a
# scratch folder, where a relative name would point elsewhere.
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
dravok=$build/bin/DRAVOK.EXE
mkdir -p "$out/compiler" "$out/runtime" "$out/key_decoder" "$out/environment" "$out/archive"

# Sources: every source of the tree.
for f in "$src"/examples/*.VRL "$src"/dist/*.VRL "$src"/bench/*/*.vrl "$src"/tests/fuzz/seeds/*.VRL \
         "$src"/dist/*.BAT "$src"/tests/fuzz/seeds/*.BAT; do
  [ -f "$f" ] && cp "$f" "$out/compiler/$(basename "$f")"
done

# Programs: each source compiled against a 64-byte stand-in model (an ELF
# magic of a class the compiler's fit check leaves alone); the model is then
# cut off and the trailer set to 0, so an input is just the program.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '\177ELF\001MODEL STAND-IN FOR THE SEED CORPUS.........................' > "$work/ZORVIK.MDL"
for f in "$out"/compiler/*; do
  name=$(basename "$f" | tr 'a-z' 'A-Z' | sed 's/\.VRL$//')
  cp "$f" "$work/$name.VRL"
  (cd "$work" && "$dravok" "$name.VRL" </dev/null >/dev/null 2>&1) || true
  if [ -f "$work/$name.EXE" ]; then
    size=$(wc -c < "$work/$name.EXE")
    tail -c $((size - 64)) "$work/$name.EXE" | head -c $((size - 68)) > "$out/runtime/$name"
    printf '\000\000\000\000' >> "$out/runtime/$name"
  fi
done

# Keys: the first byte picks the mode (odd: stream), the second is the byte
# at which the wait runs out.
k=$out/key_decoder
printf '\000\033\033[A\033[1;5B\033OP\033[15;3~\033[Z\033x\033' > "$k/terminal_keys"
printf '\000\000abc\303\251\342\226\223\177\033[200~\033[99;99;99X' > "$k/terminal_text"
printf '\001\000line\r\nnext\nnul\000;end\r' > "$k/stream_lines"
printf '\001\377\342\224\200\360\237\230\200\300\200' > "$k/stream_utf8"

# Environment: name length, value length, block size (low, high), name,
# value, block.
e=$out/environment
printf '\004\003\100\000PATHC:\\PATH=A:\\\000COMSPEC=C:\\SH\000\000' > "$e/replace"
printf '\003\000\040\000abcX=1\000ABC=2\000ABC=3\000\000' > "$e/remove_first"
printf '\001\005\020\000Zvalue0123456789ABCDEF' > "$e/no_closing_string"
printf '\002\004\014\000X=pathQ=1\000\000' > "$e/just_room"
# Archives: a short text packed by another LZH tool with each header level
# and method, where one is at hand; else one stored member of level 0 made
# here (header size, checksum, method, sizes, time, attribute, level, name,
# CRC, the bytes, the end mark).
a=$out/archive
printf 'WRITELIN "one line"\r\nWRITELIN "and one more line, one more line"\r\n' > "$work/TEXT.VRL"
if command -v lha >/dev/null 2>&1; then
  for options in a0o5q a1o6q a2o7q a2zq; do
    (cd "$work" && lha "$options" "$options.lzh" TEXT.VRL >/dev/null 2>&1) && cp "$work/$options.lzh" "$a/$options"
  done
fi
printf '\027\270-lh0-\002\000\000\000\002\000\000\000\000\000\000\000\040\000\001X\357\356hi\000' > "$a/stored_level0"

echo "corpus in $out: $(ls "$out/compiler" | wc -l) sources, $(ls "$out/runtime" | wc -l) programs"
