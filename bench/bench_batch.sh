#!/usr/bin/env bash
# Whole-process benchmark of the batch CSV run: `folioscope-cli csv` (default jobs and one job)
# over a folder tree of 2,000 small PDF 1.4 files, side by side with `exiftool -csv -r` asking
# for the same fields (when installed), with the I/O floor (batch_floor.c: nftw, then open, read
# the first and last 1,024 bytes, close) and with a bare loop that does the same on a list.
# Prints the median times, the ratios and the batch run's peak memory.
#
# Environment: BUILD_DIR (default build-bench-batch), WORK_DIR (default
# /tmp/folioscope-bench-batch), RUNS (default 20), EXIF_RUNS (default 3), FILES_PER_FOLDER
# (default 80; each of the 20 folders also holds a subfolder of 20 files).
# Needs ghostscript, qpdf, hyperfine, pdfinfo (poppler-utils), GNU time, a C compiler;
# exiftool optional.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-batch}"
work="${WORK_DIR:-/tmp/folioscope-bench-batch}"
runs="${RUNS:-20}"
exif_runs="${EXIF_RUNS:-3}"
per_folder="${FILES_PER_FOLDER:-80}"
folders=20

for tool in gs qpdf hyperfine pdfinfo /usr/bin/time python3 cc; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done
# exiftool is only compared with when it is installed.
have_exif=0
command -v exiftool > /dev/null && have_exif=1

# ---- build ----------------------------------------------------------------------------------
log="$work-build.log"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLIOSCOPE_BUILD_BENCH=ON \
  -DFOLIOSCOPE_BUILD_TESTS=OFF -DFOLIOSCOPE_BUILD_GUI=OFF > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target folioscope-cli bench_batch_bareloop -j2 >> "$log" 2>&1 ||
  { cat "$log"; exit 1; }
cli="$build/bin/folioscope-cli"
bare="$build/bin/bench_batch_bareloop"
floor="$build/bin/batch_floor"
cc -O2 -o "$floor" "$root/bench/batch_floor.c"

# ---- originals: PostScript through Ghostscript, then qpdf rewrites ----------------------------
rm -rf "$work"
mkdir -p "$work/src" "$work/corpus" "$work/out"

# make_ps NAME PAGES WIDTH HEIGHT DOCINFO OUTLINE
make_ps() {
  local name=$1 pages=$2 width=$3 height=$4 docinfo=$5 outline=$6
  {
    echo "%!PS"
    echo "<< /PageSize [$width $height] >> setpagedevice"
    [ -n "$docinfo" ] && echo "[ $docinfo /DOCINFO pdfmark"
    [ -n "$outline" ] && echo "$outline"
    echo "/Helvetica findfont 11 scalefont setfont"
    echo "1 1 $pages { /n exch def 60 $((height - 60)) moveto (Page ) show n 10 string cvs show"
    echo "  0 1 30 { 60 exch 14 mul 60 add moveto (Lorem ipsum dolor sit amet, consectetur.) show } for"
    echo "  showpage } for"
  } > "$work/src/$name.ps"
  gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 \
    -sOutputFile="$work/src/$name.pdf" "$work/src/$name.ps"
  rm "$work/src/$name.ps"
}

make_ps gs-a4-1 1 595 842 "/Title (One page) /Author (Bench) /Subject (A4)" ""
make_ps gs-a4-3 3 595 842 \
  "/Title (Quarterly \\(draft\\) report) /Author (Bench) /Subject (Numbers) /Keywords (q1, bench) /Creator (PostScript)" \
  "[ /Title (Chapter 1) /Count 1 /Page 1 /OUT pdfmark [ /Title (Section 1.1) /Page 2 /OUT pdfmark"
make_ps gs-letter-8 8 612 792 "/Title <FEFF65E5672C8A9E306E5831544A> /Author <FEFF5C71753030CE> /Keywords (jp)" ""
make_ps gs-landscape-2 2 842 595 "" ""
make_ps gs-b5-12 12 516 729 "/Title (Twelve pages) /Creator (Bench) /Producer (Hand)" \
  "[ /Title (Start) /Page 1 /OUT pdfmark [ /Title (End) /Page 12 /OUT pdfmark"

originals=()
for f in "$work"/src/gs-*.pdf; do
  base="$(basename "$f" .pdf)"
  qpdf --force-version=1.4 --object-streams=disable "$f" "$work/src/qpdf-$base.pdf"
  originals+=("$f" "$work/src/qpdf-$base.pdf")
done
qpdf --force-version=1.4 --object-streams=disable --linearize "$work/src/gs-a4-3.pdf" \
  "$work/src/qpdf-linearized.pdf"
qpdf --allow-weak-crypto --force-version=1.4 --object-streams=disable \
  --encrypt "" owner 128 --use-aes=n -- "$work/src/gs-a4-1.pdf" "$work/src/qpdf-encrypted.pdf"
originals+=("$work/src/qpdf-linearized.pdf" "$work/src/qpdf-encrypted.pdf")
if command -v pdftex > /dev/null; then
  (cd "$work/src" && printf '\\pdfminorversion=4 \\pdfobjcompresslevel=0 Hello.\\bye\n' > tex.tex &&
    pdftex -interaction=batchmode tex.tex > /dev/null && rm -f tex.tex tex.log)
  originals+=("$work/src/tex.pdf")
fi
if command -v soffice > /dev/null; then
  printf 'Hello from a word processor.\n' > "$work/src/office.txt"
  soffice --headless --convert-to pdf --outdir "$work/src" "$work/src/office.txt" > /dev/null 2>&1 &&
    qpdf --force-version=1.4 --object-streams=disable "$work/src/office.pdf" "$work/src/office14.pdf" &&
    originals+=("$work/src/office14.pdf")
fi

# ---- the corpus: 20 folders of 80 files, each with a subfolder of 20 --------------------------
n=0
for ((d = 0; d < folders; d++)); do
  dir=$(printf '%s/corpus/dir%02d' "$work" "$d")
  mkdir -p "$dir/sub"
  for ((i = 0; i < per_folder + 20; i++)); do
    src="${originals[$((n % ${#originals[@]}))]}"
    if ((i < per_folder)); then target="$dir"; else target="$dir/sub"; fi
    cp "$src" "$(printf '%s/file%04d.pdf' "$target" "$n")"
    n=$((n + 1))
  done
done
echo "corpus: $n files from ${#originals[@]} originals in $work/corpus"

# ---- sanity: every file analysed, page counts as pdfinfo reads them ---------------------------
"$cli" csv "$work/corpus" "$work/out/check.csv"
iconv -f CP932 -t UTF-8 "$work/out/check.log" | grep 'PDFファイル数\|エラーファイル数'
for f in "${originals[@]}"; do
  ours=$("$cli" report "$f" | sed -n 's/^ページ数 *: //p')
  theirs=$(pdfinfo "$f" 2> /dev/null | sed -n 's/^Pages: *//p')
  [ "$ours" = "$theirs" ] || echo "page count differs for $(basename "$f"): ours $ours, pdfinfo $theirs"
done

# ---- peak memory ----------------------------------------------------------------------------
/usr/bin/time -v "$cli" csv "$work/corpus" "$work/out/mem.csv" 2> "$work/out/time.txt"
peak_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/out/time.txt")
/usr/bin/time -v "$cli" csv --jobs 1 "$work/corpus" "$work/out/mem1.csv" 2> "$work/out/time1.txt"
peak1_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/out/time1.txt")
cmp "$work/out/mem.csv" "$work/out/mem1.csv" || echo "the CSV files of one and of default jobs differ"

# ---- timings (warm page cache) --------------------------------------------------------------
exif_fields=(-PDF:Title -PDF:Subject -PDF:Author -PDF:Keywords -PDF:Creator -PDF:Producer
  -PDF:CreateDate -PDF:ModifyDate -FileSize -PDF:Encryption -PDF:PDFVersion -PDF:PageCount
  -PDF:Linearized)
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/out/fast.json" \
  -n folioscope "$cli csv $work/corpus $work/out/run.csv" \
  -n folioscope-1-job "$cli csv --jobs 1 $work/corpus $work/out/run1.csv" \
  -n floor "$floor $work/corpus" \
  -n bare-loop "$bare $work/corpus"
exif_json=""
if ((have_exif)); then
  hyperfine -N --warmup 1 --runs "$exif_runs" --export-json "$work/out/exif.json" \
    -n exiftool "exiftool -q -csv -r -ext pdf ${exif_fields[*]} $work/corpus"
  exif_json="$work/out/exif.json"
fi

python3 - "$peak_kib" "$peak1_kib" "$n" "$work/out/fast.json" $exif_json << 'PY'
import json, statistics, sys
wall, cpu = {}, {}
for path in sys.argv[4:]:
    for r in json.load(open(path))["results"]:
        wall[r["command"]] = statistics.median(r["times"])
        cpu[r["command"]] = r["user"] + r["system"]  # hyperfine keeps only their means
peak, peak1, files = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
for name in wall:
    print(f"{name:16s} median wall {wall[name] * 1000:9.1f} ms ({wall[name] / files * 1e6:7.1f} us"
          f" per file), mean cpu (user + system) {cpu[name] * 1000:9.1f} ms")
for label, m in (("wall", wall), ("cpu", cpu)):
    line = f"{label:4s}: "
    if "exiftool" in m:
        line += f"exiftool / folioscope = {m['exiftool'] / m['folioscope']:7.1f}x (target >= 100x), "
    line += (f"folioscope / bare-loop = {m['folioscope'] / m['bare-loop']:5.2f}x (target <= 3x), "
             f"one job / floor = {m['folioscope-1-job'] / m['floor']:5.2f}x (target <= 2x), "
             f"default jobs / floor = {m['folioscope'] / m['floor']:5.2f}x (target <= 1.2x)")
    print(line)
print(f"peak memory of the batch run: {peak / 1024:.1f} MiB with the default jobs (target < 32 MiB),"
      f" {peak1 / 1024:.1f} MiB with one job (target < 16 MiB)")
PY
