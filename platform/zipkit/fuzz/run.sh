#!/bin/sh
# Builds the ZIP fuzz targets (the decoders alone, whole archives, the Deflate64
# encoder's round trip through our decoder) with clang and
# libFuzzer in their own build folder and runs each for a bounded time. A crash
# stops the script with a non-zero status; its input lands in
# <build>/fuzz-artifacts/ (copy it into platform/zipkit/fuzz/corpus/<target>/ so
# the normal test run replays it).
#   platform/zipkit/fuzz/run.sh [seconds per target, default 60] [build folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRONTAL_FUZZ=ON -DBRONTAL_TESTS=OFF -DBRONTAL_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > /dev/null
cmake --build "$build" -j4 --target FuzzZipDecoders FuzzZipArchive FuzzDeflate64RoundTrip

mkdir -p "$build/fuzz-artifacts"
for target in FuzzZipDecoders FuzzZipArchive FuzzDeflate64RoundTrip; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  if [ "$target" = FuzzZipArchive ]; then
    cp "$root"/platform/zipkit/tests/fixtures/*.zip "$root"/platform/zipkit/tests/fixtures/faults/*.zip "$corpus/"
  fi
  "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
    "$corpus" "$here/corpus/$target"
done
