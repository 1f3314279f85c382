/*
 * Turns code page 932 text into what a terminal shows and writes it out: ToTerminalText converts
 * to UTF-8 with LF line ends, WriteText flushes after each write and raises EStdoutError only for
 * standard output, and TLineOutput sends lines either raw to a TReplacingFile or converted through
 * a buffer to standard output.
 */
#include "cli/CliOutput.h"

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "base/Messages.h"
#include "pdf/PDFAnalyst.h"

namespace folioscope::cli {

std::string ToTerminalText(std::string_view cp932) {
  const std::string utf8 = Cp932ToUtf8(cp932);
  std::string text;
  text.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '\r') {
      text += utf8[i];
      continue;
    }
    // CR LF becomes one LF; a CR alone also ends a line on the screen.
    text += '\n';
    // A CR followed by LF is consumed as one break, so "a\r\nb\rc" gives "a\nb\nc".
    if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
  }
  return text;
}

std::string ToTerminalLines(const TStringList& lines) { return ToTerminalText(lines.Text()); }

void WriteText(std::string_view utf8, std::FILE* out) {
  const bool written = std::fwrite(utf8.data(), 1, utf8.size(), out) == utf8.size();
  // The flush runs even after a short write, and both results are checked together.
  const bool flushed = std::fflush(out) == 0;
  if (out == stdout && (!written || !flushed)) throw EStdoutError();
}

namespace {
constexpr size_t kLineBufferSize = 64 * 1024;
}  // namespace

TLineOutput::TLineOutput(const std::string& outputPath) {
  if (!outputPath.empty()) file_ = std::make_unique<TReplacingFile>(outputPath);
}

void TLineOutput::Add(const std::string& cp932Line) {
  if (file_) {
    file_->Write(cp932Line);
    file_->Write("\r\n");
    return;
  }
  buffer_ += ToTerminalText(cp932Line);
  buffer_ += '\n';
  // Lines are converted one by one but written in chunks of at least 64 KiB; Commit writes what
  // remains.
  if (buffer_.size() >= kLineBufferSize) {
    WriteText(buffer_);
    buffer_.clear();
  }
}

void TLineOutput::Commit() {
  if (file_) {
    file_->Commit();
    return;
  }
  WriteText(buffer_);
  buffer_.clear();
}

void PrintMessage(std::string_view cp932) {
  std::string line = ToTerminalText(cp932);
  line += '\n';
  WriteText(line, stderr);
}

void PrintFailure(const Exception& failure, const std::string& pdfPath) {
  PrintMessage(failure.Message());
  if (failure.Kind() == TErrorKind::NeedsModernReading && ModernReadingReads(pdfPath)) {
    PrintMessage(MessageText(TMessage::ModernAdviceCommandLine));
  }
}

}  // namespace folioscope::cli
