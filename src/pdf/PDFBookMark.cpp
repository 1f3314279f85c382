#include "pdf/PDFBookMark.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Convert.h"
#include "base/Errors.h"
#include "base/Messages.h"
#include "base/SavedPosition.h"
#include "pdf/PDFDestination.h"
#include "pdf/PDFPageLabels.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFValue.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

// One outline object waiting to be listed, with the depth its title is shown at.
struct TPendingItem {
  int32_t number;
  int depth;
};

// What one listing shares: the analyzer, the options, the target list and the objects already
// listed (an object met a second time, through a /First or /Next cycle, ends that branch).
struct TOutlineWalk {
  TPDFAnalyst& analyst;
  const TTitleReader& readTitle;
  const TPagedTitleSink& onTitle;
  TDestinationResolver* destinations;  // null when the pages are not asked for
  // The catalog's number when the catalog writes the outline root directly (the root then
  // stands for the catalog in `visited`), else -1.
  int32_t rootInCatalog;
  std::vector<bool> visited;
  std::vector<TPendingItem> stack;
};

// The line of one title at a depth: indentation or leading commas, then the title.
std::string OutlineLine(const std::string& title, int depth, bool csvMode) {
  std::string line;
  if (!csvMode) {
    line.reserve(4 * static_cast<size_t>(std::max(depth, 0)) + title.size() + 16);
    for (int i = 0; i < depth; ++i) line += "    ";
    line += title;
    return line;
  }
  if (depth > 0) line.assign(static_cast<size_t>(depth), ',');
  const std::string field = QuoteCSVField(title);
  if (!field.empty()) {
    line += '"';
    line += field;
    line += "\",";
  }
  return line;
}

// The line of a listing with pages: the title's line, then the page number and, when the
// document has labels (always as CSV), the label; unknown ones leave their field empty.
std::string PagedLine(const std::string& title, int depth, bool csvMode, int32_t page,
                      const std::optional<std::string>& label, bool hasLabels) {
  std::string line = OutlineLine(title, depth, csvMode);
  char digits[16];
  const size_t digitCount =
      page > 0 ? static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, page).ptr -
                                     digits)
               : 0;
  const std::string_view number(digits, digitCount);
  if (!csvMode) {
    line += '\t';
    line += number;
    if (hasLabels) {
      line += '\t';
      if (label) line += *label;
    }
    return line;
  }
  // A title's field ends in a comma already; an empty title's field (nothing before its first
  // NUL, CR or LF) is empty.
  if (title.empty() || title[0] == '\0' || title[0] == '\r' || title[0] == '\n') line += ',';
  line += number;
  line += ',';
  if (label) {
    const std::string field = QuoteCSVField(*label);
    if (!field.empty()) {
      line += '"';
      line += field;
      line += '"';
    }
  }
  return line;
}

// What a listing with pages gathers from one item while the scan for its title reads it: the
// values of its first /Dest and first /A (an item's own keys come before the keys of the
// values they hold), and its titles, which wait until the item's page is known.
struct TItemTarget {
  TDestinationValue dest;
  TActionValue action;
  bool hasDest = false;
  bool hasAction = false;
  std::vector<std::string> titles;
};

// Reads the value at the stream's position with `read`, the position kept for the scan; false
// when it cannot be read.
template <class TValue>
bool PeekValue(TStream& file, bool (*read)(TStream&, TValue&), TValue& value) {
  SavedPosition back(file);
  return read(file, value);
}

// Hands over the titles waiting in `target` with the page the item leads to.
void HandOverTitles(TOutlineWalk& walk, const TPendingItem& item, TItemTarget& target) {
  if (target.titles.empty()) return;
  const int32_t page = walk.destinations->PageOfItem(target.hasDest ? &target.dest : nullptr,
                                                     target.hasAction ? &target.action : nullptr);
  for (std::string& title : target.titles) walk.onTitle(item.depth, std::move(title), page);
  target.titles.clear();
}

// Reads the object number after /First or /Next; numbers outside the table are dropped here.
void ReadLink(TStream& file, const TPDFAnalyst& analyst, std::vector<int32_t>& links) {
  const std::string token = ReadToken(file);
  if (analyst.IsValidIDText(token)) links.push_back(StrToIntDef(token, -1));
}

// Lists one outline object: its title line (if it has /Title) goes to the list at once, and its
// /First and /Next targets are collected in the order found. The file position is restored; a
// read error passes out.
void ReadOutlineItem(TOutlineWalk& walk, const TPendingItem& item, std::vector<int32_t>& children,
                     std::vector<int32_t>& siblings) {
  TObjectReader reader = item.number == walk.rootInCatalog
                             ? walk.analyst.OpenCatalogOutlines()
                             : walk.analyst.OpenTextObject(item.number);
  if (!reader) return;
  TStream* file = &reader.Stream();
  std::string token;
  const bool paged = walk.destinations != nullptr;
  // The modern reading passes over comments; the classic listing's scan takes every token.
  const bool skipComments = walk.analyst.Modern();
  TItemTarget target;
  try {
    for (;;) {
      ReadToken(*file, token);
      const std::string_view t = token;
      if (t.size() > 1 && t[0] == '/') {
        if (t == "/First"sv) {
          ReadLink(*file, walk.analyst, children);
        } else if (t == "/Next"sv) {
          ReadLink(*file, walk.analyst, siblings);
        } else if (t == "/Title"sv) {
          std::string title = walk.readTitle(*file, walk.analyst);
          if (paged) {
            target.titles.push_back(std::move(title));
          } else {
            walk.onTitle(item.depth, std::move(title), 0);
          }
        } else if (paged && t == "/Dest"sv && !target.hasDest) {
          target.hasDest = PeekValue(*file, ReadDestinationValue, target.dest);
        } else if (paged && t == "/A"sv && !target.hasAction) {
          target.hasAction = PeekValue(*file, ReadActionValue, target.action);
        }
      } else if (t == "endobj"sv) {
        break;
      } else if (t == "("sv) {
        SkipLiteralString(*file);
      } else if (skipComments && t == "%"sv) {
        SkipLine(*file);
      }
    }
  } catch (const Exception&) {
    // The titles read before a read error are listed, as they are without pages.
    if (paged) HandOverTitles(walk, item, target);
    throw;
  }
  if (paged) HandOverTitles(walk, item, target);
}

// Queues the targets so that the stack gives back every child (one level deeper) before every
// sibling, each group in the order found: the pre-order a recursive walk would produce.
void QueueLinks(TOutlineWalk& walk, int depth, const std::vector<int32_t>& children,
                const std::vector<int32_t>& siblings) {
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
    if (!walk.visited[static_cast<size_t>(*it)]) walk.stack.push_back({*it, depth});
  }
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!walk.visited[static_cast<size_t>(*it)]) walk.stack.push_back({*it, depth + 1});
  }
}

// Lists the outline from `root`, with an explicit stack so that neither a deep tree nor a long
// sibling chain can exhaust the call stack.
void WalkOutline(TOutlineWalk& walk, int32_t root) {
  walk.visited.assign(static_cast<size_t>(walk.analyst.ObjectCount()), false);
  walk.stack.push_back({root, -1});
  std::vector<int32_t> children;
  std::vector<int32_t> siblings;
  while (!walk.stack.empty()) {
    const TPendingItem item = walk.stack.back();
    walk.stack.pop_back();
    if (walk.visited[static_cast<size_t>(item.number)]) continue;
    walk.visited[static_cast<size_t>(item.number)] = true;
    children.clear();
    siblings.clear();
    ReadOutlineItem(walk, item, children, siblings);
    QueueLinks(walk, item.depth, children, siblings);
  }
}

}  // namespace

void ReadBookmarks(TPDFAnalyst* analyst, bool keepNonAscii, TStringList& lines, bool csvMode,
                   bool withPages) {
  ReadBookmarks(
      analyst, keepNonAscii, [&lines](std::string line) { lines.Add(std::move(line)); }, csvMode,
      withPages);
}

void ReadBookmarks(TPDFAnalyst* analyst, bool keepNonAscii, const TBookmarkLineSink& addLine,
                   bool csvMode, bool withPages) {
  const TTitleReader readTitle = [keepNonAscii](TStream& file, TPDFAnalyst& owner) {
    return ReadTextValue(file, owner, keepNonAscii);
  };
  if (!withPages) {
    WalkBookmarks(analyst, readTitle, [&addLine, csvMode](int depth, std::string title) {
      addLine(OutlineLine(title, depth, csvMode));
    });
    return;
  }
  // The labels are read at the first title, so that a file without bookmarks costs nothing.
  std::optional<TPageLabels> labels;
  const TLabelText form = keepNonAscii ? TLabelText::Kept : TLabelText::Masked;
  WalkBookmarkPages(analyst, readTitle, [&](int depth, std::string title, int32_t page) {
    if (!labels) labels.emplace(*analyst);
    const std::optional<std::string> label =
        page > 0 ? labels->Label(page, form) : std::optional<std::string>();
    addLine(PagedLine(title, depth, csvMode, page, label, !labels->Empty()));
  });
}

namespace {

// The checks and the walk shared by both kinds of walk.
void Walk(TPDFAnalyst* analyst, const TTitleReader& readTitle, const TPagedTitleSink& onTitle,
          bool withPages) {
  if (analyst == nullptr) throw Exception(MessageText(TMessage::NoAnalyst));
  if (!analyst->TextsReadable()) throw Exception(MessageText(TMessage::EncryptedTexts));
  if (analyst->Broken()) throw Exception(MessageText(TMessage::BrokenDocument));
  const bool inCatalog = analyst->OutlinesInCatalog();
  const int32_t root = inCatalog ? analyst->RootID() : analyst->OutlinesID();
  if (root == -1 || !analyst->IsValidID(root) || analyst->Stream() == nullptr) return;

  SavedPosition back(*analyst->Stream());
  std::optional<TDestinationResolver> destinations;
  if (withPages) destinations.emplace(*analyst);
  TOutlineWalk walk{*analyst, readTitle, onTitle, destinations ? &*destinations : nullptr,
                    inCatalog ? root : -1, {}, {}};
  try {
    WalkOutline(walk, root);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();  // the titles handed over so far stay
  }
}

}  // namespace

void WalkBookmarks(TPDFAnalyst* analyst, const TTitleReader& readTitle, const TTitleSink& onTitle) {
  Walk(
      analyst, readTitle,
      [&onTitle](int depth, std::string title, int32_t) { onTitle(depth, std::move(title)); },
      false);
}

void WalkBookmarkPages(TPDFAnalyst* analyst, const TTitleReader& readTitle,
                       const TPagedTitleSink& onTitle) {
  Walk(analyst, readTitle, onTitle, true);
}

std::string QuoteCSVField(std::string_view text) {
  // The bytes between two quotes are appended as one run: every line of a batch run has a few
  // such fields, paths and texts of tens of bytes.
  std::string field;
  field.reserve(text.size());
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0' || c == '\r' || c == '\n') {
      field.append(text.substr(start, i - start));
      return field;
    }
    if (c == '"') {
      field.append(text.substr(start, i + 1 - start));
      field += '"';
      start = i + 1;
    }
  }
  field.append(text.substr(start));
  return field;
}

}  // namespace folioscope
