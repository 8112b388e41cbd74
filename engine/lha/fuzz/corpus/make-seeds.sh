#!/bin/sh
# Makes the small seed archives of the fuzz corpus with jlha (jlha-utils):
# header levels 0, 1 and 2, methods lh0, lh5, lh6 and lh7, a folder entry.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mkdir -p dir/sub
i=0
while [ $i -lt 40 ]; do echo "seed line $i of some repeating text"; i=$((i + 1)); done > dir/text.txt
printf 'x' > dir/sub/one
for spec in 0:5 1:6 2:7 2:5; do
  level=${spec%%:*}; method=${spec##*:}
  jlha "a${level}o${method}q" "$here/h${level}_lh${method}.lzh" dir/text.txt dir/sub/one >/dev/null
done
jlha a2zq "$here/h2_lh0.lzh" dir >/dev/null
