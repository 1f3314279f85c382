// Decoding of PDF string values (literal, hexadecimal, UTF-16BE) into display text: a byte
// string in code page 932. Stateless free functions; every reader stops just after the
// closing delimiter it consumed, or at the end of the stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Stream.h"

namespace folioscope {

// The longest string value kept, in bytes of the string as the file defines them (after its
// escapes or hex digits are decoded, before any conversion): the PDF Reference's limit for
// strings (appendix C). The rest of a longer string is read past and dropped.
inline constexpr size_t kMaxStringBytes = 32767;

// Skips to the next "(" or "<" and decodes the string value there. Never lets a failure out:
// a stream that ends before a string, or any failure while decoding, gives empty text.
// keepNonAscii true keeps the bytes of non-UTF-16 strings; false cuts them at the first zero
// byte and replaces every byte but CR, LF and 0x20-0x7E by "?".
std::string ReadStringValue(TStream& stream, bool keepNonAscii);

// The bytes of the string value at the next "(" or "<", read exactly as ReadStringValue reads
// them, before any conversion: for a UTF-16BE string (`utf16`) the code-unit bytes without the
// byte-order mark and without the language escape ReadStringValue drops; for any other string
// its bytes (a hexadecimal one cut at its first zero byte, as ReadStringValue cuts it). Never
// lets a failure out: a stream that ends before a string, or any failure while reading, gives
// empty bytes. For decodings other than the display text (UTF-8, in PDFUnicode.h).
struct TRawString {
  std::string bytes;
  bool utf16 = false;
};
TRawString ReadRawStringValue(TStream& stream);

// Readers of one string form; each is called with the stream just after the opening
// delimiter (and the byte-order mark, where there is one).
std::string ReadLiteralString(TStream& stream, bool keepNonAscii);
std::string ReadUnicodeLiteral(TStream& stream);
std::string ReadEscapedUnicodeLiteral(TStream& stream);
std::string ReadHexString(TStream& stream, bool keepNonAscii);
std::string ReadUnicodeHexString(TStream& stream);

// The hex digits of a hex string body up to ">" (consumed) or the end; other bytes ignored,
// and digits beyond 2 x kMaxStringBytes read past.
std::string ReadHexDigits(TStream& stream);
// Pairs of hex digits to bytes; a last single digit is ignored.
std::string HexToBytes(std::string_view digits);
// Groups of four hex digits to UTF-16 code units to display text; 1-3 digits left over are
// ignored.
std::string UnicodeHexToText(std::string_view digits);
// The keepNonAscii = false filter.
std::string MaskNonAscii(std::string_view text);
// Whether the code page 932 text of one converted code unit may be shown.
bool IsDisplayChar(std::string_view text);
// The value of one to three escape digits (padded on the left to three; "0"-"9", others 0).
int OctalValue(std::string_view digits);
bool IsHexDigit(uint8_t b);

}  // namespace folioscope
