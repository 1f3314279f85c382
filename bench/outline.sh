#!/usr/bin/env bash
# Whole-process benchmark of the bookmark listing: `folioscope-cli bookmarks FILE` side by side
# with `mutool show FILE outline` on a PDF 1.4 file of 100,000 bookmarks with Japanese UTF-16
# titles (1,000 chapters of 99 sections, one classic cross-reference table), made by
# bench/outline_make_pdf.py. Checks first that both list the same titles at the same depths,
# then prints hyperfine medians, the ratio and the peak memory of each.
#
#   bench/outline.sh [BUILD_DIR]       # default build-oracle; about a minute once built
#
# Environment: WORK_DIR (default /tmp/folioscope-bench-outline), RUNS (default 10).
# Needs hyperfine, mupdf-tools, python3, GNU time.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-oracle}"
work="${WORK_DIR:-/tmp/folioscope-bench-outline}"
runs="${RUNS:-10}"

. "$root/bench/listing_setup.sh"

pdf="$work/outline-100k.pdf"
[ -f "$pdf" ] || python3 "$root/bench/outline_make_pdf.py" "$pdf" 1000 99
echo "file: $pdf ($(stat -c %s "$pdf") bytes)"

# ---- sanity: the same 100,000 titles at the same depths ---------------------------------------
"$cli" bookmarks "$pdf" > "$work/ours.txt"
mutool show "$pdf" outline > "$work/mutool.txt"
python3 - "$work/ours.txt" "$work/mutool.txt" << 'PY'
import re, sys
ours = [(len(l) - len(l.lstrip(" ")), l.lstrip(" ")) for l in open(sys.argv[1], encoding="utf-8").read().splitlines()]
ours = [(spaces // 4, title) for spaces, title in ours]
theirs = []
for line in open(sys.argv[2], encoding="utf-8").read().splitlines():
    m = re.match(r'^[-+|](\t+)"(.*)"\t', line)
    theirs.append((len(m.group(1)) - 1, m.group(2)))
if ours != theirs:
    sys.exit("listings differ: %d lines against %d" % (len(ours), len(theirs)))
print("both list %d bookmarks, titles and depths equal" % len(ours))
PY

# ---- peak memory and timings (warm page cache) -------------------------------------------------
ours_kib=$(peak "$cli" bookmarks "$pdf")
mutool_kib=$(peak mutool show "$pdf" outline)
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/times.json" --output=null \
  -n folioscope "$cli bookmarks $pdf" \
  -n mutool "mutool show $pdf outline" > "$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log"; exit 1; }

python3 - "$work/times.json" "$ours_kib" "$mutool_kib" << 'PY'
import json, statistics, sys
median = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
for name in median:
    print(f"{name:10s} median {median[name] * 1000:8.1f} ms")
ratio = median["folioscope"] / median["mutool"]
print(f"folioscope / mutool = {ratio:.3f} (target <= 0.333)")
print(f"peak memory: folioscope {int(sys.argv[2]) / 1024:.1f} MiB, mutool {int(sys.argv[3]) / 1024:.1f} MiB")
PY
