# Shared by the benchmarks that time a run in headless DOSBox. Source it
# with $work set to the folder that DOSBox mounts as C:.
#   dosbox_conf [CYCLES] writes $work/dosbox.conf: fastest core, no sound,
#                        cycles=max unless CYCLES is given ("fixed 300000")
#   dosbox_ms BATCH      wall milliseconds of one run of BATCH in DOSBox
#   dosbox_least BATCH   the best of three runs (DOSBox's start-up varies by
#                        tens of milliseconds)
now() { date +%s%N; }
dosbox_conf() {
  cat > "$work/dosbox.conf" <<CONF
[cpu]
core=dynamic
cycles=${1:-max}
[sblaster]
sbtype=none
[speaker]
pcspeaker=false
[midi]
mpu401=none
CONF
}
dosbox_ms() {
  t0=$(now)
  HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 dosbox -conf "$work/dosbox.conf" \
    -c "mount c $work" -c "c:" -c "CALL $1" -c exit > /dev/null 2>&1
  t1=$(now)
  echo $(((t1 - t0) / 1000000))
}
dosbox_least() {
  best_of=""
  for i in 1 2 3; do
    v=$(dosbox_ms "$1")
    if [ -z "$best_of" ] || [ "$v" -lt "$best_of" ]; then best_of=$v; fi
  done
  echo "$best_of"
}
