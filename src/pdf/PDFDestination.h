// Where an outline item leads (PDF Reference 1.7, sections 8.2.1 and 8.5.3): its /Dest, else
// the /D of its /A action when that is a /GoTo action, or the first or last page for the named
// actions /FirstPage and /LastPage. A destination is an array whose first
// item is a reference to a page object; or a name or a string that names one in the catalog's
// /Dests dictionary or in the /Names /Dests name tree, whose value is such an array or a
// dictionary whose /D is one. Every object is found through the analyzer's OpenObject, so
// object streams of the modern reading are read as any other object.
//
// The values are read from their parts (ReadDirectParts): what a destination says is a page,
// an object to read for the rest, or a name, and no value tree is built for it, so that a
// hundred thousand bookmarks with their actions and named destinations cost little more
// than reading their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Stream.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFDirectValue.h"

namespace folioscope {

// What a destination value says without reading further objects: a page object (an array
// whose first item is a reference), an object to read for the rest (a reference, or a
// dictionary whose last /D is one), or nothing; a dictionary stands for its last /D.
struct TDestinationTarget {
  enum TKind : uint8_t { None, Page, Object } kind = None;
  int32_t number = -1;
};

// A destination value as read: its target, and when it is a name or a string, the name it
// gives (a name's text without its "/", a string's bytes; the strings of an encrypted file
// that the modern reading opens arrive decrypted, because every object of the outline, the
// name trees and the labels is opened with OpenTextObject).
struct TDestinationValue {
  TDestinationTarget target;
  bool named = false;
  std::string name;
};

// An action value as read: a reference to the object that holds the action, or a dictionary
// with its last /S and /N when they are names ("/GoTo"; empty otherwise) and its last /D.
struct TActionValue {
  bool isReference = false;
  int64_t reference = -1;
  std::string type;  // /S
  std::string named;  // /N
  bool hasDestination = false;
  TDestinationValue destination;  // /D
};

// Read the value at the stream's position, accepting and refusing exactly what
// ReadDirectValue does and leaving the stream where it does. False (the result unspecified)
// when no value can be read. Never raise.
bool ReadDestinationValue(TStream& stream, TDestinationValue& value);
bool ReadActionValue(TStream& stream, TActionValue& action);

// A name tree key's name: a string's bytes; empty for any other value.
std::string_view DestinationName(const TDirectValue& key);

class TDestinationResolver {
 public:
  explicit TDestinationResolver(TPDFAnalyst& analyst);

  // The 1-based page (TPDFAnalyst::PageNumber) that an outline item leads to, from the values
  // of its /Dest and its /A (null when it has none); 0 when it leads nowhere in this file (no
  // destination, another file, a URI, JavaScript, a name that names nothing, an object that
  // is no page, /NextPage and /PrevPage, which depend on the page shown). Raises only
  // ECancelled and out-of-memory.
  int32_t PageOfItem(const TDestinationValue* dest, const TActionValue* action);

  // The page object of one destination value; -1 when none.
  int32_t PageObjectOf(const TDestinationValue& destination);

 private:
  int32_t Follow(TDestinationTarget target);
  // Replaces an action written by reference by the action its object holds, a few hops at
  // most; false when an object on the way holds no readable value or a reference is left.
  bool ResolveAction(TActionValue& action);

  // Named destinations, one index per place they are kept, sorted by name (the first of equal
  // names in document order wins). Names share one buffer, so that a hundred thousand of them
  // cost little more than their bytes.
  struct TNameIndex {
    struct TEntry {
      uint32_t offset;
      uint32_t length;
      TDestinationTarget target;
    };
    std::string names;
    std::vector<TEntry> entries;
    // The place after the entry found last: bookmarks mostly lead to names in the order the
    // index holds them, so that place is looked at before any search.
    size_t next = 0;
    void Add(std::string_view name, TDestinationTarget target);
    void Sort();
    const TDestinationTarget* Find(std::string_view name);
  };
  // Reads the catalog's /Dests dictionary and /Names /Dests tree once, at the first name met.
  void MakeNameIndexes();
  bool ReadDestsDictionary(TStream& stream);
  TDestinationTarget LookupName(std::string_view name);

  TPDFAnalyst& analyst_;
  bool namesRead_ = false;
  TNameIndex dests_;      // the catalog's /Dests (older files)
  TNameIndex nameTree_;   // /Names /Dests
};

}  // namespace folioscope
