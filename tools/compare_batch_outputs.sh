#!/usr/bin/env bash
# Checks that two builds of folioscope-cli write the same batch outputs: for every folder given,
# both readings (classic and --modern), both formats (CSV and --jsonl), one job and the default
# jobs, into files and onto standard output. The CSV and JSON Lines bytes and the exit status
# must be equal; the logs too, but for the three lines that differ from run to run (the date,
# the output's name and the time taken). Prints one line a run and exits 1 when any differs.
#
#   tools/compare_batch_outputs.sh OLD_CLI NEW_CLI FOLDER...
#
# A developer tool for changes meant to keep every output as it is (speed work, for one): build
# the commit before the change (a worktree of its own) and after it, and give both programs.
set -euo pipefail
if (($# < 3)); then
  echo "usage: $0 OLD_CLI NEW_CLI FOLDER..." >&2
  exit 2
fi
old=$1
new=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run CLI DIR TAG ARGS...: the outputs of one run under DIR/TAG.*
run() {
  local cli=$1 dir=$2 tag=$3 status=0
  shift 3
  "$cli" csv "$@" "$dir/$tag.out" > "$dir/$tag.stdout" 2> "$dir/$tag.stderr" || status=$?
  echo "$status" > "$dir/$tag.status"
  if [ -f "$dir/$tag.log" ]; then
    sed -e '1d' -e '4d' -e '7d' "$dir/$tag.log" > "$dir/$tag.log-kept"
    rm "$dir/$tag.log"
  fi
}

differ=0
runs=0
n=0
for folder in "$@"; do
  n=$((n + 1))
  for reading in classic modern; do
    for format in csv jsonl; do
      for jobs in 1 default; do
        args=()
        [ "$reading" = modern ] && args+=(--modern)
        [ "$format" = jsonl ] && args+=(--jsonl)
        [ "$jobs" = 1 ] && args+=(--jobs 1)
        tag="$n-$reading-$format-$jobs"
        for side in old new; do
          mkdir -p "$work/$side"
          cli=$old
          [ "$side" = new ] && cli=$new
          run "$cli" "$work/$side" "$tag" "${args[@]}" "$folder"
          # The lines on standard output, the log on standard error (not compared: it holds
          # the time).
          status=0
          "$cli" csv "${args[@]}" "$folder" - > "$work/$side/$tag-stdout.out" 2> /dev/null ||
            status=$?
          echo "$status" > "$work/$side/$tag-stdout.status"
        done
        for t in "$tag" "$tag-stdout"; do
          runs=$((runs + 1))
          same=1
          for part in out status log-kept stdout stderr; do
            a="$work/old/$t.$part"
            b="$work/new/$t.$part"
            if [ -e "$a" ] || [ -e "$b" ]; then
              cmp -s "$a" "$b" || same=0
            fi
          done
          if ((same)); then
            echo "same: $folder $t ($(wc -l < "$work/new/$t.out") lines, exit $(cat "$work/new/$t.status"))"
          else
            echo "DIFFERENT: $folder $t"
            differ=1
          fi
        done
      done
    done
  done
done
echo "$runs runs compared"
exit "$differ"
