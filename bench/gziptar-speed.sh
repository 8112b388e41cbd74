#!/bin/sh
# Extraction speed of a .tgz of about 300 MB: the engine (through archive-bench) against `tar xzf` and `bsdtar xf`,
# side by side on the same input. Inputs live in a temporary folder, never in git.
#   bench/gziptar-speed.sh [BUILD-FOLDER]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=${BRONTAL_BIN:-$build/bin}
engine=$bin/libBrontalExplorerEngine.so
[ -f "$engine" ] || { echo "build the engine first: $engine is missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/gziptar-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Input: mixed text and random data, about 300 MB of .tgz.
mkdir -p "$work/src"
i=0
while [ $i -lt 12 ]; do
  head -c 20000000 /dev/urandom > "$work/src/random$i.bin"
  seq 1 2600000 | sed "s/^/line $i /" > "$work/src/text$i.txt"
  i=$((i + 1))
done
tar -C "$work/src" -czf "$work/input.tgz" .
rm -rf "$work/src"
size=$(stat -c %s "$work/input.tgz")

if [ ! -x "$bin/archive-bench" ]; then
  echo "build archive-bench first (cmake --build build --target archive-bench)" >&2
  exit 1
fi
ours="$bin/archive-bench extract $work/input.tgz"
label=archive-bench

seconds() {  # the best wall time of three runs of "$@", each into a fresh folder
  best=
  for run in 1 2 3; do
    rm -rf "$work/out" && mkdir "$work/out"
    sync
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

echo "input: $(echo "$size / 1048576" | bc) MB .tgz"
t_ours=$(seconds sh -c "$ours $work/out")
t_tar=$(seconds tar -C "$work/out" -xzf "$work/input.tgz")
echo "engine ($label): ${t_ours}s"
echo "tar xzf:          ${t_tar}s   ratio $(echo "scale=2; $t_ours / $t_tar" | bc)"
if command -v bsdtar > /dev/null; then
  t_bsd=$(seconds bsdtar -C "$work/out" -xf "$work/input.tgz")
  echo "bsdtar xf:        ${t_bsd}s   ratio $(echo "scale=2; $t_ours / $t_bsd" | bc)"
else
  echo "bsdtar xf:        not installed (package libarchive-tools)"
fi
