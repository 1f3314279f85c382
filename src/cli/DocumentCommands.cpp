// folioscope-cli report and bookmarks: the two listings of the main window for one file.
#include <string>

#include "base/OutputFiles.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "pdf/PDFBookMark.h"
#include "report/DocumentReport.h"

namespace folioscope::cli {

void RunReport(const std::string& pdfPath, const std::string& outputPath, bool modern) {
  // The output may not be the file being read; refused before the file is even analysed.
  if (!outputPath.empty()) CheckNotAnInput(outputPath, {pdfPath});
  TPDFAnalyst analyst;
  analyst.SetModern(modern);
  analyst.LoadFromFile(pdfPath);
  TStringList reportLines;
  // The window shows nothing for a table without objects; neither does the command. Only the
  // fifteen lines are built: the outline is the window's, and a damaged or huge one must not
  // cost the report anything.
  if (analyst.ObjectCount() != 0) BuildReportLines(analyst, reportLines);
  TLineOutput output(outputPath);
  for (const std::string& line : reportLines) output.Add(line);
  output.Commit();
}

void RunBookmarks(const std::string& pdfPath, bool csvMode, const std::string& outputPath,
                  bool modern, bool withPages) {
  if (!outputPath.empty()) CheckNotAnInput(outputPath, {pdfPath});
  TPDFAnalyst analyst;
  analyst.SetModern(modern);
  analyst.LoadFromFile(pdfPath);
  TLineOutput output(outputPath);
  if (analyst.ObjectCount() != 0) {
    // Titles are masked to ASCII, as the window's listing shows them; each line is written as
    // it is read.
    ReadBookmarks(
        &analyst, false, [&output](const std::string& line) { output.Add(line); }, csvMode,
        withPages);
  }
  output.Commit();
}

}  // namespace folioscope::cli
