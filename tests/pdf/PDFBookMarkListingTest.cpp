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

const std::string kNoAnalyst =
    "nil\x82\xCD\x91\xE3\x93\xFC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B";
const std::string kEncrypted =
    "\x88\xC3\x8D\x86\x89\xBB\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x83t\x83@\x83" "C\x83\x8B"
    "\x82\xC9\x82\xCD\x91\xCE\x89\x9E\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "B";
const std::string kBroken =
    "\x82\xB1\x82\xCCPDF\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x94j\x91\xB9\x82\xB5\x82\xC4\x82\xA2"
    "\x82\xE9\x82\xA9\x91\xCE\x89\x9E\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x8C`\x8E\xAE\x82\xC5\x82"
    "\xB7\x81" "B";
const std::string kChapterOne = "\x91\xE6" "1\x8F\xCD";  // 第1章

class BookmarkListing : public test::OutlineTest {};

TEST(QuoteCSVField, CutsAtLineEndsAndDoublesQuotes) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"Chapter 1", "Chapter 1"},
      {"say \"hi\"", "say \"\"hi\"\""},
      {"\"", "\"\""},
      {std::string("ab\0cd", 5), "ab"},
      {"ab\rcd", "ab"},
      {"ab\ncd", "ab"},
      {"\ncd", ""},
      {"\x95\x5C\x82\xA0,x", "\x95\x5C\x82\xA0,x"},  // Shift-JIS passes intact, commas too
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteCSVField(c.text), c.expected) << c.text;
}

TEST_F(BookmarkListing, ChaptersAndSectionInBothModes) {
  Load(OutlineFile({
      {4, "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 2 >>"},
      {5, "<< /Title (Chapter 1) /Parent 4 0 R /First 6 0 R /Last 6 0 R /Next 7 0 R "
          "/Dest [3 0 R /Fit] >>"},
      {6, "<< /Title (Section 1.1) /Parent 5 0 R /Dest [3 0 R /XYZ 0 792 0] >>"},
      {7, "<< /Title (Chapter 2) /Parent 4 0 R /Prev 5 0 R >>"},
  }));
  EXPECT_EQ(List(false), (Listing{"Chapter 1", "    Section 1.1", "Chapter 2"}));
  EXPECT_EQ(List(true), (Listing{"\"Chapter 1\",", ",\"Section 1.1\",", "\"Chapter 2\","}));
}

// One titled item, `depth` levels below the root (the items above it have no title of their own,
// so they give no line but still lead to it).
std::string TitleAtDepth(const std::string& title, int depth) {
  Objects objects = {{4, "<< /First 5 0 R >>"}};
  for (int i = 0; i < depth; ++i) {
    objects.push_back({5 + i, "<< /First " + std::to_string(6 + i) + " 0 R >>"});
  }
  objects.push_back({5 + depth, "<< /Title " + title + " >>"});
  return OutlineFile(objects);
}

TEST_F(BookmarkListing, TitleLines) {
  struct Case {
    const char* title;  // as written in the file
    int depth;
    bool csvMode;
    bool keepNonAscii;
    std::string line;
  } cases[] = {
      {"(say \"hi\")", 0, true, false, "\"say \"\"hi\"\"\","},
      {"(say \"hi\")", 0, false, false, "say \"hi\""},
      {"()", 2, false, false, "        "},
      {"()", 2, true, false, ",,"},
      {"()", 0, false, false, ""},
      {"()", 0, true, false, ""},
      {"(Part\\nOne)", 0, true, false, "\"Part\","},
      {"(Part\\nOne)", 1, false, false, "    Part\nOne"},
      {"(\\rPart)", 1, true, false, ","},  // nothing before the line end: no quoted field
      {"(\x82\xA0)", 0, false, false, "??"},
      {"(\x82\xA0)", 0, false, true, "\x82\xA0"},
      {"<FEFF7B2C00317AE0>", 1, false, false, "    " + kChapterOne},
      {"<FEFF7B2C00317AE0>", 1, true, false, ",\"" + kChapterOne + "\","},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " depth " + std::to_string(c.depth) +
                 (c.csvMode ? " csv" : " indented"));
    Load(TitleAtDepth(c.title, c.depth));
    EXPECT_EQ(List(c.csvMode, c.keepNonAscii), Listing{c.line});
  }
}

// Titles written as references to string objects, as pdfTeX and LuaTeX write them.
TEST_F(BookmarkListing, ReferencedTitlesAreReadFromTheirObjects) {
  Load(OutlineFile({
      {4, "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>"},
      {5, "<< /Title 8 0 R /A 10 0 R /Parent 4 0 R /Next 6 0 R /First 7 0 R >>"},
      {6, "<< /Title 9 0 R /A 11 0 R /Parent 4 0 R /Prev 5 0 R >>"},
      {7, "<< /Title 12 0 R /Parent 5 0 R >>"},
      {8, "(Introduction)"},
      {9, "<FEFF7B2C00317AE0>"},
      {10, "<< /S /GoTo /D (section.1) >>"},
      {11, "<< /S /GoTo /D (section.2) >>"},
      {12, "(\\376\\377\\000A\\000\\050)"},
  }));
  EXPECT_EQ(List(false), (Listing{"Introduction", "    A(", kChapterOne}));
  EXPECT_EQ(List(true), (Listing{"\"Introduction\",", ",\"A(\",", "\"" + kChapterOne + "\","}));
}

// Parentheses in titles: a balanced pair belongs to the title; a title left open runs to the end
// of its own item and takes nothing of the next one.
TEST_F(BookmarkListing, ParenthesesInTitles) {
  Load(OutlineFile({
      {4, "<< /First 5 0 R >>"},
      {5, "<< /Title (Chapter (one)) /Next 6 0 R >>"},
      {6, "<< /Next 7 0 R /Title (Open (pair) >>"},
      {7, "<< /Title (Seven\\\\) >>"},
  }));
  EXPECT_EQ(List(true), (Listing{"\"Chapter (one)\",", "\"Open (pair) >>\",", "\"Seven\\\","}));
}

// A title that is neither a string nor a reference that can be followed gives an empty title,
// and the next item keeps its own.
TEST_F(BookmarkListing, TitlesThatAreNotStrings) {
  Load(OutlineFile({
      {4, "<< /First 5 0 R >>"},
      {5, "<< /Title /Untitled /Next 6 0 R >>"},
      {6, "<< /Title 9 0 R /Next 7 0 R >>"},
      {7, "<< /Title 42 /Next 8 0 R >>"},
      {8, "<< /Title (Last) >>"},
      {-9, ""},
  }));
  EXPECT_EQ(List(false), (Listing{"", "", "", "Last"}));
}

TEST_F(BookmarkListing, RefusalsAddNothing) {
  TStringList lines;
  lines.Add("earlier");
  auto expectRefusal = [&](TPDFAnalyst* analyst, const std::string& message) {
    try {
      ReadBookmarks(analyst, false, lines, false);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
    EXPECT_EQ(test::Lines(lines), Listing{"earlier"});
  };
  expectRefusal(nullptr, kNoAnalyst);

  const Objects outline = {{4, "<< /First 5 0 R >>"}, {5, "<< /Title (A) >>"}};
  Load(OutlineFile(outline, "/Encrypt 6 0 R"));
  expectRefusal(&analyst_, kEncrypted);

  EXPECT_THROW(Load("%PDF-1.7\n"), Exception);
  ASSERT_TRUE(analyst_.Broken());
  expectRefusal(&analyst_, kBroken);
}

// No outline to list: no /Outlines, a number beyond the table, or a root object that is free.
// The list is not cleared.
TEST_F(BookmarkListing, NothingToList) {
  const std::string files[] = {
      OutlineFile({{4, "<< /First 5 0 R >>"}, {5, "<< /Title (A) >>"}}, "", ""),
      OutlineFile({{4, "<< /First 5 0 R >>"}, {5, "<< /Title (A) >>"}}, "", "/Outlines 40 0 R"),
      OutlineFile({{-4, ""}, {5, "<< /Title (A) >>"}}),
  };
  for (const auto& bytes : files) {
    Load(bytes);
    TStringList lines;
    lines.Add("earlier");
    ReadBookmarks(&analyst_, false, lines, true);
    EXPECT_EQ(test::Lines(lines), Listing{"earlier"});
  }
  TPDFAnalyst empty;
  TStringList lines;
  EXPECT_NO_THROW(ReadBookmarks(&empty, false, lines, false));
  EXPECT_EQ(lines.Count(), 0);
}

}  // namespace
}  // namespace folioscope

namespace folioscope {
namespace {

// What the modern reading adds to the listing, each file listed in both readings: a comment is
// passed over (a key inside it is no key), and an outline root written in the catalog itself is
// listed (its own title too); the catalog's last /Outlines decides which root is listed.
TEST_F(BookmarkListing, ModernReadingSkipsCommentsAndReadsARootInTheCatalog) {
  struct Case {
    const char* name;
    std::string bytes;
    Listing classic;
    Listing modern;
  } cases[] = {
      {"comment",
       OutlineFile({{4, "<< /First 5 0 R >>"},
                    {5, "<< /Title (A) % /Title (Hidden) /Next 9 0 R\n/First 6 0 R >>"},
                    {6, "<< /Title (B) >>"},
                    {9, "<< /Title (Never) >>"}}),
       {"A", "Hidden", "    B", "Never"},
       {"A", "    B"}},
      {"root in the catalog",
       OutlineFile({{5, "<< /Title (A) /Next 6 0 R /First 7 0 R >>"},
                    {6, "<< /Title (B) >>"},
                    {7, "<< /Title (A.1) >>"}},
                   "", "/Outlines << /Type /Outlines /Title (Root) /First 5 0 R /Count 2 >>"),
       {},
       {"Root", "A", "    A.1", "B"}},
      {"a later reference decides",
       OutlineFile({{5, "<< /Title (Direct) >>"},
                    {8, "<< /First 9 0 R >>"},
                    {9, "<< /Title (Referenced) >>"}},
                   "", "/Outlines << /First 5 0 R >> /Outlines 8 0 R"),
       {"Referenced"},
       {"Referenced"}},
      {"a later root in the catalog decides",
       OutlineFile({{5, "<< /Title (Direct) >>"},
                    {8, "<< /First 9 0 R >>"},
                    {9, "<< /Title (Referenced) >>"}},
                   "", "/Outlines 8 0 R /Outlines << /First 5 0 R >>"),
       {},
       {"Direct"}},
  };
  for (const bool modern : {false, true}) {
    analyst_.SetModern(modern);
    for (const Case& c : cases) {
      Load(c.bytes);
      EXPECT_EQ(List(false), modern ? c.modern : c.classic) << c.name << " modern " << modern;
    }
  }
  // The root written in the catalog is no object: the catalog's number is not given for it.
  analyst_.SetModern(true);
  Load(cases[1].bytes);
  EXPECT_TRUE(analyst_.OutlinesInCatalog());
  EXPECT_EQ(analyst_.OutlinesID(), -1);
  TStringList lines;
  ReadBookmarks(&analyst_, false, lines, true, true);
  EXPECT_EQ(test::Lines(lines), (Listing{"\"Root\",,", "\"A\",,", ",\"A.1\",,", "\"B\",,"}));
}

}  // namespace
}  // namespace folioscope
