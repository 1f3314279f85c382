// The batch run's progress window for a terminal: a one-line progress bar on standard error,
// and Ctrl+C in place of the Escape key and the stop button.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "report/CsvReport.h"

namespace folioscope::cli {

// Makes Ctrl+C (SIGINT) only set a flag that TakeInterrupt reports: the first one stops the
// run, a second one leaves behind an analysis that does not end (the lines gathered and the log
// are still written), and a third ends the process as usual, so that a program stuck where it
// cannot poll can still be left.
void InstallInterruptHandler();
// True when Ctrl+C was pressed since the last call.
bool TakeInterrupt();
// How many times Ctrl+C was pressed since the handler was installed.
int InterruptCount();

class TTerminalProgress final : public TCsvReportProgress {
 public:
  // Draws on `out` only when `enabled` (standard error is a terminal).
  TTerminalProgress(std::FILE* out, bool enabled);

  void SetCaption(const std::string& text) override;
  void ShowSearching() override;
  void ShowAnalysing() override;
  void SetProgress(int32_t minimum, int32_t maximum, int32_t position,
                   const std::string& label) override;
  // The bar against the paths listed so far; "+" after the count while the list goes on.
  void SetListProgress(int64_t done, int64_t listed, bool listEnded) override;
  void ProcessEvents() override;
  bool EscapePressed() override;

  // Ends the bar's line, so that what follows starts on a line of its own.
  void Finish();

 private:
  void Draw(bool force);
  std::string BarText() const;

  std::FILE* out_;
  bool enabled_;
  bool drawn_ = false;
  bool searching_ = false;
  std::string caption_;  // UTF-8
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  int32_t position_ = 0;
  bool listGoesOn_ = false;
  int64_t foldersSearched_ = 0;
  int64_t filesAnalysed_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace folioscope::cli
