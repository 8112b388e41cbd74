#!/bin/sh
# Archives whose sizes or offsets sit at the 32-bit limit (2^32-2, 2^32-1, 2^32),
# each with a small entry after it, and one whose traditional encryption header
# brings the packed size to 2^32-1, written by the suite from sparse files and
# judged by the outside readers:
# `unzip -t`, `7zz t` and Python's zipfile (testzip). Each archive takes up to
# 4 GiB of disk for a moment; the whole run takes a few minutes.
#   bench/zip64-boundary.sh [BUILD-FOLDER]     default: build
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zip64-boundary.XXXXXX")
trap 'rm -rf "$work"' EXIT
for tool in unzip 7zz python3; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
bench="$build/bin/archive-bench"
[ -x "$bench" ] || { echo "build archive-bench first" >&2; exit 1; }

verdicts() {  # the three readers' verdicts on archive $1 (password $2 where given)
  pw=${2:-none}
  u=$(unzip -P "$pw" -tqq "$1" >/dev/null 2>&1 && echo ok || echo "FAILED")
  s=$(7zz t -p"$pw" "$1" >/dev/null 2>&1 && echo ok || echo "FAILED")
  # zipfile decrypts in Python, hours for 4 GiB: an encrypted archive's entries
  # are read up to their data (the directory, local headers, the encryption header).
  p=$(python3 -c '
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
z.setpassword(sys.argv[2].encode())
if sys.argv[2] != "none":
    for i in z.infolist(): z.open(i).close()
    sys.exit(0)
sys.exit(z.testzip() is not None)' "$1" "$pw" >/dev/null 2>&1 && echo ok || echo "FAILED")
  o=$("$bench" test "$1" --password "$pw" >/dev/null 2>&1 && echo ok || echo "FAILED")
  echo "unzip -t $u | 7zz t $s | zipfile $p | ours $o"
}

# The file's time in whole seconds keeps its local header at a known size:
# 30 bytes, the name, and the 9-byte extended timestamp.
sparse() { truncate -s "$2" "$1" && touch -d @1700000000 "$1"; }

echo after >"$work/after"
for size in 4294967294 4294967295 4294967296; do
  for level in 0 6; do
    sparse "$work/big" "$size"
    "$bench" add "$work/size.zip" --level $level "$work/big" "$work/after" >/dev/null
    echo "entry of $size bytes, level $level: $(verdicts "$work/size.zip")"
    rm -f "$work/size.zip" "$work/big"
  done
done

# Stored with traditional encryption: 12 bytes of header before the data.
sparse "$work/big" 4294967283
"$bench" add "$work/crypt.zip" --level 0 --password pw --encryption zip "$work/big" "$work/after" >/dev/null
echo "entry packed to 4294967295 bytes by traditional encryption: $(verdicts "$work/crypt.zip" pw) (zipfile: opened, not read through)"
rm -f "$work/crypt.zip" "$work/big"

# A second entry whose local header starts at the offset: the first one, stored,
# takes the 40 bytes of its header (name "a") and the rest of the way.
for offset in 4294967294 4294967295 4294967296; do
  mkdir -p "$work/tree"
  sparse "$work/tree/a" $((offset - 40))
  echo second >"$work/tree/b"
  touch -d @1700000000 "$work/tree/b"
  (cd "$work/tree" && "$bench" add "$work/offset.zip" --level 0 --path-mode relative a b >/dev/null)
  echo "second entry at offset $offset: $(verdicts "$work/offset.zip")"
  rm -rf "$work/offset.zip" "$work/tree"
done
