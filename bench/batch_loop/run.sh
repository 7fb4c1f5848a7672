#!/bin/sh
# LOOP.BAT: a GOTO loop that SHIFTs through 40 parameters, then 20 times
# 30 rounds of a FOR over 10 words (counters made of x's end them): about
# 2,700 batch lines and 6,000 commands of the FOR. On Linux a compiled program's line LOOP runs it in
# the program itself; DOSBox runs it in its shell. Wall times, DOSBox's
# own start-up taken off. The batch file writes its result into OUT.TXT
# (DOSBox's shell redirects no batch file's output).
#   run.sh <bin dir>
set -eu
bin=$1
command -v dosbox >/dev/null 2>&1 || { echo "dosbox is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args="a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9 0 A B C D"
inner=$(printf 'x%.0s' $(seq 30))
outer=$(printf 'x%.0s' $(seq 20))
cat > "$work/LOOP.BAT" <<BAT
@ECHO OFF
:NEXT
IF "%1"=="" GOTO ROUNDS
SET LAST=%1
SHIFT
GOTO NEXT
:ROUNDS
SET OUTER=
:OUTER
SET INNER=
:INNER
FOR %%W IN (a b c d e f g h i j) DO SET WORD=%%W
SET INNER=%INNER%x
IF NOT "%INNER%"=="$inner" GOTO INNER
SET OUTER=%OUTER%x
IF NOT "%OUTER%"=="$outer" GOTO OUTER
ECHO %LAST% %WORD% done> OUT.TXT
BAT
sed -i 's/$/\r/' "$work/LOOP.BAT"
printf "LOOP '%s'\r\n" "$args" > "$work/RUN.VRL"
(cd "$work" && "$bin/DRAVOK.EXE" RUN > /dev/null)
[ -x "$work/RUN.EXE" ] || { echo "compiling failed:"; cat "$work/QELVIN.ERR"; exit 1; }

. "$(dirname "$0")/../dosbox_timing.sh"
dosbox_conf
printf '@ECHO OFF\r\nLOOP %s\r\n' "$args" > "$work/RUNLOOP.BAT"
printf '@ECHO OFF\r\n' > "$work/EMPTY.BAT"

best=""
for i in 1 2 3; do
  t0=$(now)
  (cd "$work" && env -u COMSPEC ./RUN.EXE < /dev/null)
  t1=$(now)
  ms=$(((t1 - t0) / 1000000))
  [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
done
linux_out=$(tr -d '\r' < "$work/OUT.TXT")
rm "$work/OUT.TXT"
start_ms=$(dosbox_least EMPTY.BAT)
dos_ms=$(dosbox_least RUNLOOP.BAT)
dos_out=$(tr -d '\r' < "$work/OUT.TXT")
# DOSBox's shell has no FOR: it reports the line and goes on, so only
# the SHIFT loop's result is the same there.
if [ "${dos_out%% *}" != "${linux_out%% *}" ] || [ "$linux_out" != "D j done" ]; then
  echo "results differ: Linux '$linux_out', DOSBox '$dos_out'"
  exit 1
fi
echo "batch loop (FOR, GOTO with SHIFT): 2,700 lines, 6,000 FOR commands (DOSBox: no FOR)"
printf '  %-48s %6s ms\n' "Linux, in the program (best of 3)" "$best" \
  "DOSBox's shell (best of 3, start-up taken off)" $((dos_ms - start_ms))
