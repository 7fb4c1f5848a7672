#!/bin/sh
# The nested-loop program on Linux and in DOSBox (dynamic core, cycles=max):
# wall times, DOSBox's own start-up taken off.
#   run.sh <bin dir> <loop.vrl>
set -eu
bin=$1 source=$2
command -v dosbox >/dev/null 2>&1 || { echo "dosbox is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed 's/$/\r/' "$source" > "$work/LOOP.VRL"
(cd "$work" && "$bin/DRAVOK.EXE" LOOP > /dev/null)
[ -x "$work/LOOP.EXE" ] || { echo "compiling the loop failed:"; cat "$work/QELVIN.ERR"; exit 1; }

# The DOS executable: the DOS model, the bytes after the Linux model, and a
# trailer that holds the DOS model's size.
m=$(wc -c < "$bin/ZORVIK.MDL")
d=$(wc -c < "$bin/ZORVIK16.MDL")
e=$(wc -c < "$work/LOOP.EXE")
le32() { printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) \
  $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
{
  cat "$bin/ZORVIK16.MDL"
  tail -c +$((m + 1)) "$work/LOOP.EXE" | head -c $((e - m - 4))
  le32 "$d"
} > "$work/LOOPDOS.EXE"

. "$(dirname "$0")/../dosbox_timing.sh"
dosbox_conf
printf '@ECHO OFF\r\nLOOPDOS > OUT.TXT\r\n' > "$work/RUN.BAT"
printf '@ECHO OFF\r\n' > "$work/EMPTY.BAT"


t0=$(now)
linux_out=$("$work/LOOP.EXE" < /dev/null)
t1=$(now)
linux_ms=$(((t1 - t0) / 1000000))
start_ms=$(dosbox_ms EMPTY.BAT)
dos_ms=$(dosbox_ms RUN.BAT)
dos_out=$(tr -d '\r' < "$work/OUT.TXT")
if [ "$dos_out" != "$linux_out" ]; then
  echo "results differ: Linux '$linux_out', DOS '$dos_out'"
  exit 1
fi
echo "nested loop, about 6 million commands"
printf '  %-30s %8s ms\n' "Linux" "$linux_ms" "DOSBox (start-up taken off)" $((dos_ms - start_ms))
echo "  DOS model $d bytes, DOS program $(wc -c < "$work/LOOPDOS.EXE") bytes"
