#!/bin/sh
# Compiles a hello program, the first program of README.md, with the
# compiler of a build and runs it with a name typed for it.
# The build is ../build beside this folder, or the one VARNEL_BUILD names.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${VARNEL_BUILD:-$here/../build}
dravok=$build/bin/dravok
if [ ! -x "$dravok" ]; then
  echo "run-hello.sh: $dravok not found; build first:" >&2
  echo "  cmake --workflow --preset default" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
cat > hello.vrl <<'VRL'
VARIABLE NAME 20
WRITE "Your name? "
READSTR NAME
WRITE "Hello, "
WRITELIN NAME
HALT 0
VRL

echo "== dravok hello.vrl"
cat hello.vrl
"$dravok" hello.vrl </dev/null

echo
echo "== ./hello, with Ann typed"
printf 'Ann\n' | ./hello
