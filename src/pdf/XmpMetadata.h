// XMP metadata: the XML packet of a document's metadata stream (the catalog's /Metadata),
// read with expat for the values the document report shows and the PDF/A and PDF/UA claims.
//
// The packet is outside input. It is parsed namespace-aware by expat with every entity
// declaration refused (so no entity is ever expanded, and no external entity, file or network
// resource is ever loaded), at most kMaxXmpBytes of it, kMaxXmpDepth levels of elements and
// kMaxXmpValueBytes of text per value. A packet that is not well-formed XML, or goes beyond a
// bound, gives nothing at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/PDFAnalyst.h"

namespace folioscope {

// The longest metadata packet read, in bytes, as stored and after decoding. Real packets are a
// few kilobytes; those with a long editing history reach a few megabytes.
inline constexpr size_t kMaxXmpBytes = size_t{16} << 20;
// The deepest nesting of elements read: real packets stay near ten levels.
inline constexpr size_t kMaxXmpDepth = 256;
// The most bytes of UTF-8 text kept for one value (the items of a list together).
inline constexpr size_t kMaxXmpValueBytes = 32767;

// The values found in a packet, in UTF-8 exactly as written; a value that is absent or empty
// is not set. Each is the first non-empty one in document order, written as an element or as
// an attribute of an rdf:Description directly under rdf:RDF.
struct TXmpValues {
  std::optional<std::string> title;         // dc:title: the x-default item of its rdf:Alt, else the first
  std::optional<std::string> subject;       // dc:description, as dc:title
  std::optional<std::string> author;        // dc:creator: the items of its rdf:Seq joined by "; "
  std::optional<std::string> keywords;      // pdf:Keywords
  std::optional<std::string> creator;       // xmp:CreatorTool
  std::optional<std::string> producer;      // pdf:Producer
  std::optional<std::string> creationDate;  // xmp:CreateDate
  std::optional<std::string> modDate;       // xmp:ModifyDate
  std::optional<std::string> pdfaPart;      // pdfaid:part
  std::optional<std::string> pdfaConformance;  // pdfaid:conformance
  std::optional<std::string> pdfuaPart;     // pdfuaid:part
};

// Parses one packet. Nothing when it is not well-formed XML (invalid UTF-8 included), declares
// an entity, is longer than kMaxXmpBytes or nests deeper than kMaxXmpDepth. A value longer than
// kMaxXmpValueBytes is cut at a character boundary. Never raises but std::bad_alloc.
std::optional<TXmpValues> ParseXmp(std::string_view packet);

// The catalog's metadata stream of an analyzed file, read and parsed, under the modern reading
// only (nothing otherwise). Nothing as well when the file has none, the stream cannot be read,
// decoded or decrypted, or its packet gives nothing by ParseXmp. Raises only ECancelled and
// EOutOfMemory; the analyzer's file position is restored.
std::optional<TXmpValues> ReadXmpMetadata(TPDFAnalyst& analyst);

// An XMP date (ISO 8601: "YYYY-MM-DD", optionally "Thh:mm", ":ss", a fraction of a second and
// "Z" or "+hh:mm"/"-hh:mm") as raw PDF date characters: "YYYYMMDDhhmmss" followed by "Z",
// "+hh'mm'" or "-hh'mm'" when the date names its offset. A missing time is 00:00:00. Empty
// when the text is not such a date, or only names a year or a month, or a part is out of
// range. Blanks around the date are ignored.
std::string XmpDateToPDFDate(std::string_view date);

// UTF-8 text as display text (code page 932), each UTF-16 code unit as a UTF-16 string of the
// file shows it: "?" for one the code page lacks or cannot show.
std::string Utf8ToDisplayText(std::string_view utf8);

}  // namespace folioscope
