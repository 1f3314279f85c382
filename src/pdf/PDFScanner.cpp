// The token scanner: byte-at-a-time reads of PDF lexical items. The stream position is its only
// state; every push-back is a reposition one byte back.
#include <string>

#include "base/ByteClass.h"
#include "base/Errors.h"
#include "pdf/PDFScanner.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

bool IsDelimiter(int b) {
  switch (b) {
    case '\n': case '\r': case ' ':
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']':
      return true;
    default:
      return false;
  }
}

// The exact read of one byte, kept inline: the scanner's every byte goes through it.
inline uint8_t NextByte(TStream& stream) {
  const int b = stream.ReadByte();
  if (b < 0) throw EReadError();
  return static_cast<uint8_t>(b);
}

}  // namespace

void SkipWhitespace(TStream& stream) {
  while (IsBlank(NextByte(stream))) {
  }
  stream.Seek(-1);
}

void SkipLine(TStream& stream) {
  for (;;) {
    const int b = stream.ReadByte();
    if (b < 0) {
      if (stream.AtLimit()) return;
      throw EReadError();
    }
    if (b == '\n' || b == '\r') return;
  }
}

void ReadToken(TStream& stream, std::string& token) {
  token.clear();
  int b = stream.ReadByte();
  while (IsBlank(b)) b = stream.ReadByte();
  if (b < 0) {
    if (!stream.AtLimit()) throw EReadError();
    token = "endobj";  // the object's bytes end here
    return;
  }
  stream.Seek(-1);
  for (;;) {
    b = stream.ReadByte();
    if (b < 0) {
      if (!stream.AtLimit()) throw EReadError();
      return;
    }
    if (!IsDelimiter(b)) {
      token.push_back(static_cast<char>(b));
      if (token.size() > kMaxTokenLength) throw ETokenTooLong();
      continue;
    }
    if (IsBlank(b) || !token.empty()) {
      // The delimiter belongs to whatever comes next.
      stream.Seek(-1);
      return;
    }
    token.push_back(static_cast<char>(b));
    if (b != '/') return;  // a single delimiter token; "/" begins a name
  }
}

std::string ReadToken(TStream& stream) {
  std::string token;
  ReadToken(stream, token);
  return token;
}

void SkipLiteralString(TStream& stream) {
  int b = stream.ReadByte();
  for (;;) {
    if (b < 0 || b == ')') return;
    if (b != '\\') {
      b = stream.ReadByte();
      continue;
    }
    const int e = stream.ReadByte();
    if (e == '\r') {
      // A line continuation may end in CR LF; a lone CR is the whole line end.
      if (stream.ReadByte() != '\n') stream.Seek(-1);
    } else if (IsDigit(e)) {
      // An escape of one to three digits; the byte that ends it early is examined as a byte of
      // the string, so it may end the string or begin another escape.
      b = stream.ReadByte();
      if (IsDigit(b)) {
        b = stream.ReadByte();
        if (IsDigit(b)) b = stream.ReadByte();
      }
      continue;
    } else if (e < 0) {
      return;
    }
    b = stream.ReadByte();
  }
}

void SkipObjectHeader(TStream& stream) {
  std::string token;
  for (int i = 0; i < 3; ++i) ReadToken(stream, token);
  ReadToken(stream, token);
  if (token == "%"sv) {
    SkipLine(stream);
  } else {
    stream.Seek(-static_cast<int64_t>(token.size()));
  }
}

}  // namespace folioscope
