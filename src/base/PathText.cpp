/*
 * Splits "/"-separated paths into name and extension by searching from the end, and compares names
 * with ASCII case folded.
 */
#include "base/PathText.h"

#include "base/ByteClass.h"

namespace folioscope {

std::string_view ExtractFileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ExtractFileExt(std::string_view path) {
  const std::string_view name = ExtractFileName(path);
  // Searching only the last element keeps a dot in a folder, as in "a.b/c", from counting as an
  // extension.
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  // For example, "a/b.pdf" with ".txt" drops the four bytes of ".pdf" and gives "a/b.txt".
  std::string result(path.substr(0, path.size() - ExtractFileExt(path).size()));
  result += extension;
  return result;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace folioscope
