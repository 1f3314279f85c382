// The page labels a document prints (PDF Reference 1.7, section 8.3.1): the catalog's
// /PageLabels number tree gives ranges of pages, each from its first page (a 0-based key) with
// a style /S (/D decimal, /R and /r Roman, /A and /a letters A..Z, AA..ZZ, ...), a prefix /P
// and a first number /St (1 when absent). A range without a style labels its pages with the
// prefix alone; a page before the first range has no label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/PDFAnalyst.h"

namespace folioscope {

// How a label's prefix (a text string of the file) is decoded.
enum class TLabelText {
  Masked,  // code page 932 display text, bytes of strings that are not UTF-16 masked to ASCII
  Kept,    // code page 932 display text, bytes of strings that are not UTF-16 kept
  Utf8,    // Unicode, as the JSON output writes texts
};

// A number part longer than this many characters (a Roman numeral or letters of a page in the
// millions) is not written: the page has no label.
inline constexpr size_t kMaxLabelNumberLength = 1000;

class TPageLabels {
 public:
  // Reads the /PageLabels of the analyzed file once: the ranges that begin at one of its
  // pages (TPDFAnalyst::PageLeafCount), the first of each page in the tree's order. Raises only
  // ECancelled and out-of-memory.
  explicit TPageLabels(TPDFAnalyst& analyst);

  // True when the document gives no range.
  bool Empty() const { return ranges_.empty(); }
  // The label of the 1-based page `page`; nullopt when no range covers it, or its range has a
  // style with a first number that is not 1 to 2^31 - 1, or the number part would be too long.
  // Not to be called from two threads at once (the last prefix decoded is kept).
  std::optional<std::string> Label(int32_t page, TLabelText form) const;

 private:
  struct TRange {
    int32_t start = 0;  // 0-based place of the range's first page
    char style = 0;     // 'D', 'R', 'r', 'A', 'a'; 0 for the prefix alone
    // False when the range's pages get no label: a style with a /St that is not 1 to
    // 2^31 - 1, or a prefix beyond the limits.
    bool labels = true;
    int64_t first = 1;
    std::string prefix;  // the string's bytes as the file gives them
  };
  std::vector<TRange> ranges_;
  // The prefix decoded last, with its range and form: bookmarks one after another mostly lead
  // into the same range, whose prefix is then decoded once.
  struct TDecodedPrefix {
    size_t range = SIZE_MAX;
    TLabelText form = TLabelText::Masked;
    std::string text;
  };
  mutable TDecodedPrefix lastPrefix_;
};

// The number part of a label: `value` (1 or more) in `style`. Empty when too long.
std::string LabelNumber(int64_t value, char style);

}  // namespace folioscope
