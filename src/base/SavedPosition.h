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

// Remembers a stream's position and limit, lifts the limit, and sets both back when leaving
// the scope: for a reader that goes from object to object with the stream set at each one.
class SavedPlace {
 public:
  explicit SavedPlace(TStream& stream)
      : stream_(stream), position_(stream.Position()), limit_(stream.Limit()) {
    stream.SetLimit(stream.Size());
  }
  ~SavedPlace() {
    stream_.SetLimit(limit_);
    stream_.SetPosition(position_);
  }
  SavedPlace(const SavedPlace&) = delete;
  SavedPlace& operator=(const SavedPlace&) = delete;

 private:
  TStream& stream_;
  int64_t position_;
  int64_t limit_;
};

}  // namespace folioscope
