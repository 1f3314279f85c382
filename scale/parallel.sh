#!/usr/bin/env bash
# The GNU parallel recipe of the README, run for real: the PDF files under FOLDER (default
# /usr/share/doc) listed NUL-separated, cut by parallel into blocks, each block analysed by its
# own folioscope-cli reading the list on standard input and writing JSON Lines on standard
# output, the outputs merged in the list's order; then checked equal to one run over the
# whole list.
#
#   scale/parallel.sh [FOLDER] [CLI]      CLI defaults to build/bin/folioscope-cli
#
# Environment: WORK_DIR (default /tmp/folioscope-scale-parallel), BLOCK (default 64k: blocks of
# about 1,000 paths, so that even a few thousand files make several blocks). parallel runs one
# block per processor at a time. Needs GNU parallel (apt-get install parallel).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-/usr/share/doc}"
cli="$(realpath "${2:-$root/build/bin/folioscope-cli}")"
work="${WORK_DIR:-/tmp/folioscope-scale-parallel}"
block="${BLOCK:-64k}"
command -v parallel > /dev/null || { echo "missing: GNU parallel (apt-get install parallel)" >&2; exit 1; }
[ -x "$cli" ] || { echo "missing: $cli (build first)" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
# The list: every PDF file under the folder, each path ended by a NUL byte.
find "$folder" -name '*.pdf' -print0 > "$work/list0"
paths=$(tr -cd '\0' < "$work/list0" | wc -c)

# The recipe: blocks of whole paths (--recend '\0' with -0), one folioscope-cli per block, each
# analysing one file at a time (parallel spreads the blocks over the processors), outputs
# merged in the input's order (-k). Each block's log goes to standard error: collected apart.
start=$(date +%s.%N)
parallel -0 --pipe --recend '\0' --block "$block" -k \
  "$cli" csv --jsonl --jobs 1 --files-from - -0 - \
  < "$work/list0" > "$work/merged.jsonl" 2> "$work/blocks.log"
parallel_s=$(echo "$(date +%s.%N) - $start" | bc)
blocks=$(grep -c '^%  入力' "$work/blocks.log" || true)

# One run over the whole list.
start=$(date +%s.%N)
"$cli" csv --jsonl --files-from "$work/list0" -0 "$work/whole.jsonl"
whole_s=$(echo "$(date +%s.%N) - $start" | bc)

lines=$(wc -l < "$work/whole.jsonl")
errors=$(grep -c '"error":' "$work/whole.jsonl" || true)
echo "$paths paths under $folder; $blocks blocks of $block; $lines JSON lines ($errors error records)"
printf 'parallel, %s processors: %.2f s; one run: %.2f s\n' "$(nproc)" "$parallel_s" "$whole_s"
if cmp -s "$work/merged.jsonl" "$work/whole.jsonl"; then
  echo "merged output equals the single run: yes"
else
  echo "merged output equals the single run: NO" >&2
  diff <(head -c 2000 "$work/merged.jsonl") <(head -c 2000 "$work/whole.jsonl") >&2 || true
  exit 1
fi
