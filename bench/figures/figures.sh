#!/bin/sh
# Every figure of speed and size beside its peer, each as a ratio measured in
# this one run, so that a change can be held against the figures before it:
#   the nested loop of runtime_loop/loop.vrl against the same loop written by
#     hand in C++ (loop_peer.cpp), by time and by instructions per inner turn,
#     and against dash running runtime_loop/loop.sh;
#   the start-up of an empty program against a static C no-op, by time,
#     instructions, system calls and page faults;
#   100,000 WRITELIN to a file against C's puts;
#   WENTRAX over 100,000 files against find;
#   the sizes of the programs against their limits;
#   how the Unix face's diagnostics and the loader grow with their input.
# Times are medians of interleaved runs, instructions come from callgrind.
#
#   figures.sh <bin dir> [self-extractor front] [rounds]
set -eu
bin=$(cd "$1" && pwd) sfx=${2:-} rounds=${3:-11}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peers, built here: static against musl where it is at hand.
if command -v musl-gcc > /dev/null 2>&1; then
  cstatic="musl-gcc -O2 -static"
  cxxstatic="musl-gcc -x c++ -std=c++20 -O2 -fno-exceptions -fno-rtti -static"
  libc=musl
else
  cstatic="cc -O2 -static"
  cxxstatic="c++ -std=c++20 -O2 -static"
  libc=glibc
fi
$cstatic -o "$work/noop" "$here/noop.c"
$cstatic -o "$work/puts_lines" "$here/puts_lines.c"
$cxxstatic -o "$work/loop_peer" "$here/loop_peer.cpp"
cc -O2 -o "$work/interleave" "$here/interleave.c"
run="$work/interleave"

# Sources end their lines with a carriage return.
compile() {
  sed 's/$/\r/' "$1" > "$work/$2.VRL"
  (cd "$work" && "$bin/DRAVOK.EXE" "$2" > /dev/null)
  [ -x "$work/$2.EXE" ] || { echo "compiling $1 failed:"; cat "$work/QELVIN.ERR"; exit 1; }
}
compile "$here/../runtime_loop/loop.vrl" LOOP
compile "$here/../runtime_loop/empty.vrl" EMPTY
compile "$here/write_lines.vrl" LINES

# Instructions of one run, by callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < /dev/null > /dev/null 2> "$work/vg"
  sed -n 's/.*Collected : *//p' "$work/vg"
}
# System calls of one run.
syscalls() {
  strace -qq -o "$work/st" "$@" < /dev/null > /dev/null
  grep -vc '^+++\|^---' "$work/st"
}
field() { sed -n "${1}p" "$2" | cut -d' ' -f"$3"; }
row() { printf '%-54s %14s %14s %8s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }
us_to_s() { awk -v u="$1" 'BEGIN { printf "%.3f s", u / 1e6 }'; }

echo "Figures (medians of $rounds interleaved runs; instructions by callgrind; peers against $libc)"
row "Measure" "Varnel" "Peer" "Ratio"

# The nested loop.
a=$("$work/LOOP.EXE" < /dev/null)
b=$("$work/loop_peer" < /dev/null)
[ "$a" = "$b" ] || { echo "the loop's results differ: Varnel '$a', C++ '$b'"; exit 1; }
"$run" "$rounds" /dev/null "$work/out" -- "$work/LOOP.EXE" -- "$work/loop_peer" > "$work/t"
vt=$(field 1 "$work/t" 1) pt=$(field 2 "$work/t" 1)
row "nested loop, time (peer: C++)" "$(us_to_s "$vt")" "$(us_to_s "$pt")" "$(ratio "$vt" "$pt")"
vi=$(( $(instructions "$work/LOOP.EXE") - $(instructions "$work/EMPTY.EXE") ))
pi=$(( $(instructions "$work/loop_peer") - $(instructions "$work/loop_peer" start-up-only) ))
vi=$((vi / 1000000)) pi=$((pi / 1000000))
row "nested loop, instructions per inner turn" "$vi" "$pi" "$(ratio "$vi" "$pi")"
if command -v dash > /dev/null 2>&1; then
  "$run" 3 /dev/null "$work/out" -- "$work/LOOP.EXE" -- dash "$here/../runtime_loop/loop.sh" > "$work/t"
  row "same loop, time (peer: dash)" "$(us_to_s "$(field 1 "$work/t" 1)")" \
    "$(us_to_s "$(field 2 "$work/t" 1)")" "$(ratio "$(field 1 "$work/t" 1)" "$(field 2 "$work/t" 1)")"
fi

# Start-up of the empty program.
starts=$((rounds * 30))
"$run" "$starts" /dev/null /dev/null -- "$work/EMPTY.EXE" -- "$work/noop" > "$work/t"
vt=$(field 1 "$work/t" 1) pt=$(field 2 "$work/t" 1)
row "start-up of an empty program, time (us)" "$vt" "$pt" "$(ratio "$vt" "$pt")"
vi=$(instructions "$work/EMPTY.EXE") pi=$(instructions "$work/noop")
row "start-up, instructions" "$vi" "$pi" "$(ratio "$vi" "$pi")"
vs=$(syscalls "$work/EMPTY.EXE") ps=$(syscalls "$work/noop")
row "start-up, system calls" "$vs" "$ps" "$(ratio "$vs" "$ps")"
vf=$(field 1 "$work/t" 2) pf=$(field 2 "$work/t" 2)
row "start-up, page faults" "$vf" "$pf" "$(ratio "$vf" "$pf")"

# WRITELIN to a file.
"$work/LINES.EXE" < /dev/null > "$work/lines.varnel"
"$work/puts_lines" > "$work/lines.c"
cmp -s "$work/lines.varnel" "$work/lines.c" || { echo "the written lines differ from puts'"; exit 1; }
"$run" "$rounds" /dev/null "$work/lines.out" -- "$work/LINES.EXE" -- "$work/puts_lines" > "$work/t"
vt=$(field 1 "$work/t" 1) pt=$(field 2 "$work/t" 1)
row "100,000 WRITELIN to a file (peer: puts)" "$(us_to_s "$vt")" "$(us_to_s "$pt")" "$(ratio "$vt" "$pt")"

# WENTRAX over 100,000 files on a drive of its own: 100 folders of 1,000
# files, none of them the product's, answered Y to go on and N to the
# confirmation of each file. The drive is mapped and the current directory
# lies inside it, so nothing outside the tree is looked at.
drive="$work/drive"
mkdir "$drive"
(cd "$drive" && for d in $(seq 100); do mkdir "D$d"; (cd "D$d" && seq -f 'F%g.TXT' 1000 | xargs touch); done)
printf 'YN' > "$work/yn"
(cd "$drive" && VARNEL_DRIVE_X="$drive" "$run" 5 "$work/yn" "$work/out" -- "$bin/WENTRAX.EXE" -- find "$drive") > "$work/t"
vt=$(field 1 "$work/t" 1) pt=$(field 2 "$work/t" 1)
row "WENTRAX over 100,000 files (peer: find)" "$(us_to_s "$vt")" "$(us_to_s "$pt")" "$(ratio "$vt" "$pt")"
rm -rf "$drive"

# Sizes against their limits.
size_row() {
  [ -f "$2" ] || return 0
  n=$(wc -c < "$2")
  kind=$(file -b "$2" | grep -o 'statically linked\|dynamically linked\|not stripped\|stripped' | tr '\n' ' ' | sed 's/ $//')
  row "$1 ($kind)" "$n B" "limit $3 B" "$(ratio "$n" "$3")"
}
size_row "DRAVOK.EXE" "$bin/DRAVOK.EXE" 262144
size_row "WENTRAX.EXE" "$bin/WENTRAX.EXE" 262144
size_row "ZORVIK.MDL" "$bin/ZORVIK.MDL" 131072
[ -n "$sfx" ] && size_row "self-extractor's front" "$sfx" 131072
m=$(wc -c < "$bin/ZORVIK.MDL")
[ -n "$sfx" ] && [ -f "$sfx" ] && row "self-extractor's front (peer: ZORVIK.MDL)" "$(wc -c < "$sfx") B" "$m B" "$(ratio "$(wc -c < "$sfx")" "$m")"

# Growth: time at four times the input against four times the time at one
# (a ratio near 1 is linear, near 4 quadratic).
# The Unix face's diagnostics: a reserved keyword on every line warns once.
warnings() {
  yes '?COMSPEC' | head -n "$1" > "$work/W$1.VRL"
  "$run" 3 /dev/null "$work/out" -- "$bin/dravok" -o "$work/W$1.EXE" "$work/W$1.VRL" > "$work/t" 2> /dev/null || true
  field 1 "$work/t" 1
}
w1=$(warnings 15000) w4=$(warnings 60000)
row "dravok, 60,000 warnings (peer: 4 x 15,000)" "$(us_to_s "$w4")" "$(us_to_s $((4 * ${w1%.*})))" \
  "$(ratio "$w4" "$((4 * ${w1%.*}))")"
# The loader: instructions per command of a program of about 10,000
# commands (the command area's most) against one of 2,500.
loaded() {
  { i=0; while [ $i -lt "$1" ]; do echo 'BREAKON'; i=$((i + 1)); done; } > "$work/big.vrl"
  compile "$work/big.vrl" "BIG$1"
  instructions "$work/BIG$1.EXE"
}
l0=$(instructions "$work/EMPTY.EXE") l1=$(loaded 2500) l4=$(loaded 10000)
row "loading, instructions a command (peer: 2,500)" "$(((l4 - l0) / 10000))" "$(((l1 - l0) / 2500))" \
  "$(ratio $(((l4 - l0) / 10000)) $(((l1 - l0) / 2500)))"

# The DOS model, where DOSBox is at hand.
if command -v dosbox > /dev/null 2>&1 && [ -f "$bin/ZORVIK16.MDL" ]; then
  sh "$here/../dos_loop/run.sh" "$bin" "$here/../runtime_loop/loop.vrl" | sed 's/^/DOS: /'
fi
