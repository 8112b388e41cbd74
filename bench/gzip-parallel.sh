#!/bin/bash
# Testing and extracting a big .tgz: our reader on one thread
# (BRONTAL_PARALLEL_INFLATE=0), as it chooses by itself, and on every core
# (=1), beside `igzip -d -c` (to nowhere, and into a file as extracting
# writes one), `pigz -d -c` and `gzip -t`, on every core and on two
# (taskset -c 0,1). The commands of a table take turns, RUNS times (default
# 5); each row gives the median wall seconds, the median user+system seconds
# and the largest peak memory, each table the load average before and after,
# and the medians of the paired runs' ratios: our own choice against one
# thread and against igzip.
# CORES (a taskset list, default every core) keeps everything on those cores.
# Inputs (MB, default 650, of unpacked data each; sources takes whole copies,
# so MB=1000 gives about 1 GB, some 270 MB packed) live in ${TMPDIR:-/tmp}:
#   sources:  the system's headers and scripts, over again (text-like data)
#   binaries: the system's programs and libraries (mixed binary data)
#   docs:     the system's documentation and manual pages (mostly packed
#             already), over again, then bench/system_files.py's mixed tree
#             of text, translations and libraries (about 2x)
#   packed:   text with random bytes between, as compressed files are (stored
#             blocks, which one thread copies as fast as memory goes)
#   logs:     log lines that differ in their times and numbers (about 10x)
# LOADS (default "0 half all-but-one", or counts) adds rows with that many busy
# loops, each on a core of its own, as other work on a user's desktop: the
# commands then run on every core beside them.
#   bench/gzip-parallel.sh [BUILD-FOLDER]    KINDS="sources binaries" to choose
set -euo pipefail
. "$(dirname "$0")/drive.sh"
. "$(dirname "$0")/turns.sh"
mb=${MB:-650}
kinds=${KINDS:-"sources binaries docs packed logs"}
# The cores to use, one number a word.
core_list=()
for part in $(echo "${CORES:-0-$(($(nproc) - 1))}" | tr ',' ' '); do
  if [[ $part == *-* ]]; then core_list+=($(seq "${part%-*}" "${part#*-}")); else core_list+=("$part"); fi
done
cores=${#core_list[@]}
every=""
[ -z "${CORES:-}" ] || every=$(IFS=,; echo "${core_list[*]}")
two="${core_list[0]},${core_list[1]}"
loads=${LOADS:-"0 $((cores / 2)) $((cores - 1))"}
ours="$(cd "$bin" && pwd)/archive-bench"
work="$(mktemp -d "${TMPDIR:-/tmp}/gzip-parallel.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# ratios LABEL... : after a table, the median over its runs of the wall time
# of its command 1 (our own choice) to that of command 0 (one thread) and of
# the command labelled "igzip -d -c", run by run (the turns pair them).
ratios() {
  local -a labels=("$@")
  local i igzip=""
  for i in "${!labels[@]}"; do [ "${labels[$i]}" != "igzip -d -c" ] || igzip=$i; done
  pair() { paste -d' ' "times.$1" "times.$2" | awk '{ printf "%.3f\n", $1 / $5 }' | median; }
  printf '   own choice / one thread: %s' "$(pair 1 0)"
  [ -z "$igzip" ] || printf ',  own choice / igzip: %s' "$(pair 1 "$igzip")"
  echo
}

make_input() {  # kind -> $kind.tgz
  local kind=$1 i=0
  case $kind in
    sources)
      # The headers and scripts again under c1/, c2/, ... up to the size, as a
      # tree of sources holds many alike files: each copy whole, so the tar ends
      # where it should, and stored as data, not as links to the first copy.
      find /usr/include /usr/share/perl /usr/lib/python3* -type f -size +0 2>/dev/null | sort > list
      local have copies
      have=$(xargs -d '\n' cat < list | wc -c)
      copies=$(( (mb * 1048576 + have - 1) / have ))
      tar --hard-dereference -cf "$kind.tar" --transform 's,^,c1/,' -T list 2> /dev/null || true
      for i in $(seq 2 "$copies"); do
        tar --hard-dereference -cf part.tar --transform "s,^,c$i/," -T list 2> /dev/null || true
        tar -Af "$kind.tar" part.tar
      done
      gzip -6 < "$kind.tar" > "$kind.tgz" && rm -f "$kind.tar" part.tar ;;
    binaries)
      files_upto /usr/bin /usr/lib/x86_64-linux-gnu /usr/libexec /usr/lib > list
      (tar -cf - -T list 2> /dev/null || true) | gzip -6 > "$kind.tgz" ;;
    docs)
      # Copies of the documentation and manual pages up to three fifths of
      # the size, as sources does, then the mixed tree.
      PYTHONPATH="$root/bench" python3 - "$mb" <<'PY'
import os, random, shutil, sys
from system_files import copy_from, mixed_tree
random.seed(48)
budget = int(sys.argv[1]) << 20
def size(top):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(top) for f in fs)
docs = budget * 3 // 5
copy_from("/usr/share/doc", "tree/docs1/doc", docs, lambda n: True)
copy_from("/usr/share/man", "tree/docs1/man", docs - size("tree"), lambda n: True)
for copy in range(2, round(docs / size("tree/docs1")) + 1):
    shutil.copytree("tree/docs1", "tree/docs%d" % copy)
mixed_tree("tree/mixed", budget - docs, ["w%d" % i for i in range(3000)])
PY
      # The mixed tree first: a member whose start barely shrinks stays on one thread.
      tar -cf - tree/mixed tree/docs* | gzip -6 > "$kind.tgz" && rm -rf tree ;;
    packed)
      mkdir -p src
      while [ "$(du -sm src | cut -f1)" -lt "$mb" ]; do
        seq 1 600000 | sed "s/^/line $i /" > "src/t$i.txt"
        head -c 12000000 /dev/urandom > "src/r$i.bin"
        i=$((i + 1))
      done
      tar -C src -czf "$kind.tgz" . && rm -rf src ;;
    logs)
      python3 - "$mb" > app.log <<'PY'
import random, sys
r = random.Random(1)
words = ["GET /index.html", "POST /api/items", "GET /api/items?page=2", "session renewed", "cache miss", "cache hit"]
limit, made, out, t = int(sys.argv[1]) << 20, 0, sys.stdout, 0
while made < limit:
    t += r.randrange(40)
    line = "2026-12-14T%02d:%02d:%02d.%03d host%d app[1234]: %s %s %d ms\n" % (
        t // 3600000 % 24, t // 60000 % 60, t // 1000 % 60, t % 1000, r.randrange(2),
        r.choice(words), r.choice(("200", "200", "200", "404")), r.randrange(20))
    out.write(line)
    made += len(line)
PY
      tar -cf - app.log | gzip -6 > "$kind.tgz" && rm -f app.log ;;
  esac
  rm -f list
}

for kind in $kinds; do
  make_input "$kind"
  echo "== $kind.tgz: $(( $(stat -c %s "$kind.tgz") / 1048576 )) MB packed"
  for pin in "$every" "$two"; do
    specs=("ours test, one thread=BRONTAL_PARALLEL_INFLATE=0 $ours test $kind.tgz"
           "ours test, its own choice=$ours test $kind.tgz"
           "ours test, every core=BRONTAL_PARALLEL_INFLATE=1 $ours test $kind.tgz"
           "ours extract, one thread=BRONTAL_PARALLEL_INFLATE=0 $ours extract $kind.tgz out"
           "ours extract, its own choice=$ours extract $kind.tgz out")
    # Decoding alone, and into a file as extracting does: extracting one big
    # file is bound by how fast the kernel takes one file's writes.
    command -v igzip > /dev/null && specs+=("igzip -d -c=igzip -d -c $kind.tgz"
                                            "igzip -d -c > file=igzip -d -c $kind.tgz > out/$kind.tar")
    command -v pigz > /dev/null && specs+=("pigz -d -c=pigz -d -c $kind.tgz")
    specs+=("gzip -t=gzip -t $kind.tgz")
    table "$pin" "${specs[@]}"
    ratios "${specs[@]%%=*}"
  done
  # Beside other work: N busy loops, one a core, and ours on every core.
  for load in $loads; do
    [ "$load" -gt 0 ] || continue
    busy=()
    for c in "${core_list[@]:0:load}"; do
      taskset -c "$c" bash -c 'while :; do :; done' & busy+=($!)
    done
    echo "LOAD=$load: $load busy loops on cores ${core_list[*]:0:load}"
    specs=("ours test, one thread=BRONTAL_PARALLEL_INFLATE=0 $ours test $kind.tgz"
           "ours test, its own choice=$ours test $kind.tgz")
    command -v igzip > /dev/null && specs+=("igzip -d -c=igzip -d -c $kind.tgz")
    table "$every" "${specs[@]}"
    ratios "${specs[@]%%=*}"
    kill "${busy[@]}"
    wait "${busy[@]}" 2> /dev/null || true
  done
  rm -f "$kind.tgz"
done
