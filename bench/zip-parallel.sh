#!/bin/bash
# Testing and extracting a ZIP that holds one big Deflate entry: our reader on
# one thread (BRONTAL_PARALLEL_INFLATE=0) and as it chooses by itself (every
# core from three usable ones), beside `unzip -t` and `unzip -o`, on every core
# and on two (taskset -c 0,1). The entry is a tar of the system's programs and
# libraries (mixed binary data, MB of it, default 650) zipped by `zip -6`; it
# lives in ${TMPDIR:-/tmp} while the script runs. Tables as bench/turns.sh says.
#   bench/zip-parallel.sh [BUILD-FOLDER]
set -euo pipefail
. "$(dirname "$0")/drive.sh"
. "$(dirname "$0")/turns.sh"
mb=${MB:-650}
ours="$(cd "$bin" && pwd)/archive-bench"
work="$(mktemp -d "${TMPDIR:-/tmp}/zip-parallel.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

files_upto /usr/bin /usr/lib/x86_64-linux-gnu /usr/libexec /usr/lib > list
tar -cf binaries.tar -T list 2> /dev/null || true
zip -q -6 binaries.zip binaries.tar
rm -f binaries.tar list
echo "== binaries.zip: one entry, $(( $(stat -c %s binaries.zip) / 1048576 )) MB packed"
for pin in "" 0,1; do
  table "$pin" \
    "ours test, one thread=BRONTAL_PARALLEL_INFLATE=0 $ours test binaries.zip" \
    "ours test, its own choice=$ours test binaries.zip" \
    "ours extract, one thread=BRONTAL_PARALLEL_INFLATE=0 $ours extract binaries.zip out" \
    "ours extract, its own choice=$ours extract binaries.zip out" \
    "unzip -t=unzip -tq binaries.zip" \
    "unzip -o=unzip -oq binaries.zip -d out"
done
