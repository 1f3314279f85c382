// The outline listing over very long and very deep outlines: a chain of siblings, a nest in
// which every level has a title, and a nest far deeper than any call stack would allow (titled
// every thousandth level, since the indentation of a fully titled one grows with the square of
// its depth).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "pdf/PDFAnalyst.h"
#include "pdf/PDFBookMark.h"
#include "PdfBuilder.h"
#include "base/StringList.h"

namespace folioscope {
namespace {

// A one-page file whose outline holds `count` items, each linked to the one before by `link`
// (/Next for siblings, /First for a nest); an item has a title when its index is a multiple of
// `titleEvery`, and the last one always has.
std::string OutlineChain(int count, const char* link, int titleEvery) {
  test::PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(4, "<< /Type /Outlines /First 5 0 R >>");
  for (int i = 0; i < count; ++i) {
    std::string body = "<<";
    if (i % titleEvery == 0 || i + 1 == count) body += " /Title (Item " + std::to_string(i) + ")";
    if (i + 1 < count) body += std::string(" ") + link + " " + std::to_string(6 + i) + " 0 R";
    body += " /Dest [3 0 R /XYZ 0 792 0] >>";
    pdf.Object(5 + i, body);
  }
  pdf.Finish("/Root 1 0 R");
  return pdf.Bytes();
}

// Loads each fixture once and keeps it for every run of its benchmark.
TPDFAnalyst& Loaded(const std::string& name, int count, const char* link, int titleEvery) {
  static test::TempDir dir;
  static std::map<std::string, std::unique_ptr<TPDFAnalyst>> analysts;
  auto& analyst = analysts[name];
  if (!analyst) {
    analyst = std::make_unique<TPDFAnalyst>();
    analyst->LoadFromFile(dir.Write(name + ".pdf", OutlineChain(count, link, titleEvery)).string());
  }
  return *analyst;
}

void ListOutline(benchmark::State& state, TPDFAnalyst& analyst, bool csvMode) {
  int lines = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    TStringList list;
    ReadBookmarks(&analyst, false, list, csvMode);
    lines = list.Count();
    bytes = 0;
    for (const auto& line : list) bytes += line.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["items"] = static_cast<double>(state.range(0));
  state.counters["lines"] = lines;
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SiblingChain(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ListOutline(state, Loaded("siblings" + std::to_string(count), count, "/Next", 1), false);
}
BENCHMARK(BM_SiblingChain)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_TitledNest(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ListOutline(state, Loaded("titled" + std::to_string(count), count, "/First", 1), true);
}
BENCHMARK(BM_TitledNest)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeepNest(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ListOutline(state, Loaded("deep" + std::to_string(count), count, "/First", 1000), false);
}
BENCHMARK(BM_DeepNest)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace folioscope
