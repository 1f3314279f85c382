#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from its seed
# corpus: the analyzer SECONDS (60 by default), the other targets a quarter or a sixth of it
# (fuzz/run-all.sh). Any crash, hang, leak or sanitizer report fails.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/compiler-cache.sh
seconds="${1:-60}"
# Line tables only: the sanitizers' reports still name file and line, inlined frames too.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  -DFOLIOSCOPE_BUILD_FUZZ=ON -DFOLIOSCOPE_BUILD_TESTS=OFF -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
# Only what the run below uses: the fuzz targets and the big seeds' generator.
targets=(make_big_fuzz_seeds)
for source in fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"
fuzz/run-all.sh build-fuzz "$seconds"
