// The token scanner: byte-at-a-time reads of PDF lexical items from a stream, the stream's
// position being its only state.
//
// Blank bytes are CR, LF and space only; TAB, form feed and NUL are ordinary bytes. Tokens are
// compared exactly, letter case included. "Raises" means the stream's EReadError passes to the
// caller at the end of the stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ByteClass.h"
#include "base/Stream.h"

namespace folioscope {

// Leaves the stream at the first byte that is not blank (not consumed). Raises at the end.
void SkipWhitespace(TStream& stream);
// Consumes bytes up to and including the first CR or LF (only that one byte of a CR LF pair).
// Raises at the end; quiet at the end of one object's bytes (TObjectReader).
void SkipLine(TStream& stream);
// Reads one token: a single delimiter other than a blank and "/", a name ("/" and ordinary
// bytes), or a run of ordinary bytes. The stream is left just after the token; the delimiter
// that ended it is not consumed. Raises at the end, also when the token's last byte is the
// stream's last byte. At a limit before the stream's end (the end of one object's bytes, see
// TObjectReader) the object ends as if it said so: the token there is "endobj", and a token
// that the limit cuts is given as it is. A token longer than kMaxTokenLength raises
// ETokenTooLong.
inline constexpr size_t kMaxTokenLength = size_t{1} << 20;
// The blanks and the eight delimiter bytes, as one table: the scanner tests every byte of
// every token against it.
inline constexpr std::array<bool, 256> kTokenDelimiters = [] {
  std::array<bool, 256> table{};
  for (const char c : {'\n', '\r', ' ', '%', '(', ')', '/', '<', '>', '[', ']'}) {
    table[static_cast<uint8_t>(c)] = true;
  }
  return table;
}();
void ReadToken(TStream& stream, std::string& token);
std::string ReadToken(TStream& stream);
// Called after the token "(": leaves the stream just after the ")" that closes the string,
// balanced pairs of parentheses inside it and escaped bytes passed over. Quiet at the end.
void SkipLiteralString(TStream& stream);
// Skips the three header tokens of an indirect object (number, generation, "obj") and one
// comment line directly after them. Leaves the stream at the first token after the header.
void SkipObjectHeader(TStream& stream);

// The tokens ReadToken would read from the stream's position, cut out of the bytes the stream
// holds (TStream::Buffered) without reading or copying, for scans that only look at tokens.
// It gives up where the held bytes end before a token does, or before the byte that ends it;
// the caller then reads from where it began with ReadToken. The stream is not moved: the
// caller skips Used() bytes when it takes what was cut.
class THeldTokens {
 public:
  explicit THeldTokens(const TStream& stream) : held_(stream.Buffered()) {}
  // The same over bytes kept elsewhere (TPDFAnalyst::KeptObjectBytes).
  explicit THeldTokens(std::string_view held) : held_(held) {}

  // The next token; false when the held bytes cannot tell it (nothing is used then). Inline:
  // the scans that use it take most of their tokens through it.
  bool Next(std::string_view& token) {
    size_t start = used_;
    while (start < held_.size() && IsBlank(held_[start])) ++start;
    if (start == held_.size()) return false;
    const auto first = static_cast<uint8_t>(held_[start]);
    size_t end = start + 1;
    if (!kTokenDelimiters[first] || first == '/') {
      while (end < held_.size() && !kTokenDelimiters[static_cast<uint8_t>(held_[end])]) ++end;
      // The byte that ends the token must be held too; a token too long is ReadToken's to
      // refuse.
      if (end == held_.size() || end - start > kMaxTokenLength) return false;
    }
    token = held_.substr(start, end - start);
    used_ = end;
    return true;
  }
  // The bytes used by the tokens given so far, blanks before them included.
  size_t Used() const { return used_; }
  // The held bytes after those tokens, and the taking of `count` of them as used, for a scan
  // that reads a run of plain tokens from the bytes itself.
  std::string_view Rest() const { return held_.substr(used_); }
  void Take(size_t count) { used_ += count; }

 private:
  std::string_view held_;
  size_t used_ = 0;
};

// Passes over the tokens from the stream's position on that the stream holds and `passes`
// takes, and leaves the stream at the first token it does not take, or where the held bytes
// cannot tell the next token: for scans that do nothing with most tokens, which then read
// only the ones that matter with ReadToken, as they would have read every token.
template <class TPasses>
void PassHeldTokens(TStream& stream, TPasses&& passes) {
  THeldTokens held(stream);
  std::string_view token;
  size_t used = 0;
  while (held.Next(token) && passes(token)) used = held.Used();
  if (used != 0) stream.Skip(used);
}

// Makes the stream hold the bytes at its position when it holds none (an object just opened
// elsewhere in the file has nothing in the window yet), so that THeldTokens can look at them.
// Consumes nothing; raises only what a read there raises.
void HoldBytes(TStream& stream);

}  // namespace folioscope
