#include "CliOutput.h"

#include "CodePage932.h"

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
    if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
  }
  return text;
}

std::string ToTerminalLines(const TStringList& lines) { return ToTerminalText(lines.Text()); }

void WriteText(std::string_view utf8, std::FILE* out) {
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fflush(out);
}

void PrintMessage(std::string_view cp932) {
  std::string line = ToTerminalText(cp932);
  line += '\n';
  WriteText(line, stderr);
}

}  // namespace folioscope::cli
