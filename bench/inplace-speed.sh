#!/usr/bin/env bash
# One-click unzip and zip with BrontalInPlace, start-up included, beside
# `unzip -qq` and `zip -qr -7` on the same 20,000 small files made under $TMPDIR.
# Needs a built tree (build/bin), zip, unzip, python3, bc and a display (run
# under xvfb-run when there is none). The unzipped folder is not opened.
#   bench/inplace-speed.sh [BUILD_DIR]   (or BRONTAL_BIN=<bin folder>)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"; fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${BRONTAL_BIN:-${1:-$root/build}/bin}/BrontalInPlace"
[ -x "$program" ] || { echo "build BrontalInPlace first" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/inplace-speed.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A silent opener first on PATH, and settings apart from the user's.
mkdir -p "$work/bin" "$work/home"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" BRONTAL_HIVE_DIR="$work/home" XDG_CONFIG_HOME="$work/home"

python3 - "$work/src/tree" <<'PY'
import os, random, sys
rng = random.Random(26)
root = sys.argv[1]
for i in range(20000):
    folder = os.path.join(root, "d%02d" % (i % 40), "s%d" % (i % 7))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.txt" % i), "w") as out:
        out.write(("line %d %s\n" % (i, "x" * rng.randrange(10, 80))) * rng.randrange(1, 30))
PY
(cd "$work/src" && zip -qr -7 "$work/tree.zip" tree)
echo "input: 20,000 files, $(du -sh "$work/src/tree" | cut -f1); archive $(du -h "$work/tree.zip" | cut -f1)"

seconds() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
best() {  # best of five runs, each after `reset`
  local b="" t
  for _ in 1 2 3 4 5; do
    reset
    t=$(seconds "$@")
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

reset() { rm -rf "$work/u" "$work/v"; mkdir -p "$work/u" "$work/v"; cp "$work/tree.zip" "$work/u/"; }
ours_unzip() { "$program" "$work/u/tree.zip" 2; }
ref_unzip() { unzip -qq "$work/tree.zip" -d "$work/v/tree"; }
t_ours=$(best ours_unzip)
t_ref=$(best ref_unzip)
echo "unzip: BrontalInPlace ${t_ours}s   unzip -qq ${t_ref}s   ratio $(echo "scale=2; $t_ours / $t_ref" | bc)"

reset() { rm -f "$work/src/tree.zip" "$work/ref.zip"; }
ours_zip() { "$program" "$work/src/tree" 2; }
ref_zip() { (cd "$work/src" && zip -qr -7 "$work/ref.zip" tree); }
t_ours=$(best ours_zip)
t_ref=$(best ref_zip)
echo "zip:   BrontalInPlace ${t_ours}s   zip -qr -7 ${t_ref}s   ratio $(echo "scale=2; $t_ours / $t_ref" | bc)"
