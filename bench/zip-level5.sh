#!/bin/bash
# Adding at level 5 beside 7-Zip's `7z a -tzip -mx5`, on two trees: the
# generated one of speed-table.sh (a third text of many different words, a third
# translations, a third shared libraries) and one of documentation,
# translations and shared libraries as a system has them (/usr/share/doc,
# /usr/share/locale, /usr/lib/x86_64-linux-gnu). Each row runs ours and 7-Zip
# alternately RUNS times (default 5) on the same cores and prints the medians
# of CPU seconds (user + system) and wall seconds, their ratios and the ratio
# of the archives' sizes. Both compress files on several threads, so pin both
# alike to compare: `taskset -c 2,3 bench/zip-level5.sh`.
#   bench/zip-level5.sh [BUILD-FOLDER]          (or BRONTAL_BIN=<bin folder>)
# MB (default 200, as speed-table.sh) sets the generated tree's size, SYSTEM_MB
# (default 210) the other's. KINDS=1 adds a row for each kind of file in them
# (text, translations, libraries, documentation). Inputs live in ${TMPDIR:-/tmp}.
set -euo pipefail
. "$(dirname "$0")/drive.sh"
runs=${RUNS:-5}
mb=${MB:-200}
systemMb=${SYSTEM_MB:-210}
sz=$(command -v 7z || command -v 7zz) || { echo "no 7z here: nothing to compare" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zip-level5.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

PYTHONPATH="$root/bench" python3 - "$mb" "$systemMb" <<'PY'
import os, random, shutil, sys
from system_files import copy_from, mixed_tree
random.seed(48)
budget = int(sys.argv[1]) * 1024 * 1024
system = int(sys.argv[2]) * 1024 * 1024
# speed-table.sh's tree: text of words from a list of 3,000, 2 KB to 200 KB a file.
words = ["w%d" % i for i in range(3000)]
mixed_tree("generated", budget, words)
copy_from("/usr/share/doc", "system/doc", system // 3, lambda n: True)
copy_from("/usr/share/locale", "system/locale", system // 3, lambda n: n.endswith(".mo"))
copy_from("/usr/lib/x86_64-linux-gnu", "system/lib", system // 3, lambda n: ".so" in n)
PY

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# timed CMD... : "wall cpu" of one run, its output thrown away
timed() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" > /dev/null 2>&1; } 2>&1 ) || { echo "failed: $*" >&2; return 1; }
  echo "$t" | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}

# row NAME FOLDER: RUNS paired runs of ours and 7-Zip on FOLDER, one line of medians
row() {
  local ow=() oc=() tw=() tc=() w c
  for _ in $(seq "$runs"); do
    rm -f ours.zip theirs.zip
    read -r w c < <(timed "$bin/archive-bench" add ours.zip --level 5 "$2")
    ow+=("$w") oc+=("$c")
    read -r w c < <(timed "$sz" a -tzip -mx5 theirs.zip "$2")
    tw+=("$w") tc+=("$c")
  done
  local mow mtw moc mtc
  mow=$(printf '%s\n' "${ow[@]}" | median) moc=$(printf '%s\n' "${oc[@]}" | median)
  mtw=$(printf '%s\n' "${tw[@]}" | median) mtc=$(printf '%s\n' "${tc[@]}" | median)
  printf '%-16s %4d MB  cpu ours %6.2fs 7z %6.2fs ratio %.2f  wall ours %6.2fs 7z %6.2fs ratio %.2f  size ratio %.4f\n' \
    "$1" "$(du -sm "$2" | cut -f1)" "$moc" "$mtc" "$(echo "$moc / $mtc" | bc -l)" \
    "$mow" "$mtw" "$(echo "$mow / $mtw" | bc -l)" \
    "$(echo "$(stat -c %s ours.zip) / $(stat -c %s theirs.zip)" | bc -l)"
}

echo "# level 5 beside $sz a -tzip -mx5: $runs paired runs, medians; load $(cut -d' ' -f1-3 /proc/loadavg)"
for tree in generated system; do
  row "$tree" "$tree"
done
# KINDS=1: the same for each kind of file in the trees, to see where the time goes
if [ "${KINDS:-0}" = 1 ]; then
  for folder in generated/* system/*; do
    row "  $folder" "$folder"
  done
fi
