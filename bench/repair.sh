#!/usr/bin/env bash
# The repair benchmark (see bench/README.md): bench's 500,000-object file with its startxref
# destroyed, read by `folioscope-cli structure --modern` (which rebuilds the object table by
# scanning the file), against the same program on the sound file and pdfinfo on the damaged
# one; then two hostile files that must end with a message: 100 MB of garbage behind a header
# and a million "1 0 obj" headers.
# Needs hyperfine, GNU time, poppler-utils and python3 (benchmark tools only).
# Usage: bench/repair.sh [BUILD_DIR]   (default build-bench, configured here as Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
jobs="${FOLIOSCOPE_BENCH_JOBS:-2}"

for tool in hyperfine /usr/bin/time pdfinfo python3; do
  command -v "$tool" > /dev/null || { echo "missing $tool (apt-get install hyperfine time poppler-utils)" >&2; exit 1; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLIOSCOPE_BUILD_BENCH=ON \
  -DFOLIOSCOPE_BUILD_TESTS=OFF -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target folioscope-cli analyzer_make_pdf > /dev/null

bin="$(cd "$build/bin" && pwd)"
data="$(cd "$build" && pwd)/bench-data"
mkdir -p "$data"
[ -f "$data/large.pdf" ] || "$bin/analyzer_make_pdf" large "$data/large.pdf"
cli="$bin/folioscope-cli"
damaged="$data/large-startxref-destroyed.pdf"

# The damaged file: the digits after the last "startxref" overwritten by x, so that the file
# keeps its size and every object its place.
python3 - "$data/large.pdf" "$damaged" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
at = data.rindex(b"startxref") + len(b"startxref\n")
end = data.index(b"\n", at)
open(sys.argv[2], "wb").write(data[:at] + b"x" * (end - at) + data[end:])
EOF
[ -f "$data/garbage-100mb.pdf" ] || python3 - "$data/garbage-100mb.pdf" <<'EOF'
import random, sys
random.seed(12)
with open(sys.argv[1], "wb") as out:
    out.write(b"%PDF-1.4\n")
    for _ in range(100):
        out.write(random.randbytes(1 << 20))
EOF
[ -f "$data/million-headers.pdf" ] || python3 -c '
import sys
open(sys.argv[1], "wb").write(b"%PDF-1.4\n" + b"1 0 obj\n" * 1000000)' "$data/million-headers.pdf"

medians() {
  python3 -c '
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("%.4f s wall, %.4f s cpu\t%s" % (statistics.median(r["times"]),
          r["user"] + r["system"], r["command"]))' "$1"
}
# Field 1: median wall seconds; field 2: mean CPU seconds (user + system) of command $2.
figure() {
  python3 -c '
import json, statistics, sys
r = json.load(open(sys.argv[1]))["results"][int(sys.argv[2]) - 1]
print(statistics.median(r["times"]) if sys.argv[3] == "wall" else r["user"] + r["system"])' "$1" "$2" "$3"
}
ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
peak_mib() {
  /usr/bin/time -v "$@" 2> "$data/time.txt" > /dev/null || true
  awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$data/time.txt"
}

echo "=== repair of the 500,000-object file ($(du -h "$damaged" | cut -f1)): $("$cli" structure --modern "$damaged" | grep -E 'PageCount|Repaired' | tr '\n' ' ')"
hyperfine --warmup 3 --runs 20 -N --export-json "$data/repair.json" \
  "$cli structure --modern $data/large.pdf" \
  "$cli structure --modern $damaged" \
  "pdfinfo $damaged" > /dev/null 2>> "$data/hyperfine.log"
medians "$data/repair.json"
for kind in wall cpu; do
  sound="$(figure "$data/repair.json" 1 $kind)"
  repair="$(figure "$data/repair.json" 2 $kind)"
  poppler="$(figure "$data/repair.json" 3 $kind)"
  echo "$kind: repair / sound = $(ratio "$repair" "$sound") (target at most 2)," \
       "repair / pdfinfo = $(ratio "$repair" "$poppler") (target at most 0.33)"
done
echo "peak memory: repair $(peak_mib "$cli" structure --modern "$damaged") MiB," \
     "sound $(peak_mib "$cli" structure --modern "$data/large.pdf") MiB," \
     "pdfinfo $(peak_mib pdfinfo "$damaged") MiB"

echo "=== hostile files (each must end with the program's message, exit status 1)"
for file in garbage-100mb million-headers; do
  status=0
  message="$("$cli" structure --modern "$data/$file.pdf" 2>&1 > /dev/null)" || status=$?
  hyperfine --runs 3 -N -i --export-json "$data/$file.json" "$cli structure --modern $data/$file.pdf" \
    > /dev/null 2>> "$data/hyperfine.log"
  echo "$file.pdf ($(du -h "$data/$file.pdf" | cut -f1)): status $status, \"$message\"," \
       "median $(figure "$data/$file.json" 1 wall) s, peak $(peak_mib "$cli" structure --modern "$data/$file.pdf") MiB"
done
