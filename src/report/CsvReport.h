// The batch run: searches a folder (optionally with its subfolders) for PDF files, or reads a
// list of paths, analyzes each one and writes one CSV line of document information per file (or
// one JSON object per line), plus a log beside the output file (or elsewhere) with a summary and
// the paths of the files that could not be analyzed.
//
// Paths (folder, output path, the entries of the file list) are native file-system paths,
// opened as given. Where a path is written into the CSV file or the log it is converted from
// UTF-8 to code page 932; a JSON line holds it as UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/StringList.h"
#include "report/PathList.h"

namespace folioscope {

// What the batch run needs of the progress window and of the application.
class TCsvReportProgress {
 public:
  virtual ~TCsvReportProgress() = default;
  // The window caption, code page 932.
  virtual void SetCaption(const std::string& text) = 0;
  // Label1 and ProgressBar1 hidden; the searching animation started and shown.
  virtual void ShowSearching() = 0;
  // The animation stopped and hidden; Label1 and ProgressBar1 shown.
  virtual void ShowAnalysing() = 0;
  // The bar's range and position, and Label1's text (position "/" maximum).
  virtual void SetProgress(int32_t minimum, int32_t maximum, int32_t position,
                           const std::string& label) = 0;
  // Lets pending window messages run (the stop button may set the cancel flag meanwhile).
  virtual void ProcessEvents() = 0;
  // True when Escape was pressed since the last query (in the CLI: Ctrl+C).
  virtual bool EscapePressed() = 0;
  // Called every few tens of milliseconds while the run waits for files being analysed (and,
  // after a stop, for the analysis to end): lets pending window messages run and says whether
  // Escape was pressed. A window that draws nothing new needs no more than this.
  virtual bool PollWhileWaiting() {
    ProcessEvents();
    return EscapePressed();
  }
  // A run over a list, whose length is known only once the list has been read to its end:
  // `done` files of the `listed` paths read so far (`listEnded`: the list is over). Called once
  // per file in place of the folder run's progress step; by default shown as that step is, the
  // bar's maximum being the paths listed so far.
  virtual void SetListProgress(int64_t done, int64_t listed, bool listEnded);
};

// What the batch run writes for each file it analysed.
enum class TBatchFormat {
  Csv,        // one CSV line of sixteen fields (code page 932, CR LF)
  JsonLines,  // the report's JSON object of the file (ReportJson) on one line (UTF-8, LF)
};

// Where a batch run writes its lines or its log: a file written whole, or a standard stream
// written as the lines come.
class TBatchTarget {
 public:
  virtual ~TBatchTarget() = default;
  // Appends bytes: whole lines with their line ends (code page 932 CSV lines and log lines
  // with CR LF, UTF-8 JSON Lines with LF). Raises EFCreateError or EStdoutError.
  virtual void Write(std::string_view bytes) = 0;
  // The run is waiting for more of its list: what was written should reach its reader now.
  virtual void Flush() {}
  // Everything is written and checked: a file takes the place of the previous one.
  virtual void Commit() = 0;
  // The path the run checks against its inputs (a file it would replace); empty for a stream.
  virtual std::string ReplacedPath() const { return {}; }
};

// A target that is a file: through TReplacingFile, so that a failed run leaves the previous
// file as it was. The file is created now (EFCreateError when it cannot be), or with
// `createNow` false at the first write or the commit, so that a log is never begun before the
// lines are in place.
std::unique_ptr<TBatchTarget> MakeFileTarget(const std::string& path, bool createNow = true);

// What a batch run does beside reading its inputs.
struct TBatchOptions {
  bool modern = false;  // the analyzer's reading mode (TPDFAnalyst::SetModern)
  int jobs = 1;         // files analysed at once; 0: one per processor
  TBatchFormat format = TBatchFormat::Csv;
};

// The whole run. `cancel` is the dialog's cancel flag: false when called, true afterwards when
// the run was stopped. A stop while searching writes nothing; a stop while analysing is acted
// on within a fraction of a second, also inside one slow file (which is then abandoned and not
// listed), and writes the lines of the files completed in order so far. A second stop while
// the run waits for the analysis to end leaves the analysing threads behind; the caller must
// then end the process soon (the CLI does). A file that fails to analyze is listed in the log
// and never stops the run; so is a folder that cannot be searched. Raises EOutputIsInput,
// having written nothing in place, when the CSV file or the log is one of the files found
// (whether or not the run reached it), and
// EFCreateError when the CSV file or the log cannot be created or written (no log is written
// when the CSV file failed; a failed file leaves the previous one untouched).
// `modern` is the analyzer's reading mode for every file (TPDFAnalyst::SetModern). `jobs` is
// the number of files analysed at once (0: one per processor); the CSV file and the log are
// the same for every number. `format` decides what each file's line holds, in the same order
// and with the same log: a CSV line for each file analysed, or in JSON Lines its report object,
// and for a file that failed its error record ({"file", "error"}) in its place.
void RunCsvReport(const std::string& folder, const std::string& outputPath, bool includeSubfolders,
                  bool& cancel, TCsvReportProgress& progress, bool modern = false, int jobs = 1,
                  TBatchFormat format = TBatchFormat::Csv);

// The batch run over a list of paths (PathList.h) instead of a folder: the paths are analysed
// in the list's order as they are read, so memory is bounded by the files in flight, never by
// the list's length. A path that names a file already analysed (the same path, opening the
// same file) is not analysed again: the log lists it as a repetition. A path that could not be
// opened is not remembered, so each mention of it is a failure (it may exist by its next
// mention). `lines` receives the CSV or JSON lines; in JSON Lines a file that failed gets a
// record of its own ({"file", "error"}) in its place. `log` receives the log once the lines are
// committed; `listName` and `outputName` are the names it shows for the list and the output.
// A stop ends the reading of the list; the lines of the files completed in order are kept. As
// RunCsvReport, raises EOutputIsInput (for the targets that are files, checked against the
// files opened, and after a stop against the rest of a bounded list) and EFCreateError.
void RunCsvReportFromList(TPathList& list, const std::string& listName, TBatchTarget& lines,
                          const std::string& outputName, TBatchTarget& log, bool& cancel,
                          TCsvReportProgress& progress, const TBatchOptions& options);

// The folder run of RunCsvReport writing to the given targets (a standard stream, a log
// elsewhere than beside the output).
void RunCsvReport(const std::string& folder, bool includeSubfolders, TBatchTarget& lines,
                  const std::string& outputName, TBatchTarget& log, bool& cancel,
                  TCsvReportProgress& progress, const TBatchOptions& options);

// Appends folder + name of every entry of `folder` (files and folders alike) whose name ends
// in ".pdf" in any letter case, in name order. "/" is put after the folder unless it ends with
// one; an empty folder text or a folder that cannot be read gives nothing. A folder that cannot
// be opened or read to its end is appended (with its "/") to `failedFolders` when given.
void FindPdfFiles(const std::string& folder, TStringList& files,
                  TStringList* failedFolders = nullptr);

// Depth-first search of a folder tree: each folder's entries in name order, a subfolder
// searched where its entry is met, and every entry (folders too) whose extension equals
// `extension` ignoring ASCII letter case appended. Lets window messages run once per folder;
// after every entry, Escape or a set `cancel` sets `cancel` and ends the whole search. Each
// real folder (device and inode) is searched once, however many links lead to it: its files
// keep the path and place of the first way in. Folders that cannot be opened or read to their
// end go to `failedFolders` as in FindPdfFiles.
void FindFilesRecursive(const std::string& extension, const std::string& folder, TStringList& files,
                        bool& cancel, TCsvReportProgress& progress,
                        TStringList* failedFolders = nullptr);

// The two searches above, handing each path to `found` as soon as it is found (in the same
// order) instead of gathering them: a run analyses the first files while the search goes on.
using TFoundPath = std::function<void(std::string path)>;
void FindPdfFiles(const std::string& folder, const TFoundPath& found,
                  TStringList* failedFolders = nullptr);
void FindFilesRecursive(const std::string& extension, const std::string& folder,
                        const TFoundPath& found, bool& cancel, TCsvReportProgress& progress,
                        TStringList* failedFolders = nullptr);

// `folder` with "/" after it unless it ends with one; an empty text stays empty.
std::string WithDelimiter(std::string folder);

// The number of processors this process may use (at least 1): the default number of jobs.
int DefaultCsvReportJobs();

// Lets window messages run, then shows the bar's range and position and the label
// "position/maximum".
void UpdateProgress(TCsvReportProgress& progress, int32_t minimum, int32_t maximum,
                    int32_t position);

// The log's path for a CSV path: its extension (from the last "." of the file name) replaced by
// ".log", or ".log" appended when the name has none or its extension already is ".log" (so
// that the log never overwrites the CSV file).
std::string LogPathFor(const std::string& outputPath);

}  // namespace folioscope
