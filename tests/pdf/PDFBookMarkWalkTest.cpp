/*
 * Checks the order, indentation and stopping points of the bookmark listing. Each test builds a
 * small outline file with OutlineFile or PdfBuilder, loads it through the OutlineTest fixture and
 * compares the lines ReadBookmarks gives. The table covers cycles, free or unlisted targets,
 * repeated keys and untitled items. Other tests check that the stream position survives a listing,
 * that a read error keeps lines already added, and that chains thousands of items long or deep
 * still list in full. Indented mode adds four spaces per level; CSV mode adds one leading comma
 * per level and writes the title quoted and followed by a comma.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Errors.h"
#include "pdf/PDFBookMark.h"
#include "PDFBookMarkTestSupport.h"

namespace folioscope {
namespace {

using test::Objects;
using test::OutlineFile;
using Listing = std::vector<std::string>;

// Adds nothing to OutlineTest; it only gives these tests their suite name.
class BookmarkWalk : public test::OutlineTest {};

// The order of the lines and what ends a branch. Every case has its root at object 4.
TEST_F(BookmarkWalk, OrderAndBranchEnds) {
  // One table row: a label for the trace, the objects added after the one-page document, and the
  // indented listing expected.
  struct Case {
    const char* name;
    Objects objects;
    Listing lines;
  } cases[] = {
      {"a /Next beyond the table ends the level",
       {{4, "<< /First 5 0 R >>"}, {5, "<< /Title (A) /Next 99 0 R >>"}},
       {"A"}},
      {"a /First cycle ends the branch",
       {{4, "<< /First 5 0 R >>"},
        {5, "<< /Title (A) /First 6 0 R >>"},
        {6, "<< /Title (B) /First 5 0 R >>"}},
       {"A", "    B"}},
      {"a /Next cycle ends the level",
       {{4, "<< /First 5 0 R >>"},
        {5, "<< /Title (A) /Next 6 0 R >>"},
        {6, "<< /Title (B) /Next 5 0 R >>"}},
       {"A", "B"}},
      {"an item naming itself is listed once",
       {{4, "<< /First 5 0 R >>"}, {5, "<< /Title (A) /First 5 0 R /Next 5 0 R >>"}},
       {"A"}},
      {"free and unlisted targets give nothing, the rest follows",
       {{4, "<< /First 5 0 R >>"},
        {5, "<< /Title (A) /First 6 0 R /Next 7 0 R >>"},
        {-6, ""},
        {7, "<< /Title (C) /First 8 0 R /Next 9 0 R >>"},  // 8: no section lists it
        {9, "<< /Title (D) >>"}},
       {"A", "C", "D"}},
      {"several /First and /Next: all children, then all siblings, each in order",
       {{4, "<< /First 5 0 R >>"},
        {5, "<< /Next 8 0 R /First 6 0 R /Title (A) /Next 9 0 R /First 7 0 R >>"},
        {6, "<< /Title (B) >>"},
        {7, "<< /Title (C) >>"},
        {8, "<< /Title (D) >>"},
        {9, "<< /Title (E) >>"}},
       {"A", "    B", "    C", "D", "E"}},
      {"an item without a title still leads to its children and siblings",
       {{4, "<< /First 5 0 R >>"},
        {5, "<< /First 6 0 R /Next 7 0 R >>"},
        {6, "<< /Title (B) >>"},
        {7, "<< /Title (C) >>"}},
       {"    B", "C"}},
      {"a title of the root is listed without indentation",
       {{4, "<< /Title (Root) /First 5 0 R >>"}, {5, "<< /Title (A) >>"}},
       {"Root", "A"}},
      {"an item reached twice is listed the first time only",
       {{4, "<< /First 5 0 R >>"},
        {5, "<< /Title (A) /First 7 0 R /Next 6 0 R >>"},
        {6, "<< /Title (B) /First 7 0 R >>"},
        {7, "<< /Title (C) >>"}},
       {"A", "    C", "B"}},
      {"keys inside the string of another key are not read",
       {{4, "<< /First 5 0 R >>"},
        {5, "<< /Dest (x /Title \\(no\\) /First 6 0 R) /Title (A) >>"},
        {6, "<< /Title (B) >>"}},
       {"A"}},
      {"values that are not object numbers are passed over",
       {{4, "<< /First 5 0 R >>"},
        {5, "<< /Title (A) /First /None /Next -1 0 R /Next 6 0 R >>"},
        {6, "<< /Title (B) >>"}},
       {"A", "B"}},
  };
  // Every case is loaded into the same analyst_ and listed in indented mode; SCOPED_TRACE ties any
  // failure to the case name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(OutlineFile(c.objects));
    EXPECT_EQ(List(false), c.lines);
  }
}

// The listing leaves the file where it found it, also when it fails.
TEST_F(BookmarkWalk, KeepsTheFilePosition) {
  // The title of item 5 is a reference to object 6, which holds the string, so the title is read
  // from an object other than the item's own.
  Load(OutlineFile({{4, "<< /First 5 0 R >>"},
                    {5, "<< /Title 6 0 R /Next 7 0 R >>"},
                    {6, "(A)"},
                    {7, "<< /Title (B) >>"}}));
  // Any set position works here, because the check below compares against the same value.
  analyst_.Stream()->SetPosition(17);
  // In CSV mode a top-level title has no leading comma, is quoted, and is followed by one comma.
  EXPECT_EQ(List(true), (Listing{"\"A\",", "\"B\","}));
  EXPECT_EQ(analyst_.Stream()->Position(), 17);
}

// A file that ends inside an outline object: the read error passes out, the lines listed before
// it stay, and the file position is restored.
TEST_F(BookmarkWalk, ReadErrorAtTheEndOfTheFileKeepsEarlierLines) {
  // Built by hand instead of through OutlineFile, so that object 6 can be left unterminated.
  test::PdfBuilder pdf;
  test::AddOnePage(pdf, "/Outlines 4 0 R");
  pdf.Object(4, "<< /First 5 0 R >>");
  pdf.Object(5, "<< /Title (A) /Next 6 0 R >>");
  // The table entry for 6 is the current offset, so it points at the raw header written next.
  pdf.Entry(6, pdf.Offset());
  pdf.Raw("6 0 obj\n<< /Title (B) /Next 7 0 R\n");  // never closed: the scan runs to the end
  pdf.Finish("/Root 1 0 R");
  Load(pdf.Bytes());

  // The list already holds a line, to show that ReadBookmarks appends to what the caller passed
  // and keeps it even when it throws.
  TStringList lines;
  lines.Add("earlier");
  analyst_.Stream()->SetPosition(23);
  // B still appears in the lines although reading object 6 fails, so its title is added before the
  // failing read ends the walk.
  EXPECT_THROW(ReadBookmarks(&analyst_, false, lines, false), EReadError);
  EXPECT_EQ(test::Lines(lines), (Listing{"earlier", "A", "B"}));
  EXPECT_EQ(analyst_.Stream()->Position(), 23);
}

// A chain of `count` items, each the /Next (or the /First) of the one before.
std::string Chain(int count, const char* link) {
  test::PdfBuilder pdf;
  test::AddOnePage(pdf, "/Outlines 4 0 R");
  pdf.Object(4, "<< /First 5 0 R >>");
  // Item i is object 5 + i and links to object 6 + i, the next item; the last item has no link.
  // With count 3 and /Next the chain is 5 → 6 → 7, titled Item 0 to Item 2.
  for (int i = 0; i < count; ++i) {
    std::string body = "<< /Title (Item " + std::to_string(i) + ")";
    if (i + 1 < count) body += std::string(" ") + link + " " + std::to_string(6 + i) + " 0 R";
    pdf.Object(5 + i, body + " >>");
  }
  pdf.Finish("/Root 1 0 R");
  return pdf.Bytes();
}

// Five thousand siblings, all at the top level: every one is listed, in chain order and without
// indentation.
TEST_F(BookmarkWalk, LongSiblingChain) {
  constexpr int kCount = 5000;
  Load(Chain(kCount, "/Next"));
  const Listing lines = List(false);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(lines[i], "Item " + std::to_string(i));
}

// Three thousand levels of /First put item i at depth i. Both listings are taken from the same
// loaded file, one after the other.
TEST_F(BookmarkWalk, DeeplyNestedOutline) {
  constexpr int kCount = 3000;
  Load(Chain(kCount, "/First"));
  const Listing indented = List(false);
  const Listing csv = List(true);
  ASSERT_EQ(indented.size(), static_cast<size_t>(kCount));
  ASSERT_EQ(csv.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    const std::string title = "Item " + std::to_string(i);
    // For i = 2 the indented line is eight spaces then Item 2; the CSV line is two commas, then
    // Item 2 in quotes, then a comma.
    ASSERT_EQ(indented[i], std::string(4 * static_cast<size_t>(i), ' ') + title);
    ASSERT_EQ(csv[i], std::string(static_cast<size_t>(i), ',') + "\"" + title + "\",");
  }
}

}  // namespace
}  // namespace folioscope
