#!/bin/bash
# Stop on a slow disk: the seconds from a press on Stop to the end of each
# operation that writes, with its files on a disk made slow by the slow-disk
# shim (bench/shims/SlowDisk.cpp; no root needed), and whether the archive was
# left as it was with nothing beside it.
#   bench/stop-on-slow-disk.sh [BUILD_DIR] [SIZE_MB] [PACES_MBPS] [STOP_AFTER_S]
# Defaults: build, 400 MB of incompressible data, paces "50 5" MB/s, Stop
# pressed 3 s after the start, when the disk's cache (256 MB) holds what the
# operation wrote ahead of the disk. Ours runs through archive-bench and
# file-op-bench, whose Stop is pressed from a thread of their own.
# BRONTAL_STOP_ROADS, a pattern, picks the roads by name (say 'TAR|Copy').
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
size=${2:-400}
paces=${3:-"50 5"}
after=${4:-3}
bin=${BRONTAL_BIN:-$build/bin}
shim="$bin/libslow-disk-shim.so"
for tool in "$bin/archive-bench" "$bin/file-op-bench"; do
  [ -x "$tool" ] || { echo "build $(basename "$tool") first (-DBRONTAL_BENCH=ON)" >&2; exit 1; }
done
[ -f "$shim" ] || { echo "build slow-disk-shim first" >&2; exit 1; }
command -v zip >/dev/null && command -v tar >/dev/null || { echo "zip and tar are needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/brontal-slow-stop.XXXXXX")
far=$(mktemp -d /dev/shm/brontal-slow-stop.XXXXXX)
trap 'rm -rf "$work" "$far"' EXIT
src="$work/src"
mkdir -p "$src"
head -c "$((size * 1024 * 1024))" /dev/urandom > "$src/big.bin"
head -c "$((size * 1024 * 1024))" /dev/urandom > "$src/new.bin"
echo "a small entry" > "$src/small.txt"
(cd "$src" && zip -q -0 "$work/big.zip" big.bin small.txt && zip -q -0 "$work/small.zip" small.txt &&
  tar cf "$work/big.tar" big.bin small.txt)
[[ "LHA add" =~ ${BRONTAL_STOP_ROADS:-.} || "LHA delete" =~ ${BRONTAL_STOP_ROADS:-.} ]] &&
  "$bin/archive-bench" add "$work/big.lzh" --level 0 "$src/big.bin" "$src/small.txt" > /dev/null
cp "$work/big.zip" "$far/big.zip"
# Each archive as made, to put back after a run that changed it.
keep=$(mktemp -d "${TMPDIR:-/tmp}/brontal-slow-keep.XXXXXX")
trap 'rm -rf "$work" "$far" "$keep"' EXIT
for a in "$work"/*.zip "$work"/*.tar "$work"/*.lzh; do [ -e "$a" ] && cp "$a" "$keep/"; done
sync

# What lies beside the archives (the extractions' own folder aside).
files() { ls -A "$work" | grep -vx out | tr '\n' ' '; }

# road NAME ARCHIVE COMMAND...: one run per pace; ARCHIVE must come out as it went in.
road() {
  local name=$1 archive=$2 pace line before after_sum listing
  shift 2
  [[ "$name" =~ ${BRONTAL_STOP_ROADS:-.} ]] || return 0
  for pace in $paces; do
    before=$( [ -e "$archive" ] && cksum < "$archive" || echo none)
    listing=$(files)
    # The time from Stop to the end, else the first thing the run said.
    line=$(env LD_PRELOAD="$shim" BRONTAL_SLOW_DISK="$work" BRONTAL_SLOW_DISK_MBPS="$pace" \
      BRONTAL_BENCH_STOP_AFTER="$after" "$@" 2>&1 >/dev/null || true)
    line=$(printf '%s\n' "$line" | grep -m1 '^stop:' || printf '%s\n' "$line" | head -n 1)
    after_sum=$( [ -e "$archive" ] && cksum < "$archive" || echo none)
    local kept=intact
    if [ "$before" != "$after_sum" ]; then
      kept="CHANGED (done despite Stop)"
      if [ -e "$keep/$(basename "$archive")" ]; then cp "$keep/$(basename "$archive")" "$archive"; else rm -f "$archive"; fi
    fi
    [ "$(files)" = "$listing" ] || kept="$kept, LEFT: $(files)"
    printf '%-26s %3s MB/s  %-48s %s\n' "$name" "$pace" "${line#stop: }" "$kept"
    rm -rf "$work/out" "$work/copy.zip" "$work/moved.zip"
    [ -e "$far/big.zip" ] || cp "$keep/big.zip" "$far/big.zip"
    sync
  done
}

echo "== Stop ${after} s after the start, $size MB of data, disk cache 256 MB"
road "ZIP delete (rewrite)" "$work/big.zip" "$bin/archive-bench" delete "$work/big.zip" small.txt
road "ZIP add, replacing" "$work/big.zip" "$bin/archive-bench" add "$work/big.zip" --level 0 "$src/big.bin"
road "ZIP append" "$work/small.zip" "$bin/archive-bench" add "$work/small.zip" --level 0 "$src/new.bin"
road "ZIP new" "$work/new.zip" "$bin/archive-bench" add "$work/new.zip" --level 0 "$src/new.bin"
road "TAR delete" "$work/big.tar" "$bin/archive-bench" delete "$work/big.tar" small.txt
road "TAR add" "$work/big.tar" "$bin/archive-bench" add "$work/big.tar" "$src/new.bin"
road "LHA add" "$work/big.lzh" "$bin/archive-bench" add "$work/big.lzh" --level 0 "$src/new.bin"
road "LHA delete" "$work/big.lzh" "$bin/archive-bench" delete "$work/big.lzh" small.txt
road "File > Copy" "$work/big.zip" "$bin/file-op-bench" copy "$work/big.zip" "$work/copy.zip"
road "File > Move (to here)" "$far/big.zip" "$bin/file-op-bench" move "$far/big.zip" "$work/moved.zip"
road "ZIP extract" "$work/big.zip" "$bin/archive-bench" extract "$work/big.zip" "$work/out"
road "TAR extract" "$work/big.tar" "$bin/archive-bench" extract "$work/big.tar" "$work/out"
