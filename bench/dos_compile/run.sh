#!/bin/sh
# DRAVOK16.EXE in headless DOSBox (dynamic core, cycles=max): its size, the
# wall time of compiling a 1,000-line source (DOSBox's start-up taken off,
# best of three), and, from DRAVOKM.EXE, the largest block DOS can still
# give at the end of compiling the largest program the format allows, as
# a Varnel source and as a batch file. Every compile is checked against
# DRAVOK.EXE --target=dos on Linux.
#   run.sh <bin dir> <DRAVOKM.EXE>
set -eu
bin=$1 memory_build=$2
command -v dosbox >/dev/null 2>&1 || { echo "dosbox is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1,000 lines of an ordinary program: declarations, assignments, texts,
# comparisons, jumps forward and back, labels, comments and blank lines.
awk 'BEGIN {
  for (i = 1; i <= 40; i++) printf "VARIABLE V%d 40 \x27start %d\x27\r\n", i, i
  n = 40
  for (b = 1; n < 999; b++) {
    lines[1] = sprintf("LABEL L%d", b)
    lines[2] = sprintf("; block %d", b)
    lines[3] = sprintf("SETVAR V%d \x27text of block %d\x27", b % 40 + 1, b)
    lines[4] = sprintf("CONCAT V%d V%d", (b + 1) % 40 + 1, b % 40 + 1)
    lines[5] = sprintf("COMPARE V%d V%d L%d L%d L%d", b % 40 + 1, (b + 3) % 40 + 1, b, b + 1, b + 1)
    lines[6] = sprintf("WRITELIN \x27line %d\x27", b)
    lines[7] = sprintf("GOTO L%d", b + 1)
    lines[8] = ""
    for (k = 1; k <= 8 && n < 999; k++) { printf "%s\r\n", lines[k]; n++ }
  }
  printf "LABEL L%d\r\n", b
}' > "$work/LINES.VRL"
# The largest program the format allows (as the DOS tests build it).
awk 'BEGIN {
  for (i = 1; i <= 251; i++) printf "VARIABLE V%d 255\r\n", i
  printf "SETVAR V1 \x27abc\x27\r\nGOTO LATE\r\nLABEL EARLY\r\n"
  for (i = 0; i < 8150; i++) printf "SETVAR V%d V1\r\n", 2 + i % 250
  printf "CONCAT V251 V2\r\nWRITELIN V251\r\nHALT 7\r\nLABEL LATE\r\n"
  printf "CONCAT V1 \x27def\x27\r\nGOTO EARLY\r\n"
}' > "$work/BIG.VRL"
# The largest batch file the format allows: 2,000 ECHO lines fill the
# variable area, a remark after each takes the file to 150 KB.
awk 'BEGIN {
  printf "@ECHO OFF\r\n"
  for (i = 0; i < 2000; i++)
    printf "ECHO line %d of the batch file\r\nREM %s %d\r\n", i,
      "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr", i
}' > "$work/BIGBAT.BAT"

mkdir "$work/linux"
cp "$work/LINES.VRL" "$work/BIG.VRL" "$work/BIGBAT.BAT" "$work/linux/"
(cd "$work/linux" && "$bin/DRAVOK.EXE" LINES --target=dos > /dev/null &&
  "$bin/DRAVOK.EXE" BIG --target=dos > /dev/null &&
  "$bin/DRAVOK.EXE" BIGBAT.BAT --target=dos > /dev/null) ||
  { echo "the Linux compile failed:"; cat "$work/linux/QELVIN.ERR"; exit 1; }

cp "$bin/DRAVOK16.EXE" "$work/DRAVOK.EXE"
cp "$memory_build" "$work/DRAVOKM.EXE"
cp "$bin/ZORVIK16.MDL" "$work/ZORVIK.MDL"
. "$(dirname "$0")/../dosbox_timing.sh"
dosbox_conf
# Each run starts without the executable, so that no question waits.
printf '@ECHO OFF\r\nIF EXIST LINES.EXE DEL LINES.EXE\r\nDRAVOK LINES < NUL > LINES.SCR\r\n' \
  > "$work/LINES.BAT"
printf '@ECHO OFF\r\nIF EXIST BIG.EXE DEL BIG.EXE\r\nDRAVOKM BIG < NUL > BIG.SCR\r\n' > "$work/BIG.BAT"
printf '@ECHO OFF\r\nIF EXIST BIGBAT.EXE DEL BIGBAT.EXE\r\nDRAVOKM BIGBAT.BAT < NUL > BIGBAT.SCR\r\nCOPY MEMORY.TXT BATMEM.TXT > NUL\r\n' \
  > "$work/BATCH.BAT"
printf '@ECHO OFF\r\nIF EXIST LINES.EXE DEL LINES.EXE\r\n' > "$work/EMPTY.BAT"

start_ms=$(dosbox_least EMPTY.BAT)
lines_ms=$(dosbox_least LINES.BAT)
batch_ms=$(dosbox_ms BATCH.BAT)
big_ms=$(dosbox_ms BIG.BAT)
for p in LINES BIG BIGBAT; do
  cmp -s "$work/$p.EXE" "$work/linux/$p.EXE" ||
    { echo "$p.EXE differs from the Linux compiler's"; tr -d '\r' < "$work/$p.SCR"; exit 1; }
done
free=$(sed -n 1p "$work/MEMORY.TXT" | tr -d '\r')
store=$(sed -n 2p "$work/MEMORY.TXT" | tr -d '\r')
heap=$(sed -n 3p "$work/MEMORY.TXT" | tr -d '\r')
bat_free=$(sed -n 1p "$work/BATMEM.TXT" | tr -d '\r')
bat_store=$(sed -n 2p "$work/BATMEM.TXT" | tr -d '\r')
echo "DRAVOK16.EXE $(wc -c < "$bin/DRAVOK16.EXE") bytes"
printf '  %-52s %8s ms\n' "1,000-line source in DOSBox (start-up taken off)" $((lines_ms - start_ms)) \
  "largest program (8,410 lines) in DOSBox" $((big_ms - start_ms)) \
  "largest batch file (4,001 lines, 150 KB) in DOSBox" $((batch_ms - start_ms))
echo "  at the end of the largest compile: $free bytes free in DOS's largest block,"
echo "  the store $store bytes, the heap $heap bytes of the data segment"
echo "  at the end of the largest batch file's compile: $bat_free bytes free, the store $bat_store bytes"
