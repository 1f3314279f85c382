/*
 * Parses a decimal int32 from the text up to its first NUL byte. Leading spaces and one sign are
 * allowed, and everything after them must be digits, so "12 " and "1e3" fail. The value is written
 * only on success, and StrToIntDef returns its fallback whenever parsing fails.
 */
#include "Convert.h"

namespace folioscope {

bool TryStrToInt(std::string_view text, int32_t& value) noexcept {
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
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // The cap is one past INT32_MAX. It keeps the int64 from overflowing on long digit runs and
    // still admits -2147483648, while "2147483648" passes here and is refused by the range check
    // below.
    if (magnitude > 2147483648LL) return false;
  }
  const int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return false;
  value = static_cast<int32_t>(result);
  return true;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) noexcept {
  int32_t value;
  return TryStrToInt(text, value) ? value : fallback;
}

}  // namespace folioscope
