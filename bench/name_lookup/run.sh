#!/bin/sh
# Name look-ups that read a whole folder: lookup.vrl looks up 2,000 names
# that are not the host's exact names in a folder of 10,000 files (ASCII
# names, and a tenth of them with a character beyond ASCII), so that every
# look-up compares each of the folder's entries. Wall time, best of 5 (most
# of it the kernel's reading of the folder), and the program's own
# instructions per entry compared, by callgrind.
#   run.sh <bin dir>
set -eu
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed 's/$/\r/' "$here/lookup.vrl" > "$work/LOOKUP.VRL"
(cd "$work" && "$bin/DRAVOK.EXE" LOOKUP > /dev/null)
[ -x "$work/LOOKUP.EXE" ] || { echo "compiling failed:"; cat "$work/QELVIN.ERR"; exit 1; }
mkdir "$work/dir"
(cd "$work/dir" && seq -f 'F%g.TXT' 9000 | xargs touch && seq -f 'É%g.TXT' 1000 | xargs touch)

best=""
for i in 1 2 3 4 5; do
  t0=$(date +%s%N)
  out=$(cd "$work/dir" && "$work/LOOKUP.EXE" < /dev/null)
  t1=$(date +%s%N)
  us=$(((t1 - t0) / 1000))
  [ -z "$best" ] || [ "$us" -lt "$best" ] && best=$us
done
[ "$out" = "0" ] || { echo "the look-ups went wrong: '$out'"; exit 1; }
echo "name look-ups reading a whole folder: 2,000 in a folder of 10,000 files"
printf '  %-40s %8s ms\n' "time (best of 5)" $((best / 1000))
printf '  %-40s %8s ns\n' "time per entry compared" $((best * 1000 / 20000000))
if command -v valgrind > /dev/null 2>&1; then
  (cd "$work/dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$work/LOOKUP.EXE" \
    < /dev/null > /dev/null 2> "$work/vg")
  ir=$(sed -n 's/.*Collected : *//p' "$work/vg")
  printf '  %-40s %8s\n' "instructions per entry compared" $((ir / 20000000))
fi
