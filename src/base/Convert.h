// Checked conversion of decimal texts read from files. Locale-independent.
#pragma once

#include <cstdint>
#include <string_view>

namespace folioscope {

// Converts a 32-bit signed decimal integer text: leading spaces (0x20) and one sign are
// allowed, then one or more digits up to the end of the text or a NUL byte. Anything else,
// or a value outside the 32-bit range, does not convert.
bool TryStrToInt(std::string_view text, int32_t& value) noexcept;

// TryStrToInt for 64-bit values (file offsets, which may lie beyond 4 GiB).
bool TryStrToInt64(std::string_view text, int64_t& value) noexcept;
int64_t StrToInt64Def(std::string_view text, int64_t fallback) noexcept;

// TryStrToInt, giving `fallback` when the text does not convert.
int32_t StrToIntDef(std::string_view text, int32_t fallback) noexcept;

}  // namespace folioscope
