#!/usr/bin/env bash
# Time of adding one small new file to a big ZIP: the explorer's add (through
# archive-bench, the same dispatcher and zip adapter), which appends the entry
# in place, beside `zip`, which writes the whole archive anew. Each round adds
# a new 6-byte file to each of two copies of the same archive, one after the
# other; the ratio of each pair is printed. Needs a built tree, zip and python3.
#   bench/zip-append.sh [BUILD_DIR] [SIZE_MB] [ROUNDS]     defaults: build, 1500, 5
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
mb="${2:-1500}"
rounds="${3:-5}"
for tool in zip python3; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
bench="$build/bin/archive-bench"
[ -x "$bench" ] || { echo "build archive-bench first" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zip-append.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export BRONTAL_HIVE_DIR="$work/home" XDG_CONFIG_HOME="$work/home"
mkdir -p "$work/home" "$work/src"

# Files of 10 MB, half random and half text, as a tree of documents and libraries packs.
python3 - "$work/src" "$mb" <<'PY'
import os, sys
text = b"".join(b"line %d of a text that repeats itself with small changes\n" % i for i in range(20000))
for i in range(max(1, int(sys.argv[2]) // 10)):
    with open(os.path.join(sys.argv[1], "part%04d.bin" % i), "wb") as out:
        out.write(os.urandom(5 << 20))
        out.write((text * 5)[: 5 << 20])
PY
(cd "$work/src" && zip -q -0 -r "$work/ours.zip" .)
rm -rf "$work/src"
cp "$work/ours.zip" "$work/zip.zip"
echo "archive: $(du -h "$work/ours.zip" | cut -f1), $(unzip -Z1 "$work/ours.zip" | wc -l) entries"

seconds() {  # the command's wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "$* failed" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
printf '%-6s %10s %10s %8s\n' round ours zip ratio
for i in $(seq 1 "$rounds"); do
  printf 'small\n' > "$work/new$i.txt"
  sync
  ours=$(seconds "$bench" add "$work/ours.zip" --level 5 "$work/new$i.txt")
  sync
  ref=$(cd "$work" && seconds zip -q "$work/zip.zip" "new$i.txt")
  printf '%-6s %10.3f %10.3f %8.4f\n' "$i" "$ours" "$ref" "$(echo "$ours / $ref" | bc -l)"
done
unzip -tq "$work/ours.zip" >/dev/null && echo "ours: unzip -t passes, $(unzip -Z1 "$work/ours.zip" | wc -l) entries"
