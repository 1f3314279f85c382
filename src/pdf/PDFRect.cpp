// Media-box helpers: the rectangle text of a /MediaBox, its width and height, and points to
// whole millimetres.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ByteClass.h"
#include "pdf/PDFRect.h"

namespace folioscope {

namespace {

bool IsNumberStart(char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; }
bool EndsNumber(char c) { return IsBlank(c) || c == ']'; }

// Checks the accepted form: optional sign, digits with an optional "." and fraction (at least
// one digit in all), optional exponent E or e with an optional sign and at least one digit.
// `order` receives the decimal exponent of the leading significant digit (INT32 saturated), so
// that an out-of-range conversion can tell overflow from underflow.
bool CheckDecimalForm(std::string_view text, int64_t& order) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int64_t integerDigits = 0;  // significant digits before the point
  int64_t leadingZeros = 0;   // zeros after the point before the first significant digit
  bool significant = false;
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
    if (text[i] != '0') significant = true;
    if (significant) ++integerDigits;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
      if (text[i] != '0') significant = true;
      if (!significant) ++leadingZeros;
    }
  }
  if (digits == 0) return false;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || !IsDigit(text[i])) return false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (exponent < INT32_MAX) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (i != text.size()) return false;
  order = exponent + (integerDigits > 0 ? integerDigits - 1 : -(leadingZeros + 1));
  return true;
}

// Rounds to the nearest integer, ties to the even one, whatever the floating-point mode says.
double RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5) return lower + 1;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

// The decimal text rounded to a 32-bit integer; false when the text is not a decimal number or
// its value lies outside the 32-bit range. An empty text counts as "0".
bool ConvertRectNumber(std::string_view text, int32_t& value) {
  if (text.empty()) {
    value = 0;
    return true;
  }
  int64_t order = 0;
  if (!CheckDecimalForm(text, order)) return false;
  // from_chars takes no "+" sign; the form is already checked, so what is left is plain.
  std::string_view plain = text[0] == '+' ? text.substr(1) : text;
  double number = 0;
  const auto result =
      std::from_chars(plain.data(), plain.data() + plain.size(), number, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    if (order >= 0) return false;  // far too large
    number = 0;                     // so small that it rounds to zero
  } else if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) {
    return false;
  }
  const double rounded = RoundHalfEven(number);
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return false;
  value = static_cast<int32_t>(rounded);
  return true;
}

}  // namespace

void ParseRect(std::string_view text, TPDFRect& rect) {
  rect = TPDFRect{};
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  int32_t values[4] = {0, 0, 0, 0};
  size_t cursor = 0;
  for (int32_t& value : values) {
    while (cursor < text.size() && !IsNumberStart(text[cursor])) ++cursor;
    const size_t start = cursor;
    while (cursor < text.size() && !EndsNumber(text[cursor])) ++cursor;
    if (!ConvertRectNumber(text.substr(start, cursor - start), value)) return;
  }
  rect = TPDFRect{values[0], values[1], values[2], values[3]};
}

namespace {

// |a - b| with the difference taken in 32 bits, as the box's fields are.
int32_t AbsoluteDifference(int32_t a, int32_t b) {
  const uint32_t difference = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
  const uint32_t magnitude = static_cast<int32_t>(difference) < 0 ? 0u - difference : difference;
  return static_cast<int32_t>(magnitude);
}

}  // namespace

int32_t RectWidth(const TPDFRect& rect) { return AbsoluteDifference(rect.X2, rect.X1); }

int32_t RectHeight(const TPDFRect& rect) { return AbsoluteDifference(rect.Y2, rect.Y1); }

int32_t PointsToMillimetres(int32_t points) {
  // 25.4 / 72 = 127 / 360, rounded exactly in integers: quotient and remainder of the floor
  // division, then ties to the even quotient.
  const int64_t product = static_cast<int64_t>(points) * 127;
  int64_t quotient = product / 360;
  int64_t remainder = product % 360;
  if (remainder < 0) {
    remainder += 360;
    quotient -= 1;
  }
  if (remainder > 180 || (remainder == 180 && quotient % 2 != 0)) quotient += 1;
  return static_cast<int32_t>(quotient);
}

}  // namespace folioscope
