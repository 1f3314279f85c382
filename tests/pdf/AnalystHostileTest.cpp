// Hostile files, each small here (the benchmark runs them at about 10 MB): the answers must be
// the sound ones, whatever the shape once cost in time or memory.
#include <gtest/gtest.h>

#include <string>

#include "AnalystTestSupport.h"
#include "pdf/DocumentInformation.h"
#include "HostileFixtures.h"
#include "pdf/PDFBookMark.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFRect.h"
#include "pdf/PDFScanner.h"
#include "pdf/XmpMetadata.h"

namespace folioscope {
namespace {

using test::AnalystFiles;
using test::HostilePdf;
using test::THostile;

TEST(AnalystHostile, EachShapeGivesTheSoundAnswer) {
  AnalystFiles files;
  const std::string longTitle(kMaxStringBytes, 'T');
  {
    // Every /Length names one object of many tokens: read once, the file loads as usual.
    TPDFAnalyst analyst;
    files.Load(analyst, HostilePdf(THostile::LengthReferences, 3000));
    EXPECT_EQ(analyst.FirstPagesID(), 2);
    EXPECT_EQ(analyst.PageCount(), 1);
    EXPECT_EQ(analyst.FirstPageID(), 3);
    EXPECT_EQ(analyst.ReadIntegerObject(4), 7);
  }
  {
    // A title longer than a PDF string may be is cut at the limit.
    TPDFAnalyst analyst;
    files.Load(analyst, HostilePdf(THostile::InfoTitleReferences, 40000));
    TFolioscope record;
    record.LoadFromAnalyst(&analyst, true);
    EXPECT_EQ(record.Title(), longTitle);
    EXPECT_EQ(record.Author(), "A");
  }
  {
    // Nodes sharing one /Kids array of them all: the page after them is found.
    TPDFAnalyst analyst;
    files.Load(analyst, HostilePdf(THostile::SharedKids, 3000));
    EXPECT_EQ(analyst.FirstPageID(), 3);
    EXPECT_EQ(analyst.MediaBox(), (TPDFRect{0, 0, 100, 200}));
  }
  {
    TPDFAnalyst analyst;
    files.Load(analyst, HostilePdf(THostile::OutlineSharedTitle, 40));
    TStringList lines;
    ReadBookmarks(&analyst, true, lines, false);
    ASSERT_EQ(lines.Count(), 40);
    for (const std::string& line : lines) ASSERT_EQ(line, longTitle);
  }
  {
    // Items without "endobj" each give their own title, not those of the items after them.
    TPDFAnalyst analyst;
    files.Load(analyst, HostilePdf(THostile::OutlineWithoutEndobj, 300));
    TStringList lines;
    ReadBookmarks(&analyst, true, lines, false);
    ASSERT_EQ(lines.Count(), 300);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(lines[i], "Item " + std::to_string(i));
  }
  {
    TPDFAnalyst analyst;
    files.Load(analyst, HostilePdf(THostile::DeepOutline, 3000));
    TStringList lines;
    ReadBookmarks(&analyst, true, lines, true);
    ASSERT_EQ(lines.Count(), 3000);
    EXPECT_EQ(lines[2999], std::string(2999, ',') + "\"Level 2999\",");
  }
}

// XMP under the modern reading: a packet nested beyond the bound gives nothing, a large one
// within the bound its producer; the information dictionary's title stands either way.
TEST(AnalystHostile, XmpPacketsNestedDeepOrLarge) {
  AnalystFiles files;
  struct Case {
    THostile kind;
    int scale;
    const char* producer;
  } cases[] = {
      {THostile::XmpNesting, 3000, ""},
      {THostile::XmpNesting, static_cast<int>(kMaxXmpDepth) - 4, "Xmp"},
      {THostile::XmpLargePacket, 1 << 20, "Xmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    files.Load(analyst, HostilePdf(c.kind, c.scale));
    TFolioscope record;
    record.LoadFromAnalyst(&analyst, true);
    EXPECT_EQ(record.Title(), "Info");
    EXPECT_EQ(record.Producer(), c.producer);
  }
}

TEST(AnalystHostile, ATokenBeyondOneMebibyteIsADamagedFile) {
  AnalystFiles files;
  TPDFAnalyst analyst;
  files.Load(analyst, HostilePdf(THostile::LongToken, static_cast<int>(kMaxTokenLength)));
  EXPECT_EQ(analyst.FirstPagesID(), 2);
  EXPECT_EQ(files.LoadError(HostilePdf(THostile::LongToken, static_cast<int>(kMaxTokenLength) + 1)),
            test::Cp932("このファイルは壊れています"));
}

// Where an object ends: at its "endobj", or else where the next object begins; a table entry
// that points into the middle of an object does not cut that object short.
TEST(AnalystHostile, AnObjectEndsAtTheNextObjectsHeader) {
  test::PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page >>");
  pdf.Object(4, "<< /First 5 0 R >>");
  const int64_t five = pdf.Offset();
  pdf.Entry(5, five);
  pdf.Raw("5 0 obj\n<< /Title 7 0 R /Next 6 0 R >>\n");  // no endobj; object 7 holds no string
  const int64_t six = pdf.Object(6, "<< /Title (Six) >>");
  pdf.Object(7, "42");
  pdf.Object(8, "(not a title)");
  pdf.Entry(9, six + 9);  // inside object 6, on no header
  pdf.Finish("/Root 1 0 R");
  AnalystFiles files;
  TPDFAnalyst analyst;
  files.Load(analyst, pdf.Bytes());
  TStringList lines;
  ReadBookmarks(&analyst, true, lines, false);
  EXPECT_EQ(lines.Join("|"), "|Six");
  EXPECT_EQ(analyst.ObjectSize(5), six - five);
  EXPECT_EQ(analyst.ObjectSize(6), std::string("6 0 obj\n<< /Title (Six) >>\nendobj").size());
}

// The shapes of damaged files that make the modern reading search wider: each ends with the
// sound answer or the program's message, in time linear in the file (bench/hostile.sh).
TEST(AnalystHostile, DamagedShapesGiveTheSoundAnswerWithTheModernReading) {
  AnalystFiles files;
  struct Case {
    THostile kind;
    int scale;
    std::string version;
  };
  const Case cases[] = {
      {THostile::ManyObjectStreams, 3000, "1.5"},
      {THostile::CatalogClaimedOften, 100000, "1.5"},
      {THostile::JunkBeforeHeader, 1 << 20, ""},
      {THostile::HeaderEveryKilobyte, 1000, "1.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    files.Load(analyst, HostilePdf(c.kind, c.scale));
    EXPECT_TRUE(analyst.Repaired());
    EXPECT_EQ(analyst.Version(), c.version);
    EXPECT_EQ(analyst.FirstPagesID(), 2);
    EXPECT_EQ(analyst.PageCount(), 1);
    EXPECT_EQ(analyst.MediaBox(), (TPDFRect{0, 0, 612, 792}));
  }
}

TEST(AnalystHostile, InflatingBeyondTheFilesAllowanceFailsWithTheProgramsMessage) {
  // Items that alternate between two streams of 30 MiB each would inflate one of them per item.
  AnalystFiles files;
  TPDFAnalyst analyst;
  analyst.SetModern(true);
  files.Load(analyst, HostilePdf(THostile::InflatedBookmarks, 40));
  EXPECT_FALSE(analyst.Repaired());
  EXPECT_EQ(analyst.PageCount(), 1);
  TStringList lines;
  try {
    ReadBookmarks(&analyst, true, lines, false);
    ADD_FAILURE() << "listed " << lines.Count() << " items";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), test::Cp932("ストリームが大きすぎます。"));
  }
  // A few items alternate within the allowance and are listed.
  files.Load(analyst, HostilePdf(THostile::InflatedBookmarks, 4));
  lines.Clear();
  ReadBookmarks(&analyst, true, lines, false);
  EXPECT_EQ(lines.Join("|"), "Item 0|Item 1|Item 2|Item 3");
}

}  // namespace
}  // namespace folioscope
