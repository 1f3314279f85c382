// The readers of PDFValue.h that look ahead or follow a reference: each keeps a read error to
// itself.
#include "pdf/PDFValue.h"

#include "base/Errors.h"
#include "pdf/PDFScanner.h"

namespace folioscope {

TValueKind PeekValue(TStream& stream, int32_t& number) {
  const int64_t start = stream.Position();
  try {
    SkipWhitespace(stream);
    const int64_t valueStart = stream.Position();
    const int first = stream.ReadByte();
    const int second = stream.ReadByte();
    stream.SetPosition(valueStart);
    if (first == '(' || (first == '<' && second != '<')) return TValueKind::String;
    if (ReadReferenceTokens(stream, number)) return TValueKind::Reference;
  } catch (const EReadError&) {
    // The stream ended inside the value: it is neither a string nor a reference.
  }
  stream.SetPosition(start);
  return TValueKind::Other;
}

std::string ReadReferencedString(TPDFAnalyst& analyst, int32_t n, bool keepNonAscii) {
  std::string text;
  const auto kind =
      keepNonAscii ? TPDFAnalyst::TTextKind::String : TPDFAnalyst::TTextKind::MaskedString;
  analyst.ResolveText(
      kind, n,
      [keepNonAscii](TStream& stream, std::string& value) {
        try {
          SkipObjectHeader(stream);
        } catch (const EReadError&) {
          return;
        }
        value = ReadStringValue(stream, keepNonAscii);
      },
      text);
  return text;
}

}  // namespace folioscope
