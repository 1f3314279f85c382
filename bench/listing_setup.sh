# Sourced by bench/outline.sh and bench/pages.sh: the set-up both listing benchmarks share.
# Expects `root` (the source folder), `build` (the build folder) and `work` (the folder for
# files and logs); checks the tools, builds folioscope-cli (Release, no GUI, no tests) into
# `cli`, and defines `peak CMD...`, the peak resident memory of one run in KiB (GNU time).
for tool in hyperfine mutool python3 /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

. "$root/scripts/build_cli.sh"

peak() { /usr/bin/time -v "$@" 2>&1 > /dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
