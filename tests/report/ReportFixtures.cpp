/*
 * Builds the in-memory PDF fixtures that the report tests share. Most of them go through the local
 * Document helper, which uses PdfBuilder to write a fixed catalog, page tree and page, an optional
 * information dictionary and an optional three-item outline, and ends with one cross-reference
 * table. Fixtures that need exact byte positions take extra steps: FullInfoOfSize pads after the
 * header until the file reaches a target size, and NoInfoWebPdf builds twice so its table can hold
 * offsets known only after the first pass. ReadAll and CrLfLines help tests read back the files
 * the program writes.
 */
#include "ReportFixtures.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "PdfBuilder.h"

namespace folioscope::test {

namespace {

// An information dictionary with every standard key; its two dates carry a +09'00' offset and a Z
// suffix.
constexpr const char* kFullInfo =
    "<< /Title (Plain Title) /Subject (Sub) /Author (Ann) /Keywords (k1, k2) /Creator (Writer) "
    "/Producer (Maker 1.0) /CreationDate (D:20030405060708+09'00') /ModDate (D:20040101120000Z) >>";

// Catalog 1, pages 2 (with `count`), page 3 (with `mediaBox`), info 4 when given, outline 5-8
// when asked for.
std::string Document(const std::string& version, const std::string& info, bool outline,
                     const std::string& trailerExtra, const std::string& padding = "",
                     const std::string& pageCount = "/Count 2",
                     const std::string& mediaBox = "/MediaBox [0 0 595 842]",
                     const std::string& catalogExtra = "") {
  PdfBuilder pdf(version);
  pdf.Raw(padding);
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra +
                    (outline ? " /Outlines 5 0 R" : "") + " >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] " + pageCount + " >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R " + mediaBox + " >>");
  // An empty info leaves out both object 4 and the /Info key in the trailer.
  if (!info.empty()) pdf.Object(4, info);
  if (outline) {
    pdf.Object(5, "<< /Type /Outlines /First 6 0 R /Count 3 >>");
    pdf.Object(6, "<< /Title (Chapter 1) /Parent 5 0 R /First 7 0 R /Next 8 0 R >>");
    pdf.Object(7, "<< /Title (Section 1.1) /Parent 6 0 R >>");
    pdf.Object(8, "<< /Title (Chapter 2) /Parent 5 0 R /Prev 6 0 R >>");
  }
  // /Size 9 covers objects 0 to 8 even when object 4 or the outline objects 5 to 8 are absent.
  pdf.Finish("/Size 9 /Root 1 0 R" + std::string(info.empty() ? "" : " /Info 4 0 R") + " " +
             trailerExtra);
  return pdf.Bytes();
}

// The full document padded with a comment after the header until it is exactly `size` bytes.
std::string FullInfoOfSize(size_t size) {
  std::string padding;
  // Each attempt adds the remaining shortfall to the padding. A retry is needed because moving the
  // objects can change the number of digits in the startxref offset. Example: at 12,000 bytes
  // without padding, 345 bytes are missing, so the padding becomes "%" plus 343 x's plus a
  // newline, which is 345 bytes.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string bytes = Document("1.3", kFullInfo, true, "", padding, "/Count 2",
                                       "/MediaBox [0 0 595 842]", "/StructTreeRoot 3 0 R");
    if (bytes.size() == size) return bytes;
    const auto missing = static_cast<int64_t>(size) - static_cast<int64_t>(bytes.size());
    const auto length = static_cast<int64_t>(padding.size()) + missing;
    // The comment line costs 2 bytes beyond its x's. A shortfall under 2 bytes from no padding
    // therefore leaves the padding empty, and eight attempts without an exact match throw.
    padding = length >= 2 ? "%" + std::string(static_cast<size_t>(length - 2), 'x') + "\n" : "";
  }
  throw std::logic_error("cannot pad the fixture");
}

}  // namespace

// 12,345 is the exact size that FullInfoPdf promises in its declaration.
ReportFixture FullInfoPdf() { return {"full.pdf", FullInfoOfSize(12345)}; }

ReportFixture EncryptedPdf() {
  // The trailer names object 9, which the file does not contain; /Size 9 stops at object 8.
  return {"encrypted.pdf", Document("1.4", kFullInfo, true, "/Encrypt 9 0 R")};
}

ReportFixture JapanesePdf() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // 日本語 as UTF-16BE; 日本 as code page 932 bytes.
  pdf.Object(4, "<< /Title <FEFF65E5672C8A9E> /Author (\x93\xfa\x96\x7b) >>");
  pdf.Object(5, "<< /Type /Outlines /First 6 0 R >>");
  pdf.Object(6, "<< /Title <FEFF3057304A308A> /Next 7 0 R >>");  // しおり
  pdf.Object(7, "<< /Title (\x93\xfa\x96\x7b) >>");
  pdf.Finish("/Size 8 /Root 1 0 R /Info 4 0 R");
  return {"japanese.pdf", pdf.Bytes()};
}

ReportFixture NoInfoWebPdf() {
  // The objects follow the only section, which stands at byte 173; a first pass finds their
  // offsets, which have a fixed width in the table, so the second pass lays out the same.
  std::string bytes;
  // Only indexes 1 to 3 are used. On the first pass they are zeros, which take the same fixed
  // width in the table as real offsets.
  int64_t offsets[4] = {0, 0, 0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    PdfBuilder pdf("1.4");
    // The header "%PDF-1.4\n" is 9 bytes and the comment's % and newline are 2, so the comment
    // line ends at byte 173.
    pdf.Raw("%" + std::string(173 - 9 - 2, 'w') + "\n");
    for (int n = 1; n <= 3; ++n) pdf.Entry(n, offsets[n]);
    // The table comes before the objects it lists, so its offset stays fixed while the object
    // offsets are learned.
    const int64_t xref = pdf.Xref("/Size 4 /Root 1 0 R");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] >>");
    pdf.End(xref);
    for (int n = 1; n <= 3; ++n) offsets[n] = pdf.OffsetOf(n);
    // Guards the byte-173 claim that the fixture's declaration makes.
    if (xref != 173) throw std::logic_error("section not at 173");
    bytes = pdf.Bytes();
  }
  return {"noinfo.pdf", bytes};
}

ReportFixture NoPageCountPdf() {
  // An empty pageCount leaves /Count out of the page-tree root.
  return {"nocount.pdf", Document("1.4", "<< /Title (No count) >>", false, "", "", "")};
}

ReportFixture NoMediaBoxPdf() {
  // An empty mediaBox writes page 3 with no box, and its parent has none either.
  return {"nobox.pdf", Document("1.4", "<< /Title (No box) >>", false, "", "", "/Count 1", "")};
}

ReportFixture QuotesAndBreakPdf() {
  // "\\n" puts a backslash and an n into the file, which is the PDF string escape for a line feed.
  return {"quotes.pdf",
          Document("1.4", "<< /Title (Say \"hi\"\\nthere) /Subject (\"\") >>", false, "")};
}

ReportFixture NotAPdf() { return {"broken.pdf", "This is plain text, not a PDF file.\n"}; }

ReportFixture TruncatedOutlinePdf() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(5, "<< /Type /Outlines /First 6 0 R >>");
  pdf.Object(6, "<< /Title (First) /Next 7 0 R >>");
  // Raw records nothing in the table, so Entry lists object 7 at the offset where its text is
  // about to start.
  pdf.Entry(7, pdf.Offset());
  // The dictionary is never closed with >>, and no endobj follows before the trailer.
  pdf.Raw("7 0 obj\n<< /Title (Second) /Next 6 0 R\n");
  pdf.Finish("/Size 8 /Root 1 0 R");
  return {"truncated.pdf", pdf.Bytes()};
}

ReportFixture HostilePdf(int references, int tokens) {
  std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
  // Each " /Length 4 0 R" is 14 bytes and each "/a " is 3, so both reserves cover the whole text
  // plus a little slack.
  catalog.reserve(static_cast<size_t>(references) * 14 + 64);
  for (int i = 0; i < references; ++i) catalog += " /Length 4 0 R";
  catalog += " >>";
  std::string number;
  number.reserve(static_cast<size_t>(tokens) * 3 + 8);
  for (int i = 0; i < tokens; ++i) number += "/a ";
  number += "7";
  PdfBuilder pdf("1.4");
  pdf.Object(1, catalog);
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, number);
  pdf.Finish("/Size 5 /Root 1 0 R");
  return {"hostile.pdf", pdf.Bytes()};
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reading through istreambuf_iterator keeps every byte. A file that cannot be opened gives an
  // empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty text gives no lines at all.
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF";
      // Text after the last CR LF is still returned as a final line, so a test can report it.
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // Skips both bytes of the CR LF.
    start = end + 2;
  }
  return lines;
}

}  // namespace folioscope::test
