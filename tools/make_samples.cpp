// Writes the sample PDF files into a folder (samples/ of the repository). From the repository:
//   g++ -std=c++20 -Itests/support -o /tmp/make_samples tools/make_samples.cpp
//       tests/support/PdfBuilder.cpp
//   /tmp/make_samples samples
// The main window's tests check that the committed files are still exactly these bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "make_samples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& sample : folioscope::samples::AllSamples()) {
    std::ofstream out(folder / sample.name, std::ios::binary | std::ios::trunc);
    out.write(sample.bytes.data(), static_cast<std::streamsize>(sample.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (folder / sample.name).c_str());
      return 1;
    }
  }
  return 0;
}
