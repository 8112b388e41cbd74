#!/usr/bin/env bash
# CAB speed, ours beside cabextract on the same cabinet: test and extract.
# The input (about 400 MB of text and random files, MSZIP) is made in ${TMPDIR:-/tmp}.
# Needs a built tree (build/bin), gcab, cabextract and bc.
set -euo pipefail
. "$(dirname "$0")/drive.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/cab-speed.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in"
for i in $(seq 1 40); do
  seq 1 400000 | sed "s/^/file $i line /" > "$work/in/text$i.txt"
  head -c 2000000 /dev/urandom > "$work/in/random$i.bin"
done
(cd "$work/in" && gcab -cz "$work/big.cab" -- *)
echo "input: $(du -h "$work/big.cab" | cut -f1) cabinet, $(du -sh "$work/in" | cut -f1) of files"

t_ours=$(seconds run_ours test "$work/big.cab")
cabextract_test() { cabextract -q -t "$1" > /dev/null; }
t_ref=$(seconds cabextract_test "$work/big.cab")
echo "test:    $ours_name ${t_ours}s   cabextract -t ${t_ref}s   ratio $(echo "scale=2; $t_ours / $t_ref" | bc)"

x_ours=$(seconds run_ours extract "$work/big.cab" "$work/ours")
x_ref=$(seconds cabextract -q -d "$work/ref" "$work/big.cab")
echo "extract: $ours_name ${x_ours}s   cabextract ${x_ref}s   ratio $(echo "scale=2; $x_ours / $x_ref" | bc)"
diff -r "$work/ours" "$work/ref" > /dev/null && echo "extracted trees are identical"
