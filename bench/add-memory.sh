#!/usr/bin/env bash
# Peak memory and time of zipping one big file: the explorer's add (through
# archive-bench, the same dispatcher and zip adapter) and the one-click in-place
# zip, beside `zip` and `7z a -tzip` on the same file, in one run. The file is
# half fresh random bytes, half text, so both deflate and the stored fallback
# have work. Needs a built tree, zip, 7z (or 7zz), /usr/bin/time, python3, bc and a
# display for the in-place program (run under xvfb-run when there is none).
#   bench/add-memory.sh [BUILD_DIR] [SIZE_MIB]     defaults: build, 2048
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"; fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
mib="${2:-2048}"
for tool in zip /usr/bin/time python3 bc; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
seven=$(command -v 7z || command -v 7zz) || { echo "7z is not installed" >&2; exit 1; }
bench="$build/bin/archive-bench"
inplace="$build/bin/BrontalInPlace"
[ -x "$bench" ] && [ -x "$inplace" ] || { echo "build archive-bench and BrontalInPlace first" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/add-memory.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Settings apart from the user's; the in-place program opens nothing.
mkdir -p "$work/bin" "$work/home" "$work/src"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" BRONTAL_HIVE_DIR="$work/home" XDG_CONFIG_HOME="$work/home"

python3 - "$work/src/big.bin" "$mib" <<'PY'
import os, sys
text = b"".join(b"line %d of a log that repeats itself with small changes\n" % i for i in range(10000))
with open(sys.argv[1], "wb") as out:
    for i in range(int(sys.argv[2])):
        out.write(os.urandom(512 * 1024))
        out.write((text * 10)[: 512 * 1024])
PY
echo "input: one file of $(du -h "$work/src/big.bin" | cut -f1)"

run() {  # label, then the command: prints peak resident MB, seconds and archive size
  local label=$1
  shift
  find "$work" -maxdepth 2 -name '*.zip' -delete
  /usr/bin/time -f "%M %e" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "$label failed" >&2; exit 1; }
  local kb sec size
  read -r kb sec < "$work/time"
  size=$(find "$work" -maxdepth 2 -name '*.zip' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  printf '%-28s peak %6d MB  %7.1f s  archive %d MB\n' "$label" $((kb / 1024)) "$sec" $((size / 1048576))
  echo "$kb" > "$work/$label.kb"
}
run "zip -q" zip -q "$work/ref.zip" "$work/src/big.bin"
run "7z a -tzip" "$seven" a -tzip "$work/ref7.zip" "$work/src/big.bin"
run "explorer add" "$bench" add "$work/ours.zip" "$work/src/big.bin"
run "in-place zip" "$inplace" "$work/src/big.bin" 1
for ours in "explorer add" "in-place zip"; do
  for ref in "zip -q" "7z a -tzip"; do
    echo "peak memory $ours / $ref: $(echo "scale=2; $(cat "$work/$ours.kb") / $(cat "$work/$ref.kb")" | bc)"
  done
done

# Every worker busy with files of 2 MB, the largest compressed whole: the
# bound is 64 MB plus 16 MB per worker.
rm -f "$work/src/big.bin"
python3 - "$work/src/many" <<'PY'
import os, sys
os.makedirs(sys.argv[1])
text = b"".join(b"row %d of a file compressed whole\n" % i for i in range(60000))[: 1 << 20]
for i in range(128):
    with open(os.path.join(sys.argv[1], "f%03d.bin" % i), "wb") as out:
        out.write(os.urandom(1 << 20) + text)
PY
workers=$(nproc)
run "explorer add, 128 x 2 MB" env BRONTAL_ZIP_WORKERS="$workers" "$bench" add "$work/many.zip" "$work/src/many"
echo "bound for $workers workers: $((64 + 16 * workers)) MB"
