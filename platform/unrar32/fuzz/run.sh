#!/bin/sh
# Builds the RAR fuzz target (container and decoders) with clang (libFuzzer,
# AddressSanitizer, UBSan) in its own build folder and runs it for a bounded time.
#   platform/unrar32/fuzz/run.sh [SECONDS]     default 60
# Seeds: the committed corpus and the RAR fixtures. A crash leaves its input in
# the build folder (crash-*): copy it into platform/unrar32/fuzz/corpus/ so the
# replay test keeps it. Exit status is libFuzzer's: non-zero on a finding.
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${BRONTAL_FUZZ_BUILD:-$root/build-fuzz-rar}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DBRONTAL_FUZZ=ON \
  -DBRONTAL_TESTS=OFF -DBRONTAL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  >/dev/null
cmake --build "$build" -j4 --target rar_fuzz

scratch="$build/rar-corpus"
mkdir -p "$scratch"
cd "$build"
exec ./bin/rar_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=1024 \
  "$scratch" "$here/corpus" "$root/tests/fixtures/outside/rar-rarfile"
