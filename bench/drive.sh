# Sourced by the speed scripts: defines run_ours (list|test|extract ARCHIVE [FOLDER])
# over archive-bench when it is built, else over engine-drive compiled here.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${BRONTAL_BIN:-$root/build/bin}"
if [ -x "$bin/archive-bench" ]; then
  run_ours() { "$bin/archive-bench" "$@" > /dev/null; }
  ours_name="archive-bench"
else
  drive="$(mktemp -d)/engine-drive"
  c++ -std=c++20 -O2 -I"$root/engine" -I"$root/common" "$root/bench/engine-drive.cpp" -o "$drive" -ldl
  run_ours() { "$drive" "$bin/libBrontalExplorerEngine.so" "$@" > /dev/null; }
  ours_name="engine-drive"
fi

# seconds ARGS... : wall time of one run, in seconds with milliseconds
seconds() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
