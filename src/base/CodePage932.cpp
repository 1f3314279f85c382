#include "base/CodePage932.h"

#include <cstdint>
#include <cstring>

#include "base/CodePage932Tables.h"

namespace folioscope {

namespace {

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void AppendCode(std::string& out, unsigned code) {
  if (code > 0xFF) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}


// Decodes one UTF-8 sequence at `i`; returns false (and steps over one byte) when malformed.
bool NextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  int length;
  uint32_t min;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  if (i + static_cast<size_t>(length) > s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k < length; ++k) {
    const auto b = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(length);
  return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// True when the table keeps every ASCII byte but NUL as it is (as the table stands): runs of
// such bytes are then taken eight at a time.
const bool kAsciiKept = [] {
  for (unsigned b = 1; b < 0x80; ++b) {
    if (cp932::kUnicodeToCp932[b] != b) return false;
  }
  return true;
}();

// The end of the run of ASCII bytes from `i` that the table keeps as they are. A NUL may stand
// in the run: it comes out as the NUL it is either way.
size_t KeptAsciiRunEnd(std::string_view s, size_t i) {
  if (kAsciiKept) {
    constexpr uint64_t kHighs = 0x8080808080808080u;
    while (i + 8 <= s.size()) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if (word & kHighs) break;  // the byte steps below find where
      i += 8;
    }
  }
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == 0 || b >= 0x80 || cp932::kUnicodeToCp932[b] != b) break;
    ++i;
  }
  return i;
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string CodeUnitToCp932(char16_t unit) {
  std::string out;
  if (unit == 0) return out;
  const unsigned code = cp932::kUnicodeToCp932[unit];
  if (code == 0) return "?";
  AppendCode(out, code);
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  for (size_t i = 0; i < cp932.size(); ++i) {
    const auto b = static_cast<uint8_t>(cp932[i]);
    char16_t unit;
    if (IsLeadByte(b) && i + 1 < cp932.size()) {
      const auto trail = static_cast<uint8_t>(cp932[i + 1]);
      unit = cp932::kCp932ToUnicode[cp932::kRowOfLead[b]][trail];
      if (unit != 0) {
        ++i;
      } else {
        unit = 0xFFFD;  // an invalid pair: only the lead byte is replaced
      }
    } else {
      unit = cp932::kCp932ToUnicode[0][b];
      if (unit == 0 && b != 0) unit = 0xFFFD;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    // A run of ASCII characters that the table keeps as they are (paths, mostly) is copied at
    // once.
    const size_t run = KeptAsciiRunEnd(utf8, i);
    if (run > i) {
      out.append(utf8.data() + i, run - i);
      i = run;
      continue;
    }
    uint32_t cp = 0;
    if (!NextCodePoint(utf8, i, cp) || cp > 0xFFFF) {
      out += '?';
      continue;
    }
    if (cp == 0) {
      out += '\0';
      continue;
    }
    const unsigned code = cp932::kUnicodeToCp932[cp];
    if (code == 0) {
      out += '?';
    } else {
      AppendCode(out, code);
    }
  }
  return out;
}

}  // namespace folioscope
