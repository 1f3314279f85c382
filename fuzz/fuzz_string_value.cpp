// Arbitrary bytes as a run of string values: every value is decoded with both flags, and each
// call must move the stream forward without passing its end. The bytes read as the body of one
// literal string must also end where the token scanner's skip of that string ends, so that the
// tokens after a string are the same for every reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Stream.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const bool keepNonAscii : {true, false}) {
    folioscope::TMemoryStream stream(bytes);
    while (stream.Position() < stream.Size()) {
      const int64_t before = stream.Position();
      folioscope::ReadStringValue(stream, keepNonAscii);
      const int64_t after = stream.Position();
      // Each call consumes at least the byte it starts at, so the loop always ends.
      if (after <= before || after > stream.Size()) std::abort();
    }
  }
  folioscope::TMemoryStream skipped(bytes);
  folioscope::TMemoryStream read(bytes);
  folioscope::SkipLiteralString(skipped);
  folioscope::ReadLiteralString(read, true);
  if (skipped.Position() != read.Position()) std::abort();
  return 0;
}
