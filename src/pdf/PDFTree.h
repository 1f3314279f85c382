// Name trees and number trees (PDF Reference 1.7, sections 3.8.5 and 3.8.6): the named
// destinations of /Names /Dests and the page labels of /PageLabels are kept in them. A tree is
// read whole, once, in document order: its pairs are handed out as they are met and the node
// /Limits are not trusted (keys out of order and lying limits cost nothing but order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/Stream.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFDirectValue.h"

namespace folioscope {

enum class TTreeKind {
  Name,    // leaves hold /Names [key1 value1 ...] with string keys
  Number,  // leaves hold /Nums [key1 value1 ...] with integer keys
};

// At most this many pairs are handed out from one tree; the rest are not read.
inline constexpr size_t kTreePairLimit = size_t{1} << 22;

// Called for each pair with its key as read (a string for a name tree, an integer for a
// number tree; a key of another type is handed out too, for the caller to refuse) and the
// stream at the value; it reads the value itself and returns false when it cannot. `container`
// is the object that holds the pair.
using TTreePairReader =
    std::function<bool(const TDirectValue& key, TStream& stream, int32_t container)>;

// Reads a leaf's whole array of pairs where it stands in the bytes the stream holds (`held`,
// from just after the pairs' key), for a tree whose leaves are mostly written in a form the
// reader knows: true with `used` the bytes it took and the pairs kept, at most `allowed` of
// them (`kept` says how many); false, nothing kept, when the array is left to the reading
// pair by pair (TTreePairReader). The pairs kept are what that reading would hand out.
using THeldPairsReader =
    std::function<bool(std::string_view held, size_t allowed, size_t& used, size_t& kept)>;

class TTreeWalk {
 public:
  TTreeWalk(TPDFAnalyst& analyst, TTreeKind kind, TTreePairReader onPair,
            THeldPairsReader heldPairs = nullptr);

  // Reads the node dictionary at the stream's position (written in object `container`): its
  // pairs go to the reader, its kids wait for Run. False when it is no readable dictionary.
  bool ReadNode(TStream& stream, int32_t container);
  // The node held by object n waits for Run.
  void AddNode(int32_t n);
  // Reads the waiting nodes and everything below them, each object once, depth first in
  // document order, with an explicit stack: no tree's depth, width or cycle can exhaust the
  // stack or loop. A node that cannot be read is passed over. Raises only ECancelled and
  // out-of-memory.
  void Run();

 private:
  bool ReadPairs(TStream& stream, int32_t container);

  TPDFAnalyst& analyst_;
  TTreeKind kind_;
  TTreePairReader onPair_;
  THeldPairsReader heldPairs_;
  std::vector<bool> visited_;
  std::vector<int32_t> waiting_;  // a stack: the next node on top
  size_t pairs_ = 0;
};

// Calls `read` with the stream of object n just after its header, and gives what it gives;
// false when n has no bytes or a read error ends the reading. Raises only ECancelled and
// out-of-memory.
bool ReadObjectWith(TPDFAnalyst& analyst, int32_t n, const std::function<bool(TStream&)>& read);
// The value of object n (its first value after the header). False when n has no bytes or no
// value can be read. Raises only ECancelled and out-of-memory.
bool ReadObjectValue(TPDFAnalyst& analyst, int32_t n, TDirectValue& value);
// While `value` is a reference, replaces it by the value of the object it names, at most
// `hops` times. False when an object on the way gives no value, or a reference is left.
bool ResolveReference(TPDFAnalyst& analyst, TDirectValue& value, int hops = 4);
// The value at the stream's position when it is a dictionary: read in place by
// `readDictionary`, which returns false when the position holds none; when it is a reference:
// its object number in `reference`. False for anything else.
bool ReadDictionaryOrReference(TStream& stream, const std::function<bool(TStream&)>& readDictionary,
                               int32_t& reference);

}  // namespace folioscope
