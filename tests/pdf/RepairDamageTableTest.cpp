// Damaged copies of two sound documents, as downloads, editors and writers leave them: each must
// give the sound page count with the modern reading, and none is read without it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnalystTestSupport.h"
#include "pdf/PDFBookMark.h"
#include "pdf/PDFRect.h"
#include "RepairCases.h"

namespace folioscope {
namespace {

using test::AnalystFiles;
using test::PdfBuilder;
using test::ReplaceFirst;

// The layout of files rewritten by qpdf and similar libraries: the catalog, the page tree and
// the three pages in an object stream near the start, then the large objects (content streams,
// the information dictionary), and the cross-reference stream at the end.
std::string StreamLayoutDocument() {
  PdfBuilder pdf("1.5");
  pdf.Compressed(1, "<< /Type /Catalog /Pages 2 0 R >>", 10);
  pdf.Compressed(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", 10);
  for (const int n : {3, 4, 5}) {
    pdf.Compressed(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                          std::to_string(n + 3) + " 0 R >>", 10);
  }
  pdf.ObjectStream(10);
  for (const int n : {6, 7, 8}) {
    pdf.Stream(n, "", std::string(2000, 'x') + " BT (page) Tj ET");
  }
  pdf.Object(9, "<< /Title (Stream layout) >>");
  pdf.End(pdf.XrefStream(11, "/Size 12 /Root 1 0 R /Info 9 0 R"));
  return pdf.Bytes();
}

std::string Cut(const std::string& bytes, int percent) {
  return bytes.substr(0, bytes.size() * static_cast<size_t>(percent) / 100);
}

// The digits after the last startxref overwritten: every object keeps its place.
std::string StartxrefCorrupt(std::string bytes) {
  const size_t digits = bytes.rfind("startxref") + 10;
  for (size_t at = digits; bytes[at] != '\n'; ++at) bytes[at] = 'x';
  return bytes;
}

struct TableCase {
  std::string name;
  std::string bytes;
  int32_t pageCount;
  bool repaired;
  std::string version;
  int32_t rootID = 1;
};

std::vector<TableCase> TableCases() {
  const std::string streams = StreamLayoutDocument();
  const std::string classic = test::SoundDocument();
  std::vector<TableCase> cases;
  cases.push_back({"StreamLayoutSound", streams, 3, false, "1.5"});
  for (const int percent : {25, 50, 75, 90, 99}) {
    cases.push_back({"StreamLayoutCutAt" + std::to_string(percent), Cut(streams, percent), 3, true, "1.5"});
  }
  cases.push_back({"StreamLayoutStartxrefCorrupt", StartxrefCorrupt(streams), 3, true, "1.5"});
  cases.push_back({"ClassicStartxrefCorrupt", StartxrefCorrupt(classic), 2, true, "1.4"});
  // Cut inside the second page, and inside the first page's media box: the page tree stands.
  cases.push_back({"ClassicCutInsideTheLastPage",
                   classic.substr(0, classic.find("/MediaBox [0 0 612")), 2, true, "1.4"});
  cases.push_back({"ClassicCutInsideTheFirstPagesBox",
                   classic.substr(0, classic.find("595 842]")), 2, true, "1.4"});
  // Headers: a newer version is read as written; a missing or mangled one is damage, and the
  // version is the catalog's /Version, else unknown.
  cases.push_back({"Version19", ReplaceFirst(classic, "%PDF-1.4", "%PDF-1.9"), 2, false, "1.9"});
  cases.push_back({"Version21", ReplaceFirst(streams, "%PDF-1.5", "%PDF-2.1"), 3, false, "2.1"});
  cases.push_back({"LowerCaseHeader", ReplaceFirst(classic, "%PDF-1.4", "%pdf-1.4"), 2, true, ""});
  cases.push_back({"MangledHeader", ReplaceFirst(classic, "%PDF-1.4", "%PDX-1.4"), 2, true, ""});
  cases.push_back({"NoMinorVersion", ReplaceFirst(classic, "%PDF-1.4", "%PDF-1  "), 2, true, ""});
  cases.push_back({"VersionNotANumber", ReplaceFirst(streams, "%PDF-1.5", "%PDF-1.x"), 3, true, ""});
  cases.push_back({"NoHeader", ReplaceFirst(classic, "%PDF-1.4\n", ""), 2, true, ""});
  cases.push_back({"MangledHeaderCatalogVersion",
                   ReplaceFirst(ReplaceFirst(classic, "%PDF-1.4", "%PDX-1.4"), "/Type /Catalog",
                                "/Type /Catalog /Version /1.6"),
                   2, true, "1.6"});
  cases.push_back({"JunkBeforeTheHeader", std::string(500, 'j') + "\n" + streams, 3, false, "1.5"});
  // Object streams named as containers by the cross-reference stream, whatever /Type says.
  cases.push_back({"ObjectStreamOfAnotherType", ReplaceFirst(streams, "/Type /ObjStm", "/Type /ObjStX"),
                   3, false, "1.5"});
  cases.push_back({"ObjectStreamWithoutType", ReplaceFirst(streams, "/Type /ObjStm", "             "),
                   3, false, "1.5"});
  {
    // The catalog lost with the file's end: the page tree's root still gives the pages.
    PdfBuilder pdf;
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R >>");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const std::string bytes = pdf.Bytes();
    cases.push_back({"CatalogCutOff", bytes.substr(0, bytes.rfind("1 0 obj") + 12), 2, true, "1.4", -1});
  }
  return cases;
}

TEST(RepairDamageTable, EachDamagedCopyGivesTheSoundPageCount) {
  AnalystFiles files;
  for (const TableCase& damage : TableCases()) {
    SCOPED_TRACE(damage.name);
    TPDFAnalyst analyst;
    EXPECT_NE(files.LoadError(damage.bytes), "") << "read without the option";
    analyst.SetModern(true);
    files.Load(analyst, damage.bytes);
    EXPECT_EQ(analyst.PageCount(), damage.pageCount);
    EXPECT_EQ(analyst.Repaired(), damage.repaired);
    EXPECT_EQ(analyst.Version(), damage.version);
    EXPECT_EQ(analyst.RootID(), damage.rootID);
    EXPECT_FALSE(analyst.Broken());
  }
}

TEST(RepairDamageTable, TheLaterCatalogWinsBetweenTheFileAndItsObjectStreams) {
  // A catalog written in the file, then an update whose object stream holds a newer one (with
  // another page tree); the end is cut off. Then the other way round.
  for (const bool streamLast : {true, false}) {
    SCOPED_TRACE(streamLast);
    PdfBuilder pdf("1.5");
    const auto inFile = [&] {
      pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
      pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
      pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    };
    const auto inStream = [&] {
      pdf.Compressed(5, "<< /Type /Catalog /Pages 6 0 R >>", 8);
      pdf.Compressed(6, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>", 8);
      pdf.Compressed(7, "<< /Type /Page /Parent 6 0 R >>", 8);
      pdf.ObjectStream(8);
    };
    if (streamLast) {
      inFile();
      inStream();
    } else {
      inStream();
      inFile();
    }
    pdf.Raw("9 0 obj\n<< /Type /XRef /Size 10 /Root 5 0 R /Info 4 0 R /W [1 2 1] /Len");
    AnalystFiles files;
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    files.Load(analyst, pdf.Bytes());
    EXPECT_TRUE(analyst.Repaired());
    EXPECT_EQ(analyst.RootID(), streamLast ? 5 : 1);
    EXPECT_EQ(analyst.PageCount(), streamLast ? 2 : 1);
  }
}

TEST(RepairDamageTable, InfoComesFromAnySurvivingTrailer) {
  // A first-page trailer (as linearized files have) names /Info; the document's own
  // cross-reference stream at the end names /Root only, and its data is cut off; the catalog
  // sits in an object stream.
  PdfBuilder pdf("1.5");
  pdf.Object(4, "<< /Title (Kept) >>");
  pdf.Raw("trailer\n<< /Size 12 /Info 4 0 R >>\n");
  pdf.Compressed(1, "<< /Type /Catalog /Pages 2 0 R >>", 10);
  pdf.Compressed(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", 10);
  pdf.Compressed(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>", 10);
  pdf.ObjectStream(10);
  pdf.Raw("11 0 obj\n<< /Type /XRef /Size 12 /Root 1 0 R /W [1 2 1] /Length 40 >>\nstream\n\x01\x00");
  AnalystFiles files;
  TPDFAnalyst analyst;
  analyst.SetModern(true);
  files.Load(analyst, pdf.Bytes());
  EXPECT_TRUE(analyst.Repaired());
  EXPECT_EQ(analyst.RootID(), 1);
  EXPECT_EQ(analyst.InfoID(), 4);
  EXPECT_EQ(analyst.PageCount(), 1);
}

// Letters and digits that deflate hardly shrinks, so that the compressed data of an object
// stream has the objects in it spread over its whole length.
std::string Filler(size_t size, unsigned seed) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text(size, ' ');
  for (char& c : text) {
    seed = seed * 1103515245u + 12345u;
    c = kAlphabet[(seed >> 16) % kAlphabet.size()];
  }
  return text;
}

TEST(RepairDamageTable, AnObjectStreamCutByTheFilesEndGivesTheObjectsItHoldsWhole) {
  // The catalog is written in the file; the page tree's root, its two pages and a long
  // dictionary sit in an object stream whose data the file's end cuts, at every 1/20 of it:
  // what the data inflates to up to the cut gives the objects it holds whole, and no other.
  const std::vector<std::pair<int, std::string>> held = {
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /PieceInfo (" + Filler(3000, 1) + ") >>"},
      {5, "<< /Producer (" + Filler(3000, 2) + ") >>"},
  };
  for (const int columns : {0, 16}) {
    PdfBuilder pdf("1.5");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (const auto& [n, body] : held) pdf.Compressed(n, body, 9);
    test::ObjectStreamOptions options;
    options.columns = columns;  // PNG rows: only whole rows are undone
    const int64_t stream = pdf.ObjectStream(9, options);
    pdf.End(pdf.XrefStream(10, "/Size 11 /Root 1 0 R"));
    const std::string sound = pdf.Bytes();
    const size_t dataStart = sound.find("stream\n", static_cast<size_t>(stream)) + 7;
    const size_t dataEnd = sound.find("\nendstream", dataStart);
    int withoutTheLast = 0;
    AnalystFiles files;
    for (int twentieth = 1; twentieth < 20; ++twentieth) {
      const size_t cut = dataStart + (dataEnd - dataStart) * static_cast<size_t>(twentieth) / 20;
      SCOPED_TRACE("columns " + std::to_string(columns) + ", cut at " + std::to_string(twentieth) + "/20");
      TPDFAnalyst analyst;
      analyst.SetModern(true);
      try {
        files.Load(analyst, sound.substr(0, cut));
      } catch (const Exception& e) {
        // Only a cut before the page tree's root is whole may leave the document unread.
        EXPECT_LT(twentieth, 5);
        EXPECT_EQ(e.Message(), test::Cp932("オブジェクトIDが不正です。"));
        continue;
      }
      EXPECT_TRUE(analyst.Repaired());
      EXPECT_EQ(analyst.PageCount(), 2);
      EXPECT_EQ(analyst.FirstPageID(), 3);
      EXPECT_EQ(RectWidth(analyst.MediaBox()), 595);
      for (const auto& [n, body] : held) {
        if (!analyst.IsObjectInUse(n)) continue;
        EXPECT_EQ(analyst.ContainerOf(n), 9);
        const std::optional<std::string> bytes = analyst.ReadObjectBytes(n, analyst.ObjectSize(n));
        ASSERT_TRUE(bytes.has_value());
        EXPECT_NE(bytes->find(body), std::string::npos) << "object " << n << " is cut";
      }
      withoutTheLast += !analyst.IsObjectInUse(5);
    }
    // Most cuts fall in the last two objects: those were read without them.
    EXPECT_GE(withoutTheLast, 10);
  }
}

TEST(RepairDamageTable, AnObjectCutByTheFilesEndGivesWhatItHolds) {
  // The last outline item loses its end with the file's: both titles are listed.
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, "<< /Type /Outlines /First 5 0 R /Count 2 >>");
  pdf.Object(5, "<< /Title (One) /Parent 4 0 R /Next 6 0 R >>");
  pdf.Raw("6 0 obj\n<< /Title (Two) /Parent 4 0 R /Dest [3 0 R /Fit] /Bla");
  AnalystFiles files;
  TPDFAnalyst analyst;
  analyst.SetModern(true);
  files.Load(analyst, pdf.Bytes());
  EXPECT_TRUE(analyst.Repaired());
  TStringList lines;
  ReadBookmarks(&analyst, true, lines, false);
  EXPECT_EQ(lines.Join("|"), "One|Two");
}

}  // namespace
}  // namespace folioscope
