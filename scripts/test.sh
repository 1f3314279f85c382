#!/usr/bin/env bash
# Sets up, builds and runs every test: the suites (GUI tests on Qt's offscreen platform), the
# core suites again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets
# for a bounded time, and the Debian package. Fails on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

scripts/setup.sh
. scripts/compiler-cache.sh

echo "=== build (build/)"
scripts/build.sh

echo "=== sanitizer build (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFOLIOSCOPE_SANITIZE=ON -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build build-asan -j"$jobs"

echo "=== fuzz targets (build-fuzz/)"
scripts/fuzz.sh "${FOLIOSCOPE_FUZZ_SECONDS:-60}"

echo "=== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "=== batch tests under ThreadSanitizer (build-tsan/)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIOSCOPE_SANITIZE_THREAD=ON \
  -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build build-tsan -j"$jobs" --target test_report_batch test_cli folioscope-cli
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R '^(CsvReport|FolderSearch|CliCsv|CliFaults)'

echo "=== tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$jobs"

echo "=== Debian package"
scripts/package.sh build
