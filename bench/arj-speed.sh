#!/usr/bin/env bash
# ARJ testing speed, ours beside `arj t` on the same archive, methods 1 and 4.
# The input (about 100 MB of generated prose, library binaries and random bytes)
# is made in ${TMPDIR:-/tmp}. Needs a built tree (build/bin), arj, python3 and bc.
set -euo pipefail
. "$(dirname "$0")/drive.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/arj-speed.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in"
python3 - "$work/in/prose.txt" <<'PY'
import random, sys
rng = random.Random(5)
words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randrange(2, 10)))
         for _ in range(5000)]
with open(sys.argv[1], "w") as out:
    size = 0
    while size < 50_000_000:
        line = " ".join(rng.choice(words) for _ in range(rng.randrange(5, 15))) + "\n"
        out.write(line)
        size += len(line)
PY
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size +200k | sort | head -60 |
  xargs cat 2>/dev/null | head -c 40000000 > "$work/in/binaries.bin" || true  # head ends the pipe early
head -c 10000000 /dev/urandom > "$work/in/random.bin"
echo "input: $(du -sh "$work/in" | cut -f1) of files"

arj_test() { arj t -y "$1" > /dev/null; }
best() {  # best of three runs
  local b="" t
  for _ in 1 2 3; do
    t=$(seconds "$@")
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
for m in 1 4; do
  (cd "$work/in" && arj a -m$m -y "$work/m$m.arj" '*' > /dev/null)
  t_ours=$(best run_ours test "$work/m$m.arj")
  t_ref=$(best arj_test "$work/m$m.arj")
  echo "method $m ($(du -h "$work/m$m.arj" | cut -f1) archive): $ours_name test ${t_ours}s" \
    "  arj t ${t_ref}s   ratio $(echo "scale=2; $t_ours / $t_ref" | bc)"
done
