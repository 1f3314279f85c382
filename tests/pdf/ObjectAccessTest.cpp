/*
 * Tests how TPDFAnalyst finds, measures and copies the numbered objects of a loaded file, and how
 * it reads integers, reference arrays, catalog keys, the page tree and the media box from them.
 * Each test builds a small file with PdfBuilder, loads it through the fixture into one
 * TPDFAnalyst, and checks the answers. Many tests set the analyst's stream position first and
 * check it afterwards, so every reader must put the position back. Value readers take a
 * TMemoryStream holding the text after a key and must leave it at position 0. The page-tree tests
 * cover loops, shared nodes and very deep chains, the last against a brute-force search and on a
 * small stack.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "AnalystTestSupport.h"
#include "pdf/PDFRect.h"

namespace folioscope {
namespace {

using test::AnalystFiles;
using test::Cp932;
using test::kBadObjectID;
using test::PdfBuilder;

// Expected message when the analyst has no stream to read, as CheckIndex raises before any file is
// loaded.
const std::string kNoStream = Cp932("ストリームが不正です。");
// Expected message from GetObjectStream for an object that is free, listed by no section, or given
// a negative offset.
const std::string kNoObject = Cp932("オブジェクトの取得に失敗しました。");

// One numbered object and the body text the builder writes between its header and endobj.
struct Obj {
  int num;
  std::string body;
};

// Catalog 1 (pointing at page-tree root 2) and the given objects, in this order; `freeNums`
// are listed free with offset field 0.
std::string Document(const std::vector<Obj>& objects, const std::vector<int>& freeNums = {},
                     std::string_view catalog = "<< /Type /Catalog /Pages 2 0 R >>") {
  // Object 1 is always the catalog, so callers number their own objects from 2, and the trailer's
  // /Root points at 1.
  PdfBuilder pdf;
  pdf.Object(1, catalog);
  for (const auto& o : objects) pdf.Object(o.num, o.body);
  for (int n : freeNums) pdf.Free(n);
  pdf.Finish("/Root 1 0 R");
  return pdf.Bytes();
}

// The bytes of object `num` from its header through "endobj", as the builder wrote them.
std::string ObjectText(int num, const std::string& body) {
  // Mirrors the builder's layout (header line, body, newline, endobj), so expected sizes can be
  // found as offsets in this text.
  return std::to_string(num) + " 0 obj\n" + body + "\nendobj";
}

// One analyst is reused for every Load within a test; each Load replaces the file it reads.
class ObjectAccess : public ::testing::Test {
 protected:
  void Load(const std::string& bytes) { files_.Load(analyst_, bytes); }
  AnalystFiles files_;
  TPDFAnalyst analyst_;
};

TEST_F(ObjectAccess, ValidityAndIndexChecks) {
  // Before any load, validity checks answer false and FindMediaBox gives empty text rather than
  // raising.
  EXPECT_FALSE(analyst_.IsValidID(0));  // no file loaded
  EXPECT_FALSE(analyst_.IsValidIDText("0"));
  EXPECT_EQ(analyst_.FindMediaBox(0), "");
  // Without a file, CheckIndex must raise the plain no-stream Exception, not the range error;
  // EListError is caught first so that the wrong kind is caught and reported.
  try {
    analyst_.CheckIndex(0);
    FAIL() << "no exception";
  } catch (const EListError&) {
    FAIL() << "an index error without a file";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kNoStream);
  }

  // SimplePdf has table entries 0 to 3; valid IDs run from 0 to ObjectCount - 1, and entry 0 is
  // free yet still a valid index.
  Load(test::SimplePdf());
  ASSERT_EQ(analyst_.ObjectCount(), 4);
  EXPECT_TRUE(analyst_.IsValidID(0));
  EXPECT_TRUE(analyst_.IsValidID(3));
  EXPECT_FALSE(analyst_.IsValidID(4));
  EXPECT_FALSE(analyst_.IsValidID(-1));
  EXPECT_TRUE(analyst_.IsValidIDText("3"));
  EXPECT_FALSE(analyst_.IsValidIDText("4"));
  EXPECT_FALSE(analyst_.IsValidIDText("abc"));
  // Text IDs must be whole integers; a decimal form is rejected even though its value would be in
  // range.
  EXPECT_FALSE(analyst_.IsValidIDText("12.0"));
  EXPECT_FALSE(analyst_.IsObjectInUse(0));  // free
  EXPECT_NO_THROW(analyst_.CheckIndex(0));
  // Indexes past either end raise EListError whose message ends with the index in parentheses.
  for (int32_t n : {99, -1, 4}) {
    try {
      analyst_.CheckIndex(n);
      ADD_FAILURE() << n;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), Cp932("Indexの指定が不正です。") + "(" + std::to_string(n) + ")");
    }
  }
  // Pins the converted message to its exact bytes, so a change in the Cp932 conversion fails here
  // as well as in the messages above.
  EXPECT_EQ(Cp932("Indexの指定が不正です。(99)"),
            "Index\x82\xCC\x8Ew\x92\xE8\x82\xAA\x95s\x90\xB3\x82\xC5\x82\xB7\x81\x42(99)");
}

TEST_F(ObjectAccess, ObjectSizeSkipsStreamDataCommentsAndStrings) {
  // The data holds an endobj and a newline-led endstream, so a scan that ignored /Length would
  // stop early; after "stream\r\n", " endobj " is the 8 bytes of data.
  const std::string data = "stream\r\n endobj \nendstream";  // 8 bytes of data
  struct Case {
    std::string name;
    std::string body;
    std::string through;  // the object ends after the first "endobj" following this text
  } cases[] = {
      {"direct length", "<< /Length 8 >>\n" + data, "endstream"},
      {"length by reference", "<< /Length 8 0 R >>\n" + data, "endstream"},
      {"length of an invalid reference", "<< /Length 99 0 R >>\n" + data, "stream"},
      {"negative length", "<< /Length -5 >>\n" + data, "stream"},
      {"LF after stream", "<< /Length 8 >>\nstream\n endobj \nendstream", "endstream"},
      {"comment and string", "<< /A (endobj) % endobj\n/B 1 >>", ">>"},
      {"longer key is not /Length", "<< /LengthX 8 >>\n" + data, "stream"},
  };
  // The expected size runs from the header to just past the first endobj after `through`: a usable
  // length skips the data, so `through` is "endstream"; an unusable one (reference to 99,
  // negative, /LengthX) ends at the endobj inside the data. Object 8 holds 8 for the by-reference
  // case.
  for (const auto& c : cases) {
    Load(Document({{2, "<< /Type /Page >>"}, {3, c.body}, {8, "8"}}));
    const std::string object = ObjectText(3, c.body);
    const int64_t expected =
        static_cast<int64_t>(object.find("endobj", object.find(c.through))) + 6;
    // A nonzero position checks that ObjectSize restores the stream's position after reading.
    analyst_.Stream()->SetPosition(5);
    EXPECT_EQ(analyst_.ObjectSize(3), expected) << c.name;
    EXPECT_EQ(analyst_.Stream()->Position(), 5) << c.name;
  }
}

TEST_F(ObjectAccess, ObjectCopiesAndTheirFailures) {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Page >>");
  pdf.Object(3, "(text)");
  pdf.Free(4);
  pdf.Object(6, "6");  // 5 is listed by no section
  pdf.Entry(7, -5);    // a negative offset names no place either
  pdf.Finish("/Root 1 0 R");
  Load(pdf.Bytes());

  analyst_.Stream()->SetPosition(7);
  // The copy is a separate stream at position 0 holding the object through endobj plus one
  // newline, and the analyst's own stream keeps position 7.
  const auto copy = analyst_.GetObjectStream(3);
  EXPECT_EQ(analyst_.Stream()->Position(), 7);
  EXPECT_EQ(copy->Position(), 0);
  const std::string expected = ObjectText(3, "(text)") + "\n";
  EXPECT_EQ(std::string(copy->Data().begin(), copy->Data().end()), expected);
  // Exactly the requested count of leading bytes is given; a count of 0 gives nullopt, and a count
  // past the end of the file raises EReadError instead of returning fewer bytes.
  EXPECT_EQ(analyst_.ReadObjectBytes(3, 5), std::optional<std::string>("3 0 o"));
  EXPECT_EQ(analyst_.ReadObjectBytes(3, 0), std::nullopt);
  EXPECT_THROW(analyst_.ReadObjectBytes(3, 1 << 20), EReadError);
  EXPECT_EQ(analyst_.Stream()->Position(), 7);

  // Free 4, unlisted 5 and negative-offset 7 all give size 0 and no bytes, and GetObjectStream
  // raises the no-object message for each.
  for (int32_t n : {4, 5, 7}) {
    EXPECT_EQ(analyst_.ObjectSize(n), 0) << n;
    EXPECT_EQ(analyst_.ReadObjectBytes(n, 5), std::nullopt) << n;
    try {
      analyst_.GetObjectStream(n);
      ADD_FAILURE() << n;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), kNoObject) << n;
    }
  }
  // A number beyond the table raises the range error rather than the no-object message.
  try {
    analyst_.GetObjectStream(99);
    ADD_FAILURE() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), Cp932("Indexの指定が不正です。(99)"));
  }
}

TEST_F(ObjectAccess, ReadIntegerValueNeverFails) {
  // Object 12 is free; 11 and 13 put a comment or a string before the integer, which the reader
  // passes over to reach 42 and 7.
  Load(Document({{2, "<< /Type /Page >>"},
                 {7, "12"},
                 {8, "0"},
                 {9, "-5"},
                 {10, "12.5"},
                 {11, "% 99\n abc 42"},
                 {13, "(a) 7"}},
                {12}));
  // A reference is followed and its object's integer taken; a non-integer, a free or out-of-table
  // object gives 0. "7 x R" is no reference, so 7 is read directly. Text with no closing >>, as "
  // 12" or " 7 0 R", gives 0.
  struct Case {
    std::string text;
    int32_t value;
  } cases[] = {
      {" 12 >>", 12},          {" 7 0 R >>", 12},   {" 8 0 R >>", 0},   {" 9 0 R >>", 0},
      {" 10 0 R >>", 0},       {" 11 0 R >>", 42},  {" 12 0 R >>", 0},  {" 13 0 R >>", 7},
      {" 99 0 R >>", 0},       {" abc >>", 0},      {" -3 >>", -3},     {" 7 x R >>", 7},
      {" 12", 0},              {" 7 0 R", 0},       {"", 0},
  };
  for (const auto& c : cases) {
    TMemoryStream value(c.text);
    EXPECT_EQ(analyst_.ReadIntegerValue(value), c.value) << c.text;
    EXPECT_EQ(value.Position(), 0) << c.text;
  }
}

TEST_F(ObjectAccess, ReferenceArrays) {
  // Object 11's array ends with an incomplete reference, 12 is an empty array and 13 holds plain
  // integers.
  Load(Document({{2, "<< /Type /Page >>"},
                 {4, "<< /Type /Page >>"},
                 {6, "<< /Type /Page >>"},
                 {9, "[4 0 R 6 0 R]"},
                 {10, "<< /Type /Page >>"},
                 {11, "[4 0 R 6 0]"},
                 {12, "[]"},
                 {13, "[1 2 3 4 5 6 7]"}}));
  // The first item of each group of three is taken without checking for R, so [1 2 3 4 5 6 7]
  // gives 1, 4, 7 and a trailing "6 0" still gives 6. Numbers past the table are dropped. A
  // reference to a non-array or empty array gives the reference's own number.
  struct Case {
    std::string text;
    std::vector<std::string> numbers;
  } cases[] = {
      {" [4 0 R 6 0 R]", {"4", "6"}},
      {" 9 0 R", {"4", "6"}},
      {" 10 0 R", {"10"}},  // a single kid without brackets
      {" [4 0 R 99 0 R 6 0 R]", {"4", "6"}},
      {" [4 0 R 6 0]", {"4", "6"}},
      {" 11 0 R", {"4", "6"}},
      {" 12 0 R", {"12"}},  // no complete group: the reference itself
      {" [1 2 3 4 5 6 7]", {"1", "4", "7"}},
      {" abc >>", {}},
      {" 99 0 R", {}},
  };
  for (const auto& c : cases) {
    TMemoryStream value(c.text);
    TStringList list;
    analyst_.ReadReferenceArray(value, list);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.numbers) << c.text;
    EXPECT_EQ(value.Position(), 0) << c.text;
  }
  // ReadArrayObject answers true only for object 9, a filled array; the two false calls leave the
  // list as object 9 filled it.
  TStringList list;
  EXPECT_TRUE(analyst_.ReadArrayObject(9, list));
  EXPECT_FALSE(analyst_.ReadArrayObject(12, list));
  EXPECT_FALSE(analyst_.ReadArrayObject(10, list));
  EXPECT_EQ(list.Join(","), "4,6");
}

TEST_F(ObjectAccess, CatalogKeys) {
  // An absent key or one that is not a reference gives -1; keys in strings or comments are not
  // seen, a /StructTreeRoot name inside an array still sets Tagged, and of repeated keys the last
  // wins.
  struct Case {
    std::string catalog;
    int32_t outlines;
    int32_t metadata;
    bool tagged;
  } cases[] = {
      {"<< /Pages 2 0 R /Outlines 20 0 R >>", 20, -1, false},
      {"<< /Pages 2 0 R /Metadata 7 0 R /Outlines << >> >>", -1, 7, false},
      {"<< /Pages 2 0 R /X [/StructTreeRoot] >>", -1, -1, true},
      {"<< /Pages 2 0 R (/StructTreeRoot /Outlines 5) % /Outlines 6\n>>", -1, -1, false},
      {"<< /Outlines 5 0 R /Pages 9 0 R /Pages 2 0 R /Outlines 6 0 R >>", 6, -1, false},
  };
  for (const auto& c : cases) {
    Load(Document({{2, "<< /Type /Page >>"}}, {}, c.catalog));
    EXPECT_EQ(analyst_.FirstPagesID(), 2) << c.catalog;
    EXPECT_EQ(analyst_.OutlinesID(), c.outlines) << c.catalog;
    EXPECT_EQ(analyst_.MetadataID(), c.metadata) << c.catalog;
    EXPECT_EQ(analyst_.Tagged(), c.tagged) << c.catalog;
  }
}

TEST_F(ObjectAccess, PageCountOfTheRootNode) {
  // /Count is read as ReadIntegerValue reads it: a reference is followed, a non-integer gives 0,
  // and a missing key gives -1. Comments hide the key but strings do not.
  struct Case {
    std::string root;
    int32_t count;
  } cases[] = {
      {"<< /Type /Page /Count 12 >>", 12},
      {"<< /Type /Page /Count 7 0 R >>", 12},
      {"<< /Type /Page /Count 8 0 R >>", 0},
      {"<< /Type /Page /Count abc >>", 0},
      {"<< /Type /Page >>", -1},
      {"<< /Type /Page % /Count 5\n>>", -1},
      {"<< /Type /Page (/Count 5) >>", 5},  // strings are not skipped by this loop
  };
  for (const auto& c : cases) {
    Load(Document({{2, c.root}, {7, "12"}, {8, "0"}}));
    EXPECT_EQ(analyst_.PageCount(), c.count) << c.root;
  }
}

TEST_F(ObjectAccess, FirstPageInDocumentOrder) {
  const std::string page = "<< /Type /Page >>";
  struct Case {
    std::string name;
    std::vector<Obj> objects;
    std::vector<int> freeNums;
    int32_t first;
  } cases[] = {
      {"kids in order", {{2, "<< /Kids [4 0 R 6 0 R] >>"}, {4, page}, {6, page}}, {}, 4},
      {"kids by reference", {{2, "<< /Kids 9 0 R >>"}, {4, page}, {6, page}, {9, "[6 0 R 4 0 R]"}}, {}, 6},
      {"single kid by reference", {{2, "<< /Kids 9 0 R >>"}, {9, page}}, {}, 9},
      {"empty intermediate node",
       {{2, "<< /Type /Pages /Kids [5 0 R 6 0 R] >>"}, {5, "<< /Type /Pages >>"}, {6, page}}, {}, 6},
      {"depth first",
       {{2, "<< /Kids [5 0 R 6 0 R] >>"}, {5, "<< /Kids [7 0 R] >>"}, {6, page}, {7, page}}, {}, 7},
      {"whole node scanned before its kids", {{2, "<< /Kids [5 0 R] >>"}, {5, "<< /Kids [6 0 R] /Type /Page >>"}, {6, page}}, {}, 5},
      {"keys in strings and comments",
       {{2, "<< (/Kids [4 0 R]) % /Kids [4 0 R]\n /Kids [6 0 R] >>"}, {4, page}, {6, page}}, {}, 6},
      {"free and unlisted kids skipped",
       {{2, "<< /Kids [5 0 R 8 0 R 6 0 R] >>"}, {6, page}, {9, "0"}}, {5}, 6},
      {"kids loop back", {{2, "<< /Kids [5 0 R] >>"}, {5, "<< /Kids [2 0 R 5 0 R] >>"}}, {}, -1},
      {"shared node searched once",
       {{2, "<< /Kids [5 0 R 5 0 R 6 0 R] >>"}, {5, "<< /Kids [] >>"}, {6, page}}, {}, 6},
  };
  for (const auto& c : cases) {
    Load(Document(c.objects, c.freeNums));
    EXPECT_EQ(analyst_.FirstPageID(), c.first) << c.name;
    // When no page is reachable, MediaBox stays the default empty rectangle.
    if (c.first == -1) {
      EXPECT_EQ(analyst_.MediaBox(), TPDFRect{}) << c.name;
    }
  }
}

// Random small page trees with shared nodes, repeated kids, loops, and kids written in several
// /Kids keys of a node, inline or as references to array objects that many nodes share: the
// first page found must be the one a plain search of every path from the root finds, stopping
// only at nodes already on the current path. Graphs whose paths are too many to search that
// way are left out.
TEST_F(ObjectAccess, WalkMatchesASearchOfEveryPath) {
  // Tree nodes are objects 2 to 31 and the shared kid arrays are objects 32 to 35.
  constexpr int kFirst = 2;
  constexpr int kNodes = 30;
  constexpr int kSharedArrays = 4;  // objects kFirst + kNodes on
  // Caps the reference search, which may revisit a node once per path; rounds over the cap are
  // skipped.
  constexpr long kStepBudget = 200000;
  // A fixed seed keeps every round reproducible.
  std::mt19937 random(20240601);
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    auto randomKids = [&](unsigned most, std::string& text) {
      std::vector<int> list;
      for (unsigned k = random() % most; k > 0; --k) {
        list.push_back(kFirst + static_cast<int>(random() % kNodes));
        text += std::to_string(list.back()) + " 0 R ";
      }
      return list;
    };
    std::vector<std::vector<int>> shared(kSharedArrays);
    std::vector<Obj> objects;
    for (int a = 0; a < kSharedArrays; ++a) {
      std::string text = "[";
      shared[a] = randomKids(12, text);
      objects.push_back({kFirst + kNodes + a, text + "]"});
    }
    std::vector<std::vector<int>> kids(kFirst + kNodes);
    std::vector<bool> page(kFirst + kNodes, false);
    for (int n = kFirst; n < kFirst + kNodes; ++n) {
      // About one node in sixteen is a page; a page with kids is still a hit, so its kids are
      // never searched.
      page[n] = random() % 16 == 0;
      std::string body = page[n] ? "<< /Type /Page" : "<<";
      // One to three /Kids keys per node; kids[n] joins them in written order, the order the walk
      // must follow.
      for (unsigned run = 1 + random() % 3; run > 0; --run) {
        if (random() % 2 == 0) {
          body += " /Kids [";
          const std::vector<int> own = randomKids(10, body);
          kids[n].insert(kids[n].end(), own.begin(), own.end());
          body += "]";
        } else {
          const int a = static_cast<int>(random() % kSharedArrays);
          body += " /Kids " + std::to_string(kFirst + kNodes + a) + " 0 R";
          kids[n].insert(kids[n].end(), shared[a].begin(), shared[a].end());
        }
      }
      objects.push_back({n, body + " >>"});
    }
    int expected = -1;
    long steps = 0;
    std::vector<int> path;
    // Depth first over kids in written order, stopping only at nodes on the current path; a node
    // reached again by another path is searched again.
    std::function<void(int)> search = [&](int n) {
      if (++steps > kStepBudget) return;
      for (int onPath : path) {
        if (onPath == n) return;
      }
      if (page[n]) {
        expected = n;
        return;
      }
      path.push_back(n);
      for (int kid : kids[n]) {
        if (expected != -1) break;
        search(kid);
      }
      path.pop_back();
    };
    search(kFirst);
    if (steps > kStepBudget) continue;
    ++checked;
    Load(Document(objects));
    ASSERT_EQ(analyst_.FirstPageID(), expected) << "round " << round;
  }
  // Ensures most rounds were compared rather than skipped by the budget.
  EXPECT_GT(checked, 200);
}

TEST_F(ObjectAccess, KidThatIsNotItsObjectFails) {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Kids [3 0 R] >>");
  pdf.Object(3, "<< /Type /Page >>");
  // Entry 3 points at object 2's offset, so the object found there bears the wrong number: the
  // load fails with kBadObjectID, yet the analyst is not marked broken and the catalog's /Pages
  // has already been read.
  pdf.Entry(3, pdf.OffsetOf(2));
  pdf.Finish("/Root 1 0 R");
  try {
    Load(pdf.Bytes());
    FAIL() << "the file loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kBadObjectID);
  }
  EXPECT_FALSE(analyst_.Broken());
  EXPECT_EQ(analyst_.FirstPagesID(), 2);

  // A table entry on the blank bytes just before a header is fine.
  PdfBuilder early;
  early.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  early.Object(2, "<< /Type /Page >>");
  // One byte early lands on the blank before the header, which the lookup accepts.
  early.Entry(2, early.OffsetOf(2) - 1);
  early.Finish("/Root 1 0 R");
  Load(early.Bytes());
  EXPECT_EQ(analyst_.FirstPageID(), 2);
}

TEST_F(ObjectAccess, MediaBoxOfTheFirstPage) {
  const std::string parent = "<< /Kids [3 0 R] /MediaBox [0 0 595 842] >>";
  struct Case {
    std::string name;
    std::string page;
    TPDFRect box;
  } cases[] = {
      {"inherited", "<< /Type /Page /Parent 2 0 R >>", {0, 0, 595, 842}},
      {"own box wins", "<< /Type /Page /MediaBox [0 0 612 792] /Parent 2 0 R >>", {0, 0, 612, 792}},
      {"decimals rounded", "<< /Type /Page /MediaBox [0 0 612.4 792.6] >>", {0, 0, 612, 793}},
      {"by reference", "<< /Type /Page /MediaBox 7 0 R /Parent 2 0 R >>", {0, 0, 100, 200}},
      {"reference after a comment", "<< /Type /Page /MediaBox 8 0 R >>", {0, 0, 10, 10}},
      {"reference beyond the table", "<< /Type /Page /MediaBox 99 0 R /Parent 2 0 R >>", {0, 0, 595, 842}},
      {"reference to a free object", "<< /Type /Page /MediaBox 9 0 R /Parent 2 0 R >>", {0, 0, 595, 842}},
      {"parent loop", "<< /Type /Page /Parent 5 0 R >>", {}},
  };
  for (const auto& c : cases) {
    // Object 6 stands right after the page, so that bytes read past the page's own text
    // would give another box.
    Load(Document({{2, parent},
                   {3, c.page},
                   {6, "[1 1 1 1]"},
                   {5, "<< /Parent 3 0 R >>"},
                   {7, "[0 0 100 200]"},
                   {8, "% box\n[0 0 10 10]"}},
                  {9}));
    EXPECT_EQ(analyst_.FirstPageID(), 3) << c.name;
    // An own box beats the parent's; decimals round to nearest (612.4 to 612, 792.6 to 793); a
    // reference is followed even past a comment; a reference beyond the table or to free 9 falls
    // back to the parent's box; a /Parent loop gives the empty rectangle.
    EXPECT_EQ(analyst_.MediaBox(), c.box) << c.name;
  }

  Load(Document({{2, parent}, {3, "<< /Type /Page /MediaBox 7 0 R >>"}, {7, "[0 0 100 200]"}}));
  analyst_.Stream()->SetPosition(3);
  // FindMediaBox gives the raw box text: a followed reference gives the object's text, a direct
  // value keeps its leading blank, and an unknown object gives empty text, all with the stream
  // position restored.
  EXPECT_EQ(analyst_.FindMediaBox(3), "[0 0 100 200]");
  EXPECT_EQ(analyst_.FindMediaBox(2), " [0 0 595 842]");
  EXPECT_EQ(analyst_.FindMediaBox(99), "");
  EXPECT_EQ(analyst_.Stream()->Position(), 3);
}

// A chain of nested page-tree nodes, the page at the bottom inheriting the root's box through
// every /Parent, loaded on a small stack that a walk by recursion would exhaust.
TEST_F(ObjectAccess, DeepPageTreeIsWalkedWithoutRecursion) {
  // Objects 3 to 20001 are intermediate nodes, each the only kid of the one before, and the page
  // is 20002.
  constexpr int kLevels = 20000;
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Kids [3 0 R] /MediaBox [0 0 300 400] >>");
  for (int n = 3; n < kLevels + 2; ++n) {
    pdf.Object(n, "<< /Parent " + std::to_string(n - 1) + " 0 R /Kids [" + std::to_string(n + 1) +
                      " 0 R] >>");
  }
  pdf.Object(kLevels + 2, "<< /Type /Page /Parent " + std::to_string(kLevels + 1) + " 0 R >>");
  pdf.Finish("/Root 1 0 R");
  const std::string path = files_.Write(pdf.Bytes());
  // The file is written to disk because LoadFromFile reads by path; the small stack fails the test
  // if the walk recursed per level.
  test::RunOnSmallStack([&] { analyst_.LoadFromFile(path); });
  EXPECT_EQ(analyst_.FirstPageID(), kLevels + 2);
  EXPECT_EQ(analyst_.MediaBox(), (TPDFRect{0, 0, 300, 400}));
}

}  // namespace
}  // namespace folioscope
