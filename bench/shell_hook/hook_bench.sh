#!/bin/sh
# Time of the shell hook applying journals of 5,000 and 100,000 records (a
# thousand names, each recorded again and again), in bash and zsh, and of
# the largest journal a program writes (256 names, 64 KiB). Each figure is
# the time of one __varnel_env_apply, the median of three runs.
#
#   hook_bench.sh [HOOK]        HOOK: dist/hooks/varnel-env.sh by default
set -eu
here=$(cd "$(dirname "$0")" && pwd)
hook=${1:-$here/../../dist/hooks/varnel-env.sh}
hook=$(cd "$(dirname "$hook")" && pwd)/$(basename "$hook")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# journal FILE RECORDS NAMES VALUE_LENGTH
journal() {
  awk -v n="$2" -v names="$3" -v len="$4" 'BEGIN {
    v = sprintf("%" len "s", ""); gsub(/ /, "v", v)
    printf "VARNEL_JOURNAL=1%c", 0
    for (i = 0; i < n; i++) printf "VB_NAME%d=%s%d%c", i % names, v, i, 0
  }' >"$1"
}
journal "$work/j5000" 5000 1000 8
journal "$work/j100000" 100000 1000 8
journal "$work/largest" 256 256 230

for shell in bash zsh; do
  command -v "$shell" >/dev/null 2>&1 || continue
  for j in j5000 j100000 largest; do
    times=""
    for run in 1 2 3; do
      cp "$work/$j" "$work/journal"
      t=$("$shell" -c '
        [ -n "${ZSH_VERSION-}" ] && zmodload zsh/datetime
        export VARNEL_MASTER_ENV=$1; . "$2"
        s=$EPOCHREALTIME; __varnel_env_apply; e=$EPOCHREALTIME
        echo "$s $e"' sh "$work/journal" "$hook" | awk '{ printf "%.3f", $2 - $1 }')
      times="$times $t"
    done
    median=$(printf '%s\n' $times | sort -n | sed -n 2p)
    printf '%-5s %-8s %8s s\n' "$shell" "$j" "$median"
  done
done
