#!/usr/bin/env bash
# The analyzer's whole-process benchmarks (see bench/README.md):
#   1. `folioscope-cli structure` on a PDF 1.4 file of 500,000 objects with one classic table,
#      side by side with poppler's pdfinfo and qpdf --show-npages (hyperfine medians), and the
#      peak memory of each (/usr/bin/time -v);
#   2. 2,000 small files analysed one after another in one process against a bare loop that
#      only opens each file and reads its first and last 1,024 bytes;
#   3. robustness: a chain of 100,000 sections linked by /Prev and a page tree 1,000,000 levels
#      deep, each analysed without a failure (timed).
# Needs hyperfine, GNU time, poppler-utils and qpdf (benchmark tools only; not in setup.sh).
# Usage: bench/analyzer.sh [BUILD_DIR]   (default build-bench, configured here as Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
jobs="${FOLIOSCOPE_BENCH_JOBS:-2}"

for tool in hyperfine /usr/bin/time pdfinfo qpdf python3; do
  command -v "$tool" > /dev/null || { echo "missing $tool (apt-get install hyperfine time poppler-utils qpdf)" >&2; exit 1; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLIOSCOPE_BUILD_BENCH=ON \
  -DFOLIOSCOPE_BUILD_TESTS=OFF -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target folioscope-cli analyzer_make_pdf analyzer_files > /dev/null

bin="$(cd "$build/bin" && pwd)"
data="$(cd "$build" && pwd)/bench-data"
mkdir -p "$data"
[ -f "$data/large.pdf" ] || "$bin/analyzer_make_pdf" large "$data/large.pdf"
[ -f "$data/prev-chain.pdf" ] || "$bin/analyzer_make_pdf" prev-chain "$data/prev-chain.pdf"
[ -f "$data/deep-tree.pdf" ] || "$bin/analyzer_make_pdf" deep-tree "$data/deep-tree.pdf"
[ -d "$data/small" ] || "$bin/analyzer_make_pdf" small "$data/small" 2000

cli="$bin/folioscope-cli"

# Median seconds of each command of a hyperfine JSON export, one "median<TAB>command" line each.
medians() {
  python3 -c '
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("%.4f\t%s" % (statistics.median(r["times"]), r["command"]))' "$1"
}
median_of() { medians "$1" | sed -n "$2p" | cut -f1; }
ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
# Peak resident memory of one run, in MiB.
peak_mib() {
  /usr/bin/time -v "$@" 2> "$data/time.txt" > /dev/null || { cat "$data/time.txt" >&2; return 1; }
  awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$data/time.txt"
}

echo "=== 1. one large file: $(du -h "$data/large.pdf" | cut -f1), $("$cli" structure "$data/large.pdf" | grep -E 'ObjectCount|PageCount' | tr '\n' ' ')"
hyperfine --warmup 3 --runs 20 -N --export-json "$data/large.json" \
  "$cli structure $data/large.pdf" "pdfinfo $data/large.pdf" > /dev/null 2>> "$data/hyperfine.log"
medians "$data/large.json"
# qpdf reads every object: a few runs are enough for a reference.
hyperfine --runs 3 -N --export-json "$data/large-qpdf.json" "qpdf --show-npages $data/large.pdf" > /dev/null 2>> "$data/hyperfine.log"
medians "$data/large-qpdf.json"
ours="$(median_of "$data/large.json" 1)"
poppler="$(median_of "$data/large.json" 2)"
echo "folioscope-cli / pdfinfo = $(ratio "$ours" "$poppler") (target at most 0.33)"
echo "peak memory: folioscope-cli $(peak_mib "$cli" structure "$data/large.pdf") MiB (target under 16)," \
     "pdfinfo $(peak_mib pdfinfo "$data/large.pdf") MiB, qpdf $(peak_mib qpdf --show-npages "$data/large.pdf") MiB"

echo "=== 2. 2,000 small files in one process"
hyperfine --warmup 3 --runs 20 -N --export-json "$data/small.json" \
  "$bin/analyzer_files analyst $data/small" "$bin/analyzer_files bare $data/small" > /dev/null 2>> "$data/hyperfine.log"
medians "$data/small.json"
echo "analyst / bare = $(ratio "$(median_of "$data/small.json" 1)" "$(median_of "$data/small.json" 2)") (target at most 3)"

echo "=== 3. robustness"
for file in prev-chain deep-tree; do
  "$cli" structure "$data/$file.pdf" > "$data/$file.txt"
  hyperfine --runs 5 -N --export-json "$data/$file.json" "$cli structure $data/$file.pdf" > /dev/null 2>> "$data/hyperfine.log"
  echo "$file.pdf ($(du -h "$data/$file.pdf" | cut -f1)): median $(median_of "$data/$file.json" 1) s," \
       "peak $(peak_mib "$cli" structure "$data/$file.pdf") MiB," \
       "$(grep -E '^(PageCount|FirstPageID)' "$data/$file.txt" | tr '\n' ' ')" \
       "sections $(grep '^XrefPositions' "$data/$file.txt" | tr ',' '\n' | wc -l)"
done
