# Sourced by the benchmarks and tools that run the command-line program on many files: builds
# folioscope-cli alone (Release, no GUI, no tests) into `build` and sets `cli` to it. Expects
# `root` (the source folder), `build` and `work` (a folder for the build log); on a failure
# shows the log and exits.
mkdir -p "$work"
log="$work/build.log"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFOLIOSCOPE_BUILD_GUI=OFF \
  -DFOLIOSCOPE_BUILD_TESTS=OFF > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target folioscope-cli -j2 >> "$log" 2>&1 || { cat "$log"; exit 1; }
cli="$build/bin/folioscope-cli"
