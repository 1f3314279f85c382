// Writes the hostile files of tests/support/HostileFixtures.h at a scale that makes each far
// larger than the fuzzer's usual inputs, as seeds of the analyzer's fuzz run on big inputs
// (fuzz/run-all.sh).
// Usage: make_big_fuzz_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostileFixtures.h"

int main(int argc, char** argv) {
  using namespace folioscope::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_big_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const THostileShape& shape : HostileShapes()) {
    // Scales that give files of a few hundred kilobytes to a megabyte, each read in seconds
    // under the sanitizers. A deep outline's listing grows with the square of its depth (each
    // line is indented by its level), so it stays shallower.
    const int scale = shape.kind == THostile::OutlineSharedTitle ? 2
                      : shape.kind == THostile::LongToken        ? (1 << 20) + 1
                      : shape.kind == THostile::DeepOutline      ? 2000
                                                                 : 10000;
    const std::string bytes = HostilePdf(shape.kind, scale);
    std::ofstream out(folder / (std::string(shape.name) + ".pdf"), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  return 0;
}
