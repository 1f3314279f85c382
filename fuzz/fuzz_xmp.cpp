// Arbitrary bytes as an XMP packet: the reader gives values or nothing, never more text per
// value than its bound, and every value it gives is valid UTF-8 that the date and display-text
// conversions take. Any failure is a fault: the reader raises nothing but std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/PDFUnicode.h"
#include "pdf/XmpMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto values =
      folioscope::ParseXmp(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!values) return 0;
  for (const std::optional<std::string>* value :
       {&values->title, &values->subject, &values->author, &values->keywords, &values->creator,
        &values->producer, &values->creationDate, &values->modDate, &values->pdfaPart,
        &values->pdfaConformance, &values->pdfuaPart}) {
    if (!*value) continue;
    // The joined authors add "; " between items beyond the budget of their text.
    if ((*value)->empty() || (*value)->size() > 2 * folioscope::kMaxXmpValueBytes) std::abort();
    if (folioscope::ToValidUtf8(**value) != **value) std::abort();
    folioscope::Utf8ToDisplayText(**value);
    const std::string raw = folioscope::XmpDateToPDFDate(**value);
    if (!raw.empty() && raw.size() < 14) std::abort();
  }
  return 0;
}
