// The modern reading's metadata stream: the data of the stream the catalog's /Metadata names,
// for the XMP reader (XmpMetadata.h). The stream is read as the object and cross-reference
// streams are, through the same stream reading, decryption and decoding.
#include <new>
#include <optional>
#include <string>

#include "base/Errors.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFStreamData.h"
#include "pdf/PDFStreamObject.h"

namespace folioscope {

namespace {

// A stream's own crypt filter (/Crypt first in its /Filter list, PDF Reference 3.3.9, which
// writers use to leave metadata unencrypted): the name of the crypt filter it names,
// "/Identity" when it names none; empty when the stream has none. `filter` and `parms` are
// left with the filters after it.
std::string TakeCryptFilter(TDirectValue& filter, TDirectValue& parms) {
  const bool list = filter.Is(TDirectType::Array);
  if (!(list ? !filter.Items.empty() && filter.Items[0].IsName("/Crypt")
             : filter.IsName("/Crypt"))) {
    return {};
  }
  const bool parmsList = parms.Is(TDirectType::Array);
  const TDirectValue* own = parmsList ? (parms.Items.empty() ? nullptr : &parms.Items[0]) : &parms;
  const TDirectValue* name = own != nullptr ? own->Find("/Name") : nullptr;
  std::string crypt = name != nullptr && name->Is(TDirectType::Name) ? name->Text : "/Identity";
  if (list) {
    filter.Items.erase(filter.Items.begin());
  } else {
    filter = TDirectValue();
  }
  if (parmsList && !parms.Items.empty()) {
    parms.Items.erase(parms.Items.begin());
  } else if (!parmsList) {
    parms = TDirectValue();  // one dictionary belongs to the one filter
  }
  return crypt;
}

}  // namespace

std::optional<std::string> TPDFAnalyst::ReadMetadataStream(size_t maxSize) {
  TModernState& modern = *FModernState;
  if (!modern.metadataRead || modern.metadataMaxSize != maxSize) {
    // A stop or a lack of memory leaves nothing kept.
    modern.metadata = DecodeMetadataStream(maxSize);
    modern.metadataMaxSize = maxSize;
    modern.metadataRead = true;
  }
  return modern.metadata;
}

std::optional<std::string> TPDFAnalyst::DecodeMetadataStream(size_t maxSize) {
  const int32_t n = FMetadataID;
  // A stream is never held in an object stream: such an entry names no metadata stream.
  if (!FModern || FStream == nullptr || !IsObjectInUse(n) || ContainerOf(n) != -1) {
    return std::nullopt;
  }
  try {
    TStreamObject object;
    if (!ReadStreamObject(
            *FStream, FTable.Where(static_cast<size_t>(n)),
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
    const TDirectValue& dict = object.Dictionary;
    TDirectValue filter = dict.Find("/Filter") != nullptr ? *dict.Find("/Filter") : TDirectValue();
    TDirectValue parms =
        dict.Find("/DecodeParms") != nullptr ? *dict.Find("/DecodeParms") : TDirectValue();
    const std::string crypt = TakeCryptFilter(filter, parms);
    // The stream's own identity filter leaves it unencrypted, as does the file's
    // /EncryptMetadata false unless the stream names a crypt filter of its own.
    if (FEncrypted && crypt != "/Identity") {
      const bool readable = OpenDecryptor();
      const TModernState& modern = *FModernState;
      if (!crypt.empty() || !modern.metadataInClear) {
        if (!readable) return std::nullopt;
        if (modern.decryptor.IsOpen()) {
          object.Raw = modern.decryptor.DecryptStream(object.Raw, n,
                                                      static_cast<int32_t>(object.Generation));
        }
      }
    }
    return DecodeStreamData(object.Raw, ReadStreamFilters(&filter, &parms), maxSize);
  } catch (const EOutOfMemory&) {
    throw std::bad_alloc();
  } catch (const Exception&) {
    // A stream that cannot be read, decrypted or decoded gives no metadata; the file stands.
    return std::nullopt;
  }
}

}  // namespace folioscope
