// A progress window for tests: records every call in order and can stop the run at a chosen
// moment, through the cancel flag or through a reported Escape press.
#pragma once

#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "report/CsvReport.h"

namespace folioscope::test {

class RecordingProgress : public TCsvReportProgress {
 public:
  explicit RecordingProgress(bool& cancel) : cancel_(cancel) {}

  // 1-based call numbers at which to stop; 0 never.
  int cancelOnEvents = 0;    // sets the flag inside that ProcessEvents call
  int cancelOnProgress = 0;  // sets the flag inside that SetProgress call
  int escapeOnQuery = 0;     // reports Escape at that query

  std::vector<std::string> calls;  // captions in UTF-8
  std::vector<std::string> labels;
  int eventCount = 0;

  void SetCaption(const std::string& text) override {
    calls.push_back("caption " + Cp932ToUtf8(text));
  }
  void ShowSearching() override { calls.push_back("searching"); }
  void ShowAnalysing() override { calls.push_back("analysing"); }
  void SetProgress(int32_t minimum, int32_t maximum, int32_t position,
                   const std::string& label) override {
    calls.push_back("progress " + std::to_string(minimum) + " " + std::to_string(maximum) + " " +
                    std::to_string(position) + " " + label);
    labels.push_back(label);
    if (static_cast<int>(labels.size()) == cancelOnProgress) cancel_ = true;
  }
  void ProcessEvents() override {
    calls.push_back("events");
    if (++eventCount == cancelOnEvents) cancel_ = true;
  }
  bool EscapePressed() override {
    calls.push_back("escape?");
    return ++queries_ == escapeOnQuery;
  }
  // How often the run polls while it waits depends on how fast the files are analysed, so
  // these polls are counted apart and never recorded among the calls.
  int stopWhenWaitingAfter = -1;  // one stop at the first wait once this many labels were shown
  bool stopAgain = false;         // and a second stop at the next poll after it
  int waitingPolls = 0;
  bool PollWhileWaiting() override {
    ++waitingPolls;
    if (stopWhenWaitingAfter < 0) return false;
    if (waitStopped_) {
      if (!stopAgain || stoppedAgain_) return false;
      stoppedAgain_ = true;
      return true;
    }
    waitStopped_ = static_cast<int>(labels.size()) >= stopWhenWaitingAfter;
    return waitStopped_;
  }

 private:
  bool& cancel_;
  int queries_ = 0;
  bool waitStopped_ = false;
  bool stoppedAgain_ = false;
};

}  // namespace folioscope::test
