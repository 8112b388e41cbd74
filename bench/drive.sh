# Sourced by the speed scripts: defines run_ours (list|test|extract ARCHIVE [FOLDER])
# over archive-bench, which the build puts beside the engine library.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The build folder: BRONTAL_BIN (its bin folder) or the script's first argument.
bin="${BRONTAL_BIN:-${1:-$root/build}/bin}"
if [ ! -x "$bin/archive-bench" ]; then
  echo "build archive-bench first (cmake --build build --target archive-bench)" >&2
  exit 1
fi
run_ours() { "$bin/archive-bench" "$@" > /dev/null; }
ours_name="archive-bench"

# seconds ARGS... : wall time of one run, in seconds with milliseconds
seconds() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
