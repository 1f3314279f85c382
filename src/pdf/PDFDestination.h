// Where an outline item leads (PDF Reference 1.7, sections 8.2.1 and 8.5.3): its /Dest, else
// the /D of its /A action when that is a /GoTo action, or the first or last page for the named
// actions /FirstPage and /LastPage. A destination is an array whose first
// item is a reference to a page object; or a name or a string that names one in the catalog's
// /Dests dictionary or in the /Names /Dests name tree, whose value is such an array or a
// dictionary whose /D is one. Every object is found through the analyzer's OpenObject, so
// object streams of the modern reading are read as any other object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Stream.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFDirectValue.h"

namespace folioscope {

// The one place where a destination's name is taken from the value read in object
// `container`: a name's text without its "/", a string's bytes. The strings of an encrypted
// file that the modern reading opens arrive decrypted, because every object of the outline,
// the name trees and the labels is opened with OpenTextObject.
std::string DestinationName(const TDirectValue& value, int32_t container);

class TDestinationResolver {
 public:
  explicit TDestinationResolver(TPDFAnalyst& analyst);

  // The 1-based page (TPDFAnalyst::PageNumber) that outline item `item` leads to, from the
  // values of its /Dest and its /A (null when it has none); 0 when it leads nowhere in this
  // file (no destination, another file, a URI, JavaScript, a name that names nothing, an
  // object that is no page, /NextPage and /PrevPage, which depend on the page shown). Raises
  // only ECancelled and out-of-memory.
  int32_t PageOfItem(const TDirectValue* dest, const TDirectValue* action, int32_t item);

  // The page object of one destination value read in object `container`; -1 when none.
  int32_t PageObjectOf(const TDirectValue& destination, int32_t container);

 private:
  // What a destination value says without reading further objects: a page object, an object
  // to read for the rest, or nothing.
  struct TTarget {
    enum TKind : uint8_t { None, Page, Object } kind = None;
    int32_t number = -1;
  };
  static TTarget TargetOf(const TDirectValue& value);
  int32_t Follow(TTarget target);

  // Named destinations, one index per place they are kept, sorted by name (the first of equal
  // names in document order wins). Names share one buffer, so that a hundred thousand of them
  // cost little more than their bytes.
  struct TNameIndex {
    struct TEntry {
      uint32_t offset;
      uint32_t length;
      TTarget target;
    };
    std::string names;
    std::vector<TEntry> entries;
    void Add(std::string_view name, TTarget target);
    void Sort();
    const TTarget* Find(std::string_view name) const;
  };
  // Reads the catalog's /Dests dictionary and /Names /Dests tree once, at the first name met.
  void MakeNameIndexes();
  bool ReadDestsDictionary(TStream& stream);
  TTarget LookupName(std::string_view name);

  TPDFAnalyst& analyst_;
  bool namesRead_ = false;
  TNameIndex dests_;      // the catalog's /Dests (older files)
  TNameIndex nameTree_;   // /Names /Dests
};

}  // namespace folioscope
