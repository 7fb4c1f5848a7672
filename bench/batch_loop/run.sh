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

cat > "$work/dosbox.conf" <<'CONF'
[cpu]
core=dynamic
cycles=max
[sblaster]
sbtype=none
[speaker]
pcspeaker=false
[midi]
mpu401=none
CONF
printf '@ECHO OFF\r\nLOOP %s\r\n' "$args" > "$work/RUNLOOP.BAT"
printf '@ECHO OFF\r\n' > "$work/EMPTY.BAT"

now() { date +%s%N; }
dosbox_ms() {
  t0=$(now)
  HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 dosbox -conf "$work/dosbox.conf" \
    -c "mount c $work" -c "c:" -c "CALL $1" -c exit > /dev/null 2>&1
  t1=$(now)
  echo $(((t1 - t0) / 1000000))
}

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
# DOSBox's start-up varies by tens of milliseconds: the best of three
# runs of each.
least() { best_of=""; for i in 1 2 3; do v=$(dosbox_ms "$1"); if [ -z "$best_of" ] || [ "$v" -lt "$best_of" ]; then best_of=$v; fi; done; echo "$best_of"; }
start_ms=$(least EMPTY.BAT)
dos_ms=$(least RUNLOOP.BAT)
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
