// The document report of one analyzed PDF file: fifteen labelled lines and the bookmark listing.
#pragma once

#include "base/StringList.h"
#include "pdf/PDFAnalyst.h"

namespace folioscope {

// Appends the fifteen report lines (code page 932) to `reportLines` and, for a file that is not
// encrypted, the bookmark lines (indented, or CSV lines when `csvMode`; with the page of each
// bookmark and its label when `withPages`) to `bookmarkLines`. The analyzer must hold a
// successfully analyzed file. Raises what ReadBookmarks raises; the report lines are then
// already appended, the bookmark lines read so far kept.
void BuildDocumentReport(TPDFAnalyst& analyst, bool csvMode, TStringList& reportLines,
                         TStringList& bookmarkLines, bool withPages = false);

// The fifteen report lines alone (code page 932), appended to `reportLines`; the outline is not
// read. The analyzer must hold a successfully analyzed file.
void BuildReportLines(TPDFAnalyst& analyst, TStringList& reportLines);

}  // namespace folioscope
