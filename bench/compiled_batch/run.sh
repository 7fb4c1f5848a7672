#!/bin/sh
# LOOP.BAT: for each of 16 parameters (SHIFT), 12 times 12 rounds of a
# counter made of x's kept in the environment (SET, %NAME%, IF ==, GOTO):
# 2,304 rounds, about 7,000 batch lines. The counters stay short: a DOS
# program's own copy of the environment has little room to grow. Timed
# four ways, best of three each: compiled by dravok and run on Linux; run
# as a batch file by the command interpreter inside a program on Linux;
# compiled for DOS and run in DOSBox; run by DOSBox's own shell (DOSBox's
# start-up taken off). Every run writes its result into OUT.TXT, which is
# compared. DOSBox's cycles=max starts slow and speeds up while a program
# keeps the processor busy, which weighs on an emulated program and not on
# DOSBox's own shell (native code): the DOS figures are also given after a
# warm-up program in the same session, whose own time is taken off, and
# with a fixed cycle count, where no speed governor weighs on either.
#   run.sh <bin dir>
set -eu
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args="a b c d e f g h i j k l m n o p"
x12=$(printf 'x%.0s' $(seq 12))
cat > "$work/LOOP.BAT" <<BAT
@ECHO OFF
:NEXT
IF "%1"=="" GOTO END
SET LAST=%1
SHIFT
SET OUTER=
:OUTER
SET INNER=
:INNER
SET INNER=%INNER%x
IF NOT "%INNER%"=="$x12" GOTO INNER
SET OUTER=%OUTER%x
IF NOT "%OUTER%"=="$x12" GOTO OUTER
GOTO NEXT
:END
ECHO %LAST% %OUTER% done> OUT.TXT
BAT
sed -i 's/$/\r/' "$work/LOOP.BAT"
(cd "$work" && "$bin/dravok" -q -o LOOPC LOOP.BAT && "$bin/dravok" -q --target=dos -o LOOPC.EXE LOOP.BAT)
printf "LOOP '%s'\r\n" "$args" > "$work/RUN.VRL"
(cd "$work" && "$bin/DRAVOK.EXE" RUN > /dev/null)

. "$(dirname "$0")/../dosbox_timing.sh"
linux_ms() {
  best=""
  for i in 1 2 3; do
    t0=$(now)
    (cd "$work" && env -u COMSPEC -u VARNEL_MASTER_ENV "$@" < /dev/null > /dev/null)
    t1=$(now)
    ms=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
compiled=$(linux_ms ./LOOPC $args)
compiled_out=$(tr -d '\r' < "$work/OUT.TXT")
interpreted=$(linux_ms ./RUN.EXE)
interpreted_out=$(tr -d '\r' < "$work/OUT.TXT")
[ "$compiled_out" = "p $x12 done" ] && [ "$interpreted_out" = "p $x12 done" ] ||
  { echo "results differ: compiled '$compiled_out', interpreted '$interpreted_out'"; exit 1; }
echo "batch loop (16 parameters by SHIFT, 2,304 rounds of SET, IF ==, GOTO): about 7,000 lines"
printf '  %-52s %6s ms\n' "Linux, compiled by dravok (best of 3)" "$compiled" \
  "Linux, the batch file in the program's interpreter" "$interpreted"

command -v dosbox >/dev/null 2>&1 || { echo "  (dosbox is not installed: no DOS figures)"; exit 0; }
dosbox_conf
printf '@ECHO OFF\r\nLOOP %s\r\n' "$args" > "$work/RUNLOOP.BAT"
printf '@ECHO OFF\r\nLOOPC.EXE %s\r\n' "$args" > "$work/RUNC.BAT"
printf '@ECHO OFF\r\n' > "$work/EMPTY.BAT"
# The warm-up: about a second of counting in a compiled program.
cat > "$work/WARM.VRL" <<'VRL'
VARIABLE I 200
VARIABLE J 200
VARIABLE N 5
LABEL L1
CONCAT I 'x'
SETVAR J ''
LABEL L2
CONCAT J 'x'
LENGTH N J
COMPARE N 150 E2 L2 E2
LABEL E2
LENGTH N I
COMPARE N 150 E1 L1 E1
LABEL E1
VRL
(cd "$work" && "$bin/dravok" -q --target=dos -o WARM.EXE WARM.VRL)
printf '@ECHO OFF\r\nWARM\r\n' > "$work/WARMUP.BAT"
printf '@ECHO OFF\r\nWARM\r\nLOOPC.EXE %s\r\n' "$args" > "$work/WARMC.BAT"
printf '@ECHO OFF\r\nWARM\r\nCALL LOOP %s\r\n' "$args" > "$work/WARMS.BAT"
start_ms=$(dosbox_least EMPTY.BAT)
rm -f "$work/OUT.TXT"
dos_compiled=$(dosbox_least RUNC.BAT)
dos_compiled_out=$(tr -d '\r' < "$work/OUT.TXT" 2>/dev/null || true)
rm -f "$work/OUT.TXT"
dos_shell=$(dosbox_least RUNLOOP.BAT)
dos_shell_out=$(tr -d '\r' < "$work/OUT.TXT" 2>/dev/null || true)
[ "$dos_compiled_out" = "p $x12 done" ] && [ "$dos_shell_out" = "p $x12 done" ] ||
  { echo "DOSBox results differ: compiled '$dos_compiled_out', shell '$dos_shell_out'"; exit 1; }
printf '  %-52s %6s ms\n' "DOSBox, compiled for DOS (start-up taken off)" $((dos_compiled - start_ms)) \
  "DOSBox, the batch file in DOSBox's shell (the same)" $((dos_shell - start_ms))
warm_ms=$(dosbox_least WARMUP.BAT)
warm_compiled=$(dosbox_least WARMC.BAT)
warm_shell=$(dosbox_least WARMS.BAT)
printf '  %-52s %6s ms\n' "DOSBox warmed up, compiled for DOS" $((warm_compiled - warm_ms)) \
  "DOSBox warmed up, the batch file in DOSBox's shell" $((warm_shell - warm_ms))
dosbox_conf "fixed 300000"
# Here the compiled loop is shorter than the spread of DOSBox's own start-up,
# so whole runs are shown beside the empty one.
fixed_start=$(dosbox_least EMPTY.BAT)
fixed_compiled=$(dosbox_least RUNC.BAT)
fixed_shell=$(dosbox_least RUNLOOP.BAT)
echo "  DOSBox at cycles=fixed 300000, whole runs (best of 3):"
printf '    %-50s %6s ms\n' "an empty batch file" "$fixed_start" \
  "compiled for DOS" "$fixed_compiled" "the batch file in DOSBox's shell" "$fixed_shell"
