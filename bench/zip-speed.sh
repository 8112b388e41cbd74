#!/bin/bash
# Speed of archive-bench against the standard tools on the same inputs, side by
# side in one run. Inputs are generated under a temporary folder (default /tmp)
# and removed at the end. Usage: bench/zip-speed.sh [BUILD_DIR] [read|write|boost|all]
# (or BRONTAL_BIN=<bin folder>)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${BRONTAL_BIN:-$(realpath "${1:-$root/build}")/bin}/archive-bench
what=${2:-all}
sz=$(command -v 7z || command -v 7zz)
work=$(mktemp -d "${TMPDIR:-/tmp}/zip-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

best() {  # best of N (BEST_OF, default 3) wall-clock times of a command, in seconds
  local best=999999 t
  for _ in $(seq "${BEST_OF:-3}"); do
    rm -rf out
    local start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    t=$(echo "$(date +%s.%N) - $start" | bc)
    best=$(echo "if ($t < $best) $t else $best" | bc)
  done
  printf '%.3f' "$best"
}

row() {  # label, ours, theirs...
  local label=$1 ours=$2
  shift 2
  printf '%-34s archive-bench %7ss' "$label" "$ours"
  while [ $# -gt 0 ]; do
    printf '   %s %7ss (ratio %.2f)' "$1" "$2" "$(echo "$ours / $2" | bc -l)"
    shift 2
  done
  echo
}

make_inputs() {
  mkdir -p small big
  python3 - <<'PY'
import os, random
random.seed(7)
words = [("w%d" % i) for i in range(5000)]
for d in range(200):
    os.makedirs("small/d%03d" % d, exist_ok=True)
    for f in range(100):
        n = random.randint(200, 6000)
        text = " ".join(random.choice(words) for _ in range(n // 5))
        open("small/d%03d/f%03d.txt" % (d, f), "w").write(text[:n])
PY
  for i in 1 2 3; do head -c 75000000 /dev/urandom | base64 -w 100 > big/file$i.txt; done
  zip -qr small.zip small
  zip -qr big.zip big
  python3 - <<'PY'
import zipfile
with zipfile.ZipFile("many.zip", "w", zipfile.ZIP_STORED) as z:
    for i in range(100000):
        z.writestr("dir%03d/entry%06d.txt" % (i // 1000, i), b"")
PY
}

read_side() {
  # Ours on every core, then on the calling thread alone (BRONTAL_ZIP_WORKERS=1).
  local one="env BRONTAL_ZIP_WORKERS=1 $bench"
  row "extract 20,000 small files" "$(best "$bench" extract small.zip out)" \
    "unzip -qq" "$(best unzip -qq small.zip -d out)" "7z x" "$(best "$sz" x -y -oout small.zip)" \
    "ours, 1 worker" "$(best $one extract small.zip out)"
  row "extract 3 files of 100 MB" "$(best "$bench" extract big.zip out)" \
    "unzip -qq" "$(best unzip -qq big.zip -d out)" "7z x" "$(best "$sz" x -y -oout big.zip)" \
    "ours, 1 worker" "$(best $one extract big.zip out)"
  row "list 100,000 entries" "$(best "$bench" list many.zip)" "unzip -Z1" "$(best unzip -Z1 many.zip)"
  row "test 20,000 small files" "$(best "$bench" test small.zip)" "unzip -tqq" "$(best unzip -tqq small.zip)" \
    "ours, 1 worker" "$(best $one test small.zip)"
}

write_side() {
  rm -f ours.zip zip.zip 7z.zip
  local ours theirs seven
  ours=$(best bash -c "rm -f ours.zip && '$bench' add ours.zip --level 5 small big")
  theirs=$(best bash -c "rm -f zip.zip && zip -q -5 -r zip.zip small big")
  seven=$(best bash -c "rm -f 7z.zip && '$sz' a -tzip -mx5 7z.zip small big")
  row "add level 5 (small + big tree)" "$ours" "zip -5 -r" "$theirs" "7z a -mx5" "$seven"
  printf '%-34s archive-bench %s bytes   zip %s bytes   7z %s bytes\n' "size" \
    "$(stat -c %s ours.zip)" "$(stat -c %s zip.zip)" "$(stat -c %s 7z.zip)"
}

boost_side() {  # enhanced deflate (Deflate64) at level 5 against 7-Zip's
  rm -f boost.zip 7z64.zip
  local ours seven
  ours=$(best bash -c "rm -f boost.zip && '$bench' add boost.zip --level 5 --boost small big")
  seven=$(best bash -c "rm -f 7z64.zip && '$sz' a -tzip -mm=Deflate64 -mx5 7z64.zip small big")
  row "add Deflate64 level 5 (same tree)" "$ours" "7z a -mm=Deflate64 -mx5" "$seven"
  printf '%-34s archive-bench %s bytes   7z %s bytes (ratio %.3f)\n' "size" \
    "$(stat -c %s boost.zip)" "$(stat -c %s 7z64.zip)" \
    "$(echo "$(stat -c %s boost.zip) / $(stat -c %s 7z64.zip)" | bc -l)"
}

echo "cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg); best of ${BEST_OF:-3}"
echo "generating inputs in $work"
make_inputs
case "$what" in
  read) read_side ;;
  write) write_side; boost_side ;;
  boost) boost_side ;;
  *) read_side; write_side; boost_side ;;
esac
