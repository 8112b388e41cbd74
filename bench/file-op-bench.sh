#!/bin/sh
# Copy, and move across file systems, of a large archive by the explorer's own
# file operations beside cp and mv, in one run on the same file.
#   bench/file-op-bench.sh [BUILD_DIR] [SIZE_MB] [OTHER_FS_FOLDER] [RUNS]
# The target of the move must lie on another file system than the source
# (default: /dev/shm, a tmpfs, with the source in $TMPDIR or /tmp on disk).
# The explorer's copy syncs its file before renaming it into place, so cp is
# also timed followed by a sync of its file, which is what the explorer does.
# Each is run RUNS times (default 3), alternating, and the fastest run counts:
# on a shared machine the others measure the neighbours.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
size=${2:-2048}
other=${3:-/dev/shm}
runs=${4:-3}
bench="${BRONTAL_BIN:-$build/bin}/file-op-bench"
[ -x "$bench" ] || bench="$build/bench/file-op-bench"
[ -x "$bench" ] || { echo "file-op-bench not built (configure with -DBRONTAL_BENCH=ON)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/brontal-fileop-bench.XXXXXX")
far=$(mktemp -d "$other/brontal-fileop-bench.XXXXXX")
trap 'rm -rf "$work" "$far"' EXIT
if [ "$(stat -c %d "$work")" = "$(stat -c %d "$far")" ]; then
  echo "$work and $far are on one file system: give another folder as the third argument" >&2
  exit 1
fi

# An archive of incompressible data, so nothing is faster for being small on disk.
head -c "$((size * 1024 * 1024))" /dev/urandom > "$work/src.bin"
(cd "$work" && zip -q -0 big.zip src.bin) && rm "$work/src.bin"
ls -l "$work/big.zip" | awk '{printf "archive: %.0f MB\n", $5 / 1048576}'

seconds() { # command... -> elapsed seconds
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
ratio() { echo "scale=2; $1 / $2" | bc; }
cold() { sync; echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || true; }

min() { printf '%s\n' "$@" | sort -g | head -n 1; }

t_cp=; t_cps=; t_ours=
for i in $(seq "$runs"); do
  if [ $((i % 2)) -eq 0 ]; then cold; t_ours="$t_ours $(seconds "$bench" copy "$work/big.zip" "$work/ours.zip")"; fi
  cold; t_cp="$t_cp $(seconds cp "$work/big.zip" "$work/cp.zip")"
  cold; t_cps="$t_cps $(seconds sh -c "cp '$work/big.zip' '$work/cps.zip' && sync '$work/cps.zip'")"
  if [ $((i % 2)) -eq 1 ]; then cold; t_ours="$t_ours $(seconds "$bench" copy "$work/big.zip" "$work/ours.zip")"; fi
  cmp "$work/big.zip" "$work/ours.zip"
  rm -f "$work/cp.zip" "$work/cps.zip" "$work/ours.zip"
done
t_cp=$(min $t_cp); t_cps=$(min $t_cps); t_ours=$(min $t_ours)
echo "== copy, same file system (fastest of $runs)"
echo "cp            $t_cp s"
echo "cp + sync     $t_cps s"
echo "explorer      $t_ours s   ratio to cp $(ratio "$t_ours" "$t_cp"), to cp + sync $(ratio "$t_ours" "$t_cps")"

t_mv=; t_ours=
for i in $(seq "$runs"); do
  cp "$work/big.zip" "$work/a.zip"; cp "$work/big.zip" "$work/b.zip"
  # Who goes first alternates, so neither always meets the other's write-back.
  for who in $(if [ $((i % 2)) -eq 1 ]; then echo mv ours; else echo ours mv; fi); do
    cold
    if [ "$who" = mv ]; then
      t_mv="$t_mv $(seconds mv "$work/a.zip" "$far/mv.zip")"
      rm -f "$far/mv.zip"
    else
      t_ours="$t_ours $(seconds "$bench" move "$work/b.zip" "$far/ours.zip")"
      [ ! -e "$work/b.zip" ] && cmp "$work/big.zip" "$far/ours.zip"
      rm -f "$far/ours.zip"
    fi
  done
done
t_mv=$(min $t_mv); t_ours=$(min $t_ours)
echo "== move to another file system, $far (fastest of $runs)"
echo "mv            $t_mv s"
echo "explorer      $t_ours s   ratio to mv $(ratio "$t_ours" "$t_mv")"
