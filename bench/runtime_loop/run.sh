#!/bin/sh
# The runtime model's size, the runtime's speed against the POSIX shells,
# and a compiled program's start-up against a static C program that does
# nothing.
#   run.sh <bin dir> <nothing program> <startup timer> [repeats]
set -eu
bin=$1 nothing=$2 timer=$3 repeats=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sources end their lines with a carriage return.
compile() {
  sed 's/$/\r/' "$here/$1.vrl" > "$work/$2.VRL"
  (cd "$work" && "$bin/DRAVOK.EXE" "$2" > /dev/null)
  [ -x "$work/$2.EXE" ] || { echo "compiling $1.vrl failed:"; cat "$work/QELVIN.ERR"; exit 1; }
}

now() { date +%s%N; }

# Best wall time in milliseconds of `repeats` runs of a command.
best() {
  b=""
  i=0
  while [ $i -lt "$repeats" ]; do
    t0=$(now)
    "$@" > "$work/out" < /dev/null
    t1=$(now)
    t=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    i=$((i + 1))
  done
  echo "$b"
}

# The link map of the model lies in <build>/maps beside <build>/bin.
sh "$here/model_size.sh" "$bin/ZORVIK.MDL" "$bin/../maps/ZORVIK.MDL.map"

compile loop LOOP
compile empty EMPTY

rt_out=$("$work/LOOP.EXE" < /dev/null)
sh_out=$(dash "$here/loop.sh")
if [ "$rt_out" != "$sh_out" ]; then
  echo "results differ: runtime '$rt_out', shell '$sh_out'"
  exit 1
fi

rt=$(best "$work/LOOP.EXE")
da=$(best dash "$here/loop.sh")
ba=$(best bash "$here/loop.sh")
echo "nested loop, about 6 million commands (best of $repeats)"
printf '  %-22s %8s ms\n' "compiled program" "$rt" "dash" "$da" "bash" "$ba"
awk -v rt="$rt" -v da="$da" -v ba="$ba" 'BEGIN {
  if (rt < 1) rt = 1
  printf "  runtime is %.1fx faster than dash, %.1fx faster than bash\n", da / rt, ba / rt }'

starts=500
pe=$("$timer" $starts "$work/EMPTY.EXE")
pn=$("$timer" $starts "$nothing")
echo "start-up, mean of $starts starts"
printf '  %-22s %8s us\n' "compiled empty program" "$pe" "static C program" "$pn"
awk -v pe="$pe" -v pn="$pn" 'BEGIN { printf "  start-up takes %.2fx the static C program\n", pe / pn }'
