// Text helpers for native "/"-separated paths and names, shared by every layer that tests a
// file's extension or names a companion file.
#pragma once

#include <string>
#include <string_view>

namespace folioscope {

// The text after the last "/" (the whole path when it has none).
std::string_view ExtractFileName(std::string_view path);
// The text from the last "." of the last path element, the dot included; empty when it has none.
std::string_view ExtractFileExt(std::string_view path);
// The path with its extension replaced by `extension` (appended when it has none).
std::string ChangeFileExt(std::string_view path, std::string_view extension);
// Equal when compared byte for byte with ASCII letters folded; other bytes compare exactly.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace folioscope
