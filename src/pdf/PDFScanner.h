// The token scanner: byte-at-a-time reads of PDF lexical items from a stream, the stream's
// position being its only state.
//
// Blank bytes are CR, LF and space only; TAB, form feed and NUL are ordinary bytes. Tokens are
// compared exactly, letter case included. "Raises" means the stream's EReadError passes to the
// caller at the end of the stream.
#pragma once

#include <cstddef>
#include <string>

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
void ReadToken(TStream& stream, std::string& token);
std::string ReadToken(TStream& stream);
// Called after the token "(": leaves the stream just after the ")" that closes the string,
// balanced pairs of parentheses inside it and escaped bytes passed over. Quiet at the end.
void SkipLiteralString(TStream& stream);
// Skips the three header tokens of an indirect object (number, generation, "obj") and one
// comment line directly after them. Leaves the stream at the first token after the header.
void SkipObjectHeader(TStream& stream);

}  // namespace folioscope
