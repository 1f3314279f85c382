/*
 * Bounds-checked editing and joining of the line list: Insert and operator[] raise EListError for
 * an index outside the list, Text ends every line with CR LF, and SaveToFile writes that text
 * through SaveBytesToFile.
 */
#include "base/StringList.h"

#include "base/Errors.h"
#include "base/ReplacingFile.h"
#include "base/Stream.h"

namespace folioscope {

void TStringList::Insert(int index, std::string line) {
  if (index < 0 || index > Count()) throw EListError(index);
  lines_.insert(lines_.begin() + index, std::move(line));
}

const std::string& TStringList::operator[](int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return lines_[static_cast<size_t>(index)];
}

std::string TStringList::Text() const {
  // Two bytes per line are counted for CR LF, so two lines "ab" and "" reserve 6 bytes and the
  // appends below never reallocate.
  size_t total = 0;
  for (const auto& line : lines_) total += line.size() + 2;
  std::string text;
  text.reserve(total);
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::SaveToFile(const std::string& path) const { SaveBytesToFile(path, Text()); }

std::string TStringList::Join(std::string_view separator) const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += separator;
    text += lines_[i];
  }
  return text;
}

}  // namespace folioscope
