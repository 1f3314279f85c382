// An ordered list of byte strings (code page 932), one entry per line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folioscope {

class TStringList {
 public:
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  // Inserts before `index` (0 <= index <= Count()); raises EListError otherwise.
  void Insert(int index, std::string line);
  int Count() const { return static_cast<int>(lines_.size()); }
  // Raises EListError for an index outside 0 .. Count() - 1.
  const std::string& operator[](int index) const;
  void Clear() { lines_.clear(); }
  bool Empty() const { return lines_.empty(); }

  // Every line followed by CR LF.
  std::string Text() const;
  // Creates the file anew with Text(); raises EFCreateError when it cannot.
  void SaveToFile(const std::string& path) const;

  // Lines joined with `separator` (no trailing separator).
  std::string Join(std::string_view separator) const;

  std::vector<std::string>::const_iterator begin() const { return lines_.begin(); }
  std::vector<std::string>::const_iterator end() const { return lines_.end(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace folioscope
