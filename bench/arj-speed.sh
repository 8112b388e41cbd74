#!/bin/sh
# Testing speed of the ARJ reader against `arj t`, methods 1 and 4, on about
# 100 MB of mixed text and binary data made in a temporary folder.
#   bench/arj-speed.sh [BUILD-FOLDER]     default: build
# Uses `archive-bench test` when the build has it, else bench/ArjTestDriver.cpp
# (compiled here) over the engine library. Prints the best of three runs each.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d /tmp/arj-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT
command -v arj >/dev/null || { echo "arj is not installed" >&2; exit 1; }

if [ -x "$build/bin/archive-bench" ]; then
  ours() { "$build/bin/archive-bench" test "$1" >/dev/null; }
  how="archive-bench test"
else
  c++ -std=c++20 -O2 -I"$root/engine" -I"$root/common" "$root/bench/ArjTestDriver.cpp" \
    "$root/common/ResultCodes.cpp" -ldl -o "$work/driver"
  engine="$build/bin/libBrontalExplorerEngine.so"
  [ -f "$engine" ] || { echo "build BrontalExplorerEngine first" >&2; exit 1; }
  ours() { "$work/driver" "$engine" "$1"; }
  how="ArjTestDriver over the engine library"
fi

# About 100 MB: generated prose, a copy of system binaries and libraries, and
# some incompressible bytes.
mkdir -p "$work/data"
python3 - "$work/data/prose.txt" <<'PY'
import random, sys
rng = random.Random(5)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randrange(2, 10)))
         for _ in range(5000)]
with open(sys.argv[1], 'w') as out:
    size = 0
    while size < 50_000_000:
        line = ' '.join(rng.choice(words) for _ in range(rng.randrange(5, 15))) + '\n'
        out.write(line)
        size += len(line)
PY
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size +200k 2>/dev/null | head -60 |
  while read -r f; do cat "$f"; done | head -c 40000000 > "$work/data/binaries.bin"
head -c 10000000 /dev/urandom > "$work/data/random.bin"

best() {  # best wall time of three runs of "$@", in seconds
  b=""
  for _ in 1 2 3; do
    s=$(date +%s.%N)
    "$@"
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

echo "input: $(du -sb "$work/data" | cut -f1) bytes; ours through $how"
for m in 1 4; do
  (cd "$work/data" && arj a -m$m -y "$work/m$m.arj" '*' >/dev/null)
  size=$(stat -c %s "$work/m$m.arj")
  theirs=$(best sh -c "arj t -y '$work/m$m.arj' >/dev/null")
  mine=$(best ours "$work/m$m.arj")
  ratio=$(echo "scale=2; $theirs / $mine" | bc)
  echo "method $m: archive $size bytes; arj t ${theirs}s; ours ${mine}s; arj/ours = ${ratio}x"
done
