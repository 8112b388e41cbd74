#!/bin/sh
# Builds the Deflate64 round-trip fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) in its
# own build folder and runs it for a bounded time.
#   platform/zipkit/fuzz/run.sh [SECONDS]     default 60
# New inputs that grow coverage go to a scratch corpus; a crash leaves its input
# in the build folder (crash-*): copy it into platform/zipkit/fuzz/corpus/ so the
# replay test keeps it. Exit status is libFuzzer's: non-zero on a finding.
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${BRONTAL_FUZZ_BUILD:-$root/build-fuzz-deflate64}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DBRONTAL_FUZZ=ON \
  -DBRONTAL_TESTS=OFF -DBRONTAL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  >/dev/null
cmake --build "$build" -j4 --target deflate64_fuzz

scratch="$build/deflate64-corpus"
mkdir -p "$scratch"
cd "$build"
exec ./bin/deflate64_fuzz -max_total_time="$seconds" -max_len=300000 -timeout=10 -rss_limit_mb=1024 \
  "$scratch" "$here/corpus"
