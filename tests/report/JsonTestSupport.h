// What the text outputs show of a JSON value, for tests that compare the two field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "base/StringList.h"
#include "pdf/PDFCode.h"

namespace folioscope::test {

// The display text of Unicode text, as the report shows a UTF-16 string: each UTF-16 code unit
// in code page 932, "?" for one that it cannot show.
inline std::string DisplayText(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? b : b & (0x3F >> (length - 1));
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    std::vector<char16_t> units;
    if (cp >= 0x10000) {
      units = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
               static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    } else {
      units = {static_cast<char16_t>(cp)};
    }
    for (const char16_t unit : units) {
      const std::string converted = CodeUnitToCp932(unit);
      out += IsDisplayChar(converted) ? converted : "?";
    }
  }
  return out;
}

// "yyyy.mm.dd hh:mm:ss", the report's form, from the ISO 8601 text.
inline std::string ReportDateFromIso(const std::string& iso) {
  std::string date = iso.substr(0, 19);
  date[4] = date[7] = '.';
  date[10] = ' ';
  return date;
}

// The value part of report line `n`: the text after its label (" : ").
inline std::string Value(const TStringList& report, int n) {
  const std::string& line = report[n];
  return line.substr(line.find(" : ") + 3);
}

}  // namespace folioscope::test
