#!/bin/bash
# Every format's speed beside its standard tool, side by side in one run: each
# row times ours (archive-bench) and the tool on the same input, alternately,
# RUNS times (default 5), and prints the medians and their ratio.
#   bench/speed-table.sh [BUILD-FOLDER]          (or BRONTAL_BIN=<bin folder>)
#   taskset -c 0,1 bench/speed-table.sh          (two cores: ours and the tools alike)
# MB (default 200) sets the size of the big inputs (text, translations and shared
# libraries); the small-file archives always hold 20,000 files in 100 folders:
# one made by zip, folder by folder, of about 340 bytes each, and one as
# Python's zipfile writes what it is given, 40-500 bytes each, each entry in
# another folder than the one before and no folder entries. Three files of
# 100 MB (text, translations, libraries) make the archive of big entries.
# LOAD=N keeps N busy loops running on the same cores through every row (a
# machine busy with other work). Rows whose tool is missing are left out with
# a note. The CHM,
# RAR and explorer rows come from chm-speed.sh, rar-speed.sh and
# explorer-open-bench.sh, run at the end. ONLY (e.g. ONLY="zip tar") runs just
# those groups of: zip gzip tar lha arj cab chm rar explorer. Inputs live in
# ${TMPDIR:-/tmp}.
set -euo pipefail
. "$(dirname "$0")/drive.sh"
runs=${RUNS:-5}
mb=${MB:-200}
ours="$bin/archive-bench"
work="$(mktemp -d "${TMPDIR:-/tmp}/speed-table.XXXXXX")"
busy=()
trap 'kill "${busy[@]}" 2> /dev/null; rm -rf "$work"' EXIT
cd "$work"

have() { command -v "$1" > /dev/null; }
wanted() { [ -z "${ONLY:-}" ] || [[ " $ONLY " == *" $1 "* ]]; }

# time_of CMD... : wall seconds of one run, output folder "out" emptied first
time_of() {
  rm -rf out && mkdir out
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# row LABEL TOOL-NAME -- OURS... -- TOOL... : medians of paired runs and the ratio
row() {
  local label=$1 tool=$2
  shift 3
  local oursCmd=() toolCmd=()
  while [ "$1" != "--" ]; do oursCmd+=("$1"); shift; done
  shift
  toolCmd=("$@")
  local a=() b=()
  for _ in $(seq "$runs"); do
    a+=("$(time_of "${oursCmd[@]}")")
    b+=("$(time_of "${toolCmd[@]}")")
  done
  local mo mt
  mo=$(printf '%s\n' "${a[@]}" | median)
  mt=$(printf '%s\n' "${b[@]}" | median)
  printf '%-46s %-22s ours %7.3fs  tool %7.3fs  ratio %.2f\n' "$label" "$tool" "$mo" "$mt" \
    "$(echo "$mo / $mt" | bc -l)"
}

missing() { echo "(no $1 here: row \"$2\" left out)"; }

load=${LOAD:-0}
echo "# $(nproc) cores usable, $runs paired runs each, medians; big inputs about $mb MB; $load busy loops"

# Inputs ---------------------------------------------------------------------
PYTHONPATH="$root/bench" python3 - "$mb" <<'PY'
import os, random, shutil, sys
from system_files import mixed_tree
random.seed(48)
# 20,000 files of about 340 bytes in 100 folders.
words = ["w%d" % i for i in range(3000)]
for d in range(100):
    os.makedirs("small/d%03d" % d)
    for f in range(200):
        text = " ".join(random.choice(words) for _ in range(70))[:random.randint(280, 400)]
        open("small/d%03d/f%03d.txt" % (d, f), "w").write(text)
# The big tree: a third generated text, a third translations, a third libraries.
budget = int(sys.argv[1]) * 1024 * 1024
mixed_tree("tree", budget, words)
# The same number of smaller files, each entry in another folder than the one
# before, as a program that writes what it is given leaves them.
import zipfile
with zipfile.ZipFile("alternating.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(20000):
        text = " ".join(random.choice(words) for _ in range(100))[:random.randint(40, 500)]
        z.writestr("small/d%03d/f%05d.txt" % (i % 100, i), text)
# Three files of 100 MB, each made of one third of the tree over and over.
os.makedirs("big")
for part in ("text", "locale", "lib"):
    names = [os.path.join(d, n) for d, _, fs in os.walk("tree/" + part) for n in sorted(fs)]
    with open("big/" + part, "wb") as out:
        left = 100 * 1024 * 1024
        while left > 0:
            for name in names:
                data = open(name, "rb").read()[:left]
                out.write(data)
                left -= len(data)
                if left == 0:
                    break
PY
zip -qr small.zip small
zip -qr big.zip big
tar cf tree.tar tree
tar cf small.tar small
gzip -6 -c tree.tar > tree.tgz

# A busy machine: loops that keep the cores this script may use busy.
for _ in $(seq "$load"); do
  (while :; do :; done) &
  busy+=($!)
done

# ZIP --------------------------------------------------------------------------
if wanted zip; then
row "extract 20,000 files of ~340 bytes" "unzip -qq" -- "$ours" extract small.zip out -- unzip -qq small.zip -d out
row "test the same archive" "unzip -tqq" -- "$ours" test small.zip -- unzip -tqq small.zip
row "extract 20,000 files, folders alternating" "unzip -qq" \
  -- "$ours" extract alternating.zip out -- unzip -qq alternating.zip -d out
row "test the same archive" "unzip -tqq" -- "$ours" test alternating.zip -- unzip -tqq alternating.zip
if sz=$(command -v 7z || command -v 7zz); then
  row "extract 3 x 100 MB" "7z x" -- "$ours" extract big.zip out -- "$sz" x -y -oout big.zip
  row "add the $mb MB tree at level 5" "7z a -tzip -mx5" \
    -- bash -c "rm -f ours.zip && '$ours' add ours.zip --level 5 tree" \
    -- bash -c "rm -f 7z.zip && '$sz' a -tzip -mx5 7z.zip tree"
  printf '%-46s size ours / 7z %.4f\n' "" "$(echo "$(stat -c %s ours.zip) / $(stat -c %s 7z.zip)" | bc -l)"
else
  missing 7z "extract 3 x 100 MB, add"
fi
fi

# GZIP and TAR ------------------------------------------------------------------
if wanted gzip; then
row "test the .tgz" "gzip -t" -- "$ours" test tree.tgz -- gzip -t tree.tgz
if have pigz; then row "test the .tgz" "pigz -t" -- "$ours" test tree.tgz -- pigz -t tree.tgz
else missing pigz "test the .tgz (pigz)"; fi
if have igzip; then row "test the .tgz" "igzip -d -c" -- "$ours" test tree.tgz -- bash -c "igzip -d -c tree.tgz > /dev/null"
else missing igzip "test the .tgz (igzip)"; fi
fi
if wanted tar; then
  row "list the tar" "tar tf" -- "$ours" list tree.tar -- tar tf tree.tar
  row "extract the tar" "tar xf" -- "$ours" extract tree.tar out -- tar xf tree.tar -C out
  # The 20,000 small files: the cost per entry, which the big tree hides.
  row "extract a tar of 20,000 files of ~340 bytes" "tar xf" \
    -- "$ours" extract small.tar out -- tar xf small.tar -C out
fi

# LHA, ARJ, CAB -----------------------------------------------------------------
if ! wanted lha; then :
elif have lhasa && have jlha; then
  jlha a2q tree.lzh tree > /dev/null
  row "test the .lzh (lh5)" "lhasa t" -- "$ours" test tree.lzh -- lhasa t tree.lzh
  row "extract the .lzh" "lhasa x" -- "$ours" extract tree.lzh out -- bash -c "cd out && lhasa x ../tree.lzh"
else
  missing "lhasa or jlha" "lzh"
fi
if ! wanted arj; then :
elif have arj; then
  arj a -m1 -r -y tree.arj tree > /dev/null
  row "test the .arj (method 1)" "arj t" -- "$ours" test tree.arj -- arj t -y tree.arj
  row "extract the .arj" "arj x" -- "$ours" extract tree.arj out -- arj x -y tree.arj out/
else
  missing arj "arj"
fi
if ! wanted cab; then :
elif have gcab && have cabextract; then
  # 3,000 files of about 13 KB: the cabinet row's shape.
  mkdir -p cabsrc && find tree/text tree/locale -type f | head -3000 | while read -r f; do
    head -c 13000 "$f" > "cabsrc/$(echo "$f" | tr / _)"
  done
  gcab -c -z tree.cab cabsrc/* > /dev/null
  row "test a cabinet of 3,000 files" "cabextract -t" -- "$ours" test tree.cab -- cabextract -q -t tree.cab
  row "extract that cabinet" "cabextract" -- "$ours" extract tree.cab out -- cabextract -q -d out tree.cab
else
  missing "gcab or cabextract" "cab"
fi

# CHM, RAR, explorer -------------------------------------------------------------
here="$(cd "$root/bench" && pwd)"
export BRONTAL_BIN="$bin"
cd /
if wanted chm; then echo "# CHM"; bash "$here/chm-speed.sh" || echo "(chm-speed.sh failed)"; fi
if wanted rar; then echo "# RAR"; bash "$here/rar-speed.sh" || echo "(rar-speed.sh failed)"; fi
if wanted explorer; then
  echo "# explorer"; bash "$here/explorer-open-bench.sh" || echo "(explorer-open-bench.sh failed)"
fi
