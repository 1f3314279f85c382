#!/usr/bin/env bash
# Sets up, builds and runs every test: the suites (GUI tests on Qt's offscreen platform), the
# core suites again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets
# for a bounded time, and the Debian package. Fails on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

# Each stage's time, printed at the end, so that a slow stage shows itself: the wall-clock time
# and the processor time of the commands it ran (user and system), which other work on the
# machine does not inflate.
stage_names=()
stage_seconds=()
stage_cpu=()
stage_start=$SECONDS
# Sets `cpu` to the processor seconds of every command this script has run and waited for so
# far. `times` runs in this shell (in a pipe or a substitution it would see only its own
# subshell's, none), so its lines go through a file.
times_file="$(mktemp)"
trap 'rm -f "$times_file"' EXIT
cpu_seconds() {
  times > "$times_file"
  cpu="$(tail -1 "$times_file" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/);
                                        printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')"
}
cpu_seconds
stage_cpu_start="$cpu"
end_stage() {
  cpu_seconds
  stage_seconds+=($((SECONDS - stage_start)))
  stage_cpu+=($((cpu - stage_cpu_start)))
  stage_start=$SECONDS
  stage_cpu_start="$cpu"
}
stage() {
  if [ ${#stage_names[@]} -gt 0 ]; then end_stage; fi
  stage_names+=("$1")
  echo "=== $1"
}
stage "set-up"
scripts/setup.sh
. scripts/compiler-cache.sh

stage "build (build/)"
scripts/build.sh

stage "sanitizer build (build-asan/)"
# Line tables are all the sanitizers' reports need for file:line stack traces; nobody reads the
# rest of the debug information here, which costs compile and link time.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DFOLIOSCOPE_SANITIZE=ON \
  -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build build-asan -j"$jobs"

stage "fuzz targets (build-fuzz/)"
scripts/fuzz.sh "${FOLIOSCOPE_FUZZ_SECONDS:-60}"

stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "batch tests under ThreadSanitizer (build-tsan/)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DFOLIOSCOPE_SANITIZE_THREAD=ON -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build build-tsan -j"$jobs" --target test_report_batch test_cli folioscope-cli
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R '^(CsvReport|FolderSearch|CliCsv|CliFaults)'

stage "tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$jobs"

stage "Debian package"
scripts/package.sh build

end_stage
echo "=== time per stage (wall, and processor time: user + system)"
cpu_total=0
for i in "${!stage_names[@]}"; do
  printf '%6d s %6d s cpu  %s\n' "${stage_seconds[$i]}" "${stage_cpu[$i]}" "${stage_names[$i]}"
  cpu_total=$((cpu_total + stage_cpu[i]))
done
printf '%6d s %6d s cpu  in all\n' "$SECONDS" "$cpu_total"
