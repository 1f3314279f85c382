// The token scanner: byte-at-a-time reads of PDF lexical items. The stream position is its only
// state; every push-back is a reposition one byte back.
#include <array>
#include <cstdint>
#include <string>

#include "base/ByteClass.h"
#include "base/Errors.h"
#include "pdf/PDFScanner.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

// `b` is a byte (0 to 255).
inline bool IsDelimiter(int b) { return kTokenDelimiters[static_cast<size_t>(b)]; }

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
  // Most tokens, the blanks before them and the byte that ends them stand in the bytes the
  // stream holds: such a token is cut out of them at once. Anything else (a token that runs
  // to the end of the held bytes, the stream's end or a limit) is read byte by byte below.
  THeldTokens held(stream);
  if (std::string_view cut; held.Next(cut)) {
    token.assign(cut);
    stream.Skip(held.Used());
    return;
  }
  token.clear();
  int b = stream.ReadByte();
  while (IsBlank(b)) b = stream.ReadByte();
  if (b < 0) {
    if (!stream.AtLimit()) throw EReadError();
    token = "endobj";  // the object's bytes end here
    return;
  }
  if (IsDelimiter(b)) {
    token.push_back(static_cast<char>(b));
    if (b != '/') return;  // a single delimiter token; "/" begins a name
  } else {
    stream.Seek(-1);
  }
  // The ordinary bytes the stream holds are taken as one run; the delimiter that ends them
  // belongs to whatever comes next.
  for (;;) {
    const std::string_view run = stream.Buffered();
    size_t n = 0;
    while (n < run.size() && !IsDelimiter(static_cast<uint8_t>(run[n]))) ++n;
    if (token.size() + n > kMaxTokenLength) {
      stream.Skip(kMaxTokenLength + 1 - token.size());
      throw ETokenTooLong();
    }
    token.append(run.data(), n);
    stream.Skip(n);
    if (n < run.size()) return;
    // The held bytes are used up: the next one comes through a refill, or the end.
    b = stream.ReadByte();
    if (b < 0) {
      if (!stream.AtLimit()) throw EReadError();
      return;
    }
    if (IsDelimiter(b)) {
      stream.Seek(-1);
      return;
    }
    token.push_back(static_cast<char>(b));
    if (token.size() > kMaxTokenLength) throw ETokenTooLong();
  }
}

std::string ReadToken(TStream& stream) {
  std::string token;
  ReadToken(stream, token);
  return token;
}

void SkipLiteralString(TStream& stream) {
  // Balanced parentheses belong to the string (PDF Reference 3.2.3): an unescaped "(" opens a
  // pair that the next unescaped ")" closes, and the ")" that closes no pair ends the string.
  // A backslash takes the byte after it out of the count, whatever that byte is; the escape's
  // meaning does not matter to a skip. A string whose pairs never close runs to the end of the
  // stream, which for one object's bytes is the object's end.
  int64_t depth = 0;
  for (;;) {
    const int b = stream.ReadByte();
    if (b < 0) return;
    if (b == '\\') {
      if (stream.ReadByte() < 0) return;
    } else if (b == '(') {
      ++depth;
    } else if (b == ')') {
      if (depth == 0) return;
      --depth;
    }
  }
}

void HoldBytes(TStream& stream) {
  if (stream.Buffered().empty() && stream.ReadByte() >= 0) stream.Seek(-1);
}

void SkipObjectHeader(TStream& stream) {
  // The header stands in the held bytes nearly always, once the window holds the object.
  HoldBytes(stream);
  THeldTokens held(stream);
  std::string_view fourth;
  if (held.Next(fourth) && held.Next(fourth) && held.Next(fourth) && held.Next(fourth)) {
    if (fourth == "%"sv) {
      stream.Skip(held.Used());
      SkipLine(stream);
    } else {
      stream.Skip(held.Used() - fourth.size());
    }
    return;
  }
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
