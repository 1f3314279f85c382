// Decoding of PDF string values into Unicode text (UTF-8), for output that is not limited to
// code page 932: the same string reading as the display text (PDFCode.h), converted without
// loss. UTF-16BE strings become their characters exactly (a surrogate pair one character, an
// unpaired half U+FFFD); byte strings are read as code page 932 (a byte without a mapping
// U+FFFD). The result is always valid UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "base/Stream.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFCode.h"

namespace folioscope {

// The raw bytes of one string value as UTF-8.
std::string RawStringToUtf8(const TRawString& raw);

// UTF-16BE code-unit bytes as UTF-8; a last odd byte is dropped.
std::string Utf16BytesToUtf8(std::string_view bytes);

// Skips to the next "(" or "<" and decodes the string value there as UTF-8; the stream is left
// just after the closing delimiter. Never raises: failures give empty text.
std::string ReadStringValueUtf8(TStream& stream);

// The text value at the stream's position as UTF-8, with the rules of ReadTextValue: a string
// is decoded, a reference gives the first string of the object it names (empty when that
// object has no bytes; read once per analysis). False, with the stream set back, for any
// other value, which is left for the caller's scan. Never raises a read error.
bool ReadTextValueUtf8(TStream& stream, TPDFAnalyst& analyst, std::string& text);

// Bytes that may not be valid UTF-8 (a file-system path) as valid UTF-8: every byte that does
// not start a well-formed sequence becomes U+FFFD.
std::string ToValidUtf8(std::string_view bytes);

// A PDF date as written ("D:YYYYMMDDHHmmSSOHH'mm'", every part after the year optional) as
// ISO 8601: "YYYY-MM-DDTHH:MM:SS" followed by "Z", "+HH:MM" or "-HH:MM" when the date names its
// offset from UTC, nothing when it does not. Missing parts take their defaults (month and day
// 01, time 00). Empty when the text is not such a date or a part is out of range.
std::string PDFDateToIso8601(std::string_view written);

}  // namespace folioscope
