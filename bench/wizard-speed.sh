#!/bin/bash
# Speed of the wizard's scheduled run against archive-bench add and zip on the
# same tree of 20,000 small files, side by side in one run: once without a
# display and once under Xvfb (the display run closes itself 2 s after the end;
# that wait is taken off its time). Usage: bench/wizard-speed.sh [BUILD_DIR]
# (or BRONTAL_BIN=<bin folder>)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BRONTAL_BIN:-$(realpath "${1:-$root/build}")/bin}
wizard=$bin/BrontalExplorerWizard
bench=$bin/archive-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/wizard-speed-XXXXXX")
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
export BRONTAL_HIVE_DIR=$work/hive XDG_CONFIG_HOME=$work/config
mkdir -p "$BRONTAL_HIVE_DIR" "$XDG_CONFIG_HOME"

python3 - <<'PY'
import os, random, struct
random.seed(7)
words = [("w%d" % i) for i in range(5000)]
for d in range(200):
    os.makedirs("small/d%03d" % d, exist_ok=True)
    for f in range(100):
        n = random.randint(200, 6000)
        text = " ".join(random.choice(words) for _ in range(n // 5))
        open("small/d%03d/f%03d.txt" % (d, f), "w").write(text[:n])
# A plain task file: create wizard.zip from the tree at level 7.
here = os.getcwd()
records = [
    "PRJ_TAG = _BRONTAL_SECURE_TASK_FILE_INFO_", "ZIP_TASK_NAME = speed",
    "ZIP_OPERATION = 0", "ZIP_CREATE_NEW = 1", "ZIP_USE_FASTER_COMPRESSION = 0",
    "ZIP_DELETE_FILES_AFTER_ARCHIVING = 0", "ZIP_WORKING_FILE_NAME = %s/wizard.zip" % here,
    "ZIP_ORIGINATING_FOLDER_NAME = %s" % here,
    "ZIP_ORIGINAL_FILES_LIST = \"%s/small/*.*\" " % here,
]
with open("speed.task_info.txt", "wb") as f:
    for r in records:
        b = r.encode()
        f.write(struct.pack("<I", len(b)) + b)
os.chmod("speed.task_info.txt", 0o600)
PY

best() {  # best of three wall-clock times of a command, in seconds
  local best=999999 t
  for _ in 1 2 3; do
    rm -f wizard.zip ours.zip zip.zip
    local start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    t=$(echo "$(date +%s.%N) - $start" | bc)
    best=$(echo "if ($t < $best) $t else $best" | bc)
  done
  printf '%.3f' "$best"
}

headless=$(best env -u DISPLAY -u WAYLAND_DISPLAY "$wizard" /scheduled "$work/speed.task_info.txt")
ours=$(best "$bench" add ours.zip --level 7 --path-mode full small)
zip=$(best zip -r -q -7 zip.zip small)
display=
if command -v Xvfb >/dev/null; then
  Xvfb :97 -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  shown=$(best env DISPLAY=:97 "$wizard" /scheduled "$work/speed.task_info.txt")
  display=$(echo "$shown - 2" | bc)
fi

printf '%-40s %7ss\n' "archive-bench add (level 7, full paths)" "$ours"
printf '%-40s %7ss\n' "zip -r -q -7" "$zip"
printf '%-40s %7ss   ratio to archive-bench %.2f   to zip %.2f\n' "wizard, scheduled, no display" \
  "$headless" "$(echo "$headless / $ours" | bc -l)" "$(echo "$headless / $zip" | bc -l)"
if [ -n "$display" ]; then
  printf '%-40s %7ss   ratio to archive-bench %.2f   to zip %.2f\n' "wizard, scheduled, Xvfb (less 2 s)" \
    "$display" "$(echo "$display / $ours" | bc -l)" "$(echo "$display / $zip" | bc -l)"
else
  echo "Xvfb is not installed: the display run was skipped"
fi
