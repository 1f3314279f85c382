// The window's batch run on a thread of its own. The run is the command line's engine
// (report/CsvReport.h) with the command line's number of jobs; the interface thread stays free
// for the windows. What the run shows and its end come back to the interface thread as queued
// calls, and are signalled there; one stop request, which the stop button, the Escape key and
// the closing of the main window all make, reaches the run as the command line's Ctrl+C does.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace folioscope {

// What one run is asked to do.
struct TCsvReportJob {
  std::string folder;      // native path, as the dialog holds it
  std::string outputPath;  // native path of the CSV file
  bool includeSubfolders = true;
  bool modern = false;  // the analyzer's reading mode for every file
  int jobs = 0;         // files analysed at once; 0: the command line's default
};

class TCsvReportRun : public QObject {
  Q_OBJECT

 public:
  explicit TCsvReportRun(QObject* parent = nullptr);
  // A run still going is asked to stop and waited for: what it gathered is written.
  ~TCsvReportRun() override;
  TCsvReportRun(const TCsvReportRun&) = delete;
  TCsvReportRun& operator=(const TCsvReportRun&) = delete;

  // Starts the run on its thread; nothing when a run is going. Interface thread only, as are
  // the members below.
  void Start(const TCsvReportJob& job);
  // From Start until finished() is signalled.
  bool Running() const { return thread_.joinable(); }
  // The stop request: the run stops at its next look, within a fraction of a second also
  // inside one slow file, and writes the lines of the files completed in order so far (a stop
  // while searching writes nothing). A second request while the run waits for an analysis
  // that does not end leaves that analysis behind. Nothing when no run is going.
  void RequestStop();

  // After finished(): whether the run was stopped, and the failure that ended it (the output
  // files could not be written, or would replace a file read), null when none.
  bool Stopped() const { return stopped_; }
  std::exception_ptr Failure() const { return failure_; }

 signals:
  // What the progress window shows, in the order the run shows it. Texts are code page 932.
  // Progress steps that come faster than the interface thread takes them are merged: the
  // window shows the newest.
  void captionChanged(const std::string& caption);
  void searchingShown();
  void analysingShown();
  void progressChanged(int32_t minimum, int32_t maximum, int32_t position,
                       const std::string& label);
  // The run is over and its thread has ended.
  void finished();

 private:
  class TRelay;
  friend class TRelay;

  // The newest progress step that the interface thread has not taken yet.
  struct TStep {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t position = 0;
    std::string label;
  };

  void Work(const TCsvReportJob& job);
  // On the run's thread: keeps `step` and asks the interface thread for it unless it was asked.
  void PostStep(TStep step);
  // On the interface thread: signals the newest step.
  void TakeStep();
  void Finish();

  std::thread thread_;
  std::atomic<int> stopRequests_{0};
  std::mutex stepMutex_;
  TStep step_;               // guarded by stepMutex_
  bool stepPosted_ = false;  // guarded by stepMutex_
  // Written by the run's thread before it ends; read after it was joined.
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace folioscope
