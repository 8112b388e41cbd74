#!/usr/bin/env bash
# RAR speed, ours beside the standard tools on the same archives, side by side:
# RAR 3 against unar (extract) and lsar -t (test), RAR 5 against bsdtar. No RAR
# writer is installed, so the largest fixtures are run again and again until
# about 100 MB have been unpacked, and about 100 MB of system files are wrapped
# in stored RAR 4 and RAR 5 archives (make-stored-rar.py) for the data path. Needs a built tree (build/bin), unar, lsar,
# bsdtar and bc.   bench/rar-speed.sh [BUILD-FOLDER]   (MEGABYTES=100 by default)
set -euo pipefail
. "$(dirname "$0")/drive.sh"
fixtures="$root/tests/fixtures/outside/rar-rarfile"
megabytes="${MEGABYTES:-100}"
for tool in unar lsar bsdtar bc python3; do
  command -v $tool > /dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/rar-speed.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Unpacked bytes of one archive, from our listing.
unpacked() { "$bin/archive-bench" list "$1" | awk -F'\t' '{ s += $2 } END { print s + 0 }'; }

# compare NAME ARCHIVE PEER-TEST PEER-EXTRACT: times for test and extract, rounds to ~100 MB.
compare() {
  local name=$1 archive=$2 peer_test=$3 peer_extract=$4 size rounds
  size=$(unpacked "$archive")
  rounds=$(( megabytes * 1000000 / (size > 0 ? size : 1) ))
  [ "$rounds" -gt 0 ] || rounds=1
  [ "$rounds" -le 300 ] || rounds=300  # tiny archives: process start-up dominates anyway
  ours_t() { for _ in $(seq "$rounds"); do run_ours test "$archive"; done; }
  peer_t() { for _ in $(seq "$rounds"); do $peer_test "$archive" > /dev/null 2>&1; done; }
  ours_x() { for i in $(seq "$rounds"); do rm -rf "$work/o"; run_ours extract "$archive" "$work/o"; done; }
  peer_x() { for i in $(seq "$rounds"); do rm -rf "$work/p"; mkdir -p "$work/p"; $peer_extract "$archive" "$work/p" > /dev/null 2>&1; done; }
  local a b c d
  a=$(seconds ours_t); b=$(seconds peer_t); c=$(seconds ours_x); d=$(seconds peer_x)
  printf '%-22s %5d x %7d B  test: ours %6.2fs %-10s %6.2fs ratio %s   extract: ours %6.2fs peer %6.2fs ratio %s\n' \
    "$name" "$rounds" "$size" "$a" "${peer_test%% *}" "$b" "$(echo "scale=2; $a / $b" | bc)" \
    "$c" "$d" "$(echo "scale=2; $c / $d" | bc)"
}
unar_x() { unar -q -f -o "$2" "$1"; }
bsdtar_x() { bsdtar -xf "$1" -C "$2"; }
bsdtar_test() { bsdtar -xOf "$1"; }

echo "name                   rounds x unpacked"
compare "rar3 volumes" "$fixtures/rar3-vols.part1.rar" "lsar -t" unar_x
compare "rar3 old volumes" "$fixtures/rar3-old.rar" "lsar -t" unar_x
compare "rar3 solid" "$fixtures/rar3-solid.rar" "lsar -t" unar_x
compare "rar5 crc" "$fixtures/rar5-crc.rar" bsdtar_test bsdtar_x
compare "rar5 solid" "$fixtures/rar5-solid.rar" bsdtar_test bsdtar_x

# About 100 MB of system libraries, stored.
mkdir -p "$work/data"
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size +500k 2>/dev/null | sort |
  while read -r f; do
    [ "$(du -sb "$work/data" | cut -f1)" -gt $((megabytes * 1000000)) ] && break
    cp "$f" "$work/data/"
  done
python3 "$root/bench/make-stored-rar.py" 4 "$work/stored4.rar" "$work/data"/*
python3 "$root/bench/make-stored-rar.py" 5 "$work/stored5.rar" "$work/data"/*
compare "rar4 stored large" "$work/stored4.rar" "lsar -t" unar_x
compare "rar5 stored large" "$work/stored5.rar" bsdtar_test bsdtar_x
