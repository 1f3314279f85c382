// JSON documents (UTF-8) of one PDF file for scripts: what the analyzer found, the document
// report and the outline as a tree. Values are typed (numbers, booleans, null for what is
// unknown or absent), texts are full Unicode, and the result is always valid JSON whatever
// bytes the file or its path holds. Every document begins with "schemaVersion"; the keys and
// their types are those of doc/json-schema.json (installed with the README).
#pragma once

#include <string>

#include "pdf/PDFAnalyst.h"

namespace folioscope {

// The version of the documents' layout, raised when a key changes its meaning or type (a key
// added leaves it as it is).
inline constexpr int kJsonSchemaVersion = 1;

// How a document is laid out: indented over several lines, or on one line (JSON Lines).
enum class TJsonLayout { Indented, OneLine };

// The analyzer's properties (the fields of the structure command). No trailing line end.
std::string StructureJson(const TPDFAnalyst& analyst, TJsonLayout layout);

// The values of the fifteen report lines of an analyzed file, named after `path` (a native
// path): the information texts decoded to Unicode, the dates as written and in ISO 8601, the
// paper size in millimetres and in points. An encrypted file's information values are null.
// Under the modern reading, values the information dictionary lacks come from the XMP
// metadata, and "sources" (where each value present came from) and "xmp" (the XMP values
// found, or null) follow the other fields. Raises what ReadInformationText raises.
std::string ReportJson(TPDFAnalyst& analyst, const std::string& path, TJsonLayout layout);

// The outline of an analyzed file as a tree of titles (each {"title", "children"}), named after
// `path`; `withPages` adds to every item "page" (its 1-based page, or null) and "pageLabel"
// (the label the document prints on it, or null). Raises what WalkBookmarks raises.
std::string BookmarksJson(TPDFAnalyst& analyst, const std::string& path, TJsonLayout layout,
                          bool withPages = false);

// A file that could not be analysed: its path and the program's message (code page 932).
std::string ErrorJson(const std::string& path, const std::string& cp932Message, TJsonLayout layout);

}  // namespace folioscope
