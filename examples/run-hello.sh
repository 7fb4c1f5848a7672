#!/bin/sh
# Compiles the bundled example WORDS.VRL with the DRAVOK.EXE of a build and
# runs the new WORDS.EXE in stream mode, with a few lines typed for it.
# The build is ../build beside this folder, or the one VARNEL_BUILD names.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${VARNEL_BUILD:-$here/../build}
dravok=$build/bin/DRAVOK.EXE
if [ ! -x "$dravok" ]; then
  echo "run-hello.sh: $dravok not found; build first:" >&2
  echo "  cmake --workflow --preset default" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cp "$here/WORDS.VRL" "$work/"
cd "$work"

echo "== DRAVOK WORDS.VRL"
"$dravok" WORDS.VRL </dev/null | cat
if [ ! -f WORDS.EXE ]; then
  echo "run-hello.sh: the compile failed; its listing QELVIN.ERR follows" >&2
  cat QELVIN.ERR >&2
  exit 1
fi

echo
echo "== WORDS.EXE, with Hello, 42 and an empty line typed"
printf 'Hello\n42\n\n' | ./WORDS.EXE | cat
