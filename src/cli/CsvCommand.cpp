// folioscope-cli csv: the batch run of the CSV report dialog, driven from a terminal, over a
// folder or over a list of paths, into files or onto the standard streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/Errors.h"
#include "base/Messages.h"
#include "base/Stream.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/TerminalProgress.h"
#include "report/CsvReport.h"
#include "report/PathList.h"

namespace folioscope::cli {
namespace {

// Lines on standard output as they come, in a buffer that is written when it fills, when the
// run waits for more of its list and at the end.
class TStdoutTarget final : public TBatchTarget {
 public:
  void Write(std::string_view bytes) override {
    buffer_ += bytes;
    if (buffer_.size() >= kBufferSize) Flush();
  }
  void Flush() override {
    WriteText(buffer_);
    buffer_.clear();
  }
  void Commit() override { Flush(); }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  std::string buffer_;
};

// The log on standard error like every other message there: UTF-8 with LF, after the progress
// bar's line is ended.
class TStderrLogTarget final : public TBatchTarget {
 public:
  explicit TStderrLogTarget(TTerminalProgress& progress) : progress_(progress) {}
  void Write(std::string_view bytes) override {
    progress_.Finish();
    text_ += bytes;
    const size_t end = text_.rfind('\n');
    if (end == std::string::npos) return;
    WriteText(ToTerminalText(std::string_view(text_).substr(0, end + 1)), stderr);
    text_.erase(0, end + 1);
  }
  void Commit() override {
    if (!text_.empty()) WriteText(ToTerminalText(text_), stderr);
    text_.clear();
  }

 private:
  TTerminalProgress& progress_;
  std::string text_;  // code page 932 up to the last whole line
};

// The list named by --files-from: standard input for "-", else the file, opened as it is (a
// pipe or a FIFO too: then the open waits for its writer, as reading it would).
class TOpenedList {
 public:
  explicit TOpenedList(const std::string& name) {
    if (name == "-") {
      fd_ = STDIN_FILENO;
    } else {
      do {
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      } while (fd_ < 0 && errno == EINTR && !TakeInterrupt());
      if (fd_ < 0) throw EFOpenError(name);
      owned_ = true;
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
      Close();
      throw EFOpenError(name);
    }
    bounded_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  }
  ~TOpenedList() { Close(); }
  TOpenedList(const TOpenedList&) = delete;
  TOpenedList& operator=(const TOpenedList&) = delete;
  int Fd() const { return fd_; }
  bool Bounded() const { return bounded_; }

 private:
  void Close() {
    if (owned_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  bool owned_ = false;
  bool bounded_ = false;
};

}  // namespace

int RunCsv(const TCsvArguments& args) {
  InstallInterruptHandler();
  TTerminalProgress progress(stderr, ::isatty(STDERR_FILENO) == 1);
  bool cancel = false;
  const TBatchOptions options{args.modern, args.jobs, args.format};
  try {
    std::unique_ptr<TBatchTarget> lines;
    if (args.output == "-") {
      lines = std::make_unique<TStdoutTarget>();
    } else {
      lines = MakeFileTarget(args.output, true);
    }
    // The log goes where --log says, else beside the output file, else (the output on standard
    // output) to standard error, so that nothing of it is lost.
    std::unique_ptr<TBatchTarget> log;
    if (args.log == "-" || (args.log.empty() && args.output == "-")) {
      log = std::make_unique<TStderrLogTarget>(progress);
    } else {
      log = MakeFileTarget(args.log.empty() ? LogPathFor(args.output) : args.log, false);
    }
    if (args.filesFrom.empty()) {
      // The dialog puts a delimiter after the folder it was given; the log shows the folder so.
      RunCsvReport(WithDelimiter(args.folder), args.includeSubfolders, *lines, args.output, *log,
                   cancel, progress, options);
    } else {
      const TOpenedList opened(args.filesFrom);
      TFileList list(opened.Fd(), args.nulSeparated, opened.Bounded());
      RunCsvReportFromList(list, args.filesFrom, *lines, args.output, *log, cancel, progress,
                           options);
    }
  } catch (...) {
    progress.Finish();
    throw;
  }
  progress.Finish();
  if (cancel) {
    PrintMessage(MessageText(TMessage::Stopped));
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
