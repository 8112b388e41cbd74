#!/bin/bash
# Testing and extracting a big .tgz and .gz: our reader on one thread (its
# default) and on every core (BRONTAL_PARALLEL_INFLATE=1) beside `igzip -d -c`, `pigz -d -c` and `gzip -t`, on
# every core and on two (taskset -c 0,1). Medians of RUNS (default 5) wall times;
# the machine's load average is printed with each table.
# Inputs (MB, default 200, of each kind) live in ${TMPDIR:-/tmp}:
#   text:  lines of text and program sources;  mixed: text with random binary
#   data;  packed: already compressed files inside.
#   bench/gzip-parallel.sh [BUILD-FOLDER]
set -euo pipefail
. "$(dirname "$0")/drive.sh"
runs=${RUNS:-5}
mb=${MB:-200}
ours="$bin/archive-bench"
[ -x "$ours" ] || { echo "build archive-bench first" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/gzip-parallel.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

make_input() {  # kind -> $kind.tgz
  local kind=$1 i=0
  mkdir -p src
  while [ "$(du -sm src | cut -f1)" -lt "$mb" ]; do
    case $kind in
      text) seq 1 1500000 | sed "s/^/line $i of the text, entry /" > "src/t$i.txt" ;;
      mixed) seq 1 600000 | sed "s/^/line $i /" > "src/t$i.txt"
             head -c 12000000 /dev/urandom > "src/r$i.bin" ;;
      packed) seq 1 900000 | sed "s/^/row $i /" | gzip -1 > "src/p$i.gz"
              seq 1 300000 | sed "s/^/line $i /" > "src/t$i.txt" ;;
    esac
    i=$((i + 1))
  done
  tar -C src -czf "$kind.tgz" . && rm -rf src
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds() {  # median wall seconds of RUNS runs of "$@"
  for _ in $(seq "$runs"); do
    rm -rf out && mkdir out
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "scale=3; ($end - $start) / 1000000000" | bc
  done | median
}

row() {  # label pin command...
  local label=$1 pin=$2
  shift 2
  if [ -n "$pin" ]; then
    printf '%-40s %s\n' "$label" "$(seconds taskset -c "$pin" "$@")"
  else
    printf '%-40s %s\n' "$label" "$(seconds "$@")"
  fi
}

for kind in text mixed packed; do
  make_input "$kind"
  echo "== $kind.tgz: $(( $(stat -c %s "$kind.tgz") / 1048576 )) MB"
  for pin in "" 0,1; do
    where=${pin:+"cores $pin"}
    where=${where:-"all cores"}
    echo "-- $where, load $(cut -d' ' -f1-4 /proc/loadavg)"
    row "ours test, one thread" "$pin" "$ours" test "$kind.tgz"
    row "ours test, every core" "$pin" env BRONTAL_PARALLEL_INFLATE=1 "$ours" test "$kind.tgz"
    row "ours extract, one thread" "$pin" "$ours" extract "$kind.tgz" out
    row "ours extract, every core" "$pin" env BRONTAL_PARALLEL_INFLATE=1 "$ours" extract "$kind.tgz" out
    command -v igzip > /dev/null && row "igzip -d -c" "$pin" igzip -d -c "$kind.tgz"
    command -v pigz > /dev/null && row "pigz -d -c" "$pin" pigz -d -c "$kind.tgz"
    row "gzip -t" "$pin" gzip -t "$kind.tgz"
  done
  rm -f "$kind.tgz"
done
