#!/bin/sh
# Archives whose sizes or offsets sit at the 32-bit limit (2^32-2, 2^32-1, 2^32),
# written new and appended in place below and past 4 GiB,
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

# Appended in place: a new entry of each size, stored and deflated, with a small
# one after it, added to an archive whose directory lies below 4 GiB (a small
# archive) or past it (one stored entry of zeros, a hole in a sparse file).
sparse_zip() {  # $1: archive of one stored entry "zeros" of $2 zero bytes, ZIP64 sizes
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
path, size = sys.argv[1], int(sys.argv[2])
crc, left, block = 0, size, bytes(64 << 20)
while left:
    n = min(left, len(block)); crc = zlib.crc32(block[:n], crc); left -= n
name = b"zeros"
z64 = struct.pack("<HHQQ", 1, 16, size, size)
head = struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 0, 0, 0x5800, 0x5761, crc, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(z64)) + name + z64
at = len(head) + size
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 0x032D, 45, 0, 0, 0x5800, 0x5761, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                      len(name), len(z64), 0, 0, 0, 0o100644 << 16, 0) + name + z64
end = struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 0x032D, 45, 0, 0, 1, 1, len(central), at)
end += struct.pack("<IIQI", 0x07064b50, 0, at + len(central), 1)
end += struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), 0xFFFFFFFF, 0)
with open(path, "wb") as f:
    f.write(head); f.truncate(at); f.seek(at); f.write(central + end)
PY
}
echo second >"$work/second"
for below in yes no; do
  for size in 4294967294 4294967295 4294967296; do
    for level in 0 6; do
      if [ $below = yes ]; then
        "$bench" add "$work/append.zip" --level 0 "$work/after" >/dev/null
      else
        sparse_zip "$work/append.zip" 4296015872
      fi
      sparse "$work/big" "$size"
      "$bench" add "$work/append.zip" --level $level "$work/big" "$work/second" >/dev/null
      where=$([ $below = yes ] && echo "below 4 GiB" || echo "past 4 GiB")
      echo "appended $where: entry of $size bytes, level $level: $(verdicts "$work/append.zip")"
      rm -f "$work/append.zip" "$work/big"
    done
  done
done
