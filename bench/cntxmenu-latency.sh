#!/bin/bash
# Time Nautilus waits for the menu: BrontalInPlaceCntxMenu --menu with 1 and 1,000
# selected paths, beside starting /bin/true with the same arguments the same way.
#   bench/cntxmenu-latency.sh [BUILD_DIR] [RUNS]   (or BRONTAL_BIN=<bin folder>)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=${BRONTAL_BIN:-$build/bin}
runs=${2:-200}
launcher="$bin/BrontalInPlaceCntxMenu"
work=$(mktemp -d "${TMPDIR:-/tmp}/brontal-cntxmenu-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A private hive with every menu option on, as after setup.
export BRONTAL_HIVE_DIR="$work/hive" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$BRONTAL_HIVE_DIR" "$work/files"
for i in $(seq -w 0 999); do : > "$work/files/report-$i.txt"; done
many=("$work"/files/report-*.txt)
one=("$work/files/report-000.txt")
"$bin/cntxmenu-options-on"
[ "$("$launcher" --menu -- "${many[@]}")" != "{}" ] || { echo "the menu is empty" >&2; exit 1; }

# Mean wall time in microseconds of RUNS starts of a command.
mean_us() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" > /dev/null; done
  end=$(date +%s%N)
  echo $(( (end - start) / runs / 1000 ))
}

report() { # label, paths...
  local label=$1; shift
  local ours theirs
  ours=$(mean_us "$launcher" --menu -- "$@")
  theirs=$(mean_us /bin/true --menu -- "$@")
  awk -v l="$label" -v a="$ours" -v b="$theirs" 'BEGIN {
    printf "%-10s  --menu %7.2f ms   /bin/true %7.2f ms   ratio %.2f\n", l, a / 1000, b / 1000, a / b }'
}
echo "== BrontalInPlaceCntxMenu --menu, mean of $runs runs"
report "1 path" "${one[@]}"
report "1000 paths" "${many[@]}"
