#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, each from a work copy of its
# seed corpus (fuzz/seeds/<name>/) and of the crashes found so far (fuzz/crashes/<name>/), and
# the analyzer once more on big hostile inputs.
# The analyzer gets SECONDS, the stream decoders (stream_data, decrypt) a sixth of it, every
# other target a quarter. Any crash, leak, timeout
# (10 s per input), out-of-memory (2 GiB) or sanitizer report fails the run; the input that
# caused it is kept in BUILD_DIR/fuzz-work/<name>/artifacts/.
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

failed=()
# Runs the libFuzzer binary BINARY for BUDGET seconds from the corpus in
# BUILD_DIR/fuzz-work/NAME/corpus, with the sanitizers' reports fatal and the options after
# BUDGET added (the timeout per input, an input cap). Its log goes to log.txt and what made it
# fail to artifacts/ beside the corpus; on a failure the end of the log and the artifacts are
# shown and NAME joins `failed`.
# Usage: run_fuzzer NAME BINARY BUDGET [LIBFUZZER OPTION...]
run_fuzzer() {
  local name="$1" binary="$2" budget="$3"
  shift 3
  local work="$build_dir/fuzz-work/$name"
  if ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" \
     UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}" \
     "$binary" "$work/corpus" -max_total_time="$budget" -rss_limit_mb=2048 -detect_leaks=1 \
       -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$@" > "$work/log.txt" 2>&1; then
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$work/log.txt" | tail -2 || true
  else
    echo "fuzz_$name FAILED; last lines of $work/log.txt:"
    tail -40 "$work/log.txt"
    ls -l "$work/artifacts"
    failed+=("$name")
  fi
}

for target in "${targets[@]}"; do
  name="$(basename "$target")"
  name="${name#fuzz_}"
  case "$name" in
    analyst) budget="$seconds" ;;
    # The stream decoders are small and quick per input: a sixth covers them.
    stream_data|decrypt) budget=$(( (seconds + 5) / 6 )) ;;
    *) budget=$(( (seconds + 3) / 4 )) ;;
  esac
  work="$build_dir/fuzz-work/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  for dir in "$here/seeds/$name" "$here/crashes/$name"; do
    if [ -d "$dir" ]; then
      find "$dir" -maxdepth 1 -type f -exec cp {} "$work/corpus/" \;
    fi
  done
  echo "=== fuzz_$name for ${budget}s ($(ls "$work/corpus" | wc -l) seeds)"
  run_fuzzer "$name" "$target" "$budget" -timeout=10
done

# One more run of the analyzer on big inputs (up to 8 MiB, from hostile files of a few hundred
# kilobytes to a megabyte), which the default input cap never reaches.
if [ -x "$build_dir/bin/make_big_fuzz_seeds" ] && [ -x "$build_dir/bin/fuzz_analyst" ]; then
  work="$build_dir/fuzz-work/analyst-big"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  "$build_dir/bin/make_big_fuzz_seeds" "$work/corpus"
  budget=$(( (seconds + 3) / 4 ))
  echo "=== fuzz_analyst on big inputs for ${budget}s ($(ls "$work/corpus" | wc -l) seeds)"
  run_fuzzer analyst-big "$build_dir/bin/fuzz_analyst" "$budget" -timeout=30 -max_len=8388608
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: no faults found"
