// Arbitrary bytes as a stream dictionary followed by the stream's data: the filters it names
// are read, the data decoded under a 1 MiB limit, whole and as data a file's end may have cut,
// and the predictor also undone on the raw data (zlib's checksum keeps most fuzzed bytes from
// reaching it otherwise). Every failure must be one of the program's exceptions, and no result
// may pass the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Errors.h"
#include "base/Stream.h"
#include "pdf/PDFDirectValue.h"
#include "pdf/PDFStreamData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kLimit = 1 << 20;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  folioscope::TMemoryStream stream(bytes);
  folioscope::TDirectValue dict;
  if (!folioscope::ReadDirectValue(stream, dict)) return 0;
  const std::string raw = bytes.substr(static_cast<size_t>(stream.Position()));
  try {
    const auto filters = folioscope::ReadStreamFilters(dict.Find("/Filter"), dict.Find("/DecodeParms"));
    bool cut = false;
    if (folioscope::DecodeStreamDataUpToCut(raw, filters, kLimit, cut).size() > kLimit) std::abort();
    if (folioscope::DecodeStreamData(raw, filters, kLimit).size() > kLimit) std::abort();
    if (filters.size() == 1) {
      std::string rows = raw;
      folioscope::UndoPredictor(rows, filters[0].Parms);
      if (rows.size() > raw.size()) std::abort();
    }
  } catch (const folioscope::Exception&) {
    // A refused stream: the message is the program's.
  }
  return 0;
}
