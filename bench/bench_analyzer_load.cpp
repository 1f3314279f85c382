// Hot paths of the analyzer: loading one small file (header, end, table, catalog, page tree)
// and the token scanner over an object body held in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/Stream.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFScanner.h"

namespace {

// A one-page file with an information dictionary, written once to a temporary file.
const std::string& SmallFile() {
  static const std::string path = [] {
    const std::string body[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Title (Benchmark) /Author (Folioscope) /CreationDate (D:20240102030405) >>",
    };
    std::string bytes = "%PDF-1.4\n";
    std::string table = "xref\n0 5\n0000000000 65535 f\r\n";
    char entry[48];
    for (int i = 0; i < 4; ++i) {
      // Each table entry is 20 bytes and takes the current size before the object is appended, so
      // entry i+1 holds the offset where object i+1 starts; the free entry for object 0 is already
      // in the table.
      std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", bytes.size());
      table += entry;
      bytes += std::to_string(i + 1) + " 0 obj\n" + body[i] + "\nendobj\n";
    }
    // The table follows the last object, so startxref points at the current end of the bytes.
    const size_t xref = bytes.size();
    bytes += table + "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    std::string name = "/tmp/folioscope-bench-small.pdf";
    std::ofstream(name, std::ios::binary) << bytes;
    return name;
  }();
  return path;
}

void BM_LoadSmallFile(benchmark::State& state) {
  // One analyst is reused, so every iteration loads again into an object that already holds the
  // previous load.
  folioscope::TPDFAnalyst analyst;
  for (auto _ : state) {
    analyst.LoadFromFile(SmallFile());
    benchmark::DoNotOptimize(analyst.PageCount());
  }
}
BENCHMARK(BM_LoadSmallFile);

void BM_ReadTokens(benchmark::State& state) {
  std::string body;
  for (int i = 0; i < 1000; ++i) {
    body += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents 7 0 R >>\n";
  }
  folioscope::TMemoryStream stream(body);
  std::string token;
  for (auto _ : state) {
    // Each iteration rewinds and scans the same 1,000 dictionaries from the start.
    stream.SetPosition(0);
    int64_t tokens = 0;
    // Scanning stops once at most one byte remains; the body ends in a newline, so that last byte
    // is never scanned as a token.
    while (stream.Position() + 1 < stream.Size()) {
      folioscope::ReadToken(stream, token);
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ReadTokens);

}  // namespace

BENCHMARK_MAIN();
