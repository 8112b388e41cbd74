#!/bin/sh
# Peak memory of testing a big LHA member, and disk use of extracting a big
# sparse tar member, ours against the standard tools in one run:
#   - `lhasa t` and ours on 1 GiB of zeros in a few hundred bytes of lh5
#     (engine/lha/tests/fixtures/lha_bomb_1gib_zeros.lzh): peak resident memory;
#   - `tar -x` and ours on a 10 GiB sparse member (GNU sparse 1.0,
#     engine/gziptar/tests/fixtures/tar_sparse_gnu_1_0.tar): disk blocks used.
#   bench/memory-and-sparse.sh [BUILD-FOLDER]     default: build
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d /tmp/memory-and-sparse.XXXXXX)
trap 'rm -rf "$work"' EXIT
for tool in lhasa tar /usr/bin/time; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
bench="$build/bin/archive-bench"
[ -x "$bench" ] || { echo "build archive-bench first" >&2; exit 1; }

peak() {  # peak resident KB and wall seconds of "$@"
  /usr/bin/time -f "%M %e" -o "$work/time" "$@" >/dev/null 2>&1 || true
  cat "$work/time"
}
bomb="$root/engine/lha/tests/fixtures/lha_bomb_1gib_zeros.lzh"
set -- $(peak lhasa t "$bomb"); lk=$1 lt=$2
set -- $(peak "$bench" test "$bomb"); ok=$1 ot=$2
echo "test 1 GiB of zeros ($(stat -c %s "$bomb") bytes of lzh): lhasa t ${lk} KB ${lt}s | ours ${ok} KB ${ot}s | memory ratio ours/lhasa $(echo "scale=2; $ok / $lk" | bc)"

sparse="$root/engine/gziptar/tests/fixtures/tar_sparse_gnu_1_0.tar"
mkdir "$work/tar" "$work/ours"
tar -xf "$sparse" -C "$work/tar"
"$bench" extract "$sparse" "$work/ours" >/dev/null
tk=$(du -sk "$work/tar" | cut -f1)
ok=$(du -sk "$work/ours" | cut -f1)
echo "extract a 10 GiB sparse member ($(stat -c %s "$sparse") bytes of tar): tar -x ${tk} KB on disk | ours ${ok} KB on disk | $(stat -c %s "$work/ours/big.img") bytes each | disk ratio ours/tar $(echo "scale=2; $ok / $tk" | bc)"
cmp "$work/tar/big.img" "$work/ours/big.img" >/dev/null 2>&1 && echo "same bytes" || echo "the files differ"
