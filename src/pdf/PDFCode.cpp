#include "pdf/PDFCode.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/CodePage932.h"

namespace folioscope {

namespace {

// The byte-order mark of a literal string, written as two octal escapes, after its "\3".
constexpr std::string_view kEscapedMarkTail = "76\\377";

bool IsDigit(int b) { return b >= '0' && b <= '9'; }

int HexValue(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return 0;
}

// Steps back over a byte just read so that the grammar sees it again; nothing was read at the
// end of the stream, so there is nothing to step back over.
void Unread(TStream& stream, int b) {
  if (b >= 0) stream.Seek(-1);
}

bool IsOctalDigit(int b) { return b >= '0' && b <= '7'; }

// One octal escape after its first digit: at most three digits. The byte that ends it early is
// read again as a byte of the string, so a ")" there still closes a pair or the string.
template <typename Sink>
void ReadOctalEscape(TStream& stream, uint8_t first, Sink& sink) {
  std::string digits(1, static_cast<char>(first));
  while (digits.size() < 3) {
    const int b = stream.ReadByte();
    if (!IsOctalDigit(b)) {
      Unread(stream, b);
      break;
    }
    digits += static_cast<char>(b);
  }
  sink(static_cast<uint8_t>(OctalValue(digits) & 0xFF));
}

// The escape after a backslash. Returns false when the stream ends with the backslash.
template <typename Sink>
bool ReadEscape(TStream& stream, Sink& sink) {
  const int b = stream.ReadByte();
  switch (b) {
    case -1: return false;
    case 'n': sink(0x0A); return true;
    case 'r': sink(0x0D); return true;
    case 't': sink(0x09); return true;
    case 'b': sink(0x08); return true;
    case 'f': sink(0x0C); return true;
    case '\r': {
      // A backslash before a line end joins the lines; CR LF counts as one line end.
      const int next = stream.ReadByte();
      if (next != '\n') Unread(stream, next);
      return true;
    }
    case '\n': return true;
    default: break;
  }
  if (IsOctalDigit(b)) {
    ReadOctalEscape(stream, static_cast<uint8_t>(b), sink);
  } else {
    // "(", ")" and a backslash stand for themselves; before any other byte (8 and 9 included)
    // the backslash alone is dropped, as the PDF Reference says (3.2.3).
    sink(static_cast<uint8_t>(b));
  }
  return true;
}

// Reads a literal string body up to the ")" that closes it, or the end of the stream, handing
// every produced byte to `sink`. Balanced parentheses inside belong to the body: an unescaped
// "(" opens a pair that the next unescaped ")" closes. A body whose pairs never close runs to
// the end of the stream, which for one object's bytes is the object's end.
template <typename Sink>
void ReadLiteralBody(TStream& stream, Sink&& sink) {
  size_t kept = 0;
  auto keep = [&](uint8_t b) {
    if (kept == kMaxStringBytes) return;
    ++kept;
    sink(b);
  };
  int64_t depth = 0;
  for (;;) {
    const int b = stream.ReadByte();
    if (b < 0) return;
    if (b == '\\') {
      if (!ReadEscape(stream, keep)) return;
      continue;
    }
    if (b == '(') {
      ++depth;
    } else if (b == ')') {
      if (depth == 0) return;
      --depth;
    }
    keep(static_cast<uint8_t>(b));
  }
}

// Appends one UTF-16 code unit as display text: its code page 932 text, or "?" when that
// cannot be shown.
void AppendCodeUnit(std::string& text, char16_t unit) {
  const std::string converted = CodeUnitToCp932(unit);
  text += IsDisplayChar(converted) ? converted : std::string("?");
}

// Big-endian UTF-16 bytes to display text, one code unit as soon as its second byte arrives;
// a last odd byte never completes a unit and so is dropped.
class Utf16Decoder {
 public:
  void Put(uint8_t b) {
    if (!havePending_) {
      pending_ = b;
      havePending_ = true;
      return;
    }
    AppendCodeUnit(text_, static_cast<char16_t>((pending_ << 8) | b));
    havePending_ = false;
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
  uint8_t pending_ = 0;
  bool havePending_ = false;
};

// Whether `b` matches the letter `upper` in either case (or the digit itself).
bool SameLetter(uint8_t b, char upper) {
  return b == static_cast<uint8_t>(upper) ||
         (upper >= 'A' && upper <= 'Z' && b == static_cast<uint8_t>(upper - 'A' + 'a'));
}

bool IsLanguageEscapeDigits(std::string_view d) {
  auto isMarker = [](std::string_view g) {
    return g[0] == '0' && g[1] == '0' && g[2] == '1' && (g[3] == 'B' || g[3] == 'b');
  };
  return d.size() > 12 && isMarker(d.substr(0, 4)) && isMarker(d.substr(8, 4));
}

std::string ReadHexValue(TStream& stream, bool keepNonAscii) {
  uint8_t mark[4];
  const size_t got = stream.Read(mark, 4);
  if (got == 4 && SameLetter(mark[0], 'F') && SameLetter(mark[1], 'E') &&
      SameLetter(mark[2], 'F') && SameLetter(mark[3], 'F')) {
    return ReadUnicodeHexString(stream);
  }
  stream.Seek(-static_cast<int64_t>(got));
  return ReadHexString(stream, keepNonAscii);
}

std::string ReadLiteralValue(TStream& stream, bool keepNonAscii) {
  uint8_t head[2];
  const size_t got = stream.Read(head, 2);
  if (got == 2 && head[0] == 0xFE && head[1] == 0xFF) return ReadUnicodeLiteral(stream);
  if (got == 2 && head[0] == '\\' && head[1] == '3') {
    char tail[6];
    const size_t more = stream.Read(tail, 6);
    if (more == 6 && std::string_view(tail, 6) == kEscapedMarkTail) {
      return ReadEscapedUnicodeLiteral(stream);
    }
    stream.Seek(-static_cast<int64_t>(more + 2));
    return ReadLiteralString(stream, keepNonAscii);
  }
  stream.Seek(-static_cast<int64_t>(got));
  return ReadLiteralString(stream, keepNonAscii);
}

// The raw counterparts of ReadHexValue and ReadLiteralValue: the same choices of form, the
// bytes kept instead of converted.
TRawString ReadRawHexValue(TStream& stream) {
  uint8_t mark[4];
  const size_t got = stream.Read(mark, 4);
  const bool utf16 = got == 4 && SameLetter(mark[0], 'F') && SameLetter(mark[1], 'E') &&
                     SameLetter(mark[2], 'F') && SameLetter(mark[3], 'F');
  if (!utf16) stream.Seek(-static_cast<int64_t>(got));
  const std::string digits = ReadHexDigits(stream);
  if (!utf16) {
    std::string bytes = HexToBytes(digits);
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return {std::move(bytes), false};
  }
  const std::string_view body =
      IsLanguageEscapeDigits(digits) ? std::string_view(digits).substr(12) : digits;
  return {HexToBytes(body), true};
}

TRawString ReadRawLiteralValue(TStream& stream) {
  std::string bytes;
  auto collect = [&bytes](uint8_t b) { bytes += static_cast<char>(b); };
  uint8_t head[2];
  const size_t got = stream.Read(head, 2);
  if (got == 2 && head[0] == 0xFE && head[1] == 0xFF) {
    uint8_t lang[6];
    const size_t langGot = stream.Read(lang, 6);
    const bool isLanguageEscape = langGot == 6 && lang[0] == 0x00 && lang[1] == 0x1B &&
                                  lang[4] == 0x00 && lang[5] == 0x1B;
    if (!isLanguageEscape) stream.Seek(-static_cast<int64_t>(langGot));
    ReadLiteralBody(stream, collect);
    return {std::move(bytes), true};
  }
  if (got == 2 && head[0] == '\\' && head[1] == '3') {
    char tail[6];
    const size_t more = stream.Read(tail, 6);
    if (more == 6 && std::string_view(tail, 6) == kEscapedMarkTail) {
      ReadLiteralBody(stream, collect);
      return {std::move(bytes), true};
    }
    stream.Seek(-static_cast<int64_t>(more + 2));
  } else {
    stream.Seek(-static_cast<int64_t>(got));
  }
  ReadLiteralBody(stream, collect);
  return {std::move(bytes), false};
}

}  // namespace

std::string ReadStringValue(TStream& stream, bool keepNonAscii) {
  try {
    for (;;) {
      const uint8_t b = stream.ReadByteExact();
      if (b == '<') return ReadHexValue(stream, keepNonAscii);
      if (b == '(') return ReadLiteralValue(stream, keepNonAscii);
    }
  } catch (...) {
    // A damaged value must never stop the caller's report; it simply shows as empty.
    return std::string();
  }
}

TRawString ReadRawStringValue(TStream& stream) {
  try {
    for (;;) {
      const uint8_t b = stream.ReadByteExact();
      if (b == '<') return ReadRawHexValue(stream);
      if (b == '(') return ReadRawLiteralValue(stream);
    }
  } catch (...) {
    return {};
  }
}

std::string ReadLiteralString(TStream& stream, bool keepNonAscii) {
  std::string text;
  ReadLiteralBody(stream, [&text](uint8_t b) { text += static_cast<char>(b); });
  return keepNonAscii ? text : MaskNonAscii(text);
}

std::string ReadUnicodeLiteral(TStream& stream) {
  uint8_t lang[6];
  const size_t got = stream.Read(lang, 6);
  // Bytes 3 and 4 name a language; they are dropped with the escape around them.
  const bool isLanguageEscape =
      got == 6 && lang[0] == 0x00 && lang[1] == 0x1B && lang[4] == 0x00 && lang[5] == 0x1B;
  if (!isLanguageEscape) stream.Seek(-static_cast<int64_t>(got));
  Utf16Decoder decoder;
  ReadLiteralBody(stream, [&decoder](uint8_t b) { decoder.Put(b); });
  return decoder.Take();
}

std::string ReadEscapedUnicodeLiteral(TStream& stream) {
  std::string bytes;
  ReadLiteralBody(stream, [&bytes](uint8_t b) { bytes += static_cast<char>(b); });
  Utf16Decoder decoder;
  for (const char c : bytes) decoder.Put(static_cast<uint8_t>(c));
  return decoder.Take();
}

std::string ReadHexString(TStream& stream, bool keepNonAscii) {
  const std::string digits = ReadHexDigits(stream);
  if (digits.empty()) return std::string();
  std::string text = HexToBytes(digits);
  text.resize(std::min(text.size(), text.find('\0')));
  return keepNonAscii ? text : MaskNonAscii(text);
}

std::string ReadUnicodeHexString(TStream& stream) {
  const std::string digits = ReadHexDigits(stream);
  if (digits.empty()) return std::string();
  const std::string_view body =
      IsLanguageEscapeDigits(digits) ? std::string_view(digits).substr(12) : digits;
  return UnicodeHexToText(body);
}

std::string ReadHexDigits(TStream& stream) {
  std::string digits;
  for (;;) {
    const int b = stream.ReadByte();
    if (b < 0 || b == '>') return digits;
    // Two digits make one byte of the string; digits beyond its longest are dropped.
    if (IsHexDigit(static_cast<uint8_t>(b)) && digits.size() < 2 * kMaxStringBytes) {
      digits += static_cast<char>(b);
    }
  }
}

std::string HexToBytes(std::string_view digits) {
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int high = HexValue(static_cast<uint8_t>(digits[i]));
    const int low = HexValue(static_cast<uint8_t>(digits[i + 1]));
    bytes += static_cast<char>((high << 4) | low);
  }
  return bytes;
}

std::string UnicodeHexToText(std::string_view digits) {
  std::string text;
  for (size_t i = 0; i + 3 < digits.size(); i += 4) {
    unsigned unit = 0;
    for (size_t k = 0; k < 4; ++k) unit = (unit << 4) | HexValue(static_cast<uint8_t>(digits[i + k]));
    AppendCodeUnit(text, static_cast<char16_t>(unit));
  }
  return text;
}

std::string MaskNonAscii(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0x00) break;
    const bool shown = b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E);
    masked += shown ? c : '?';
  }
  return masked;
}

bool IsDisplayChar(std::string_view text) {
  if (text.empty()) return false;
  const auto first = static_cast<uint8_t>(text[0]);
  if (text.size() == 1) {
    return first == 0x0A || first == 0x0D || (first >= 0x20 && first <= 0x7E) ||
           (first >= 0xA1 && first <= 0xDF);
  }
  const auto second = static_cast<uint8_t>(text[1]);
  const bool leadOk = (first >= 0x80 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
  const bool trailOk = (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC);
  return leadOk && trailOk;
}

int OctalValue(std::string_view digits) {
  std::string padded(digits.substr(0, 3));
  padded.insert(0, 3 - padded.size(), '0');
  int value = 0;
  for (const char c : padded) value = value * 8 + (IsDigit(static_cast<uint8_t>(c)) ? c - '0' : 0);
  return value;
}

bool IsHexDigit(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}

}  // namespace folioscope
