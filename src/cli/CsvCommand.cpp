// folioscope-cli csv: the batch run of the CSV report dialog, driven from a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/CodePage932.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/TerminalProgress.h"
#include "report/CsvReport.h"

namespace folioscope::cli {
namespace {

constexpr std::string_view kStopped = "中止しました。";

}  // namespace

int RunCsv(const std::string& folder, const std::string& outputCsv, bool includeSubfolders,
           bool modern, int jobs, TBatchFormat format) {
  InstallInterruptHandler();
  TTerminalProgress progress(stderr, ::isatty(STDERR_FILENO) == 1);
  bool cancel = false;
  try {
    // The dialog puts a delimiter after the folder it was given; the log shows the folder so.
    RunCsvReport(WithDelimiter(folder), outputCsv, includeSubfolders, cancel, progress, modern,
                 jobs, format);
  } catch (...) {
    progress.Finish();
    throw;
  }
  progress.Finish();
  if (cancel) {
    PrintMessage(Utf8ToCp932(kStopped));
    // A second Ctrl+C may have left an analysis behind that never ends: the files are written,
    // so the process ends here without waiting for it.
    if (InterruptCount() >= 2) {
      std::fflush(nullptr);
      std::_Exit(1);
    }
    return 1;
  }
  return 0;
}

}  // namespace folioscope::cli
