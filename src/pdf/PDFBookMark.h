// The outline (bookmark) listing of an analyzed PDF file: one line per title, indented with
// four spaces per level or as CSV lines whose leading commas give the depth.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/StringList.h"
#include "pdf/PDFAnalyst.h"

namespace folioscope {

// Appends the lines of the whole outline to `lines` (not cleared first), in document order.
// Raises Exception TMessage::NoAnalyst for no analyzer, TMessage::EncryptedTexts for an
// encrypted file whose texts cannot be read (TPDFAnalyst::TextsReadable) and
// TMessage::BrokenDocument for a broken one, before any line is added. A read error inside the
// outline passes out with the lines added so far kept. The position of the analyzer's stream
// is restored on every way out.
// Each object is listed at most once per call, so /First or /Next cycles end their branch; a
// target that is not in use (free, or listed by no section) gives no line and is not followed.
// A /Title written as a reference is read from the first string of the object it names; a
// title that is neither a string nor such a reference gives an empty title. The modern reading
// also passes over comments (a key inside one is no key) and lists an outline root that the
// catalog writes directly (TPDFAnalyst::OutlinesInCatalog).
//
// `withPages` adds where each bookmark leads: indented, a tab and its page number after the
// title, and when the document has page labels a second tab and the label; as CSV, the page
// number and the label (quoted) as two more fields after the title's. A page or label that is
// not known leaves its field empty. Without it every line is the listing's as always.
void ReadBookmarks(TPDFAnalyst* analyst, bool keepNonAscii, TStringList& lines, bool csvMode,
                   bool withPages = false);

// The same listing handed to `addLine` one line at a time as it is read, so that a caller who
// writes the lines out never holds the whole listing.
using TBookmarkLineSink = std::function<void(std::string line)>;
void ReadBookmarks(TPDFAnalyst* analyst, bool keepNonAscii, const TBookmarkLineSink& addLine,
                   bool csvMode, bool withPages = false);

// Reads the title value at the stream's position (just after /Title) in the form its caller
// needs; the analyzer resolves a title written as a reference.
using TTitleReader = std::function<std::string(TStream& stream, TPDFAnalyst& analyst)>;
// Receives one title with its depth (0 for the top level; -1 for a title on the outline's root
// dictionary itself).
using TTitleSink = std::function<void(int depth, std::string title)>;

// The walk of ReadBookmarks with the same errors, order, depths and cycle rules, each title
// read by `readTitle` and handed to `onTitle` instead of becoming a line.
void WalkBookmarks(TPDFAnalyst* analyst, const TTitleReader& readTitle, const TTitleSink& onTitle);

// Receives one title as TTitleSink does, with the 1-based page its item leads to in document
// order (0 when it leads to no page of this file).
using TPagedTitleSink = std::function<void(int depth, std::string title, int32_t page)>;
// The walk of WalkBookmarks, each item's destination resolved once (PDFDestination.h): the
// first /Dest and the first /A the scan of the item meets are read as they are met, and the
// item's titles are handed over when its scan ends. The page tree is walked once for all.
void WalkBookmarkPages(TPDFAnalyst* analyst, const TTitleReader& readTitle,
                       const TPagedTitleSink& onTitle);

// The text up to its first NUL, CR or LF, with every double quote doubled; no enclosing quotes.
std::string QuoteCSVField(std::string_view text);

}  // namespace folioscope
