// Arbitrary bytes as a run of string values: every value is decoded with both flags, and each
// call must move the stream forward without passing its end. The bytes read as the body of one
// literal string must also end where the token scanner's skip of that string ends, so that the
// tokens after a string are the same for every reader. Copied as one object with its strings
// converted, the bytes always make a whole object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Stream.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFObjectStrings.h"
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
  // The same bytes as one object whose strings are copied as they are: the copy is always a
  // whole object, and at most about twice as long (each byte escaped).
  folioscope::TMemoryStream object(bytes);
  const std::string copy = folioscope::CopyObjectConvertingStrings(
      object, [](std::string_view string) { return std::string(string); });
  constexpr std::string_view kEnd = "endobj\n";
  if (copy.size() < kEnd.size() || copy.compare(copy.size() - kEnd.size(), kEnd.size(), kEnd) != 0 ||
      copy.size() > 2 * size + 8) {
    std::abort();
  }
  return 0;
}
