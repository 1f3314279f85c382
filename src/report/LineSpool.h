// Lines gathered during a long run and written out at its end (the log's lists of failed,
// repaired and repeated files): kept in memory while they are few, moved to an unnamed
// temporary file once they grow, so that a run over millions of paths holds no more than a
// small buffer of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace folioscope {

class TLineSpool {
 public:
  // `memoryLimit`: the bytes kept in memory before the lines go to a temporary file.
  explicit TLineSpool(size_t memoryLimit = 1 << 20);
  ~TLineSpool();
  TLineSpool(const TLineSpool&) = delete;
  TLineSpool& operator=(const TLineSpool&) = delete;

  // Adds one line (without line end; it must hold no LF). Raises EOutOfMemory when the
  // temporary file cannot be created or written.
  void Add(std::string_view line);
  int64_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // Calls `each` for every line in the order added. Raises EOutOfMemory on a read failure.
  void ForEach(const std::function<void(const std::string&)>& each) const;

 private:
  void Spill();

  size_t memoryLimit_;
  std::string memory_;  // lines, each followed by LF
  std::FILE* file_ = nullptr;
  int64_t count_ = 0;
};

}  // namespace folioscope
