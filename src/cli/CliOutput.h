// What the command-line program writes: code page 932 text converted for a terminal (UTF-8,
// LF line ends) and the program's own messages on standard error.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/Errors.h"
#include "base/ReplacingFile.h"
#include "base/Stream.h"
#include "base/StringList.h"

namespace folioscope::cli {

// The code page 932 text as UTF-8 with every CR LF, and every CR left alone, turned into LF.
std::string ToTerminalText(std::string_view cp932);

// Every entry of `lines` as UTF-8 followed by LF (an entry holding a line break shows as
// more than one line, as in the window's memo).
std::string ToTerminalLines(const TStringList& lines);

// Writes UTF-8 bytes to `out` (standard output by default) and flushes. Raises EStdoutError
// when standard output cannot take them (a full disk, a closed pipe); other streams (the
// progress bar and messages on standard error) are written as well as they can be.
void WriteText(std::string_view utf8, std::FILE* out = stdout);

// A listing written line by line as it is produced: UTF-8 with LF on standard output when
// `outputPath` is empty, else the code page 932 lines with CR LF into that file, which
// replaces any previous one only when every line was written (Commit). Nothing is held but a
// small buffer. Raises EFCreateError (or EStdoutError) on a failed write.
class TLineOutput {
 public:
  explicit TLineOutput(const std::string& outputPath);
  void Add(const std::string& cp932Line);
  void Commit();

 private:
  std::unique_ptr<TReplacingFile> file_;
  std::string buffer_;  // UTF-8 for standard output
};

// A message of the program (code page 932) as one UTF-8 line on standard error.
void PrintMessage(std::string_view cp932);

// A failure's message on standard error. The refusal of the file `pdfPath` as one of a
// version or structure the modern reading reads adds a second line naming --modern when that
// reading does read it, so the user who meets the refusal learns the way out.
void PrintFailure(const Exception& failure, const std::string& pdfPath = {});

}  // namespace folioscope::cli
