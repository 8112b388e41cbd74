#!/bin/sh
# LHA speed against the standard tools on about 100 MB of mixed text and binary
# data made in a temporary folder:
#   - testing: ours against `lhasa t`, on an archive made by jlha and on ours;
#   - adding (our lh5 encoder): ours against `jlha a`, time and archive size.
#   bench/lha-speed.sh [BUILD-FOLDER]     default: build
# Ours runs through archive-bench. Prints the best of three runs each.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=${BRONTAL_BIN:-$build/bin}
work=$(mktemp -d "${TMPDIR:-/tmp}/lha-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
for tool in lhasa jlha python3 bc; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

bench="$bin/archive-bench"
[ -x "$bench" ] && [ -f "$bin/libUnLha32Dll.so" ] ||
  { echo "build archive-bench and UnLha32Dll first" >&2; exit 1; }
ours_test() { "$bench" test "$1" >/dev/null; }
ours_add() { a=$1; shift; "$bench" add "$a" "$@" >/dev/null; }

# About 100 MB: generated prose, system binaries and libraries, random bytes.
mkdir -p "$work/data/text" "$work/data/bin"
python3 - "$work/data/text" <<'PY'
import random, sys, os
rng = random.Random(5)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randrange(2, 10)))
         for _ in range(5000)]
for n in range(50):
    with open(os.path.join(sys.argv[1], "prose%02d.txt" % n), 'w') as out:
        size = 0
        while size < 1_000_000:
            line = ' '.join(rng.choice(words) for _ in range(rng.randrange(5, 15))) + '\n'
            out.write(line)
            size += len(line)
PY
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size +200k 2>/dev/null |
  head -80 | while read -r f; do
    [ "$(du -sb "$work/data/bin" | cut -f1)" -gt 40000000 ] && break
    cp "$f" "$work/data/bin/"
  done
head -c 10000000 /dev/urandom > "$work/data/random.bin"

best() {  # best wall time of three runs of "$@", in seconds
  b=""
  for _ in 1 2 3; do
    s=$(date +%s.%N)
    "$@"
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

jlha_add() { rm -f "$work/jlha.lzh"; (cd "$work" && jlha a2q jlha.lzh data >/dev/null); }
our_add() { rm -f "$work/ours.lzh"; ours_add "$work/ours.lzh" "$work/data"; }

echo "input: $(du -sb "$work/data" | cut -f1) bytes in $(find "$work/data" -type f | wc -l) files"
tj=$(best jlha_add)
to=$(best our_add)
echo "add   jlha a: ${tj}s $(stat -c %s "$work/jlha.lzh") bytes | ours: ${to}s $(stat -c %s "$work/ours.lzh") bytes | time ratio ours/jlha $(echo "scale=2; $to / $tj" | bc)"
for a in jlha ours; do
  tl=$(best sh -c "lhasa t '$work/$a.lzh' >/dev/null")
  tb=$(best ours_test "$work/$a.lzh")
  echo "test  $a.lzh: lhasa t ${tl}s | ours ${tb}s | ratio ours/lhasa $(echo "scale=2; $tb / $tl" | bc)"
done
