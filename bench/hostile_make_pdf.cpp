// Writes one hostile file of bench/hostile.sh: hostile_make_pdf SHAPE SCALE FILE, where SHAPE is
// a name of tests/support/HostileFixtures.h (length-references, shared-kids, ...).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "HostileFixtures.h"

int main(int argc, char** argv) {
  using namespace folioscope::test;
  if (argc != 4) {
    std::fprintf(stderr, "usage: hostile_make_pdf SHAPE SCALE FILE\n");
    return 2;
  }
  for (const THostileShape& shape : HostileShapes()) {
    if (shape.name != argv[1]) continue;
    const std::string bytes = HostilePdf(shape.kind, std::atoi(argv[2]));
    std::ofstream(argv[3], std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return 0;
  }
  std::fprintf(stderr, "unknown shape %s\n", argv[1]);
  return 2;
}
