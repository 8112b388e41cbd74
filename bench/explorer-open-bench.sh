#!/bin/sh
# Start-to-filled-list time and memory of the explorer for an archive of many
# entries, beside the standard listing tools on the same archive.
#   bench/explorer-open-bench.sh [BUILD_DIR] [ENTRIES]   (or BRONTAL_BIN=<bin folder>)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=${BRONTAL_BIN:-$build/bin}
count=${2:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/brontal-open-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$count" <<'PY'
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

bench="$bin/explorer-open-bench"
run() { # label, command...
  label=$1; shift
  /usr/bin/time -f "$label  %e s  max rss %M KiB" "$@" > /dev/null
}
echo "== $count entries"
xvfb-run -a /usr/bin/time -f "explorer (synthetic back end)  %e s  max rss %M KiB" \
  "$bench" --synthetic "$count"
for archive in many.zip many.tar; do
  xvfb-run -a /usr/bin/time -f "explorer $archive  %e s  max rss %M KiB" "$bench" "$work/$archive" || true
done
run "unzip -l many.zip" unzip -l "$work/many.zip"
run "tar -tvf many.tar" tar -tvf "$work/many.tar"
run "7zz l many.zip" 7zz l "$work/many.zip"
