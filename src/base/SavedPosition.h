// Remembers a stream's position and sets it back when leaving the scope, on every way out, so
// that an operation whose position is "restored" keeps that promise even when a read fails.
#pragma once

#include <cstdint>

#include "base/Stream.h"

namespace folioscope {

class SavedPosition {
 public:
  explicit SavedPosition(TStream& stream) : stream_(stream), position_(stream.Position()) {}
  ~SavedPosition() { stream_.SetPosition(position_); }
  SavedPosition(const SavedPosition&) = delete;
  SavedPosition& operator=(const SavedPosition&) = delete;

 private:
  TStream& stream_;
  int64_t position_;
};

}  // namespace folioscope
