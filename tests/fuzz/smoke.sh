#!/bin/sh
# A short run of every fuzz target (15 seconds each by default) on the seed
# corpus; fails when a target finds a fault.
#   smoke.sh <build dir of the fuzz preset> [seconds]
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_corpus.sh" "$build" "$work/corpus" >/dev/null
status=0
for target in runtime compiler key_decoder environment archive; do
  mkdir -p "$work/run_$target"
  if (cd "$work/run_$target" &&
      "$build/bin/fuzz_$target" -max_total_time="$seconds" -artifact_prefix="$work/run_$target/" \
        "$work/corpus/$target" >"$work/$target.log" 2>&1); then
    echo "fuzz_$target: $(grep -E '^#[0-9]+.*DONE' "$work/$target.log" | tail -1)"
  else
    echo "fuzz_$target: FAULT"
    tail -40 "$work/$target.log"
    for f in "$work/run_$target"/crash-* "$work/run_$target"/leak-* "$work/run_$target"/timeout-*; do
      [ -f "$f" ] && echo "input: $(od -An -c "$f" | head -5)"
    done
    status=1
  fi
done
exit $status
