// What the command-line program writes: code page 932 text converted for a terminal (UTF-8,
// LF line ends) and the program's own messages on standard error.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "StringList.h"

namespace folioscope::cli {

// The code page 932 text as UTF-8 with every CR LF, and every CR left alone, turned into LF.
std::string ToTerminalText(std::string_view cp932);

// Every entry of `lines` as UTF-8 followed by LF (an entry holding a line break shows as
// more than one line, as in the window's memo).
std::string ToTerminalLines(const TStringList& lines);

// Writes UTF-8 bytes to `out` (standard output by default) and flushes.
void WriteText(std::string_view utf8, std::FILE* out = stdout);

// A message of the program (code page 932) as one UTF-8 line on standard error.
void PrintMessage(std::string_view cp932);

}  // namespace folioscope::cli
