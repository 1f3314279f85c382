// The batch run: search, analysis of each file into one CSV line, and the CSV file and its log.

#include "report/CsvReport.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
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
#include "report/LineSpool.h"
#include "report/PathList.h"
#include "report/Regional.h"
#include "report/ReportTexts.h"
#include "report/SeenFiles.h"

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
constexpr std::string_view kRepeatedListRule =
    "##### 重複リスト ##############################################################";
constexpr std::string_view kRepeatedListNote =
    "(これらのパスは前に挙げられたファイルと同じため、解析しませんでした。)";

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
  // Converted once: every line of a run has three of them.
  static const std::string yes = Utf8ToCp932(kYesText);
  static const std::string no = Utf8ToCp932(kNoText);
  AddQuoted(line, flag ? yes : no);
}

// The sixteen comma-terminated fields of one analysed file.
std::string ComposeRow(TPDFAnalyst& analyst, const TDocumentInformation& record, const std::string& path) {
  // Room for the usual line at once, rather than growing it field by field.
  std::string line;
  line.reserve(320 + path.size());
  if (!analyst.TextsReadable()) {
    static const std::string encrypted = Utf8ToCp932(kEncryptedText);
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

// What became of one path.
enum class TOutcome {
  Row,       // analysed: its line
  Failed,    // could not be analysed: listed in the log (and, in JSON Lines, a record)
  Repeated,  // names a file the run analysed before: listed in the log only
};

struct TFileResult {
  TOutcome outcome = TOutcome::Row;
  std::string path;
  std::string text;     // the line without line end; for a failure its JSON record, or empty
  std::string logLine;  // the path as a log line, for a failure, a repair or a repetition
  bool repaired = false;
  uint64_t pathHash = 0;
  std::optional<TFileId> id;  // the file's identity when it could be opened and was not
                              // refused as damaged or of another format
  std::optional<TFileId> openedId;  // the file's identity whenever it could be opened
};

// A path as one log line: the log is read line by line, so a line break in a name is shown as
// "?" like any other byte the log cannot hold.
std::string LogPathText(const std::string& path) {
  std::string text = Utf8ToCp932(path);
  // Searched for, not looked at byte by byte: almost no name holds one.
  for (const char lineEnd : {'\r', '\n'}) {
    for (size_t at = text.find(lineEnd); at != std::string::npos; at = text.find(lineEnd, at + 1)) {
      text[at] = '?';
    }
  }
  return text;
}

// The message of a failure that is not the program's own exception.
std::string ForeignFailureMessage() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return EOutOfMemory().Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return Utf8ToCp932(kErrorListNote);
  }
}

// One file into one result. Any failure but a stop makes it a failed file. The path is moved
// into the result (the thread's string takes the next path's bytes without a copy); a stop
// leaves it as it is.
TFileResult AnalyseOne(TPDFAnalyst& analyst, std::string& path, TBatchFormat format) {
  TFileResult result;
  std::string message;
  try {
    // A file refused at its header (most newer files in the classic reading) comes back
    // without an exception: raising one costs more than reading a small file.
    if (!analyst.TryLoadFromFile(path, message)) {
      result.outcome = TOutcome::Failed;
    } else {
      // Read in either format, so that a file fails in both or in neither.
      TDocumentInformation record;  // empty for every file
      record.LoadFromAnalyst(&analyst, true);
      result.text = format == TBatchFormat::Csv ? ComposeRow(analyst, record, path)
                                                : ReportJson(analyst, path, TJsonLayout::OneLine);
      if (analyst.Repaired()) {
        result.repaired = true;
        result.logLine = LogPathText(path);
      }
    }
  } catch (const ECancelled&) {
    throw;
  } catch (const Exception& e) {
    result.outcome = TOutcome::Failed;
    message = e.Message();
  } catch (...) {
    // Whatever went wrong with this file (out of memory included), the run goes on.
    result.outcome = TOutcome::Failed;
    message = ForeignFailureMessage();
  }
  if (result.outcome == TOutcome::Failed) {
    result.logLine = LogPathText(path);
    result.text = format == TBatchFormat::JsonLines
                      ? ErrorJson(path, message, TJsonLayout::OneLine)
                      : std::string();
  }
  result.openedId = analyst.OpenedFileId();
  // A file refused as damaged or of another format is not remembered as analysed: a list that
  // names it again has it analysed (and listed as failed) again.
  if (!analyst.Broken()) result.id = result.openedId;
  result.path = std::move(path);
  return result;
}

// The paths of a search still going on: the analysing threads take them as the search finds
// them, and wait for more until the search is over.
class TSearchedPaths final : public TPathList {
 public:
  // Ends the list however the search ends, so that no thread waits for more.
  struct TCloser {
    TSearchedPaths& paths;
    ~TCloser() { paths.Close(); }
  };

  void Add(std::string path) {
    {
      std::lock_guard lock(mutex_);
      paths_.push_back(std::move(path));
    }
    added_.notify_one();
  }
  void Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    added_.notify_all();
  }
  int32_t Count() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(std::min<size_t>(paths_.size(), INT32_MAX));
  }
  TRead Next(std::string& path, std::chrono::milliseconds wait) override {
    std::unique_lock lock(mutex_);
    added_.wait_for(lock, wait, [this] { return next_ < paths_.size() || closed_; });
    if (next_ < paths_.size()) {
      // Each path is taken once: the list keeps no copy.
      path = std::move(paths_[next_++]);
      return TRead::Path;
    }
    return closed_ ? TRead::End : TRead::Waiting;
  }
  bool Bounded() const override { return true; }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> paths_;
  size_t next_ = 0;
  bool closed_ = false;
};

// What the analysing threads share with the run: the list they take paths from, and a window
// of result slots in the list's order. Held by shared pointer, so that threads left behind
// after a second stop still find it (they touch neither the list nor the run's targets again:
// a set cancel flag is the first thing each looks at).
struct TBatchShared {
  TPathList* list = nullptr;
  std::shared_ptr<TPathList> ownedList;  // a list the run made (a search's), kept for them
  bool modern = false;
  TBatchFormat format = TBatchFormat::Csv;
  bool remember = false;  // a list run: repeated paths are noticed
  std::atomic<bool> cancel{false};

  // Taking paths: one thread at a time reads the list.
  std::mutex listMutex;
  uint64_t taken = 0;  // guarded by listMutex
  std::atomic<uint64_t> listed{0};

  // Results: slot i % window holds the result of path i until it is written.
  std::mutex mutex;
  std::condition_variable resultsReady;  // the run waits here
  std::condition_variable slotFree;      // threads ahead of the window wait here
  size_t window = 0;
  std::vector<TFileResult> slots;        // guarded by mutex
  std::vector<char> filled;              // guarded by mutex
  uint64_t written = 0;                  // guarded by mutex: results handed to the run
  bool listOver = false;                 // guarded by mutex
  uint64_t total = 0;                    // guarded by mutex: paths in the list, once over
  bool runWaiting = false;               // guarded by mutex
  size_t workersLeft = 0;                // guarded by mutex
  std::vector<std::string> abandoned;    // guarded by mutex: paths taken, never finished

  // The files analysed so far (list runs): written by the run, read by the threads.
  std::shared_mutex seenMutex;
  TSeenFiles seen;
};

// Whether the path names a file the run has already written or logged: a stat() only for a
// path whose hash was seen, so the usual path costs one lookup in memory.
bool SeenBefore(TBatchShared& run, const std::string& path, uint64_t hash, TFileId& id) {
  {
    std::shared_lock lock(run.seenMutex);
    if (!run.seen.HasPath(hash)) return false;
  }
  if (!GetFileId(path, id)) return false;
  std::shared_lock lock(run.seenMutex);
  return run.seen.Has(hash, id);
}

// Takes the next path of the list: its index, or nothing when the list is over or the run
// stopped.
std::optional<uint64_t> TakePath(TBatchShared& run, std::string& path) {
  std::lock_guard listLock(run.listMutex);
  for (;;) {
    if (run.cancel.load()) return std::nullopt;
    switch (run.list->Next(path, kPollInterval)) {
      case TPathList::TRead::Path: {
        const uint64_t index = run.taken++;
        run.listed.store(run.taken);
        return index;
      }
      case TPathList::TRead::Waiting:
        continue;
      case TPathList::TRead::End: {
        std::lock_guard lock(run.mutex);
        if (!run.listOver) {
          run.listOver = true;
          run.total = run.taken;
          run.resultsReady.notify_all();
        }
        return std::nullopt;
      }
    }
  }
}

// An analysing thread: its own analyzer, paths taken in the list's order until none is left
// or the run is stopped.
void AnalyseWorker(const std::shared_ptr<TBatchShared>& shared) {
  TBatchShared& run = *shared;
  TPDFAnalyst analyst;
  analyst.SetModern(run.modern);
  analyst.SetCancelFlag(&run.cancel);
  std::string path;
  for (;;) {
    const std::optional<uint64_t> index = TakePath(run, path);
    if (!index) break;
    TFileResult result;
    const uint64_t hash = run.remember ? TSeenFiles::HashPath(path) : 0;
    TFileId id;
    if (run.remember && SeenBefore(run, path, hash, id)) {
      result.outcome = TOutcome::Repeated;
      result.id = id;
      result.path = path;
    } else {
      try {
        result = AnalyseOne(analyst, path, run.format);
      } catch (const ECancelled&) {
        std::lock_guard lock(run.mutex);
        run.abandoned.push_back(path);
        break;  // abandoned: neither listed nor counted as failed
      }
    }
    result.pathHash = hash;
    if (result.outcome == TOutcome::Repeated) result.logLine = LogPathText(result.path);
    std::unique_lock lock(run.mutex);
    // A thread far ahead of the run's writing waits, so that the results held stay few.
    while (*index >= run.written + run.window && !run.cancel.load()) {
      // Only the run's writing frees a slot: it must not sleep out its poll meanwhile.
      run.resultsReady.notify_one();
      run.slotFree.wait_for(lock, kPollInterval);
    }
    if (run.cancel.load()) {
      run.abandoned.push_back(std::move(result.path));
      break;
    }
    const size_t slot = *index % run.window;
    run.slots[slot] = std::move(result);
    run.filled[slot] = 1;
    // The run is woken when half the window waits for it or the list is over, and otherwise
    // polls: no wake-up per file.
    if (run.runWaiting && (run.listOver || *index + 1 - run.written >= run.window / 2)) {
      run.resultsReady.notify_one();
    }
  }
  analyst.Clear();
  std::lock_guard lock(run.mutex);
  if (--run.workersLeft == 0) run.resultsReady.notify_all();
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
    shared_->slotFree.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // Stops the analysis and waits for the threads, polling the window meanwhile; a second stop
  // asked while waiting leaves them behind (a read that never returns cannot keep the program).
  // True when every thread has ended.
  bool Stop(TCsvReportProgress& progress, bool& cancel) {
    shared_->cancel = true;
    cancel = true;
    std::unique_lock lock(shared_->mutex);
    shared_->slotFree.notify_all();
    while (shared_->workersLeft > 0) {
      shared_->resultsReady.wait_for(lock, kPollInterval);
      if (shared_->workersLeft == 0) break;
      lock.unlock();
      const bool again = progress.PollWhileWaiting();
      lock.lock();
      if (again) {
        for (std::thread& thread : threads_) thread.detach();
        return false;
      }
    }
    return true;
  }

 private:
  std::shared_ptr<TBatchShared> shared_;
  std::vector<std::thread> threads_;
};

// What the log reports beyond the counts.
struct TRunSummary {
  TStringList failedInputs;  // folders that could not be searched (with their "/"), a list
                             // that could not be read to its end; code page 932
  TLineSpool failedFiles;    // code page 932
  TLineSpool repairedFiles;  // read only after a repair (modern reading), code page 932
  TLineSpool repeatedPaths;  // later mentions of a file a list run analysed, code page 932
};

// How the run is shown and what it counts.
struct TRunShape {
  bool fromList = false;  // progress counts the list as it is read; repetitions are noticed
  int32_t count = 0;      // a folder run: the number of files found
};

// Where an analysis left off: the results written, and whether the threads all ended.
struct TAnalysisEnd {
  uint64_t written = 0;
  uint64_t listed = 0;  // the paths read from the list
  bool threadsEnded = true;
};

// The analysing threads of a run and what they share with it: `jobs` threads taking the
// list's paths in order, started before the run writes anything (a folder run starts them
// before its search, which hands them the paths as it finds them).
struct TAnalysis {
  TAnalysis(TPathList& list, std::shared_ptr<TPathList> ownedList, const TBatchOptions& options,
            bool remember, int jobs)
      : shared(Share(list, std::move(ownedList), options, remember, jobs)), workers(shared, jobs) {}

  static std::shared_ptr<TBatchShared> Share(TPathList& list, std::shared_ptr<TPathList> ownedList,
                                             const TBatchOptions& options, bool remember,
                                             int jobs) {
    auto shared = std::make_shared<TBatchShared>();
    shared->list = &list;
    shared->ownedList = std::move(ownedList);
    shared->modern = options.modern;
    shared->format = options.format;
    shared->remember = remember;
    // Enough results ahead that the threads never wait for the writing in the usual run; few
    // enough that the memory held stays small.
    shared->window = static_cast<size_t>(std::clamp(jobs * 512, 1024, 65536));
    shared->slots.resize(shared->window);
    shared->filled.assign(shared->window, 0);
    return shared;
  }

  std::shared_ptr<TBatchShared> shared;
  TWorkers workers;
};

// The number of analysing threads the options ask for.
int JobsOf(const TBatchOptions& options) {
  return options.jobs > 0 ? options.jobs : DefaultCsvReportJobs();
}

// Takes the results of the analysis in the list's order and writes each line to `lines` as
// soon as the lines before it are written; the log's lists go to `summary`. Stops after the
// current file on Escape or a set cancel flag; a stop while waiting abandons the files in
// analysis. Notes the identity of each file it writes or logs in `outputs`; after a
// stop, the paths taken and not written too.
TAnalysisEnd AnalyseFiles(TAnalysis& analysis, const TRunShape& shape,
                          const TBatchOptions& options, TBatchTarget& lines, TRunSummary& summary,
                          TOutputFiles& outputs, bool& cancel, TCsvReportProgress& progress) {
  TBatchShared& run = *analysis.shared;
  TWorkers& workers = analysis.workers;
  // JSON Lines are read by scripts: LF alone, as the JSON on standard output.
  const std::string lineEnd = options.format == TBatchFormat::Csv ? "\r\n" : "\n";
  TAnalysisEnd end;
  std::vector<TFileResult> ready;
  // Stops the run; `unwritten` results taken from the window were not written.
  const auto stop = [&](size_t unwritten) {
    end.listed = run.listed.load();
    end.threadsEnded = workers.Stop(progress, cancel);
    if (!end.threadsEnded) return;
    // The paths taken and not written are inputs too.
    for (size_t i = ready.size() - unwritten; i < ready.size(); ++i) {
      outputs.NoteInput(ready[i].path);
    }
    std::lock_guard lock(run.mutex);
    for (size_t i = 0; i < run.window; ++i) {
      if (run.filled[i]) outputs.NoteInput(run.slots[i].path);
    }
    for (const std::string& path : run.abandoned) outputs.NoteInput(path);
  };
  bool listEndShown = false;  // the last list progress said the list had ended
  for (;;) {
    bool over = false;
    {
      // Take the results that follow on from the last one written, without holding the lock
      // while writing them.
      std::unique_lock lock(run.mutex);
      if (!run.filled[run.written % run.window] && !(run.listOver && run.written == run.total) &&
          run.workersLeft > 0) {
        run.runWaiting = true;
        run.resultsReady.wait_for(lock, kPollInterval);
        run.runWaiting = false;
      }
      ready.clear();
      for (size_t slot = run.written % run.window; run.filled[slot];
           slot = run.written % run.window) {
        ready.push_back(std::move(run.slots[slot]));
        run.slots[slot] = TFileResult();
        run.filled[slot] = 0;
        ++run.written;
      }
      if (!ready.empty()) run.slotFree.notify_all();
      over = (run.listOver && run.written == run.total) ||
             (ready.empty() && run.workersLeft == 0);
    }
    if (ready.empty()) {
      if (over) {
        // The list may be found ended only after its last file was written: the progress then
        // said the list goes on, and is told once more that it is complete.
        if (shape.fromList && !listEndShown && end.written > 0) {
          progress.SetListProgress(static_cast<int64_t>(end.written),
                                   static_cast<int64_t>(run.listed.load()), true);
        }
        break;
      }
      // Everything listed so far is written: a list still being read shows its lines now.
      if (end.written == run.listed.load()) lines.Flush();
      if (progress.PollWhileWaiting() || cancel) {
        stop(0);
        return end;
      }
      continue;
    }
    for (size_t k = 0; k < ready.size(); ++k) {
      TFileResult& result = ready[k];
      if (result.outcome != TOutcome::Repeated && run.remember && result.id) {
        // Two mentions analysed side by side: the first in the list's order counts.
        std::unique_lock lock(run.seenMutex);
        if (!run.seen.Add(result.pathHash, *result.id)) {
          result.outcome = TOutcome::Repeated;
          result.logLine = LogPathText(result.path);
        }
      }
      if (result.outcome != TOutcome::Repeated) {
        if (result.openedId) {
          outputs.NoteInput(*result.openedId);
        } else {
          outputs.NoteInput(result.path);
        }
      }
      switch (result.outcome) {
        case TOutcome::Row:
          lines.Write(result.text);
          lines.Write(lineEnd);
          if (result.repaired) summary.repairedFiles.Add(result.logLine);
          break;
        case TOutcome::Failed:
          summary.failedFiles.Add(result.logLine);
          if (!result.text.empty()) {
            lines.Write(result.text);
            lines.Write(lineEnd);
          }
          break;
        case TOutcome::Repeated:
          summary.repeatedPaths.Add(result.logLine);
          break;
      }
      ++end.written;
      if (shape.fromList) {
        bool listEnded;
        {
          std::lock_guard lock(run.mutex);
          listEnded = run.listOver;
        }
        progress.ProcessEvents();
        progress.SetListProgress(static_cast<int64_t>(end.written),
                                 static_cast<int64_t>(run.listed.load()), listEnded);
        listEndShown = listEnded;
      } else {
        UpdateProgress(progress, 0, 100,
                       ProgressPosition(static_cast<int32_t>(end.written - 1), shape.count));
      }
      if (progress.EscapePressed() || cancel) {
        stop(ready.size() - k - 1);
        return end;
      }
    }
  }
  end.listed = run.listed.load();
  return end;
}

std::string Line(std::string_view label, std::string_view value) {
  return Utf8ToCp932(label) + std::string(value);
}

// Writes the log: the summary lines, then (when anything failed) the heading of the error list,
// the inputs that could not be read and the files that could not be analysed, then (when any
// file was repaired) a heading of its own and those files, then (when a list named a file again)
// the repetitions.
void WriteLog(TBatchTarget& log, const std::string& input, const std::string& output,
              int64_t fileCount, const TRunSummary& summary, uint32_t startTick) {
  const auto add = [&log](const std::string& line) {
    log.Write(line);
    log.Write("\r\n");
  };
  add("% " + FormatLogTimestamp());
  add(std::string(kRule));
  add(Line(kInputLabel, LogPathText(input)));
  add(Line(kOutputLabel, LogPathText(output)));
  add(Line(kFileCountLabel, std::to_string(fileCount)));
  const int64_t errorCount = summary.failedInputs.Count() + summary.failedFiles.Count();
  add(Line(kErrorCountLabel, std::to_string(errorCount)));
  const auto elapsed = static_cast<int32_t>(GetTickCount() - startTick);
  add(Line(kElapsedLabel, std::to_string(elapsed)) + Utf8ToCp932(kMilliseconds));
  add(std::string(kRule));
  add("");
  bool section = false;
  const auto heading = [&](std::string_view rule, std::string_view note) {
    if (section) add("");
    section = true;
    add(Utf8ToCp932(rule));
    add(Utf8ToCp932(note));
    add("");
  };
  if (errorCount > 0) {
    heading(kErrorListRule, kErrorListNote);
    for (const std::string& path : summary.failedInputs) add(path);
    summary.failedFiles.ForEach(add);
  }
  if (!summary.repairedFiles.Empty()) {
    heading(kRepairedListRule, kRepairedListNote);
    summary.repairedFiles.ForEach(add);
  }
  if (!summary.repeatedPaths.Empty()) {
    heading(kRepeatedListRule, kRepeatedListNote);
    summary.repeatedPaths.ForEach(add);
  }
  log.Commit();
}

// A batch target that is a file written whole.
class TFileTarget final : public TBatchTarget {
 public:
  TFileTarget(std::string path, bool createNow) : path_(std::move(path)) {
    if (createNow) file_ = std::make_unique<TReplacingFile>(path_);
  }
  void Write(std::string_view bytes) override { File().Write(bytes); }
  void Commit() override { File().Commit(); }
  std::string ReplacedPath() const override { return path_; }

 private:
  TReplacingFile& File() {
    if (!file_) file_ = std::make_unique<TReplacingFile>(path_);
    return *file_;
  }
  std::string path_;
  std::unique_ptr<TReplacingFile> file_;
};

// The paths the outputs of a run would replace.
std::vector<std::string> ReplacedPaths(const TBatchTarget& lines, const TBatchTarget& log) {
  std::vector<std::string> paths;
  for (const TBatchTarget* target : {&lines, &log}) {
    std::string path = target->ReplacedPath();
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

// The part of a run that follows its search: the analysis of every path and the writing of
// the lines and the log. `fileCount` is the folder run's count of files found; a list run
// counts the paths it read, less the repetitions.
void AnalyseAndWrite(TAnalysis* started, TPathList& list, const TRunShape& shape,
                     const std::string& input, TBatchTarget& lines, const std::string& outputName,
                     TBatchTarget& log, TRunSummary& summary, uint32_t startTick, bool& cancel,
                     TCsvReportProgress& progress, const TBatchOptions& options) {
  // Neither output may replace one of the files read. The outputs are written under other
  // names and put in place at the end, so the check can wait for the identity each file's open
  // gives: looking up thousands of paths beforehand would cost a tenth of the run.
  TOutputFiles outputs(ReplacedPaths(lines, log));

  progress.SetCaption(Utf8ToCp932(kAnalysingCaption));
  TAnalysisEnd end;
  if (!shape.fromList && shape.count == 0) {
    // Nothing found: nothing is analysed (the threads a search started have ended).
  } else {
    std::optional<TAnalysis> analysis;
    if (started == nullptr) {
      const int jobs = JobsOf(options);
      const int threads = shape.fromList ? jobs : std::min(jobs, shape.count);
      started = &analysis.emplace(list, nullptr, options, shape.fromList, threads);
    }
    end = AnalyseFiles(*started, shape, options, lines, summary, outputs, cancel, progress);
  }
  // The inputs a stop left unread are still inputs, when they can be read without waiting.
  if (cancel && end.threadsEnded && outputs.AnyExists() && list.Bounded()) {
    std::string path;
    while (list.Next(path, std::chrono::milliseconds(0)) == TPathList::TRead::Path) {
      outputs.NoteInput(path);
    }
  }
  outputs.Check();
  lines.Commit();
  int64_t fileCount = shape.count;
  if (shape.fromList) {
    if (list.Failed()) summary.failedInputs.Add(LogPathText(input));
    fileCount = static_cast<int64_t>(end.listed) - summary.repeatedPaths.Count();
  }
  WriteLog(log, input, outputName, fileCount, summary, startTick);
}

}  // namespace

void TCsvReportProgress::SetListProgress(int64_t done, int64_t listed, bool /*listEnded*/) {
  const auto clamp = [](int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
  };
  SetProgress(0, clamp(listed), clamp(done),
              std::to_string(done) + "/" + std::to_string(listed));
}

std::unique_ptr<TBatchTarget> MakeFileTarget(const std::string& path, bool createNow) {
  return std::make_unique<TFileTarget>(path, createNow);
}

void UpdateProgress(TCsvReportProgress& progress, int32_t minimum, int32_t maximum,
                    int32_t position) {
  progress.ProcessEvents();
  // "position/maximum", written into one buffer: the label is made for every file.
  char label[32];
  char* end = std::to_chars(label, label + 16, position).ptr;
  *end++ = '/';
  end = std::to_chars(end, label + sizeof label, maximum).ptr;
  progress.SetProgress(minimum, maximum, position, std::string(label, end));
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

void RunCsvReport(const std::string& folder, bool includeSubfolders, TBatchTarget& lines,
                  const std::string& outputName, TBatchTarget& log, bool& cancel,
                  TCsvReportProgress& progress, const TBatchOptions& options) {
  TRunSummary summary;
  TStringList failedFolders;
  const uint32_t startTick = GetTickCount();

  progress.SetCaption(Utf8ToCp932(kSearchingCaption));
  progress.ShowSearching();
  // The files are analysed while the search goes on, each as soon as it is found; their lines
  // are written only once the search is over, so that a stop while searching writes nothing
  // and the progress counts every file found.
  auto paths = std::make_shared<TSearchedPaths>();
  TAnalysis analysis(*paths, paths, options, false, JobsOf(options));
  {
    TSearchedPaths::TCloser closer(*paths);
    const TFoundPath found = [&paths](std::string path) { paths->Add(std::move(path)); };
    if (includeSubfolders) {
      FindFilesRecursive(".pdf", folder, found, cancel, progress, &failedFolders);
    } else {
      FindPdfFiles(folder, found, &failedFolders);
    }
  }
  progress.ShowAnalysing();
  if (cancel) {
    // A stop while searching writes nothing; the files in analysis are abandoned.
    analysis.workers.Stop(progress, cancel);
    return;
  }
  for (const std::string& path : failedFolders) summary.failedInputs.Add(LogPathText(path));

  TRunShape shape;
  shape.count = paths->Count();
  AnalyseAndWrite(&analysis, *paths, shape, folder, lines, outputName, log, summary, startTick,
                  cancel, progress, options);
}

void RunCsvReport(const std::string& folder, const std::string& outputPath, bool includeSubfolders,
                  bool& cancel, TCsvReportProgress& progress, bool modern, int jobs,
                  TBatchFormat format) {
  // The CSV file is begun before the search, so that an output that cannot be created fails
  // at once; the log only once the CSV file is in place.
  TFileTarget lines(outputPath, true);
  TFileTarget log(LogPathFor(outputPath), false);
  RunCsvReport(folder, includeSubfolders, lines, outputPath, log, cancel, progress,
               {modern, jobs, format});
}

void RunCsvReportFromList(TPathList& list, const std::string& listName, TBatchTarget& lines,
                          const std::string& outputName, TBatchTarget& log, bool& cancel,
                          TCsvReportProgress& progress, const TBatchOptions& options) {
  TRunSummary summary;
  const uint32_t startTick = GetTickCount();
  progress.ShowAnalysing();
  TRunShape shape;
  shape.fromList = true;
  AnalyseAndWrite(nullptr, list, shape, listName, lines, outputName, log, summary, startTick,
                  cancel, progress, options);
}

}  // namespace folioscope
