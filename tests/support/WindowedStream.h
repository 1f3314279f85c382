// A stream over bytes in memory that holds at most a few of them at a time, so that a reader
// meets the end of the held bytes, and a refill, wherever a test wants it: inside a word, a
// string, a reference. Readers that scan the held bytes in one go must give exactly what they
// give over a stream that holds everything.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "base/Stream.h"

namespace folioscope::test {

class WindowedStream final : public TStream {
 public:
  WindowedStream(std::string bytes, size_t window) : bytes_(std::move(bytes)), window_(window) {
    size_ = static_cast<int64_t>(bytes_.size());
  }

 protected:
  bool Fill() override {
    const int64_t position = Position();
    if (position >= size_) return false;
    const size_t length = std::min(window_, bytes_.size() - static_cast<size_t>(position));
    SetWindow(reinterpret_cast<const uint8_t*>(bytes_.data()) + position, length, position, 0);
    return true;
  }

 private:
  std::string bytes_;
  size_t window_;
};

}  // namespace folioscope::test
