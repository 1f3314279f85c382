// The batch run: search, analysis of each file into one CSV line, and the CSV file and its log.

#include "report/CsvReport.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "base/Cancel.h"
#include "base/CodePage932.h"
#include "base/Errors.h"
#include "base/OutputFiles.h"
#include "base/PathText.h"
#include "base/ReplacingFile.h"
#include "base/Stream.h"
#include "pdf/DocumentInformation.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFBookMark.h"
#include "pdf/PDFRect.h"
#include "report/DocumentJson.h"
#include "report/Regional.h"
#include "report/ReportTexts.h"

namespace folioscope {

namespace {

constexpr std::string_view kSearchingCaption = "PDFファイルを検索中・・・。";
constexpr std::string_view kAnalysingCaption = "PDFファイルを解析中・・・。";
constexpr std::string_view kRule =
    "% -----------------------------------------------------------------------------";
constexpr std::string_view kInputLabel = "%  入力             : ";
constexpr std::string_view kOutputLabel = "%  出力             : ";
constexpr std::string_view kFileCountLabel = "%  PDFファイル数    : ";
constexpr std::string_view kErrorCountLabel = "%  エラーファイル数 : ";
constexpr std::string_view kElapsedLabel = "%  所要時間         : ";
constexpr std::string_view kMilliseconds = " ミリ秒";
constexpr std::string_view kErrorListRule =
    "##### エラーリスト ############################################################";
constexpr std::string_view kErrorListNote =
    "(これらのファイルは破損しているか対応できない形式です。)";
constexpr std::string_view kRepairedListRule =
    "##### 修復リスト ##############################################################";
constexpr std::string_view kRepairedListNote =
    "(これらのファイルは破損していたため、修復して読み込みました。)";

// A double quote, the text, a double quote, a comma.
void AddQuoted(std::string& line, std::string_view text) {
  line += '"';
  line += text;
  line += "\",";
}

// A comma alone for an empty text, else the quoted form.
void AddOptional(std::string& line, std::string_view text) {
  if (text.empty()) {
    line += ',';
  } else {
    AddQuoted(line, text);
  }
}

void AddYesNo(std::string& line, bool flag) {
  AddQuoted(line, Utf8ToCp932(flag ? kYesText : kNoText));
}

// The sixteen comma-terminated fields of one analysed file.
std::string ComposeRow(TPDFAnalyst& analyst, const TDocumentInformation& record, const std::string& path) {
  std::string line;
  if (analyst.Encrypted()) {
    const std::string encrypted = Utf8ToCp932(kEncryptedText);
    for (int i = 0; i < 8; ++i) AddQuoted(line, encrypted);
  } else {
    for (const std::string* text : {&record.Title(), &record.Subject(), &record.Author(),
                                    &record.Keywords(), &record.Creator(), &record.Producer()}) {
      AddOptional(line, QuoteCSVField(*text));
    }
    AddOptional(line, FormatPDFDate(record.CreationDate()));
    AddOptional(line, FormatPDFDate(record.ModDate()));
  }
  const TPDFRect& box = analyst.MediaBox();
  AddQuoted(line, FormatThousands(analyst.Stream()->Size()));
  AddYesNo(line, analyst.Encrypted());
  AddQuoted(line, analyst.Version());
  const TPaperSize paper = PaperSizeOf(box);
  AddQuoted(line, std::to_string(paper.widthMm) + "x" + std::to_string(paper.heightMm));
  AddQuoted(line, std::to_string(analyst.PageCount()));
  AddYesNo(line, analyst.WebOptimized());
  AddYesNo(line, analyst.Tagged());
  AddQuoted(line, QuoteCSVField(Utf8ToCp932(path)));
  return line;
}

// i * 100 / (n - 1) rounded half up; 100 when there is one file.
int32_t ProgressPosition(int32_t index, int32_t count) {
  if (count <= 1) return 100;
  const int64_t span = count - 1;
  return static_cast<int32_t>((static_cast<int64_t>(index) * 200 + span) / (2 * span));
}

// How often the run looks at the window (and Escape, Ctrl+C, the stop button) while it waits.
constexpr auto kPollInterval = std::chrono::milliseconds(40);

// The outcome of one file: its line (without line end), or (failed) its path for the log's error list.
struct TFileResult {
  bool ready = false;
  bool failed = false;
  std::string text;
  std::string repairedPath;  // the log's line for a file read only after a repair, else empty
  std::optional<TFileId> id;  // the file's identity when it could be opened
};

// What the analysing threads share with the run: the list of paths with the index of the
// next one to take, and one result slot per path. Held by shared pointer, so that threads
// left behind after a second stop still find it.
struct TBatchShared {
  std::vector<std::string> paths;
  bool modern = false;
  TBatchFormat format = TBatchFormat::Csv;
  std::atomic<size_t> next{0};
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable allDone;
  std::vector<TFileResult> slots;  // guarded by mutex
  size_t completed = 0;            // guarded by mutex; also counts abandoned paths
  size_t workersLeft = 0;          // guarded by mutex
};

// A path as one log line: the log is read line by line, so a line break in a name is shown as
// "?" like any other byte the log cannot hold.
std::string LogPathText(const std::string& path) {
  std::string text = Utf8ToCp932(path);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = '?';
  }
  return text;
}

// One file into one result. Any failure but a stop makes it a failed file.
TFileResult AnalyseOne(TPDFAnalyst& analyst, const std::string& path, TBatchFormat format) {
  TFileResult result;
  try {
    analyst.LoadFromFile(path);
    // Read in either format, so that a file fails in both or in neither.
    TDocumentInformation record;  // empty for every file
    record.LoadFromAnalyst(&analyst, true);
    result.text = format == TBatchFormat::Csv ? ComposeRow(analyst, record, path)
                                              : ReportJson(analyst, path, TJsonLayout::OneLine);
    if (analyst.Repaired()) result.repairedPath = LogPathText(path);
  } catch (const ECancelled&) {
    throw;
  } catch (...) {
    // Whatever went wrong with this file (out of memory included), the run goes on; only its
    // path is kept.
    result.failed = true;
    result.text = LogPathText(path);
  }
  result.id = analyst.OpenedFileId();
  result.ready = true;
  return result;
}

// An analysing thread: its own analyzer, paths taken in order until none is left or the run
// is stopped.
void AnalyseWorker(const std::shared_ptr<TBatchShared>& shared) {
  TBatchShared& run = *shared;
  TPDFAnalyst analyst;
  analyst.SetModern(run.modern);
  analyst.SetCancelFlag(&run.cancel);
  for (;;) {
    const size_t i = run.next.fetch_add(1);
    if (i >= run.paths.size() || run.cancel.load()) break;
    TFileResult result;
    try {
      result = AnalyseOne(analyst, run.paths[i], run.format);
    } catch (const ECancelled&) {
      break;  // abandoned: neither listed nor counted as failed
    }
    std::lock_guard lock(run.mutex);
    run.slots[i] = std::move(result);
    if (++run.completed == run.paths.size()) run.allDone.notify_all();
  }
  analyst.Clear();
  std::lock_guard lock(run.mutex);
  if (--run.workersLeft == 0) run.allDone.notify_all();
}

// The analysing threads of one run. Ends them on every way out: asks them to stop and waits,
// unless told to leave them behind.
class TWorkers {
 public:
  TWorkers(std::shared_ptr<TBatchShared> shared, int count) : shared_(std::move(shared)) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->workersLeft = static_cast<size_t>(count);
    }
    for (int i = 0; i < count; ++i) {
      try {
        threads_.emplace_back(AnalyseWorker, shared_);
      } catch (...) {
        // Fewer threads than asked still finish the run; none at all cannot.
        std::lock_guard lock(shared_->mutex);
        shared_->workersLeft -= static_cast<size_t>(count - i);
        if (threads_.empty()) throw;
        break;
      }
    }
  }
  ~TWorkers() {
    shared_->cancel = true;
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // Stops the analysis and waits for the threads, polling the window meanwhile; a second stop
  // asked while waiting leaves them behind (a read that never returns cannot keep the program).
  void Stop(TCsvReportProgress& progress, bool& cancel) {
    shared_->cancel = true;
    std::unique_lock lock(shared_->mutex);
    while (shared_->workersLeft > 0) {
      shared_->allDone.wait_for(lock, kPollInterval);
      if (shared_->workersLeft == 0) break;
      lock.unlock();
      const bool again = progress.PollWhileWaiting();
      lock.lock();
      if (again) {
        for (std::thread& thread : threads_) thread.detach();
        break;
      }
    }
    cancel = true;
  }

 private:
  std::shared_ptr<TBatchShared> shared_;
  std::vector<std::thread> threads_;
};

// What the log reports beyond the counts.
struct TRunSummary {
  TStringList failedFolders;  // with their "/", code page 932
  TStringList failedFiles;    // code page 932
  TStringList repairedFiles;  // read only after a repair (modern reading), code page 932
};

// Analyses every file on `jobs` threads and writes each line to `csv` in the order of the
// files, as soon as the lines before it are written. Stops after the current file on Escape or
// a set cancel flag; a stop while waiting abandons the files in analysis. Notes the identity of
// each file it writes or logs in `outputs`, and returns how many those are: the files from
// there on were not looked at.
int32_t AnalyseFiles(const TStringList& files, bool modern, TBatchFormat format, int jobs,
                     TReplacingFile& csv, TRunSummary& summary, TOutputFiles& outputs,
                     bool& cancel, TCsvReportProgress& progress) {
  const int32_t count = files.Count();
  if (count == 0) return 0;
  auto shared = std::make_shared<TBatchShared>();
  shared->paths.assign(files.begin(), files.end());
  shared->modern = modern;
  shared->format = format;
  shared->slots.resize(shared->paths.size());
  TWorkers workers(shared, std::min(jobs, count));

  // JSON Lines are read by scripts: LF alone, as the JSON on standard output.
  const std::string lineEnd = format == TBatchFormat::Csv ? "\r\n" : "\n";
  int32_t consumed = 0;
  std::vector<TFileResult> ready;
  while (consumed < count) {
    {
      // Take the results that follow on from the last one written, without holding the lock
      // while writing them.
      std::unique_lock lock(shared->mutex);
      if (!shared->slots[static_cast<size_t>(consumed)].ready) {
        shared->allDone.wait_for(lock, kPollInterval,
                                 [&] { return shared->completed == shared->paths.size(); });
      }
      ready.clear();
      for (size_t i = static_cast<size_t>(consumed);
           i < shared->slots.size() && shared->slots[i].ready; ++i) {
        ready.push_back(std::move(shared->slots[i]));
        shared->slots[i].text = std::string();
      }
    }
    if (ready.empty()) {
      if (progress.PollWhileWaiting() || cancel) {
        workers.Stop(progress, cancel);
        return consumed;
      }
      continue;
    }
    for (TFileResult& result : ready) {
      if (result.id) {
        outputs.NoteInput(*result.id);
      } else {
        outputs.NoteInput(shared->paths[static_cast<size_t>(consumed)]);
      }
      if (result.failed) {
        summary.failedFiles.Add(std::move(result.text));
      } else {
        csv.Write(result.text);
        csv.Write(lineEnd);
        if (!result.repairedPath.empty()) summary.repairedFiles.Add(std::move(result.repairedPath));
      }
      UpdateProgress(progress, 0, 100, ProgressPosition(consumed, count));
      ++consumed;
      if (progress.EscapePressed() || cancel) {
        workers.Stop(progress, cancel);
        return consumed;
      }
    }
  }
  return consumed;
}

std::string Line(std::string_view label, std::string_view value) {
  return Utf8ToCp932(label) + std::string(value);
}

// The summary lines, then (when anything failed) the heading of the error list, the folders
// that could not be searched and the files that could not be analysed, then (when any file was
// repaired) a heading of its own and those files.
TStringList ComposeLog(const std::string& folder, const std::string& outputPath, int32_t fileCount,
                       const TRunSummary& summary, uint32_t startTick) {
  TStringList log;
  log.Add("% " + FormatLogTimestamp());
  log.Add(std::string(kRule));
  log.Add(Line(kInputLabel, LogPathText(folder)));
  log.Add(Line(kOutputLabel, LogPathText(outputPath)));
  log.Add(Line(kFileCountLabel, std::to_string(fileCount)));
  const int32_t errorCount = summary.failedFolders.Count() + summary.failedFiles.Count();
  log.Add(Line(kErrorCountLabel, std::to_string(errorCount)));
  const auto elapsed = static_cast<int32_t>(GetTickCount() - startTick);
  log.Add(Line(kElapsedLabel, std::to_string(elapsed)) + Utf8ToCp932(kMilliseconds));
  log.Add(std::string(kRule));
  log.Add("");
  if (errorCount > 0) {
    log.Add(Utf8ToCp932(kErrorListRule));
    log.Add(Utf8ToCp932(kErrorListNote));
    log.Add("");
    for (const TStringList* list : {&summary.failedFolders, &summary.failedFiles}) {
      for (const std::string& path : *list) log.Add(path);
    }
  }
  if (!summary.repairedFiles.Empty()) {
    if (errorCount > 0) log.Add("");
    log.Add(Utf8ToCp932(kRepairedListRule));
    log.Add(Utf8ToCp932(kRepairedListNote));
    log.Add("");
    for (const std::string& path : summary.repairedFiles) log.Add(path);
  }
  return log;
}

}  // namespace

void UpdateProgress(TCsvReportProgress& progress, int32_t minimum, int32_t maximum,
                    int32_t position) {
  progress.ProcessEvents();
  progress.SetProgress(minimum, maximum, position,
                       std::to_string(position) + "/" + std::to_string(maximum));
}

std::string LogPathFor(const std::string& outputPath) {
  // A CSV path that already ends in ".log" keeps its name whole, so the log cannot replace it.
  if (ExtractFileExt(outputPath) == ".log") return outputPath + ".log";
  return ChangeFileExt(outputPath, ".log");
}

int DefaultCsvReportJobs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

void RunCsvReport(const std::string& folder, const std::string& outputPath, bool includeSubfolders,
                  bool& cancel, TCsvReportProgress& progress, bool modern, int jobs,
                  TBatchFormat format) {
  TStringList files;
  TRunSummary summary;
  TStringList failedFolders;
  const uint32_t startTick = GetTickCount();

  progress.SetCaption(Utf8ToCp932(kSearchingCaption));
  progress.ShowSearching();
  if (includeSubfolders) {
    FindFilesRecursive(".pdf", folder, files, cancel, progress, &failedFolders);
  } else {
    FindPdfFiles(folder, files, &failedFolders);
  }
  progress.ShowAnalysing();
  if (cancel) return;  // a stop while searching writes nothing
  for (const std::string& path : failedFolders) summary.failedFolders.Add(LogPathText(path));

  // Neither output may replace one of the files read. The outputs are written under other
  // names and put in place at the end, so the check can wait for the identity each file's open
  // gives: looking up thousands of paths beforehand would cost a tenth of the run.
  const std::string logPath = LogPathFor(outputPath);
  TOutputFiles outputs({outputPath, logPath});

  progress.SetCaption(Utf8ToCp932(kAnalysingCaption));
  TReplacingFile csv(outputPath);
  const int32_t looked = AnalyseFiles(files, modern, format,
                                      jobs > 0 ? jobs : DefaultCsvReportJobs(), csv, summary,
                                      outputs, cancel, progress);
  for (int32_t i = looked; i < files.Count() && outputs.AnyExists(); ++i) {
    outputs.NoteInput(files[i]);
  }
  outputs.Check();
  csv.Commit();
  ComposeLog(folder, outputPath, files.Count(), summary, startTick).SaveToFile(logPath);
}

}  // namespace folioscope
