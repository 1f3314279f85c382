// Code page 932 (Shift-JIS as Windows defines it) conversions. The tables are generated once
// from the system's CP932 converter by tools/gen_cp932.py; nothing here depends on the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folioscope {

// One UTF-16 code unit as code page 932 text: one or two bytes; "?" for a unit the code page
// cannot hold on its own (each half of a surrogate pair included); empty for the unit 0.
std::string CodeUnitToCp932(char16_t unit);

// Code page 932 bytes to UTF-8. A byte or pair without a mapping becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 to code page 932 bytes. A character without a mapping, or malformed UTF-8, becomes "?".
std::string Utf8ToCp932(std::string_view utf8);

// Appends the UTF-8 form of code point `cp` (at most U+10FFFF; the caller keeps surrogates out).
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace folioscope
