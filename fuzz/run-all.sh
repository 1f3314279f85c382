#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, each from a work copy of its
# seed corpus (fuzz/seeds/<name>/) and of the crashes found so far (fuzz/crashes/<name>/), and
# the analyzer once more on big hostile inputs.
# The analyzer gets SECONDS, the stream decoders (stream_data, decrypt) a sixth of it, every
# other target a quarter. Any crash, leak, timeout
# (10 s per input), out-of-memory (2 GiB) or sanitizer report fails the run; the input that
# caused it is kept in BUILD_DIR/fuzz-work/<name>/artifacts/.
# Each fuzzer is one process on one processor, so as many run at once as there are processors
# (FOLIOSCOPE_FUZZ_JOBS to choose), the longest first: each still gets its whole time on a
# processor of its own, and the run takes about half the time on two.
# Usage: fuzz/run-all.sh BUILD_DIR SECONDS
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build_dir="$(cd "$1" && pwd)"
seconds="$2"
here="$(cd "$(dirname "$0")" && pwd)"

shopt -s nullglob
targets=("$build_dir"/bin/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build_dir/bin" >&2
  exit 1
fi

jobs="${FOLIOSCOPE_FUZZ_JOBS:-$(nproc)}"

# Runs the libFuzzer binary BINARY for BUDGET seconds from the corpus in
# BUILD_DIR/fuzz-work/NAME/corpus, with the sanitizers' reports fatal and the options after
# BUDGET added (the timeout per input, an input cap). Its log goes to log.txt and what made it
# fail to artifacts/ beside the corpus; its report is printed in one piece when it ends (runs
# overlap), and on a failure the end of the log and the artifacts are shown and a file FAILED
# is left beside the corpus.
# Usage: run_fuzzer NAME BINARY BUDGET HEADING [LIBFUZZER OPTION...]
run_fuzzer() {
  local name="$1" binary="$2" budget="$3" heading="$4"
  shift 4
  local work="$build_dir/fuzz-work/$name" report
  if ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" \
     UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}" \
     "$binary" "$work/corpus" -max_total_time="$budget" -rss_limit_mb=2048 -detect_leaks=1 \
       -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$@" > "$work/log.txt" 2>&1; then
    report="$(grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$work/log.txt" | tail -2 || true)"
    printf '%s\n%s\n' "$heading" "$report"
  else
    touch "$work/FAILED"
    printf '%s\nfuzz_%s FAILED; last lines of %s:\n%s\n%s\n' "$heading" "$name" "$work/log.txt" \
      "$(tail -40 "$work/log.txt")" "$(ls -l "$work/artifacts")"
  fi
}

# Starts a run in the background once fewer than `jobs` are going.
start_fuzzer() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_fuzzer "$@" &
}

# Every target with its budget, the longest first.
runs=()
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  name="${name#fuzz_}"
  case "$name" in
    analyst) budget="$seconds" ;;
    # The stream decoders are small and quick per input: a sixth covers them.
    stream_data|decrypt) budget=$(( (seconds + 5) / 6 )) ;;
    *) budget=$(( (seconds + 3) / 4 )) ;;
  esac
  runs+=("$budget $name")
done
mapfile -t runs < <(printf '%s\n' "${runs[@]}" | sort -k1,1nr -k2,2)

for run in "${runs[@]}"; do
  budget="${run%% *}"
  name="${run#* }"
  work="$build_dir/fuzz-work/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  for dir in "$here/seeds/$name" "$here/crashes/$name"; do
    if [ -d "$dir" ]; then
      find "$dir" -maxdepth 1 -type f -exec cp {} "$work/corpus/" \;
    fi
  done
  start_fuzzer "$name" "$build_dir/bin/fuzz_$name" "$budget" \
    "=== fuzz_$name for ${budget}s ($(ls "$work/corpus" | wc -l) seeds)" -timeout=10
done

# One more run of the analyzer on big inputs (up to 8 MiB, from hostile files of a few hundred
# kilobytes to a megabyte), which the default input cap never reaches.
if [ -x "$build_dir/bin/make_big_fuzz_seeds" ] && [ -x "$build_dir/bin/fuzz_analyst" ]; then
  work="$build_dir/fuzz-work/analyst-big"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  "$build_dir/bin/make_big_fuzz_seeds" "$work/corpus"
  budget=$(( (seconds + 3) / 4 ))
  start_fuzzer analyst-big "$build_dir/bin/fuzz_analyst" "$budget" \
    "=== fuzz_analyst on big inputs for ${budget}s ($(ls "$work/corpus" | wc -l) seeds)" \
    -timeout=30 -max_len=8388608
fi
wait

failed=()
for marker in "$build_dir"/fuzz-work/*/FAILED; do
  failed+=("$(basename "$(dirname "$marker")")")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: no faults found"
