#include "base/Convert.h"

namespace folioscope {

bool TryStrToInt64(std::string_view text, int64_t& value) noexcept {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  constexpr uint64_t kLargest = uint64_t{INT64_MAX} + 1;  // the magnitude of INT64_MIN
  // magnitude * 10 + digit stays within kLargest exactly when magnitude is below a tenth of it,
  // or equal to that tenth with a digit no greater than its last one: no division per digit
  // (every offset of a cross-reference table comes through here).
  constexpr uint64_t kTenth = kLargest / 10;
  constexpr uint64_t kLastDigit = kLargest % 10;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (magnitude > kTenth || (magnitude == kTenth && digit > kLastDigit)) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative && magnitude > uint64_t{INT64_MAX}) return false;
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

int64_t StrToInt64Def(std::string_view text, int64_t fallback) noexcept {
  int64_t value;
  return TryStrToInt64(text, value) ? value : fallback;
}

bool TryStrToInt(std::string_view text, int32_t& value) noexcept {
  int64_t wide = 0;
  if (!TryStrToInt64(text, wide) || wide > INT32_MAX || wide < INT32_MIN) return false;
  value = static_cast<int32_t>(wide);
  return true;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) noexcept {
  int32_t value;
  return TryStrToInt(text, value) ? value : fallback;
}

}  // namespace folioscope
