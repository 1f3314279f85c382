// Reading one indirect stream object of the file as the modern reading needs it: the header
// "N G obj", the stream dictionary whole, and the stream's raw (still encoded) data. Used for
// cross-reference streams, object streams and the linearization dictionary; the classic
// scanner's rules are not used here (blanks are every PDF white-space byte, comments skipped).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Stream.h"
#include "pdf/PDFDirectValue.h"

namespace folioscope {

// Reads "N G obj" from the stream's position (blanks and comments before each part skipped).
// True with the stream just after "obj"; false otherwise (position unspecified). Never raises.
bool ReadIndirectHeader(TStream& stream, int64_t& number, int64_t& generation);

// A stream object as read by ReadStreamObject.
struct TStreamObject {
  int64_t Number = -1;
  int64_t Generation = 0;
  TDirectValue Dictionary;
  std::string Raw;  // the data between "stream" and "endstream", not decoded
  bool Cut = false;  // no "endstream" ended the data: Raw runs to the file's end (see below)
};

// Says how many bytes of data the dictionary's /Length value gives (the value as read, a
// number or a reference); nullopt when it cannot say.
using TLengthResolver = std::function<std::optional<int64_t>(const TDirectValue& length)>;

// Reads the stream object whose header begins at `offset` in `stream`, ignoring any limit the
// stream has. The data is /Length bytes (through `resolveLength`) when "endstream" follows
// them; otherwise, as when /Length is missing or cannot be resolved, it runs to the next
// "endstream" (one line end before it not counted). False when the header, the dictionary or
// the keyword "stream" is not there, no "endstream" ends the data, or the data is longer than
// `maxSize` bytes (nothing of it is then read into memory). With `mayRunToEnd` (the object is
// the last of a file that may have been cut short), data that no "endstream" ends runs to the
// file's end, and Cut is set. The stream's position and limit are restored. Raises only what
// the resolver raises, and EReadError/ECancelled of the stream.
bool ReadStreamObject(TStream& stream, int64_t offset, const TLengthResolver& resolveLength,
                      TStreamObject& object, int64_t maxSize = INT64_MAX, bool mayRunToEnd = false);

}  // namespace folioscope
