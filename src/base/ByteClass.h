// Byte classes the readers share, ASCII only (never the locale's ctype). A byte may come as an
// int (with -1 for the end of a stream) or as a char; neither is ever taken for a digit.
#pragma once

namespace folioscope {

inline constexpr bool IsDigit(int b) { return b >= '0' && b <= '9'; }

// The white space the token scanner and the rectangle reader stop at: line feed, carriage
// return, space (the older readers take no other white space).
inline constexpr bool IsBlank(int b) { return b == '\n' || b == '\r' || b == ' '; }

// The PDF Reference's six white-space bytes (3.1.1), which the readers of direct values and
// stream objects skip: NUL, tab, line feed, form feed, carriage return, space.
inline constexpr bool IsPdfWhiteSpace(int b) {
  return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

// The PDF Reference's delimiters (3.1.1), which end a keyword, a number or a name.
inline constexpr bool IsPdfDelimiter(int b) {
  switch (b) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}':
    case '/': case '%':
      return true;
    default:
      return false;
  }
}

// The ASCII letter a to z as A to Z; every other byte as it is.
inline constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace folioscope
