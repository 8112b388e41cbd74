#!/bin/bash
# Speed of the search program's walk (search-bench) against find and unzip on
# the same inputs, side by side in one run, best of three. Inputs are generated
# under a temporary folder and removed at the end.
# Usage: bench/searchzips-speed.sh [BUILD_DIR]   (or BRONTAL_BIN=<bin folder>)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${BRONTAL_BIN:-$(realpath "${1:-$root/build}")/bin}/search-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/searchzips-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT

best() {  # best of three wall-clock times of a command, in seconds
  local best=999999 t
  for _ in 1 2 3; do
    local start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    t=$(echo "$(date +%s.%N) - $start" | bc)
    best=$(echo "if ($t < $best) $t else $best" | bc)
  done
  printf '%.3f' "$best"
}

echo "making inputs in $work ..."
python3 - "$work" <<'PY'
import os, random, sys, zipfile
work = sys.argv[1]
random.seed(30)
# (a) 1,000 archives of 20-200 entries; one in ten holds readme.txt in a subfolder.
a = os.path.join(work, "A")
for i in range(1000):
    folder = os.path.join(a, "set%02d" % (i % 40))
    os.makedirs(folder, exist_ok=True)
    with zipfile.ZipFile(os.path.join(folder, "archive%04d.zip" % i), "w") as z:
        for j in range(random.randint(20, 200)):
            z.writestr("src/module%d/file%03d.c" % (j % 7, j), b"x" * random.randint(0, 64))
        if i % 10 == 0:
            z.writestr("docs/sub/readme.txt", b"read me")
# (b) 100,000 files in a tree, one in fifty a ZIP.
b = os.path.join(work, "B")
small = open(os.path.join(a, "set00", "archive0000.zip"), "rb").read()
for i in range(100000):
    folder = os.path.join(b, "d%02d" % (i % 50), "e%02d" % (i // 50 % 40))
    if i < 2000:
        os.makedirs(folder, exist_ok=True)
    if i % 50 == 7:
        open(os.path.join(folder, "pack%06d.zip" % i), "wb").write(small)
    else:
        open(os.path.join(folder, "file%06d.dat" % i), "wb").write(b"." * (i % 3))
PY

ours_a=$("$bench" "$work/A" --contains readme.txt | awk '{print $3}' | sort)
theirs_a=$(find "$work/A" -iname '*.zip' -exec unzip -qql {} '*readme.txt' \; -print 2>/dev/null \
  | grep -v '^ ' | sort)
[ "$ours_a" = "$theirs_a" ] || { echo "contains search: the archives found differ" >&2; exit 1; }
ours_b=$("$bench" "$work/B" | awk '{print $3}' | sort)
theirs_b=$(find "$work/B" -iname '*.zip' -size +0 -printf '%p\n' | sort)
[ "$ours_b" = "$theirs_b" ] || { echo "name and size walk: the archives found differ" >&2; exit 1; }
echo "found: $(echo "$ours_a" | wc -l) archives holding readme.txt, $(echo "$ours_b" | wc -l) archives in the tree"

t1=$(best "$bench" "$work/A" --contains readme.txt)
t2=$(best find "$work/A" -iname '*.zip' -exec unzip -qql {} '*readme.txt' \; -print)
t3=$(best "$bench" "$work/B")
t4=$(best find "$work/B" -iname '*.zip' -size +0 -printf '%s %T@ %p\n')
printf '%-28s search-bench %7ss   find+unzip %7ss   ratio %s (goal <= 0.1)\n' \
  "contains search (a)" "$t1" "$t2" "$(echo "scale=3; $t1 / $t2" | bc)"
printf '%-28s search-bench %7ss   find       %7ss   ratio %s (goal <= 1.0)\n' \
  "name and size walk (b)" "$t3" "$t4" "$(echo "scale=3; $t3 / $t4" | bc)"
