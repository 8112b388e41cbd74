#!/bin/sh
# Extraction speed of the CHM reader against `7z x` on a CHM of some megabytes,
# side by side on the same input. Needs chmcmd (fp-utils) and 7z/7zz. Uses
# archive-bench when the build has it, else a small driver that goes through the
# engine library's export the same way.
#   bench/chm-speed.sh [build folder, default build] [generated pages, default 1200]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
pages=${2:-1200}
seven=$(command -v 7z || command -v 7zz)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The input: the fixture project with many generated pages.
project="$work/project"
cp -r "$root/engine/chm/tests/fixtures/project" "$project"
python3 "$root/engine/chm/tests/fixtures/generate-pages.py" "$project/gen" "$pages" varied
{
  printf '[OPTIONS]\nCompiled file=bench.chm\nDefault topic=index.html\nTitle=Bench\n\n[FILES]\n'
  printf 'index.html\nsub/page.html\n'
  (cd "$project" && find gen -type f | sort)
} > "$project/bench.hhp"
(cd "$project" && chmcmd --no-html-scan bench.hhp > /dev/null 2>&1)
archive="$project/bench.chm"

cmake --build "$build" --target BrontalExplorerEngine > /dev/null 2>&1
if [ -x "$build/bin/archive-bench" ]; then
  ours() { "$build/bin/archive-bench" extract "$archive" "$1" > /dev/null; }
  how="archive-bench"
else
  c++ -std=c++20 -O2 -I"$root/engine" -I"$root/common" "$root/bench/ChmExtractDriver.cpp" \
    "$root/common/ResultCodes.cpp" -ldl -o "$work/driver"
  ours() { "$work/driver" "$build/bin/libBrontalExplorerEngine.so" "$archive" "$1"; }
  how="engine export driver"
fi
theirs() { "$seven" x -y -o"$1" "$archive" > /dev/null; }

# Best of three wall-clock runs, in seconds.
best() {
  best_time=""
  for run in 1 2 3; do
    rm -rf "$work/out-$1"
    start=$(date +%s.%N)
    "$1" "$work/out-$1"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best_time" ] || [ "$(echo "$t < $best_time" | bc)" = 1 ]; then best_time=$t; fi
  done
  echo "$best_time"
}

t_ours=$(best ours)
t_theirs=$(best theirs)
diff -r "$work/out-ours" "$work/out-theirs" > /dev/null || { echo "outputs differ" >&2; exit 1; }
size=$(du -sb "$work/out-ours" | cut -f1)
echo "input: $(stat -c %s "$archive") bytes CHM, $size bytes of pages ($pages generated)"
echo "ours ($how): ${t_ours}s   7z x: ${t_theirs}s   ratio ours/7z: $(echo "scale=2; $t_ours / $t_theirs" | bc)"
