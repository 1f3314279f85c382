// folioscope-cli structure, report and bookmarks with --json: one JSON document on standard
// output. A file that cannot be analysed still gives a document (its path and the message), so
// that a script reading the output always gets JSON; the exit status and the message on
// standard error are those of the text commands.
#include <string>

#include "base/Errors.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "report/DocumentJson.h"

namespace folioscope::cli {

int RunJson(TJsonCommand command, const std::string& pdfPath, bool modern, bool withPages) {
  std::string document;
  try {
    TPDFAnalyst analyst;
    analyst.SetModern(modern);
    analyst.LoadFromFile(pdfPath);
    switch (command) {
      case TJsonCommand::Structure:
        document = StructureJson(analyst, TJsonLayout::Indented);
        break;
      case TJsonCommand::Report:
        document = ReportJson(analyst, pdfPath, TJsonLayout::Indented);
        break;
      case TJsonCommand::Bookmarks:
        document = BookmarksJson(analyst, pdfPath, TJsonLayout::Indented, withPages);
        break;
    }
  } catch (const Exception& e) {
    WriteText(ErrorJson(pdfPath, e.Message(), TJsonLayout::Indented) + "\n");
    PrintFailure(e, pdfPath);
    return 1;
  }
  WriteText(document + "\n");
  return 0;
}

}  // namespace folioscope::cli
