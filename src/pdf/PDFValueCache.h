// The analyzer's record of values resolved once per analysis: integers, arrays of references
// and texts read from objects that other objects name. Private to the analyzer's files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/PDFAnalyst.h"

namespace folioscope {

// What ReadArrayObject found in one object: the references it appends, whether one complete
// group was read, and what stopped the reading early (replayed at every use).
struct TPDFAnalyst::TCachedArray {
  std::vector<std::string> references;
  bool complete = false;
  std::exception_ptr error;
};

struct TPDFAnalyst::TValueCache {
  struct TInteger {
    int32_t value = 0;
    std::exception_ptr error;
  };
  struct TText {
    std::string text;
    std::exception_ptr error;
  };
  std::unordered_map<int32_t, TInteger> integers;
  std::unordered_map<int32_t, TCachedArray> arrays;
  std::array<std::unordered_map<int32_t, TText>, 4> texts;  // one map per TTextKind
  // PageNumber's places: (page object, 1-based place) sorted by object; made when first asked.
  std::optional<std::vector<std::pair<int32_t, int32_t>>> pageNumbers;
  // The place in pageNumbers after the page found last: bookmarks mostly lead to pages one
  // after another, so that place is looked at before any search.
  size_t nextPageNumber = 0;

  // Nothing resolved yet: the record is as made (a member added above is looked at here too).
  bool Empty() const {
    return integers.empty() && arrays.empty() &&
           std::all_of(texts.begin(), texts.end(), [](const auto& kind) { return kind.empty(); }) &&
           !pageNumbers && nextPageNumber == 0;
  }
};

}  // namespace folioscope
