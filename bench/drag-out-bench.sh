#!/bin/sh
# Dragging every entry of a 20,000-entry archive out of the list (first request
# to URI list) beside archive-bench extracting the same entries.
#   bench/drag-out-bench.sh [BUILD_DIR] [ENTRIES]   (or BRONTAL_BIN=<bin folder>)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=${BRONTAL_BIN:-$build/bin}
count=${2:-20000}
work=$(mktemp -d "${TMPDIR:-/tmp}/brontal-drag-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$count" <<'PY'
import sys, zipfile
work, count = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(work + "/many.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(count):
        z.writestr("dir%03d/file%06d.txt" % (i // 500, i), ("line %d\n" % i) * 20)
PY

for round in 1 2 3; do
  rm -rf "$work/a" "$work/b"; mkdir "$work/a" "$work/b"
  /usr/bin/time -f "archive-bench extract  %e s" "$bin/archive-bench" extract "$work/many.zip" "$work/a" > /dev/null
  /usr/bin/time -f "drag-out-bench whole run (listing included)  %e s" "$bin/drag-out-bench" "$work/many.zip" "$work/b/"
done
