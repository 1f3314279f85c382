#!/usr/bin/env bash
# The modern reading's whole-process benchmarks (see bench/README.md):
#   1. bench's 500,000-object file rewritten by `qpdf --preserve-unreferenced
#      --object-streams=generate` (objects in object streams behind a cross-reference stream):
#      `folioscope-cli structure --modern` side by side with pdfinfo, and the peak memory of each;
#   2. the 100,000-bookmark file of bench/outline.sh rewritten into object streams:
#      `folioscope-cli bookmarks --modern` side by side with `mutool show FILE outline`.
# Each first checks that the rewritten file gives what the classic file gives (page count and
# object count; the same listing bytes).
# Needs hyperfine, GNU time, poppler-utils, qpdf, mupdf-tools, python3 (benchmark tools only).
# Usage: bench/modern.sh [BUILD_DIR]   (default build-bench, configured here as Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
jobs="${FOLIOSCOPE_BENCH_JOBS:-2}"

for tool in hyperfine /usr/bin/time pdfinfo qpdf mutool python3; do
  command -v "$tool" > /dev/null || { echo "missing $tool (apt-get install hyperfine time poppler-utils qpdf mupdf-tools)" >&2; exit 1; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLIOSCOPE_BUILD_BENCH=ON \
  -DFOLIOSCOPE_BUILD_TESTS=OFF -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target folioscope-cli analyzer_make_pdf > /dev/null

bin="$(cd "$build/bin" && pwd)"
data="$(cd "$build" && pwd)/bench-data"
mkdir -p "$data"
cli="$bin/folioscope-cli"
[ -f "$data/large.pdf" ] || "$bin/analyzer_make_pdf" large "$data/large.pdf"
[ -f "$data/large-objstm.pdf" ] ||
  qpdf --preserve-unreferenced --object-streams=generate "$data/large.pdf" "$data/large-objstm.pdf"
[ -f "$data/outline-100k.pdf" ] || python3 bench/outline_make_pdf.py "$data/outline-100k.pdf" 1000 99
[ -f "$data/outline-100k-objstm.pdf" ] ||
  qpdf --object-streams=generate "$data/outline-100k.pdf" "$data/outline-100k-objstm.pdf"

medians() {
  python3 -c '
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("%.4f\t%s" % (statistics.median(r["times"]), r["command"]))' "$1"
}
median_of() { medians "$1" | sed -n "$2p" | cut -f1; }
# The mean processor time (user + system) of command $2 in hyperfine's JSON $1: what other work
# on the machine inflates far less than the wall time.
cpu_of() {
  python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"][int(sys.argv[2]) - 1]
print("%.4f" % (r["user"] + r["system"]))' "$1" "$2"
}
ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
peak_mib() {
  /usr/bin/time -v "$@" 2> "$data/time.txt" > /dev/null || { cat "$data/time.txt" >&2; return 1; }
  awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$data/time.txt"
}

large="$data/large-objstm.pdf"
echo "=== 1. 500,000 objects in object streams: $(du -h "$large" | cut -f1), $(head -c 8 "$large")"
classic="$("$cli" structure "$data/large.pdf" | grep -E '^(ObjectCount|PageCount):')"
modern="$("$cli" structure --modern "$large" | grep -E '^(ObjectCount|PageCount):')"
echo "classic: $(echo $classic); rewritten: $(echo $modern); pdfinfo pages: $(pdfinfo "$large" | awk '/^Pages:/ { print $2 }')"
[ "$(echo "$classic" | grep PageCount)" = "$(echo "$modern" | grep PageCount)" ] || { echo "page counts differ" >&2; exit 1; }
hyperfine --warmup 3 --runs 20 -N --export-json "$data/modern-large.json" \
  "$cli structure --modern $large" "pdfinfo $large" > /dev/null 2>> "$data/hyperfine.log"
medians "$data/modern-large.json"
echo "folioscope-cli --modern / pdfinfo = $(ratio "$(median_of "$data/modern-large.json" 1)" "$(median_of "$data/modern-large.json" 2)") (target at most 0.2)"
echo "processor time: folioscope-cli $(cpu_of "$data/modern-large.json" 1) s, pdfinfo $(cpu_of "$data/modern-large.json" 2) s," \
  "ratio $(ratio "$(cpu_of "$data/modern-large.json" 1)" "$(cpu_of "$data/modern-large.json" 2)") (target at most 0.2)"
echo "peak memory: folioscope-cli $(peak_mib "$cli" structure --modern "$large") MiB (target under 32)," \
  "pdfinfo $(peak_mib pdfinfo "$large") MiB"

outline="$data/outline-100k-objstm.pdf"
echo "=== 2. 100,000 bookmarks in object streams: $(du -h "$outline" | cut -f1), $(head -c 8 "$outline")"
"$cli" bookmarks "$data/outline-100k.pdf" > "$data/outline-classic.txt"
"$cli" bookmarks --modern "$outline" > "$data/outline-modern.txt"
cmp "$data/outline-classic.txt" "$data/outline-modern.txt" || { echo "listings differ" >&2; exit 1; }
echo "same listing as the classic file: $(wc -l < "$data/outline-modern.txt") lines"
hyperfine --warmup 2 --runs 10 -N --export-json "$data/modern-outline.json" \
  "$cli bookmarks --modern $outline" "mutool show $outline outline" > /dev/null 2>> "$data/hyperfine.log"
medians "$data/modern-outline.json"
echo "folioscope-cli --modern / mutool = $(ratio "$(median_of "$data/modern-outline.json" 1)" "$(median_of "$data/modern-outline.json" 2)") (target at most 0.33)"
echo "peak memory: folioscope-cli $(peak_mib "$cli" bookmarks --modern "$outline") MiB," \
  "mutool $(peak_mib mutool show "$outline" outline) MiB"
