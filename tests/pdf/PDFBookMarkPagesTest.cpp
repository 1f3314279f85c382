// The listing with pages: where each bookmark leads (every destination form), the page map of
// the page tree, the page labels, the line forms, and hostile trees that must end quickly with
// no page or label.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CodePage932.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFBookMark.h"
#include "pdf/PDFPageLabels.h"
#include "PDFBookMarkTestSupport.h"

namespace folioscope {
namespace {

using test::Objects;
using test::PdfBuilder;
using Listing = std::vector<std::string>;

// The pages of the fixtures are objects 10, 11, ... under the page-tree root 2.
constexpr int kFirstPage = 10;

std::string PageRef(int page) { return std::to_string(kFirstPage + page - 1) + " 0 R"; }

// A document of `pages` pages whose catalog 1 names the outline root 4 and adds
// `catalogExtra`, with `objects` after it (a negative number is listed free).
std::string PagedFile(int pages, const std::string& catalogExtra, const Objects& objects) {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R " + catalogExtra + " >>");
  std::string kids;
  for (int i = 1; i <= pages; ++i) kids += PageRef(i) + " ";
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 1; i <= pages; ++i) {
    pdf.Object(kFirstPage + i - 1, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  }
  test::AddObjects(pdf, objects);
  pdf.Finish("/Root 1 0 R");
  return pdf.Bytes();
}

class BookmarkPages : public test::OutlineTest {
 protected:
  Listing ListWithPages(bool csvMode) {
    TStringList lines;
    ReadBookmarks(&analyst_, false, lines, csvMode, true);
    return test::Lines(lines);
  }
};

// One item (object 5, title A) with each form of destination, over five pages.
TEST_F(BookmarkPages, EveryDestinationForm) {
  struct Case {
    const char* name;
    std::string item;  // the item's keys besides its title
    std::string catalog;
    Objects objects;
    int page;  // 0: no page
  } cases[] = {
      {"an explicit array", "/Dest [" + PageRef(3) + " /XYZ 0 792 null]", "", {}, 3},
      {"an explicit array given by reference", "/Dest 20 0 R", "", {{20, "[" + PageRef(2) + " /Fit]"}}, 2},
      {"a name in the catalog's /Dests", "/Dest /Intro", "/Dests << /Intro [" + PageRef(4) + " /Fit] >>", {}, 4},
      {"a name in /Dests by reference, its value a dictionary with /D",
       "/Dest /Intro", "/Dests 20 0 R",
       {{20, "<< /Other [" + PageRef(1) + " /Fit] /Intro << /D [" + PageRef(5) + " /Fit] >> >>"}}, 5},
      {"a name with an escape", "/Dest /In#74ro", "/Dests << /Intro [" + PageRef(2) + " /Fit] >>", {}, 2},
      {"a string in the name tree, through /Kids and /Limits, its value by reference",
       "/Dest (sec.2)", "/Names 20 0 R",
       {{20, "<< /Dests 21 0 R >>"},
        {21, "<< /Kids [22 0 R 23 0 R] >>"},
        {22, "<< /Limits [(a) (m)] /Names [(a) [" + PageRef(1) + " /Fit] (chap.1) 24 0 R] >>"},
        {23, "<< /Limits [(n) (z)] /Names [(sec.1) [" + PageRef(2) + " /Fit] (sec.2) 25 0 R] >>"},
        {24, "[" + PageRef(3) + " /Fit]"},
        {25, "<< /D [" + PageRef(4) + " /XYZ 0 0 0] >>"}},
       4},
      {"a hexadecimal string in a name tree written in the catalog", "/Dest <73656332>",
       "/Names << /Dests << /Names [(sec1) [" + PageRef(1) + "] (sec2) [" + PageRef(5) + "]] >> >>", {}, 5},
      {"a string named nowhere", "/Dest (missing)", "/Names << /Dests << /Names [(sec1) [" + PageRef(1) + "]] >> >>", {}, 0},
      {"a name looked up in the tree when there is no /Dests", "/Dest /sec1",
       "/Names << /Dests << /Names [(sec1) [" + PageRef(3) + "]] >> >>", {}, 3},
      {"/Dests before the name tree", "/Dest (both)",
       "/Dests << /both [" + PageRef(1) + "] >> /Names << /Dests << /Names [(both) [" + PageRef(2) + "]] >> >>",
       {}, 1},
      {"a /GoTo action", "/A << /S /GoTo /D [" + PageRef(2) + " /Fit] >>", "", {}, 2},
      {"a /GoTo action by reference with a named destination", "/A 20 0 R",
       "/Dests << /Intro [" + PageRef(3) + "] >>", {{20, "<< /Type /Action /S /GoTo /D /Intro >>"}}, 3},
      {"/Dest before /A whatever their order", "/A << /S /GoTo /D [" + PageRef(1) + "] >> /Dest [" + PageRef(5) + "]", "", {}, 5},
      {"the named action /FirstPage", "/A << /S /Named /N /FirstPage >>", "", {}, 1},
      {"the named action /LastPage", "/A 20 0 R", "", {{20, "<< /S /Named /N /LastPage >>"}}, 5},
      {"the named action /NextPage depends on the page shown", "/A << /S /Named /N /NextPage >>", "", {}, 0},
      {"a /GoToR action leads to another file", "/A << /S /GoToR /F (other.pdf) /D [0 /Fit] >>", "", {}, 0},
      {"a /URI action", "/A << /S /URI /URI (https://example.org/) >>", "", {}, 0},
      {"a /JavaScript action", "/A << /S /JavaScript /JS (app.alert\\(1\\)) >>", "", {}, 0},
      {"no destination", "", "", {}, 0},
      {"an array that begins with a page number", "/Dest [2 /Fit]", "", {}, 0},
      {"an empty array", "/Dest []", "", {}, 0},
      {"a number", "/Dest 7", "", {}, 0},
      {"a reference to the page-tree node", "/Dest [2 0 R /Fit]", "", {}, 0},
      {"a reference to the catalog", "/Dest [1 0 R /Fit]", "", {}, 0},
      {"a reference beyond the table", "/Dest [999 0 R /Fit]", "", {}, 0},
      {"a reference to a free object", "/Dest [20 0 R /Fit]", "", {{-20, ""}}, 0},
      {"references that name each other", "/Dest 20 0 R", "", {{20, "21 0 R"}, {21, "20 0 R"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Objects objects = {{4, "<< /First 5 0 R >>"}, {5, "<< /Title (A) " + c.item + " >>"}};
    objects.insert(objects.end(), c.objects.begin(), c.objects.end());
    Load(PagedFile(5, c.catalog, objects));
    const std::string page = c.page == 0 ? "" : std::to_string(c.page);
    EXPECT_EQ(ListWithPages(false), Listing{"A\t" + page});
    EXPECT_EQ(ListWithPages(true), Listing{"\"A\"," + page + ","});
  }
}

// The shapes of a name tree's leaf: leaves whose pairs stand whole in the held bytes are read
// there at once, the others pair by pair, with the same names found.
TEST_F(BookmarkPages, NameTreeLeafShapes) {
  std::string many = "[";
  for (int i = 0; i < 5000; ++i) {
    many += "(k" + std::to_string(10000 + i) + ") [" + PageRef(1 + i % 5) + "] ";
  }
  many += "]";
  struct Case {
    const char* name;
    std::string names;  // the leaf's /Names
    const char* lookedUp;
    int page;
  } cases[] = {
      {"string keys and arrays", "[(a) [" + PageRef(1) + "] (b) [" + PageRef(2) + " /XYZ 0 0 null]]", "b", 2},
      {"values by reference", "[(a) 30 0 R (b) 31 0 R]", "b", 4},
      {"a hexadecimal key", "[<61> [" + PageRef(1) + "] (b) [" + PageRef(2) + "]]", "a", 1},
      {"a key that is no string names nothing", "[/a [" + PageRef(1) + "] (b) [" + PageRef(2) + "]]", "/a", 0},
      {"pairs after a key that is no string", "[/a [" + PageRef(1) + "] (b) [" + PageRef(2) + "]]", "b", 2},
      {"a key without a value", "[(a) [" + PageRef(1) + "] (b)]", "a", 1},
      {"a nested dictionary", "[(a) << /D [" + PageRef(3) + "] /X << >> >>]", "a", 3},
      {"a value that cannot be read ends the leaf",
       "[(a) [" + PageRef(1) + "] (b) [" + PageRef(2) + " obj] (c) [" + PageRef(3) + "]]", "c", 0},
      {"more pairs than one held reading takes", many, "k14999", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(PagedFile(5, "/Names 20 0 R",
                   {{4, "<< /First 5 0 R >>"},
                    {5, std::string("<< /Title (A) /Dest (") + c.lookedUp + ") >>"},
                    {20, "<< /Dests 21 0 R >>"},
                    {21, "<< /Names " + c.names + " >>"},
                    {30, "<< /D [" + PageRef(3) + "] >>"},
                    {31, "[" + PageRef(4) + "]"}}));
    const std::string page = c.page == 0 ? "" : std::to_string(c.page);
    EXPECT_EQ(ListWithPages(false), Listing{"A\t" + page});
  }
}

// The line forms: the plain listing's line stays the first part of every line, titles that are
// empty keep their field, unknown pages and labels leave theirs empty, a label with a comma or a
// quote is quoted as a title is.
TEST_F(BookmarkPages, LineForms) {
  Load(PagedFile(3, "/PageLabels << /Nums [1 << /S /D /P (A-\"1\",) >>] >>",
                 {{4, "<< /First 5 0 R >>"},
                  {5, "<< /Title (One) /Dest [" + PageRef(1) + "] /First 6 0 R /Next 7 0 R >>"},
                  {6, "<< /Title () /Dest [" + PageRef(2) + "] >>"},
                  {7, "<< /Title (Three) /Dest [" + PageRef(3) + "] /Next 8 0 R >>"},
                  {8, "<< /Title (Nowhere) >>"}}));
  EXPECT_EQ(List(false), (Listing{"One", "    ", "Three", "Nowhere"}));
  EXPECT_EQ(ListWithPages(false),
            (Listing{"One\t1\t", "    \t2\tA-\"1\",1", "Three\t3\tA-\"1\",2", "Nowhere\t\t"}));
  EXPECT_EQ(List(true), (Listing{"\"One\",", ",", "\"Three\",", "\"Nowhere\","}));
  EXPECT_EQ(ListWithPages(true), (Listing{"\"One\",1,", ",,2,\"A-\"\"1\"\",1\"",
                                          "\"Three\",3,\"A-\"\"1\"\",2\"", "\"Nowhere\",,"}));
  // Without labels the text lines have no second tab.
  Load(PagedFile(2, "", {{4, "<< /First 5 0 R >>"}, {5, "<< /Title (One) /Dest [" + PageRef(2) + "] >>"}}));
  EXPECT_EQ(ListWithPages(false), Listing{"One\t2"});
  EXPECT_EQ(ListWithPages(true), Listing{"\"One\",2,"});
}

// The places of the page map follow the page tree's order, not the object numbers, through
// intermediate nodes, a shared /Kids array, kids that are not pages and a cycle.
TEST_F(BookmarkPages, PageMapFollowsTheTree) {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 14 0 R 4 0 R 99 0 R 2 0 R] /Count 4 >>");
  pdf.Object(3, "<< /Type /Pages /Kids [13 0 R 12 0 R] /Parent 2 0 R >>");
  pdf.Object(4, "<< /Type /Pages /Kids 5 0 R /Parent 2 0 R >>");
  pdf.Object(5, "[11 0 R 3 0 R 6 0 R]");
  pdf.Object(6, "<< /Type /Annot >>");  // a kid that is neither page nor node: nothing
  pdf.Object(11, "<< /Type /Page >>");
  pdf.Object(12, "<< /Type /Page >>");
  pdf.Object(13, "<< /Type /Page >>");
  pdf.Object(14, "<< /Type /Page >>");
  pdf.Finish("/Root 1 0 R");
  Load(pdf.Bytes());
  EXPECT_EQ(analyst_.PageNumber(13), 1);
  EXPECT_EQ(analyst_.PageNumber(12), 2);
  EXPECT_EQ(analyst_.PageNumber(14), 3);
  EXPECT_EQ(analyst_.PageNumber(11), 4);
  for (const int32_t notAPage : {1, 2, 3, 4, 5, 6, 99, -1, 1000}) EXPECT_EQ(analyst_.PageNumber(notAPage), 0) << notAPage;
  EXPECT_EQ(analyst_.PageLeafCount(), 4);
}

// Actions and destinations by reference, read from the bytes the stream keeps from their
// place to the next listed place once the objects opened before them have built the index of
// places (the first item's page map does): the shapes that stand whole there and the ones left
// to opening the object give the same pages.
TEST_F(BookmarkPages, ObjectsReadFromTheKeptBytes) {
  struct Case {
    const char* name;
    std::string action;       // each item's action; PAGE and DEST stand for its page and object 40 + i
    std::string destination;  // object 40 + i when not empty
    int inside;               // > 0: another object is listed this many bytes into each action
  } cases[] = {
      {"a /D array", "<< /S /GoTo /D [PAGE /Fit] >>", "", 0},
      {"/D by reference to a dictionary", "<< /S /GoTo /D DEST >>", "<< /D [PAGE /XYZ 0 0 0] >>", 0},
      {"/D by reference to an array", "<< /S /GoTo /D DEST >>", "[PAGE /Fit]", 0},
      {"a comment after the header", "% note\n<< /S /GoTo /D [PAGE /Fit] >>", "", 0},
      {"a nested dictionary", "<< /S /GoTo /Next << /S /URI >> /D [PAGE] >>", "", 0},
      {"a place without a header inside the action", "<< /S /GoTo /D [PAGE /Fit] >>", "", 12},
  };
  auto fill = [](std::string text, int item) {
    for (const auto& [word, value] : {std::pair<std::string, std::string>{"PAGE", PageRef(item + 2)},
                                      {"DEST", std::to_string(40 + item) + " 0 R"}}) {
      for (size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, word.size(), value);
    }
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
    std::string kids;
    for (int i = 1; i <= 20; ++i) kids += PageRef(i) + " ";
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count 20 >>");
    for (int i = 1; i <= 20; ++i) pdf.Object(kFirstPage + i - 1, "<< /Type /Page /Parent 2 0 R >>");
    pdf.Object(4, "<< /First 5 0 R /Last 7 0 R >>");
    pdf.Object(5, "<< /Title (A) /Parent 4 0 R /Next 6 0 R /A 30 0 R >>");
    pdf.Object(6, "<< /Title (B) /Parent 4 0 R /Prev 5 0 R /Next 7 0 R /A 31 0 R >>");
    pdf.Object(7, "<< /Title (C) /Parent 4 0 R /Prev 6 0 R /A 32 0 R >>");
    for (int item = 0; item < 3; ++item) {
      const int64_t at = pdf.Object(30 + item, fill(c.action, item));
      if (c.inside > 0) pdf.Entry(50 + item, at + c.inside);
      if (!c.destination.empty()) pdf.Object(40 + item, fill(c.destination, item));
    }
    pdf.Finish("/Root 1 0 R");
    Load(pdf.Bytes());
    EXPECT_EQ(ListWithPages(false), (Listing{"A\t2", "B\t3", "C\t4"}));
    // The later items' actions were there to be read without opening them; a listed place
    // inside one cuts its kept bytes there.
    const std::string_view kept = analyst_.KeptObjectBytes(31);
    if (c.inside > 0) {
      EXPECT_EQ(kept.size(), static_cast<size_t>(c.inside));
    } else {
      EXPECT_NE(kept.find(fill(c.action, 1)), std::string_view::npos);
    }
  }
}

// The shapes a page-tree node is scanned in: where the node stands whole in the bytes the
// stream holds, its tokens are taken there, and the object scan takes over at the first one
// that needs more (a comment, a string, a /Length, kids by reference, bytes not held); either
// way the node is read as a token scan reads it. Root 2 is the node; pages are 11 and 12.
struct TNodeShape {
  const char* name;
  std::string root;                  // the body of object 2
  std::vector<int32_t> pagesInOrder;  // the objects given pages 1, 2, ...
};

class PageTreeNodeShapes : public test::OutlineTest,
                           public ::testing::WithParamInterface<TNodeShape> {};

TEST_P(PageTreeNodeShapes, GiveThePagesATokenScanGives) {
  const TNodeShape& shape = GetParam();
  const std::string padding(100000, 'A');  // a name longer than any window of the file
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, shape.root);
  pdf.Object(5, "[11 0 R 12 0 R]");
  pdf.Object(11, "<</Type/Page/Parent 2 0 R>>");
  pdf.Object(12, "<< /Pad /" + padding + " /Type /Page >>");
  pdf.Finish("/Root 1 0 R");
  Load(pdf.Bytes());
  for (size_t i = 0; i < shape.pagesInOrder.size(); ++i) {
    EXPECT_EQ(analyst_.PageNumber(shape.pagesInOrder[i]), static_cast<int32_t>(i + 1)) << i;
  }
  EXPECT_EQ(analyst_.PageLeafCount(), static_cast<int32_t>(shape.pagesInOrder.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PageTreeNodeShapes,
    ::testing::Values(
        TNodeShape{"Plain", "<< /Type /Pages /Kids [11 0 R 12 0 R] /Count 2 >>", {11, 12}},
        TNodeShape{"PageInAComment", "<< /Type /Pages % /Page\n/Kids [12 0 R 11 0 R] >>", {12, 11}},
        TNodeShape{"PageInAString", "<< /Type /Pages /T (x /Page (y) \\) /Page) /Kids [11 0 R 12 0 R] >>",
                   {11, 12}},
        TNodeShape{"PageInStreamData",
                   "<< /Type /Pages /Kids [11 0 R 12 0 R] /Length 10 >>\nstream\n/Page/Page\nendstream",
                   {11, 12}},
        TNodeShape{"KidsByReference", "<< /Type /Pages /Kids 5 0 R >>", {11, 12}},
        // A token "/Page" anywhere makes the node a page, inside its kids too.
        TNodeShape{"PageAmongTheKids", "<< /Type /Pages /Kids [12 0 R /Page 11 0 R] >>", {2}},
        TNodeShape{"TwoKidsArrays", "<< /Kids [12 0 R] /Type /Pages /Kids [11 0 R] >>", {12, 11}},
        TNodeShape{"KidsWithZerosAndSigns", "<< /Kids [012 0 R +11 0 R] >>", {12, 11}},
        TNodeShape{"KidsCutByTheObjectsEnd", "<< /Type /Pages /Kids [11 0 R 12 0 R", {11, 12}},
        // A leaf's usual first tokens, and kids arrays of plain groups, are read from the held
        // bytes at once; whatever differs from them is left to the token scan.
        TNodeShape{"ALeaf", "<< /Type /Page /Kids [11 0 R] >>", {2}},
        TNodeShape{"ALeafWithoutBlanks", "<</Type/Page/Kids [11 0 R]>>", {2}},
        TNodeShape{"ANameThatBeginsWithPage", "<< /Type /PageX /Kids [11 0 R] >>", {11}},
        TNodeShape{"ACommentBeforeTheType", "<< % /Type /Pages\n/Type /Page >>", {2}},
        TNodeShape{"KidsWithTenDigits", "<< /Kids [0000000012 0 R 11 0 R] >>", {12, 11}},
        TNodeShape{"KidsEndingInAGroupCutShort", "<< /Kids [12 0 R 11 0] >>", {12, 11}},
        TNodeShape{"KidsThatAreNoObjects", "<< /Kids [99 0 R 12 0 R 11 0 R] >>", {12, 11}},
        TNodeShape{"LongerThanTheHeldBytes",
                   "<< /Type /Pages /Pad /" + std::string(100000, 'B') + " /Kids [12 0 R 11 0 R] >>",
                   {12, 11}}),
    [](const auto& info) { return std::string(info.param.name); });

// A page tree 10,000 levels deep: the walk is a loop, and the page at the bottom is page 2.
TEST_F(BookmarkPages, DeepPageTree) {
  constexpr int kDepth = 10000;
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  for (int i = 0; i < kDepth; ++i) {
    const int node = 2 + i;
    const std::string next = i + 1 < kDepth ? std::to_string(node + 1) + " 0 R" : "";
    pdf.Object(node, "<< /Type /Pages /Kids [" + std::to_string(kDepth + 2) + " 0 R " + next + "] >>");
  }
  pdf.Object(kDepth + 2, "<< /Type /Page >>");
  pdf.Object(kDepth + 3, "<< /Type /Page >>");
  pdf.Finish("/Root 1 0 R");
  Load(pdf.Bytes());
  EXPECT_EQ(analyst_.PageNumber(kDepth + 2), 1);  // met first, from the root; later meetings pass
  EXPECT_EQ(analyst_.PageLeafCount(), 1);
}

// Each label style with its prefix and start, over ranges that begin mid-document.
TEST_F(BookmarkPages, LabelStyles) {
  struct Case {
    const char* name;
    std::string nums;
    std::vector<std::string> labels;  // of pages 1 to 6; "-" for none
  } cases[] = {
      {"decimal from 1", "0 << /S /D >>", {"1", "2", "3", "4", "5", "6"}},
      {"upper Roman from /St", "0 << /S /R /St 3 >>", {"III", "IV", "V", "VI", "VII", "VIII"}},
      {"lower Roman", "0 << /S /r /St 38 >>", {"xxxviii", "xxxix", "xl", "xli", "xlii", "xliii"}},
      {"upper letters after Z", "0 << /S /A /St 25 >>", {"Y", "Z", "AA", "BB", "CC", "DD"}},
      {"lower letters", "0 << /S /a /St 51 >>", {"yy", "zz", "aaa", "bbb", "ccc", "ddd"}},
      {"a prefix alone", "0 << /P (Cover) >>", {"Cover", "Cover", "Cover", "Cover", "Cover", "Cover"}},
      {"a prefix and a number", "0 << /S /D /P (A-) /St 8 >>", {"A-8", "A-9", "A-10", "A-11", "A-12", "A-13"}},
      {"ranges that begin mid-document", "2 << /S /r >> 4 << /S /D /P (p.) >>",
       {"-", "-", "i", "ii", "p.1", "p.2"}},
      {"a prefix of each range", "0 << /P (a-) /S /D >> 2 << /P (b-) /S /D >> 4 << /P (c-) >>",
       {"a-1", "a-2", "b-1", "b-2", "c-", "c-"}},
      {"keys out of order, the first of a key kept", "4 << /S /A >> 0 << /S /D >> 4 << /S /R >>",
       {"1", "2", "3", "4", "A", "B"}},
      {"a style that is no style gives the prefix", "0 << /S /X /P (x) >>", {"x", "x", "x", "x", "x", "x"}},
      {"/St 0", "0 << /S /D /St 0 >>", {"-", "-", "-", "-", "-", "-"}},
      {"/St negative", "0 << /S /R /St -4 >>", {"-", "-", "-", "-", "-", "-"}},
      {"/St 2^31", "0 << /S /D /St 2147483648 >>", {"-", "-", "-", "-", "-", "-"}},
      {"/St 2^31 - 3 runs out of numbers", "0 << /S /D /St 2147483645 >>",
       {"2147483645", "2147483646", "2147483647", "-", "-", "-"}},
      {"/St not a number, no style", "0 << /St (x) /P (q) >>", {"q", "q", "q", "q", "q", "q"}},
      {"a Roman numeral too long to write", "0 << /S /R /St 988998 >>",
       {std::string(988, 'M') + "CMXCVIII", std::string(988, 'M') + "CMXCIX", "-", "-", "-", "-"}},
      {"a key beyond the pages and a negative key", "9 << /S /R >> -1 << /S /R >> 1 << /S /D >>",
       {"-", "1", "2", "3", "4", "5"}},
      {"a value that is no dictionary", "0 (x) 3 << /S /D >>", {"-", "-", "-", "1", "2", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(PagedFile(6, "/PageLabels << /Nums [" + c.nums + "] >>", {}));
    const TPageLabels labels(analyst_);
    for (int page = 1; page <= 6; ++page) {
      const std::optional<std::string> label = labels.Label(page, TLabelText::Masked);
      EXPECT_EQ(label.value_or("-"), c.labels[static_cast<size_t>(page - 1)]) << "page " << page;
    }
    // Asked backwards, each page still gets its own range's prefix.
    for (int page = 6; page >= 1; --page) {
      const std::optional<std::string> label = labels.Label(page, TLabelText::Masked);
      EXPECT_EQ(label.value_or("-"), c.labels[static_cast<size_t>(page - 1)]) << "page " << page;
    }
  }
}

// A Roman numeral in the thousands, and the longest letters written, at the limit.
TEST(LabelNumber, LongNumbers) {
  EXPECT_EQ(LabelNumber(3999, 'R'), "MMMCMXCIX");
  EXPECT_EQ(LabelNumber(988999, 'r'), std::string(988, 'm') + "cmxcix");
  EXPECT_EQ(LabelNumber(989000, 'r'), "");
  EXPECT_EQ(LabelNumber(26 * 1000, 'a'), std::string(1000, 'z'));
  EXPECT_EQ(LabelNumber(26 * 1000 + 1, 'A'), "");
}

// The number tree through /Kids (a reference to the root, a kid met twice, a cycle), a prefix
// in UTF-16 decoded as every other text, and the same tree when every object sits in object
// streams (the modern reading).
TEST_F(BookmarkPages, LabelTreeAndObjectStreams) {
  const Objects tree = {
      {20, "<< /Kids [21 0 R 22 0 R 21 0 R 20 0 R] >>"},
      {21, "<< /Limits [0 1] /Nums [0 << /S /r >>] >>"},
      {22, "<< /Limits [2 2] /Nums [2 23 0 R] >>"},
      {23, "<< /S /D /P <FEFF7B2C> >>"},  // the prefix 第
  };
  Load(PagedFile(3, "/PageLabels 20 0 R", tree));
  const TPageLabels labels(analyst_);
  EXPECT_EQ(labels.Label(2, TLabelText::Utf8), "ii");
  EXPECT_EQ(labels.Label(3, TLabelText::Utf8), "第1");
  EXPECT_EQ(labels.Label(3, TLabelText::Masked), Utf8ToCp932("第1"));

  PdfBuilder pdf("1.5");
  pdf.Compressed(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageLabels 20 0 R "
                    "/Names << /Dests 24 0 R >> >>", 30);
  pdf.Compressed(2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 >>", 30);
  for (int n = 10; n <= 12; ++n) pdf.Compressed(n, "<< /Type /Page /Parent 2 0 R >>", 30);
  for (const auto& [number, body] : tree) pdf.Compressed(number, body, 30);
  pdf.Compressed(24, "<< /Names [(end) [12 0 R /Fit]] >>", 30);
  pdf.Compressed(4, "<< /First 5 0 R >>", 30);
  pdf.Compressed(5, "<< /Title (A) /Dest [11 0 R] /Next 6 0 R >>", 30);
  pdf.Compressed(6, "<< /Title (B) /Dest (end) >>", 30);
  pdf.ObjectStream(30);
  pdf.End(pdf.XrefStream(31, "/Size 32 /Root 1 0 R"));
  analyst_.SetModern(true);
  Load(pdf.Bytes());
  EXPECT_EQ(ListWithPages(false), (Listing{"A\t2\tii", "B\t3\t" + Utf8ToCp932("第1")}));
}

// Hostile trees end quickly and leave the item without its page or label: a name tree and a
// number tree whose /Kids run 10,000 deep and come back to the root, /Limits that lie, and a
// tree of 200,000 names in one leaf.
TEST_F(BookmarkPages, HostileTrees) {
  constexpr int kDepth = 10000;
  Objects objects = {{4, "<< /First 5 0 R >>"},
                     {5, "<< /Title (Deep) /Dest (deep) /Next 6 0 R >>"},
                     {6, "<< /Title (Lied) /Dest (b) /Next 7 0 R >>"},
                     {7, "<< /Title (Missing) /Dest (none) >>"}};
  for (int i = 0; i < kDepth; ++i) {
    const int node = 100 + i;
    const std::string kid = std::to_string(i + 1 < kDepth ? node + 1 : 100) + " 0 R";
    std::string body = "<< /Limits [(z) (z)] /Kids [" + kid + "]";
    if (i + 1 == kDepth) body += " /Names [(b) [" + PageRef(2) + "] (deep) [" + PageRef(3) + "]]";
    objects.push_back({node, body + " >>"});
  }
  std::string nums;
  for (int i = 0; i < kDepth; ++i) {
    const int node = 100 + kDepth + i;
    const std::string kid = std::to_string(i + 1 < kDepth ? node + 1 : 100 + kDepth) + " 0 R";
    std::string body = "<< /Kids [" + kid + "]";
    if (i + 1 == kDepth) body += " /Nums [0 << /S /R /St 1000000 >> 2 << /S /a >>]";
    objects.push_back({node, body + " >>"});
  }
  Load(PagedFile(3, "/Names << /Dests 100 0 R >> /PageLabels " + std::to_string(100 + kDepth) + " 0 R",
                 objects));
  EXPECT_EQ(ListWithPages(false), (Listing{"Deep\t3\ta", "Lied\t2\t", "Missing\t\t"}));

  std::string names;
  constexpr int kNames = 200000;
  for (int i = kNames - 1; i >= 0; --i) names += "(n" + std::to_string(i) + ") [" + PageRef(1 + i % 3) + "] ";
  Load(PagedFile(3, "/Names << /Dests << /Names [" + names + "] >> >>",
                 {{4, "<< /First 5 0 R >>"}, {5, "<< /Title (Far) /Dest (n199999) >>"}}));
  EXPECT_EQ(ListWithPages(false), Listing{"Far\t2"});
}

}  // namespace
}  // namespace folioscope
