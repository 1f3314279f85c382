#!/usr/bin/env bash
# The batch run on real documents: 2,000 copies of PDF files written by many programs (TeX
# engines, Ghostscript, Acrobat Distiller, Quartz, cairo, Word, LibreOffice and others, taken
# from Debian's documentation packages), in 8 folders of 250, against the bare walk of the same
# folders (bench/batch_floor.c: nftw, open, read the first and last 1,024 bytes, close).
#
#   bench/real_documents.sh              # BUILD_DIR defaults to build-bench-real
#
# Files of at most 300 KB are taken, the writers taken in turn so that no single one fills the
# folders; both readings are measured (the classic one reads 1.0 to 1.4 and refuses the rest at
# their header, --modern reads them all). Prints hyperfine medians, CPU times and the ratios to
# the walk. Set RUNS (default 20), SOURCES (a file listing candidate PDF files, one a line) or
# WORK_DIR (default /tmp/folioscope-bench-real) to change the run.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-real}"
work="${WORK_DIR:-/tmp/folioscope-bench-real}"
runs="${RUNS:-20}"
folders=8
per_folder=250
max_bytes=$((300 * 1024))

# Documentation packages whose PDF files come from many writers; installed when missing.
doc_packages=(texlive-latex-recommended-doc texlive-science-doc texlive-latex-base-doc
  texlive-pictures-doc texlive-publishers-doc r-doc-pdf lilypond-doc-pdf octave-doc
  asymptote-doc maxima-doc)
missing=()
for p in "${doc_packages[@]}" hyperfine poppler-utils time; do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

log="$work-build.log"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLIOSCOPE_BUILD_TESTS=OFF \
  -DFOLIOSCOPE_BUILD_GUI=OFF > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target folioscope-cli -j2 >> "$log" 2>&1 || { cat "$log"; exit 1; }
cli="$build/bin/folioscope-cli"
floor="$build/bin/batch_floor"
cc -O2 -o "$floor" "$root/bench/batch_floor.c"

rm -rf "$work"
mkdir -p "$work/corpus" "$work/out"

# Candidates: every small PDF file of the documentation, grouped by the program that wrote it
# (pdfinfo's Producer without its version numbers), then taken one writer at a time.
sources="${SOURCES:-$work/sources.txt}"
if [ -z "${SOURCES:-}" ]; then
  find /usr/share/doc /usr/share/texlive /usr/share/texmf -name '*.pdf' -size -"$max_bytes"c \
    2> /dev/null | sort > "$sources"
fi
while IFS= read -r f; do
  producer=$( (pdfinfo "$f" 2> /dev/null || true) | sed -n 's/^Producer: *//p' | tr -d '0-9.,()' |
    tr -s ' ')
  printf '%s\t%s\n' "${producer:-unknown}" "$f"
done < "$sources" > "$work/by-writer.tsv"
python3 - "$work/by-writer.tsv" "$((folders * per_folder))" > "$work/chosen.txt" << 'EOF'
import sys, collections
groups = collections.OrderedDict()
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    writer, path = line.rstrip("\n").split("\t", 1)
    groups.setdefault(writer, []).append(path)
chosen, want = [], int(sys.argv[2])
lists = [iter(v) for v in groups.values()]
while len(chosen) < want and lists:
    alive = []
    for it in lists:
        p = next(it, None)
        if p is not None:
            chosen.append(p)
            alive.append(it)
    lists = alive
print("\n".join(chosen[:want]))
EOF
originals=$(wc -l < "$work/chosen.txt")
writers=$(cut -f1 "$work/by-writer.tsv" | sort -u | wc -l)
n=0
while IFS= read -r f; do
  dir=$(printf '%s/corpus/dir%d' "$work" $((n % folders)))
  mkdir -p "$dir"
  cp "$f" "$(printf '%s/file%04d.pdf' "$dir" "$n")"
  n=$((n + 1))
done < "$work/chosen.txt"
# Fewer originals than files: copies of the first ones fill the rest.
while ((n < folders * per_folder)); do
  f=$(sed -n "$((n % originals + 1))p" "$work/chosen.txt")
  cp "$f" "$(printf '%s/corpus/dir%d/file%04d.pdf' "$work" $((n % folders)) "$n")"
  n=$((n + 1))
done
echo "corpus: $n files from $originals originals of $writers writers in $work/corpus"
du -sh "$work/corpus" | cut -f1 | sed 's/^/size: /'

# Both readings' output must not depend on the number of jobs.
"$cli" csv "$work/corpus" "$work/out/check.csv" || true
"$cli" csv --jobs 1 "$work/corpus" "$work/out/check1.csv" || true
cmp "$work/out/check.csv" "$work/out/check1.csv" || echo "the CSV files of one and of default jobs differ"
"$cli" csv --modern "$work/corpus" "$work/out/checkm.csv" || true
echo "lines: classic $(wc -l < "$work/out/check.csv"), modern $(wc -l < "$work/out/checkm.csv")"

hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/out/real.json" \
  -n walk "$floor $work/corpus" \
  -n csv-1-job "$cli csv --jobs 1 $work/corpus $work/out/run1.csv" \
  -n csv "$cli csv $work/corpus $work/out/run.csv" \
  -n modern-1-job "$cli csv --modern --jobs 1 $work/corpus $work/out/runm1.csv" \
  -n modern "$cli csv --modern $work/corpus $work/out/runm.csv" > "$work/out/hyperfine.txt"

python3 - "$work/out/real.json" << 'EOF'
import json, statistics, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
walk = statistics.median(results["walk"]["times"])
print(f"{'command':14} {'median ms':>10} {'user ms':>9} {'sys ms':>8} {'x walk':>8}")
for name, r in results.items():
    median = statistics.median(r["times"])
    print(f"{name:14} {median * 1000:10.1f} {r['user'] * 1000:9.1f} {r['system'] * 1000:8.1f}"
          f" {median / walk:8.2f}")
print("goals: csv-1-job at most 2.00 x walk, csv (default jobs) at most 1.20 x walk")
EOF
