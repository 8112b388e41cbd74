#!/bin/sh
# Builds the LHA reader fuzz target with clang in its own build folder and runs
# it for a bounded time (default 60 s): run.sh [SECONDS]
# Seeds: the committed corpus and the committed lha-lhasa archives (read in place).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz-lha"
work="$build/lha-corpus"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRONTAL_FUZZ=ON -DBRONTAL_TESTS=OFF -DBRONTAL_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" -j4 --target lha_reader_fuzz

mkdir -p "$work"
set -- "$work" "$here/corpus"
set -- "$@" "$root/tests/fixtures/outside/lha-lhasa"
exec "$build/bin/lha_reader_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$build/" "$@"
