// folioscope-cli report and bookmarks: the two listings of the main window for one file.
#include <string>

#include "CliOutput.h"
#include "Commands.h"
#include "DocumentReport.h"
#include "PDFBookMark.h"

namespace folioscope::cli {
namespace {

// The terminal gets UTF-8 with LF; a named file gets the bytes the window's save writes.
void Emit(const TStringList& lines, const std::string& outputPath) {
  if (outputPath.empty()) {
    WriteText(ToTerminalLines(lines));
  } else {
    lines.SaveToFile(outputPath);
  }
}

}  // namespace

void RunReport(const std::string& pdfPath, const std::string& outputPath, bool modern) {
  TPDFAnalyst analyst;
  analyst.SetModern(modern);
  analyst.LoadFromFile(pdfPath);
  TStringList reportLines;
  TStringList bookmarkLines;
  // The window shows nothing for a table without objects; neither does the command.
  if (analyst.ObjectCount() != 0) {
    BuildDocumentReport(analyst, false, reportLines, bookmarkLines);
  }
  Emit(reportLines, outputPath);
}

void RunBookmarks(const std::string& pdfPath, bool csvMode, const std::string& outputPath,
                  bool modern) {
  TPDFAnalyst analyst;
  analyst.SetModern(modern);
  analyst.LoadFromFile(pdfPath);
  TStringList lines;
  if (analyst.ObjectCount() != 0) {
    // Titles are masked to ASCII, as the window's listing shows them.
    ReadBookmarks(&analyst, false, lines, csvMode);
  }
  Emit(lines, outputPath);
}

}  // namespace folioscope::cli
