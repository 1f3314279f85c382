// Small PDF files shared by the report and batch tests, each showing one kind of document the
// report must present: full information with an outline, encrypted, Japanese texts, no
// information dictionary, no page count, no media box, a title with quotes and a line break,
// and one that is not a PDF file at all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/CodePage932.h"

namespace folioscope::test {

// UTF-8 text as the code page 932 bytes the batch run writes.
inline std::string Cp(const std::string& utf8) { return Utf8ToCp932(utf8); }

struct ReportFixture {
  std::string name;   // file name, also the case name
  std::string bytes;  // the whole file
};

// Title, subject, author, keywords, creator, producer and both dates; A4, two pages, version
// 1.3, tagged; an outline of Chapter 1 (with Section 1.1) and Chapter 2. Exactly 12,345 bytes.
ReportFixture FullInfoPdf();
// The same information and outline behind a trailer /Encrypt.
ReportFixture EncryptedPdf();
// A UTF-16 title (日本語), an author in code page 932 bytes (日本), and the same two kinds of
// bookmark title.
ReportFixture JapanesePdf();
// No /Info; a landscape [0 0 842 595] box; the only cross-reference section at byte 173, so
// the file counts as optimized for web view.
ReportFixture NoInfoWebPdf();
// A page-tree root without /Count.
ReportFixture NoPageCountPdf();
// A page without /MediaBox and no ancestor with one.
ReportFixture NoMediaBoxPdf();
// A title with double quotes and an escaped line break, a subject holding only quotes.
ReportFixture QuotesAndBreakPdf();
// Bytes that are not a PDF file.
ReportFixture NotAPdf();
// An outline whose second item runs into the end of the file without "endobj".
ReportFixture TruncatedOutlinePdf();

// A catalog whose `references` /Length keys all name object 4, which holds `tokens` name
// tokens before its number: an analyzer that reads the target again for every reference
// spends references x tokens steps on it (hours for 100,000 x 200,000).
ReportFixture HostilePdf(int references, int tokens);

// The whole content of a file (empty when it cannot be read).
std::string ReadAll(const std::filesystem::path& path);
// The lines of a CR LF text; fails the test when the last line has no CR LF.
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace folioscope::test
