// folioscope-cli structure: the analyzer's properties, one "Name: value" line each.
#include <string>

#include "base/CodePage932.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "pdf/PDFRect.h"

namespace folioscope::cli {
namespace {

std::string Line(std::string_view name, const std::string& value) {
  return std::string(name) + ": " + value + "\n";
}

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string Rect(const TPDFRect& rect) {
  return std::to_string(rect.X1) + " " + std::to_string(rect.Y1) + " " + std::to_string(rect.X2) +
         " " + std::to_string(rect.Y2);
}

}  // namespace

std::string FormatStructure(const TPDFAnalyst& analyst) {
  std::string text;
  // The version is the header's own bytes; it reaches the terminal as UTF-8 like every text.
  text += Line("Version", Cp932ToUtf8(analyst.Version()));
  text += Line("ObjectCount", std::to_string(analyst.ObjectCount()));
  text += Line("RootID", std::to_string(analyst.RootID()));
  text += Line("InfoID", std::to_string(analyst.InfoID()));
  text += Line("MetadataID", std::to_string(analyst.MetadataID()));
  text += Line("FirstPagesID", std::to_string(analyst.FirstPagesID()));
  text += Line("FirstPageID", std::to_string(analyst.FirstPageID()));
  text += Line("OutlinesID", std::to_string(analyst.OutlinesID()));
  text += Line("PageCount", std::to_string(analyst.PageCount()));
  text += Line("MediaBox", Rect(analyst.MediaBox()));
  text += Line("Encrypted", Bool(analyst.Encrypted()));
  text += Line("Broken", Bool(analyst.Broken()));
  text += Line("WebOptimized", Bool(analyst.WebOptimized()));
  text += Line("Tagged", Bool(analyst.Tagged()));
  text += Line("XrefPositions", analyst.XrefPositions().Join(","));
  // Only the modern reading repairs, and without it the lines stay those of every release.
  if (analyst.Modern()) text += Line("Repaired", Bool(analyst.Repaired()));
  return text;
}

void RunStructure(const std::string& pdfPath, bool modern) {
  TPDFAnalyst analyst;
  analyst.SetModern(modern);
  analyst.LoadFromFile(pdfPath);
  WriteText(FormatStructure(analyst));
}

}  // namespace folioscope::cli
