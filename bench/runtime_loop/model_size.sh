#!/bin/sh
# The runtime model's size: its bytes, the sections by `size`, and from the
# link map the bytes each library or object put into the file (and into
# zero-filled memory, which takes no room in the file).
#   model_size.sh <model> [link map]
set -eu
model=$1 map=${2:-}
echo "runtime model $(basename "$model"): $(wc -c < "$model") bytes (limit 131072)"
size "$model" | sed 's/^/  /'
[ -n "$map" ] && [ -f "$map" ] || exit 0
echo "  by input, from $(basename "$map") (file bytes / zero-filled bytes):"
awk '
  function hex(s,   i, n, c) {
    n = 0
    for (i = 3; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", tolower(substr(s, i, 1))) - 1
    return n
  }
  /^Linker script and memory map/ { on = 1; next }
  !on { next }
  # An input section: " .name 0xaddr 0xsize file", or the name alone on a
  # line and the rest on the next.
  /^ \.[^ ]+$/ { pending = $1; next }
  {
    if ($1 ~ /^\./ && $2 ~ /^0x/ && $3 ~ /^0x/ && NF >= 4) { sec = $1; addr = $2; sz = $3; file = $4 }
    else if (pending != "" && $1 ~ /^0x/ && $2 ~ /^0x/ && NF >= 3) { sec = pending; addr = $1; sz = $2; file = $3 }
    else { pending = ""; next }
    pending = ""
    if (sec ~ /^\.(debug|comment|note\.gnu\.build)/ || hex(addr) == 0) next
    n = hex(sz)
    if (file ~ /\.a\(/) { sub(/\(.*/, "", file) }
    sub(/.*\//, "", file)
    if (sec ~ /^\.t?bss/) zero[file] += n; else bytes[file] += n
    seen[file] = 1
  }
  END {
    for (f in seen) printf "    %8d %8d  %s\n", bytes[f], zero[f], f
  }' "$map" | sort -rn
