#!/usr/bin/env bash
# Whole-process benchmark of the bookmark listing with pages: `folioscope-cli bookmarks --pages`
# side by side with `mutool show FILE outline` (which also resolves every bookmark's page) and
# with our own `bookmarks` without --pages, on files of 100,000 bookmarks with named
# destinations over 100,000 pages, made by bench/pages_make_pdf.py in two forms:
#   named   as pdfTeX and hyperref write them: /A by reference to a /GoTo action whose /D is a
#           string, the name tree's values dictionaries by reference (400,000 objects);
#   direct  /Dest with the string in the item, the name tree's values the page arrays.
# Checks first that the page of every bookmark equals mutool's, then prints hyperfine medians,
# the ratios against the targets and the peak memory of each.
#
#   bench/pages.sh [BUILD_DIR]       # default build-oracle; two to three minutes once built
#
# Environment: WORK_DIR (default /tmp/folioscope-bench-pages), RUNS (default 10).
# Needs hyperfine, mupdf-tools, python3, GNU time.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-oracle}"
work="${WORK_DIR:-/tmp/folioscope-bench-pages}"
runs="${RUNS:-10}"

. "$root/bench/listing_setup.sh"

for form in named direct; do
  pdf="$work/pages-100k-$form.pdf"
  if [ ! -f "$pdf" ]; then
    if [ "$form" = direct ]; then
      python3 "$root/bench/pages_make_pdf.py" --direct "$pdf"
    else
      python3 "$root/bench/pages_make_pdf.py" "$pdf"
    fi
  fi
  echo "== $form: $pdf ($(stat -c %s "$pdf") bytes)"

  # ---- sanity: the page of every bookmark is mutool's ----------------------------------------
  "$cli" bookmarks --pages "$pdf" > "$work/ours-$form.txt"
  mutool show "$pdf" outline > "$work/mutool-$form.txt"
  python3 - "$work/ours-$form.txt" "$work/mutool-$form.txt" << 'PY'
import re, sys
ours = [line.split("\t") for line in open(sys.argv[1], encoding="utf-8").read().splitlines()]
theirs = [int(re.search(r"#page=(\d+)", line).group(1))
          for line in open(sys.argv[2], encoding="utf-8").read().splitlines()]
pages = [int(fields[1]) for fields in ours]
if pages != theirs:
    sys.exit("pages differ: %d bookmarks against %d" % (len(pages), len(theirs)))
print("both give %d bookmarks the same pages; %d have a label" % (len(pages), sum(1 for f in ours if f[2])))
PY

  # ---- peak memory and timings (warm page cache) -------------------------------------------
  pages_kib=$(peak "$cli" bookmarks --pages "$pdf")
  plain_kib=$(peak "$cli" bookmarks "$pdf")
  mutool_kib=$(peak mutool show "$pdf" outline)
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/times-$form.json" --output=null \
    -n pages "$cli bookmarks --pages $pdf" \
    -n plain "$cli bookmarks $pdf" \
    -n mutool "mutool show $pdf outline" > "$work/hyperfine-$form.log" 2>&1 ||
    { cat "$work/hyperfine-$form.log"; exit 1; }

  python3 - "$work/times-$form.json" "$pages_kib" "$plain_kib" "$mutool_kib" << 'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
median = {r["command"]: statistics.median(r["times"]) for r in results}
user = {r["command"]: r["user"] + r["system"] for r in results}  # hyperfine gives the means
for name in median:
    print(f"{name:8s} median {median[name] * 1000:8.1f} ms wall, mean {user[name] * 1000:8.1f} ms user+sys")
print(f"pages / mutool = {median['pages'] / median['mutool']:.3f} wall, "
      f"{user['pages'] / user['mutool']:.3f} CPU (target <= 0.25)")
print(f"pages / plain  = {median['pages'] / median['plain']:.3f} wall, "
      f"{user['pages'] / user['plain']:.3f} CPU (target <= 2)")
kib = [int(v) / 1024 for v in sys.argv[2:5]]
print(f"peak memory: pages {kib[0]:.1f} MiB (target < 64), plain {kib[1]:.1f} MiB, mutool {kib[2]:.1f} MiB")
PY
done
