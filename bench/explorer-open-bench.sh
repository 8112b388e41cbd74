#!/bin/bash
# Start-to-filled-list time and memory of the explorer for archives of many
# entries (ZIP and TAR), beside the standard listing tool on the same archive.
#   bench/explorer-open-bench.sh [BUILD_DIR] [ENTRIES...]   (or BRONTAL_BIN=<bin folder>)
#   taskset -c 0,1 bench/explorer-open-bench.sh             (two cores)
# ENTRIES defaults to "100000 1000000". Each archive is opened RUNS times
# (default 5), each run paired with one run of its tool; the medians are printed.
# The tools (`unzip -Z1`, `tar tf`) only print names: they are the floor a
# listing cannot go under, not a window's work. "start" is the program's first
# code; "from launch" adds the loading of the libraries before it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=${BRONTAL_BIN:-$build/bin}
shift || true
counts=${*:-100000 1000000}
runs=${RUNS:-5}
bench="$bin/explorer-open-bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/brontal-open-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# seconds CMD... : wall seconds of one run
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}

# field NAME LINE : the number after NAME in the bench's line
field() { sed -n "s/.*$1 \([0-9.]*\).*/\1/p" <<< "$2"; }

# make COUNT : many.zip and many.tar of COUNT entries in $work
make() {
  python3 - "$work" "$1" <<'PY'
import sys, tarfile, zipfile, io
work, count = sys.argv[1], int(sys.argv[2])
names = ["dir%03d/sub%02d/file%06d.txt" % (i // 1000, i // 100 % 10, i) for i in range(count)]
with zipfile.ZipFile(work + "/many.zip", "w", zipfile.ZIP_STORED) as z:
    for n in names: z.writestr(n, b"x")
with tarfile.open(work + "/many.tar", "w") as t:
    for n in names:
        info = tarfile.TarInfo(n); info.size = 1
        t.addfile(info, io.BytesIO(b"x"))
PY
}

# explorer ARCHIVE : the bench's line for one start with ARCHIVE
explorer() {
  # The launch time is read just before the bench replaces the shell.
  xvfb-run -a bash -c 'BRONTAL_BENCH_LAUNCHED=$EPOCHREALTIME exec "$@"' launch \
    "$bench" "$1" | grep '^explorer '
}

# What an entry costs is told by resident memory with the list filled, less that
# of a start with a screenful of entries (the program, the toolkit and the
# window, whenever each was made), over the entries added: the archive is read
# while the window is built, so growth after the window counts only part of it.
baseCount=100
make "$baseCount"
declare -A baseRss
for archive in many.zip many.tar; do
  rss=()
  for _ in $(seq "$runs"); do
    line=$(explorer "$work/$archive") || { echo "explorer $archive ($baseCount entries): failed"; exit 1; }
    rss+=("$(field rss "$line")")
  done
  baseRss[$archive]=$(printf '%s\n' "${rss[@]}" | median)
done

echo "# $(nproc) cores usable, $runs paired runs each, medians"
for count in $counts; do
  # Bytes per entry are measured against the base archive.
  [ "$count" -gt "$baseCount" ] || { echo "== $count entries: skipped, not more than $baseCount"; continue; }
  make "$count"
  echo "== $count entries"
  for archive in many.zip many.tar; do
    case $archive in
      *.zip) tool=(unzip -Z1 "$work/$archive"); toolName="unzip -Z1" ;;
      *) tool=(tar tf "$work/$archive"); toolName="tar tf" ;;
    esac
    filled=() launched=() window=() perEntry=() toolTimes=()
    for _ in $(seq "$runs"); do
      line=$(explorer "$work/$archive") || { echo "explorer $archive: failed"; continue 2; }
      filled+=("$(field start-to-filled-list "$line")")
      launched+=("$(field launch-to-filled-list "$line")")
      window+=("$(field "window shown" "$line")")
      perEntry+=("$(( ($(field rss "$line") - ${baseRss[$archive]}) * 1024 / (count - baseCount) ))")
      toolTimes+=("$(seconds "${tool[@]}")")
    done
    f=$(printf '%s\n' "${filled[@]}" | median)
    l=$(printf '%s\n' "${launched[@]}" | median)
    w=$(printf '%s\n' "${window[@]}" | median)
    b=$(printf '%s\n' "${perEntry[@]}" | median)
    t=$(printf '%s\n' "${toolTimes[@]}" | median)
    printf 'explorer %-9s start-to-filled-list %6.3f s (window shown %.3f s, from launch %.3f s)  %4s bytes/entry   %-9s %6.3f s\n' \
      "$archive" "$f" "$w" "$l" "$b" "$toolName" "$t"
  done
  rm -f "$work/many.zip" "$work/many.tar"
done
# The list alone, without reading an archive: a stand-in back end of 100,000 entries.
xvfb-run -a "$bench" --synthetic 100000 | sed 's/^/synthetic: /'
