// The repair scan: what a file's objects and trailers are, found by reading the whole file once
// from its first byte to its last, for files whose cross-reference information cannot be
// trusted. Nothing read from the file's tables or startxref is used.
//
// The scan recognises indirect object headers ("N G obj"), dictionaries, the stream data that
// follows "stream", trailer dictionaries and cross-reference stream dictionaries. It is linear
// in the file's size, and its memory is one table entry per object number up to the highest
// number found (never more than the PDF Reference's limit of 8,388,607 objects).
#pragma once

#include <cstdint>
#include <vector>

#include "base/Stream.h"

namespace folioscope {

// The object table and trailer rebuilt by a repair scan.
struct TRepairScan {
  // Where object N's header begins ("N G obj"), by object number; -1 where no header was
  // found. The last header of a number in the file wins, as an incremental update has it.
  std::vector<int64_t> Offsets;
  // The object streams (/Type /ObjStm) among the objects of Offsets, in file order, each
  // number once, so the objects they hold can be listed by whoever decodes them.
  std::vector<int32_t> ObjectStreams;
  // From the last readable trailer dictionary or cross-reference stream dictionary that gives
  // /Root (when none does, from the last readable one): its references, -1 where it has none.
  // /Info, when that one has none, comes from the last readable one that has it.
  int32_t RootID = -1;
  int32_t InfoID = -1;
  int32_t EncryptID = -1;  // -1 also when /Encrypt is a direct dictionary
  bool Encrypted = false;  // that trailer has /Encrypt
  // Where that trailer's dictionary begins ("<<" after "trailer"), or the header of that
  // cross-reference stream object; -1 when no trailer was readable.
  int64_t TrailerPosition = -1;
  // The number of that cross-reference stream object; -1 for a classic trailer or none.
  int32_t TrailerStreamID = -1;
  // The last object whose own dictionary says /Type /Catalog; -1 when none: the catalog to
  // use when the trailer's /Root names nothing that can be found.
  int32_t CatalogID = -1;
  // The last object whose own dictionary says /Type /Pages and has no /Parent (the root of a
  // page tree); -1 when none: what is left of a document whose catalog is lost.
  int32_t PagesRootID = -1;
  // How many object headers were read (repeated numbers counted each time).
  int64_t HeadersFound = 0;
  // Where the last header in the file begins (the highest offset of Offsets); -1 when none.
  int64_t LastHeaderStart = -1;

  // Offsets[n], or -1 when n is outside the table.
  int64_t OffsetOf(int32_t n) const {
    return n >= 0 && static_cast<size_t>(n) < Offsets.size() ? Offsets[static_cast<size_t>(n)]
                                                             : -1;
  }
};

// Scans `stream` from its first byte to its end. Never raises: damage only means that less is
// found. The stream is left at its end.
TRepairScan RepairScan(TStream& stream);

}  // namespace folioscope
