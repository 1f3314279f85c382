// Fixed-size keywords read exactly from a stream ("%PDF-", "xref", "<<", "%%EOF").
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "base/Stream.h"

namespace folioscope {

// Reads exactly `count` bytes (EReadError when fewer remain) and returns them as text that a
// NUL byte shortens.
inline std::string ReadFixedText(TStream& stream, size_t count) {
  std::string text(count, '\0');
  stream.ReadBuffer(text.data(), count);
  text.resize(std::min(count, text.find('\0')));
  return text;
}

}  // namespace folioscope
