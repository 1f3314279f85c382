// The value that follows a key in a dictionary being scanned: a string, a reference to another
// object, or anything else. Text values written as references (pdfTeX writes outline titles as
// /Title 12 0 R) are read from the object they name, so that a title never takes a string that
// belongs to some later key or object.
#pragma once

#include <cstdint>
#include <string>

#include "base/Convert.h"
#include "base/Stream.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFScanner.h"

namespace folioscope {

enum class TValueKind { String, Reference, Other };

// Reads the tokens N G R. True with `number` = N and the stream just after R; false as soon as
// a token does not fit (the stream is then somewhere inside the value). Raises at the end.
inline bool ReadReferenceTokens(TStream& stream, int32_t& number) {
  int32_t generation = 0;
  if (!TryStrToInt(ReadToken(stream), number)) return false;
  if (!TryStrToInt(ReadToken(stream), generation)) return false;
  return ReadToken(stream) == "R";
}

// Looks at the value at the stream's position. A string ("(", or "<" not followed by a second
// "<"): the stream is left at its opening byte. A reference N G R: `number` is N and the stream
// is left just after R. Anything else, the end of the stream included: the stream is set back
// where it was, so the caller's scan meets the value's tokens itself. Never raises.
TValueKind PeekValue(TStream& stream, int32_t& number);

// The first string value of object n, read from just after its header (once per analysis,
// through the analyzer's ResolveText); empty when the object has no bytes or its header cannot
// be read. Never raises a read error.
std::string ReadReferencedString(TPDFAnalyst& analyst, int32_t n, bool keepNonAscii);

// The text value at the stream's position: a string is decoded; a reference gives the first
// string of the object it names (empty when that object has no bytes); any other value gives
// empty text and is left for the caller's scan. Never raises a read error.
inline std::string ReadTextValue(TStream& stream, TPDFAnalyst& analyst, bool keepNonAscii) {
  int32_t number = -1;
  switch (PeekValue(stream, number)) {
    case TValueKind::String:
      return ReadStringValue(stream, keepNonAscii);
    case TValueKind::Reference:
      return ReadReferencedString(analyst, number, keepNonAscii);
    case TValueKind::Other:
      break;
  }
  return {};
}

}  // namespace folioscope
