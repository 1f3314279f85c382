#!/usr/bin/env bash
# The batch run from a list against the folder run, and a list of ten million paths.
#
# 1. The 2,000 files of bench_batch.sh (run it first: it makes the corpus and the Release build)
#    side by side with hyperfine: `csv FOLDER OUT.csv` against `csv --files-from - OUT.csv` with
#    the same files listed on standard input in the folder run's order (and against
#    `--files-from LIST`), each through `sh -c` so that both pay the same shell. The CSV files
#    must be the same bytes. Target: the list costs no more than the folder (plus the list's
#    reading).
# 2. A list of LINES (default 10,000,000) lines streamed through a pipe: the 2,000 files, then
#    paths that do not exist. Prints the time, the peak memory (target under 64 MiB) and the
#    size of the log, and checks its counts.
#
# Environment: BUILD_DIR (default build-bench-batch), WORK_DIR (default
# /tmp/folioscope-bench-batch, whose corpus/ bench_batch.sh made), RUNS (default 20), LINES.
# Needs hyperfine and GNU time.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-batch}"
work="${WORK_DIR:-/tmp/folioscope-bench-batch}"
runs="${RUNS:-20}"
lines="${LINES:-10000000}"
cli="$build/bin/folioscope-cli"
corpus="$work/corpus"
out="$work/lists"
for tool in hyperfine /usr/bin/time python3; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -d "$corpus" ] && [ -x "$cli" ] || { echo "run bench/bench_batch.sh first (corpus and build)" >&2; exit 1; }
cmake --build "$build" --target folioscope-cli -j2 > /dev/null
rm -rf "$out"
mkdir -p "$out"

# ---- 1. the same files, listed or found -------------------------------------------------------
"$cli" csv --jsonl "$corpus" "$out/folder.jsonl"
python3 -c '
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    print(json.loads(line)["file"])' "$out/folder.jsonl" > "$out/list"
files=$(wc -l < "$out/list")
"$cli" csv "$corpus" "$out/folder.csv"
"$cli" csv --files-from - "$out/list.csv" < "$out/list"
cmp "$out/folder.csv" "$out/list.csv" && echo "the list run writes the folder run's CSV bytes ($files files)"
hyperfine -N --warmup 3 --runs "$runs" --export-json "$out/lists.json" \
  -n folder "sh -c '$cli csv $corpus $out/a.csv'" \
  -n list-stdin "sh -c '$cli csv --files-from - $out/b.csv < $out/list'" \
  -n list-file "sh -c '$cli csv --files-from $out/list $out/c.csv'" \
  -n cat-list "sh -c 'cat $out/list > /dev/null'"

# ---- 2. ten million lines, mostly of files that do not exist ----------------------------------
missing=$((lines - files))
/usr/bin/time -v sh -c "{ cat '$out/list'; seq -f '/nonexistent/folder/file-%09.0f.pdf' $missing; } |
  '$cli' csv --files-from - '$out/huge.csv'" 2> "$out/huge-time.txt"
peak_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/huge-time.txt")
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/huge-time.txt")
counts=$(head -c 2000 "$out/huge.log" | iconv -f CP932 -t UTF-8 | grep 'ファイル数' | tr -s ' ' | tr '\n' ';')
echo "$lines lines ($missing missing): wall $wall, peak memory $((peak_kib / 1024)) MiB (target < 64 MiB), log $(du -h "$out/huge.log" | cut -f1), $counts"

python3 - "$out/lists.json" "$files" << 'PY'
import json, statistics, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
files = int(sys.argv[2])
for name, r in results.items():
    print(f"{name:11s} median {statistics.median(r['times']) * 1000:7.1f} ms, "
          f"mean cpu {(r['user'] + r['system']) * 1000:7.1f} ms")
folder = statistics.median(results["folder"]["times"])
for name in ("list-stdin", "list-file"):
    ratio = statistics.median(results[name]["times"]) / folder
    print(f"{name} / folder = {ratio:.3f} (target: at most 1 plus the list's reading)")
PY
