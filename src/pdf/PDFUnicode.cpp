#include "pdf/PDFUnicode.h"

#include <cstdint>
#include <utility>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFValue.h"

namespace folioscope {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The length of the well-formed UTF-8 sequence at `i` (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the byte there does not start one.
size_t SequenceLength(std::string_view s, size_t i) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) return 1;
  size_t length;
  uint32_t cp;
  uint32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  const bool valid = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  return valid ? length : 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` digits at `pos` into `value`; false (nothing consumed) when they are not there.
bool TakeDigits(std::string_view text, size_t& pos, size_t count, int& value) {
  if (text.size() - pos < count) return false;
  int result = 0;
  for (size_t k = 0; k < count; ++k) {
    if (!IsDigit(text[pos + k])) return false;
    result = result * 10 + (text[pos + k] - '0');
  }
  value = result;
  pos += count;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// The offset part after the time: "Z" (writers often add "00'00'" after it), or a sign, the
// hours and optionally an apostrophe, the minutes and a closing apostrophe. Empty `zone` when
// the text has no offset; false when what follows the time is not an offset.
bool ParseZone(std::string_view text, size_t pos, std::string& zone) {
  zone.clear();
  if (pos == text.size()) return true;
  const char sign = text[pos++];
  if (sign == 'Z' || sign == 'z') {
    for (; pos < text.size(); ++pos) {
      if (text[pos] != '0' && text[pos] != '\'') return false;
    }
    zone = "Z";
    return true;
  }
  if (sign != '+' && sign != '-') return false;
  int hours = 0;
  int minutes = 0;
  if (!TakeDigits(text, pos, 2, hours) || hours > 23) return false;
  if (pos < text.size() && text[pos] == '\'') ++pos;
  if (pos < text.size()) {
    if (!TakeDigits(text, pos, 2, minutes) || minutes > 59) return false;
    if (pos < text.size() && text[pos] == '\'') ++pos;
  }
  if (pos != text.size()) return false;
  zone.assign(1, sign);
  zone += TwoDigits(hours);
  zone += ':';
  zone += TwoDigits(minutes);
  return true;
}

}  // namespace

std::string Utf16BytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  const size_t units = bytes.size() / 2;
  auto unitAt = [&bytes](size_t k) {
    return static_cast<uint32_t>((static_cast<uint8_t>(bytes[2 * k]) << 8) |
                                 static_cast<uint8_t>(bytes[2 * k + 1]));
  };
  for (size_t k = 0; k < units; ++k) {
    const uint32_t unit = unitAt(k);
    if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
      const uint32_t low = unitAt(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  return out;
}

std::string RawStringToUtf8(const TRawString& raw) {
  return raw.utf16 ? Utf16BytesToUtf8(raw.bytes) : Cp932ToUtf8(raw.bytes);
}

std::string ReadStringValueUtf8(TStream& stream) { return RawStringToUtf8(ReadRawStringValue(stream)); }

bool ReadTextValueUtf8(TStream& stream, TPDFAnalyst& analyst, std::string& text) {
  text.clear();
  int32_t number = -1;
  switch (PeekValue(stream, number)) {
    case TValueKind::String:
      text = ReadStringValueUtf8(stream);
      return true;
    case TValueKind::Reference:
      // Read once per analysis, as every text behind a reference.
      analyst.ResolveText(
          TPDFAnalyst::TTextKind::Unicode, number,
          [](TStream& file, std::string& value) {
            try {
              SkipObjectHeader(file);
            } catch (const EReadError&) {
              return;
            }
            value = ReadStringValueUtf8(file);
          },
          text);
      return true;
    case TValueKind::Other:
      break;
  }
  return false;
}

std::string ToValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t length = SequenceLength(bytes, i);
    if (length == 0) {
      AppendUtf8(out, kReplacement);
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string PDFDateToIso8601(std::string_view written) {
  std::string_view text = written;
  if (text.substr(0, 2) == "D:") text.remove_prefix(2);
  size_t pos = 0;
  int year = 0;
  if (!TakeDigits(text, pos, 4, year)) return {};
  // Each later part is optional, but only as a whole and only while the earlier ones are there.
  int parts[5] = {1, 1, 0, 0, 0};  // month, day, hour, minute, second
  for (int& part : parts) {
    if (!TakeDigits(text, pos, 2, part)) break;
  }
  const int month = parts[0], day = parts[1], hour = parts[2], minute = parts[3], second = parts[4];
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return {};
  }
  std::string zone;
  if (!ParseZone(text, pos, zone)) return {};
  std::string iso = std::to_string(year);
  iso.insert(0, 4 - iso.size(), '0');
  const std::pair<char, int> fields[] = {{'-', month}, {'-', day},    {'T', hour},
                                          {':', minute}, {':', second}};
  for (const auto& [separator, value] : fields) {
    iso += separator;
    iso += TwoDigits(value);
  }
  return iso + zone;
}

}  // namespace folioscope
