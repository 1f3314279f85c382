#!/usr/bin/env bash
# The hostile files of about 10 MB (tests/support/HostileFixtures.h): `structure`, `report` and
# `bookmarks -o FILE` on each, with the wall time and peak memory of each run (GNU time). The
# bounds to meet: each within 5 s and 256 MiB.
# The bookmark listing indents each line by four spaces per level, so its size grows with the
# square of an outline's depth: the 10 MB deep outline (190,000 levels) would list about 72 GB.
# Its `bookmarks` run is therefore left out, and a 20,000-level outline (1.6 MB, a listing of
# 800 MB) shows the listing's speed instead; `structure` and `report` run on both. The XMP
# shapes are read by `report` with --modern only (a nested packet refused at its depth bound, a
# 10 MB packet parsed whole).
# The shapes of damaged files that widen the modern reading's search (a million object
# streams, a catalog claimed a million times, 100 MB of junk before the header, a header at
# every kilobyte) and the bookmarks whose two object streams inflate to 30 MiB each (60 items in
# 63 KB, 900 in 72 KB) always run with --modern; the same bounds hold.
# Usage: bench/hostile.sh [BUILD_DIR] [extra folioscope-cli options, e.g. --modern]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
shift || true
jobs="${FOLIOSCOPE_BENCH_JOBS:-2}"
command -v /usr/bin/time > /dev/null || { echo "missing GNU time (apt-get install time)" >&2; exit 1; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLIOSCOPE_BUILD_BENCH=ON \
  -DFOLIOSCOPE_BUILD_TESTS=OFF -DFOLIOSCOPE_BUILD_GUI=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target folioscope-cli hostile_make_pdf > /dev/null
bin="$(cd "$build/bin" && pwd)"
data="$(cd "$build" && pwd)/bench-data/hostile"
mkdir -p "$data"

# Shape and the scale that makes its file about 10 MB.
shapes="length-references:600000 info-title-references:700000 shared-kids:170000
outline-shared-title:100000 outline-without-endobj:170000 deep-outline:190000
deep-outline:20000 long-token:10000000 xmp-nesting:1400000 xmp-large-packet:10000000"
# Read with the modern reading.
modern_shapes="inflated-bookmarks:60 inflated-bookmarks:900 many-object-streams:1000000 catalog-claimed-often:1000000 junk-before-header:100000000 header-every-kilobyte:10000"

printf '%-24s %-10s %8s %10s %6s %10s %s\n' file command seconds peak-KiB exit size listing
for entry in $shapes $modern_shapes; do
  shape="${entry%%:*}"
  scale="${entry##*:}"
  file="$data/$shape-$scale.pdf"
  [ -f "$file" ] || "$bin/hostile_make_pdf" "$shape" "$scale" "$file"
  size=$(stat -c %s "$file")
  commands="structure report bookmarks"
  [ "$shape" = deep-outline ] && [ "$scale" -gt 20000 ] && commands="structure report"
  for command in $commands; do
    out=/dev/null
    args=("$command" "$@")
    case " $modern_shapes " in *" $entry "*) [[ " $* " == *" --modern "* ]] || args+=(--modern) ;; esac
    [ "$command" = bookmarks ] && { out="$data/listing.txt"; args+=(-o "$out"); }
    set +e
    /usr/bin/time -f "%e %M" -o "$data/time.txt" timeout 60 "$bin/folioscope-cli" "${args[@]}" "$file" \
      > /dev/null 2> "$data/stderr.txt"
    status=$?
    set -e
    read -r seconds peak < <(tail -1 "$data/time.txt")
    listing=-
    [ "$command" = bookmarks ] && listing=$(stat -c %s "$out" 2> /dev/null || echo 0)
    printf '%-24s %-10s %8s %10s %6s %10s %s\n' "$shape-$scale" "$command" "$seconds" "$peak" "$status" \
      "$size" "$listing"
    rm -f "$data/listing.txt"
  done
done
