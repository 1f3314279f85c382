// Hostile PDF files built in code, each scaled by a parameter: small for the tests, about 10 MB
// for the benchmark (bench/hostile.sh). Each shape once made some command take time or memory
// far beyond the file's size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folioscope::test {

enum class THostile {
  LengthReferences,      // a catalog with `scale` keys /Length 4 0 R; object 4 holds `scale` tokens
  InfoTitleReferences,   // an information dictionary with `scale` keys /Title 4 0 R; object 4 a
                         // string of `scale` bytes
  SharedKids,            // `scale` page-tree nodes that all name one /Kids array of them all
  OutlineSharedTitle,    // `scale` outline items whose /Title all name one string of 1 MB
  OutlineWithoutEndobj,  // `scale` outline items written without "endobj"
  DeepOutline,           // an outline `scale` levels deep
  LongToken,             // a catalog holding one run of `scale` ordinary bytes
  XmpNesting,            // an information dictionary, and an XMP packet whose producer holds
                         // `scale` nested elements
  XmpLargePacket,        // an information dictionary, and an XMP packet of `scale` bytes (its
                         // producer, then blanks)
  // Read with the modern reading:
  InflatedBookmarks,     // `scale` outline items alternating between two object streams that
                         // each inflate to 30 MiB
  ManyObjectStreams,     // `scale` object streams of one object each, the catalog in the last,
                         // and no cross-reference information: the repair decodes them all
  CatalogClaimedOften,   // one object stream whose head lists `scale` objects, each a catalog
                         // at the same place, and no cross-reference information
  JunkBeforeHeader,      // `scale` bytes of junk before a sound document's header
  HeaderEveryKilobyte,   // `scale` kilobyte lines that each begin with a header, then a sound
                         // document whose offsets do not count them
};

struct THostileShape {
  THostile kind;
  std::string_view name;
  bool modern = false;
};

// Every shape with its name (for test case names and the benchmark's command line); `modern`
// for the shapes only the modern reading reads.
const std::vector<THostileShape>& HostileShapes();

// The file of one shape at a scale.
std::string HostilePdf(THostile kind, int scale);

}  // namespace folioscope::test
