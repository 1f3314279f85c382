#include "ui/CsvReportRun.h"

#include <utility>

#include "report/CsvReport.h"

namespace folioscope {

// The progress the engine drives, on the run's thread. Each call becomes a queued call to the
// run object, which lives on the interface thread; the stop requests come back as the
// engine's Escape key.
class TCsvReportRun::TRelay final : public TCsvReportProgress {
 public:
  explicit TRelay(TCsvReportRun& run) : run_(run) {}

  void SetCaption(const std::string& text) override {
    Post([text](TCsvReportRun& run) { emit run.captionChanged(text); });
  }
  void ShowSearching() override {
    Post([](TCsvReportRun& run) { emit run.searchingShown(); });
  }
  void ShowAnalysing() override {
    Post([](TCsvReportRun& run) { emit run.analysingShown(); });
  }
  void SetProgress(int32_t minimum, int32_t maximum, int32_t position,
                   const std::string& label) override {
    run_.PostStep({minimum, maximum, position, label});
  }
  // The interface thread runs its own events.
  void ProcessEvents() override {}
  // True once for every stop request made since the previous query; requests made between
  // two queries count as one.
  bool EscapePressed() override {
    const int requests = run_.stopRequests_.load();
    const bool asked = requests != seen_;
    seen_ = requests;
    return asked;
  }

 private:
  template <typename TCall>
  void Post(TCall call) {
    TCsvReportRun* run = &run_;
    QMetaObject::invokeMethod(run, [run, call] { call(*run); }, Qt::QueuedConnection);
  }

  TCsvReportRun& run_;
  int seen_ = 0;
};

TCsvReportRun::TCsvReportRun(QObject* parent) : QObject(parent) {}

TCsvReportRun::~TCsvReportRun() {
  if (!thread_.joinable()) return;
  RequestStop();
  thread_.join();
}

void TCsvReportRun::Start(const TCsvReportJob& job) {
  if (Running()) return;
  stopRequests_ = 0;
  stopped_ = false;
  failure_ = nullptr;
  {
    std::lock_guard lock(stepMutex_);
    stepPosted_ = false;
  }
  thread_ = std::thread([this, job] { Work(job); });
}

void TCsvReportRun::RequestStop() {
  if (Running()) ++stopRequests_;
}

void TCsvReportRun::Work(const TCsvReportJob& job) {
  TRelay relay(*this);
  bool cancel = false;
  try {
    RunCsvReport(job.folder, job.outputPath, job.includeSubfolders, cancel, relay, job.modern,
                 job.jobs > 0 ? job.jobs : DefaultCsvReportJobs());
  } catch (...) {
    failure_ = std::current_exception();
  }
  stopped_ = cancel;
  // Queued after everything the run showed, so the end is taken last.
  QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection);
}

void TCsvReportRun::PostStep(TStep step) {
  std::lock_guard lock(stepMutex_);
  step_ = std::move(step);
  if (stepPosted_) return;
  stepPosted_ = true;
  QMetaObject::invokeMethod(this, [this] { TakeStep(); }, Qt::QueuedConnection);
}

void TCsvReportRun::TakeStep() {
  TStep step;
  {
    std::lock_guard lock(stepMutex_);
    step = step_;
    stepPosted_ = false;
  }
  emit progressChanged(step.minimum, step.maximum, step.position, step.label);
}

void TCsvReportRun::Finish() {
  // The thread has nothing left to do but return.
  thread_.join();
  emit finished();
}

}  // namespace folioscope
