// The modern reading's metadata stream: the data of the stream the catalog's /Metadata names,
// for the XMP reader (XmpMetadata.h). The stream is read as the object and cross-reference
// streams are, through the same stream reading, decryption and decoding.
#include <optional>
#include <string>

#include "base/Errors.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFStreamData.h"
#include "pdf/PDFStreamObject.h"

namespace folioscope {

std::optional<std::string> TPDFAnalyst::ReadMetadataStream(size_t maxSize) {
  const int32_t n = FMetadataID;
  // A stream is never held in an object stream: such an entry names no metadata stream.
  if (!FModern || FStream == nullptr || !IsObjectInUse(n) || ContainerOf(n) != -1) {
    return std::nullopt;
  }
  try {
    TStreamObject object;
    if (!ReadStreamObject(
            *FStream, FOffsets[static_cast<size_t>(n)],
            [this](const TDirectValue& length) { return ResolveStreamLength(length); }, object,
            static_cast<int64_t>(maxSize)) ||
        object.Number != n) {
      return std::nullopt;
    }
    // The structure streams hold objects and offsets, never a metadata packet.
    const TDirectValue* type = object.Dictionary.Find("/Type");
    if (type != nullptr && (type->IsName("/ObjStm") || type->IsName("/XRef"))) {
      return std::nullopt;
    }
    if (FEncrypted) {
      const bool readable = OpenDecryptor();
      const TModernState& modern = *FModernState;
      if (!modern.metadataInClear) {
        if (!readable) return std::nullopt;
        if (modern.decryptor.IsOpen()) {
          object.Raw = modern.decryptor.DecryptStream(object.Raw, n,
                                                      static_cast<int32_t>(object.Generation));
        }
      }
    }
    const TDirectValue& dict = object.Dictionary;
    return DecodeStreamData(object.Raw,
                            ReadStreamFilters(dict.Find("/Filter"), dict.Find("/DecodeParms")),
                            maxSize);
  } catch (const EOutOfMemory&) {
    throw std::bad_alloc();
  } catch (const Exception&) {
    // A stream that cannot be read, decrypted or decoded gives no metadata; the file stands.
    return std::nullopt;
  }
}

}  // namespace folioscope
