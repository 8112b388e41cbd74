#!/usr/bin/env bash
# CHM speed, ours beside `7z x` on the same help file: test and extract.
# The input (the fixture project with some thousand generated pages, about
# 18 MB of pages) is made in ${TMPDIR:-/tmp}. Needs a built tree (build/bin), chmcmd,
# 7z or 7zz, python3 and bc. Optional argument: the number of pages.
set -euo pipefail
. "$(dirname "$0")/drive.sh"
pages=${1:-1200}
seven=$(command -v 7z || command -v 7zz)
work="$(mktemp -d "${TMPDIR:-/tmp}/chm-speed.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cp -r "$root/platform/chm/tests/fixtures/project" "$work/in"
python3 "$root/platform/chm/tests/fixtures/generate-pages.py" "$work/in/gen" "$pages" varied
{
  printf '[OPTIONS]\nCompiled file=bench.chm\nDefault topic=index.html\nTitle=Bench\n\n[FILES]\n'
  printf 'index.html\nsub/page.html\n'
  (cd "$work/in" && find gen -type f | sort)
} > "$work/in/bench.hhp"
(cd "$work/in" && chmcmd --no-html-scan bench.hhp > /dev/null 2>&1)
archive="$work/in/bench.chm"
echo "input: $(du -h "$archive" | cut -f1) help file, $(du -sh "$work/in/gen" | cut -f1) of pages"

best() {  # best of three runs
  local b="" t
  for _ in 1 2 3; do
    t=$(seconds "$@")
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
seven_test() { "$seven" t "$1" > /dev/null; }
seven_extract() { rm -rf "$2" && "$seven" x -y -o"$2" "$1" > /dev/null; }
ours_extract() { rm -rf "$2" && run_ours extract "$1" "$2"; }

t_ours=$(best run_ours test "$archive")
t_ref=$(best seven_test "$archive")
echo "test:    $ours_name ${t_ours}s   7z t ${t_ref}s   ratio $(echo "scale=2; $t_ours / $t_ref" | bc)"
x_ours=$(best ours_extract "$archive" "$work/ours")
x_ref=$(best seven_extract "$archive" "$work/ref")
echo "extract: $ours_name ${x_ours}s   7z x ${x_ref}s   ratio $(echo "scale=2; $x_ours / $x_ref" | bc)"
diff -r "$work/ours" "$work/ref" > /dev/null && echo "extracted trees are identical"
