#!/usr/bin/env bash
# Sets up, builds and runs every test: the suites (GUI tests on Qt's offscreen platform), the
# core suites again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets
# for a bounded time, and the Debian package. Fails on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

# Each stage's time, printed at the end, so that a slow stage shows itself.
stage_names=()
stage_seconds=()
stage_start=$SECONDS
stage() {
  if [ ${#stage_names[@]} -gt 0 ]; then stage_seconds+=($((SECONDS - stage_start))); fi
  stage_start=$SECONDS
  stage_names+=("$1")
  echo "=== $1"
}
stage "set-up"
scripts/setup.sh
. scripts/compiler-cache.sh

stage "build (build/)"
scripts/build.sh

stage "sanitizer build (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFOLIOSCOPE_SANITIZE=ON -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build build-asan -j"$jobs"

stage "fuzz targets (build-fuzz/)"
scripts/fuzz.sh "${FOLIOSCOPE_FUZZ_SECONDS:-60}"

stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "batch tests under ThreadSanitizer (build-tsan/)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIOSCOPE_SANITIZE_THREAD=ON \
  -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build build-tsan -j"$jobs" --target test_report_batch test_cli folioscope-cli
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R '^(CsvReport|FolderSearch|CliCsv|CliFaults)'

stage "tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$jobs"

stage "Debian package"
scripts/package.sh build

stage_seconds+=($((SECONDS - stage_start)))
echo "=== time per stage"
for i in "${!stage_names[@]}"; do
  printf '%6d s  %s\n' "${stage_seconds[$i]}" "${stage_names[$i]}"
done
printf '%6d s  in all\n' "$SECONDS"
