/*
 * Checks how TFolioscope::LoadFromAnalyst fills its record from the information dictionary of a
 * loaded TPDFAnalyst. Each test builds a one-page file with OnePageFile and loads it through the
 * fixture, which reuses one analyst and one file name. It then loads a record and compares all
 * nine fields with ExpectValues. Prefill puts a value in every field, so the tests that use it can
 * tell a record the load left untouched from one it cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "pdf/DocumentInformation.h"
#include "pdf/PDFAnalyst.h"
#include "PdfBuilder.h"

namespace folioscope {
namespace {

// The message expected when no analyst is given, compared byte for byte with the exception's
// message.
const std::string kNoAnalyst =
    "nil\x82\xCD\x91\xE3\x93\xFC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// The message expected when the analyst is marked broken, compared byte for byte.
const std::string kBroken =
    "\x82\xB1\x82\xCCPDF\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x94j\x91\xB9\x82\xB5\x82\xC4\x82\xA2"
    "\x82\xE9\x82\xA9\x91\xCE\x89\x9E\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x8C`\x8E\xAE\x82\xC5\x82"
    "\xB7\x81" "B";
// A whole date of the fixtures' dictionaries, as the record keeps it.
constexpr const char* kLoadedDate = "20040101120000+09'00'";

// Objects after the one-page document: a positive number with its body, or a negative number
// listed as free.
using Objects = std::vector<std::pair<int, std::string>>;

// Objects 1 to 3 are always written first, then the extras in the order given. A negative number
// frees that object and ignores its body, so {-6, ""} lists object 6 as free. The caller's trailer
// text follows "/Root 1 0 R".
std::string OnePageFile(const Objects& objects, const std::string& trailer) {
  test::PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  for (const auto& [number, body] : objects) {
    if (number < 0) {
      pdf.Free(-number);
    } else {
      pdf.Object(number, body);
    }
  }
  pdf.Finish("/Root 1 0 R " + trailer);
  return pdf.Bytes();
}

// Every field defaults to empty or false, so a case names only the fields it expects to be set,
// and {} stands for a record with nothing in it.
struct Values {
  std::string title{}, subject{}, author{}, keywords{}, creator{}, producer{}, creationDate{},
      modDate{};
  bool trapped = false;
};

// All nine fields are compared, so each case also proves that the fields it leaves unnamed stayed
// empty.
void ExpectValues(const TFolioscope& record, const Values& v) {
  EXPECT_EQ(record.Title(), v.title);
  EXPECT_EQ(record.Subject(), v.subject);
  EXPECT_EQ(record.Author(), v.author);
  EXPECT_EQ(record.Keywords(), v.keywords);
  EXPECT_EQ(record.Creator(), v.creator);
  EXPECT_EQ(record.Producer(), v.producer);
  EXPECT_EQ(record.CreationDate(), v.creationDate);
  EXPECT_EQ(record.ModDate(), v.modDate);
  EXPECT_EQ(record.Trapped(), v.trapped);
}

// One analyst serves a whole test. Each Load rewrites info.pdf in the same folder and reloads the
// analyst, so earlier loads leave nothing behind in the file.
class DocumentInformationLoad : public ::testing::Test {
 protected:
  // Loads a file whose information dictionary is object 4 with the given body.
  TPDFAnalyst& LoadInfo(const std::string& info, Objects extra = {},
                        const std::string& trailer = "/Info 4 0 R") {
    // Object 4 goes before any extras, and the default trailer points /Info at it.
    extra.insert(extra.begin(), {4, info});
    return Load(OnePageFile(extra, trailer));
  }
  TPDFAnalyst& Load(const std::string& bytes) {
    analyst_.LoadFromFile(dir_.Write("info.pdf", bytes).string());
    return analyst_;
  }
  void Prefill(TFolioscope& record) {
    record.SetValues("T", "S", "A", "K", "C", "P", kLoadedDate, kLoadedDate, true);
  }

  test::TempDir dir_;
  TPDFAnalyst analyst_;
};

// Each key uses a different string form: literal, hex, a UTF-16 hex string, a tab escape, octal
// escapes that form a UTF-16 marker, and two date forms.
TEST_F(DocumentInformationLoad, ReadsEveryKeyAndStringForm) {
  LoadInfo(
      "<< /Title (Report) /Subject <48656C6C6F> /Author (\x82\xA0) /Keywords <FEFF65E5672C8A9E>\n"
      "/Creator (Writer\\tX) /Producer (\\376\\377\\000P) /CreationDate (D:20040101120000+09'00')\n"
      "/ModDate (D:20240131235958Z) /Trapped /True >>");
  TFolioscope record;
  record.LoadFromAnalyst(&analyst_, true);
  ExpectValues(record, {.title = "Report",
                        .subject = "Hello",
                        .author = "\x82\xA0",
                        .keywords = "\x93\xFA\x96{\x8C\xEA",
                        .creator = "Writer\tX",
                        .producer = "P",
                        .creationDate = kLoadedDate,
                        .modDate = "20240131235958Z",
                        .trapped = true});
  // The formatted date keeps date and time and drops the zone, so "20040101120000+09'00'" gives
  // "2004.01.01 12:00:00".
  EXPECT_EQ(FormatPDFDate(record.CreationDate()), "2004.01.01 12:00:00");

  // The flag reaches the decoder: masked, the Shift-JIS bytes become one "?" each.
  TFolioscope masked;
  // With the flag false, the same analyst is read again into a second record.
  masked.LoadFromAnalyst(&analyst_, false);
  EXPECT_EQ(masked.Author(), "??");
  EXPECT_EQ(masked.Creator(), "Writer?X");
  EXPECT_EQ(masked.Keywords(), "\x93\xFA\x96{\x8C\xEA");
}

// How the scan of the dictionary treats keys, values, comments and strings of other keys.
TEST_F(DocumentInformationLoad, DictionaryScanning) {
  // Extra objects default to none, so most cases add nothing beyond object 4.
  struct Case {
    const char* name;
    std::string info;
    Values expected;
    Objects extra = {};
  } cases[] = {
      {"key letter case counts", "<< /title (x) /Author (A) >>", {.author = "A"}},
      {"the later of two values wins", "<< /Title (one) /Title (two) >>", {.title = "two"}},
      {"a comment hides a key", "<< /Title (T) % /Author (hidden)\n/Subject (S) >>",
       {.title = "T", .subject = "S"}},
      {"the string of another key is skipped",
       "<< /Keywords (new) /Comment (see /Keywords \\(old\\)) >>", {.keywords = "new"}},
      {"a balanced pair of parentheses stays in its string",
       "<< /Producer (cairo 1.16.0 (https://cairographics.org)) /Creator (C) >>",
       {.creator = "C", .producer = "cairo 1.16.0 (https://cairographics.org)"}},
      {"a key inside a balanced pair of another key's string is no key",
       "<< /Comment (a (b) /Title (c)) /Author (A) >>", {.author = "A"}},
      {"a string left open runs to the end of its object, not into the next one",
       "<< /Author (A) /Title (a(b) /Subject (S) >>",
       {.title = "a(b) /Subject (S) >>\nendobj\n\n", .author = "A"}, {{5, "(Other)"}}},
      {"a name value leaves the text empty", "<< /Title /Untitled /Author (Bob) >>",
       {.author = "Bob"}},
      {"a number, an array or a boolean leaves the text empty",
       "<< /Subject 12 /Creator (C) /Keywords [(a) (b)] /Producer (P) /Author true /Title (T) >>",
       {.title = "T", .creator = "C", .producer = "P"}},
      {"a referenced string is read from its object", "<< /Title 5 0 R /Author (A) >>",
       {.title = "Referenced", .author = "A"}, {{5, "(Referenced)"}}},
      {"a referenced UTF-16 string", "<< /Subject 5 0 R >>", {.subject = "\x91\xE6" "1\x8F\xCD"},
       {{5, "<FEFF7B2C00317AE0>"}}},
      {"references that cannot be followed give empty texts",
       "<< /Title 6 0 R /Author (A) /Subject 99 0 R /Creator (C) >>",
       {.author = "A", .creator = "C"}, {{-6, ""}}},
      {"a reference to an object no section lists", "<< /Title 7 0 R /Author (A) >>",
       {.author = "A"}, {{8, "(unused)"}}},
      {"a referenced date", "<< /CreationDate 5 0 R /ModDate 99 0 R /Title (T) >>",
       {.title = "T", .creationDate = kLoadedDate}, {{5, "(D:20040101120000+09'00')"}}},
      {"a date of 13 characters is dropped, one of 14 kept",
       "<< /CreationDate (D:2004010112000) /ModDate (D:20040101120000) >>",
       {.modDate = "20040101120000"}},
      {"a short date is dropped", "<< /ModDate (D:2004) >>", {}},
      {"a date without parentheses runs to the end of the copy and keeps its characters",
       "<< /Title (T) /CreationDate D:20040101120000 >>",
       {.title = "T", .creationDate = "20040101120000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The open-string case shows that a text is cut at the end of its own object's copy
    // ("...>>\nendobj\n\n") and never reaches object 5. The date cases show that 13 digits after
    // "D:" are dropped and 14 are kept.
    LoadInfo(c.info, c.extra);
    TFolioscope record;
    record.LoadFromAnalyst(&analyst_, true);
    ExpectValues(record, c.expected);
  }
}

// A name value is compared without regard to letter case, and a later /Trapped overrides an
// earlier one. An unknown name such as /Maybe keeps the earlier result, while the boolean true is
// not a name and leaves the flag false.
TEST_F(DocumentInformationLoad, TrappedValues) {
  struct Case {
    const char* info;
    bool expected;
  } cases[] = {
      {"<< /Trapped /True >>", true},
      {"<< /Trapped /true >>", true},
      {"<< /Trapped /TRUE >>", true},
      {"<< /Trapped /True /Trapped /Unknown >>", false},
      {"<< /Trapped /True /Trapped /false >>", false},
      {"<< /Trapped /True /Trapped /Maybe >>", true},  // any other token changes nothing
      {"<< /Trapped true >>", false},                  // a boolean, not a name
  };
  for (const auto& c : cases) {
    LoadInfo(c.info);
    TFolioscope record;
    record.LoadFromAnalyst(&analyst_, true);
    EXPECT_EQ(record.Trapped(), c.expected) << c.info;
  }
}

// The "-" date must fall between two readings of the clock. The string comparisons work because
// both sides use the same fixed-width layout of 21 characters, as kLoadedDate does.
TEST_F(DocumentInformationLoad, DashDateGivesTheCurrentTime) {
  LoadInfo("<< /ModDate (-) >>");
  TFolioscope record;
  const std::string before = NowAsPDFDate();
  record.LoadFromAnalyst(&analyst_, true);
  const std::string after = NowAsPDFDate();
  EXPECT_LE(before, record.ModDate());
  EXPECT_LE(record.ModDate(), after);
  EXPECT_EQ(record.ModDate().size(), 21u);
}

// Position 17 is arbitrary. Following the references to objects 5 and 6 must put the stream back
// where the caller left it.
TEST_F(DocumentInformationLoad, ReadingAReferenceKeepsTheFilePosition) {
  LoadInfo("<< /Title 5 0 R /CreationDate 6 0 R >>", {{5, "(T)"}, {6, "(D:20040101120000)"}});
  analyst_.Stream()->SetPosition(17);
  TFolioscope record;
  record.LoadFromAnalyst(&analyst_, true);
  EXPECT_EQ(record.Title(), "T");
  EXPECT_EQ(record.CreationDate(), "20040101120000");
  EXPECT_EQ(analyst_.Stream()->Position(), 17);
}

// Both refusals must leave the prefilled record unchanged.
TEST_F(DocumentInformationLoad, RefusesNoAnalystAndABrokenOne) {
  TFolioscope record;
  Prefill(record);
  try {
    record.LoadFromAnalyst(nullptr, true);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kNoAnalyst);
  }
  // A header that is not "%PDF" makes the load throw and leaves the analyst marked broken.
  EXPECT_THROW(Load("%PDX-1.4\n"), Exception);
  ASSERT_TRUE(analyst_.Broken());
  try {
    record.LoadFromAnalyst(&analyst_, true);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kBroken);
  }
  ExpectValues(record, {"T", "S", "A", "K", "C", "P", kLoadedDate, kLoadedDate, true});
}

// Without a readable /Info (none, encrypted, not loaded) the record is not touched at all.
TEST_F(DocumentInformationLoad, NoDictionaryLeavesTheRecordUntouched) {
  const std::string info = "<< /Title (Secret) /ModDate (D:20240131235958Z) >>";
  // The three files have no /Info, have an /Encrypt entry, and point /Info at object 40, which no
  // section lists.
  const std::string files[] = {
      OnePageFile({}, ""),
      OnePageFile({{4, info}}, "/Info 4 0 R /Encrypt 5 0 R"),
      OnePageFile({{4, info}}, "/Info 40 0 R"),
  };
  for (const auto& bytes : files) {
    Load(bytes);
    TFolioscope fresh;
    fresh.LoadFromAnalyst(&analyst_, true);
    ExpectValues(fresh, {});
    TFolioscope used;
    Prefill(used);
    used.LoadFromAnalyst(&analyst_, true);
    ExpectValues(used, {"T", "S", "A", "K", "C", "P", kLoadedDate, kLoadedDate, true});
  }
  // An analyst that never loaded a file also leaves a fresh record empty.
  TPDFAnalyst empty;
  TFolioscope record;
  record.LoadFromAnalyst(&empty, true);
  ExpectValues(record, {});
}

// A dictionary that cannot be obtained still replaces the texts (with nothing), not the dates.
TEST_F(DocumentInformationLoad, FreeDictionaryObjectClearsTheTexts) {
  // The trailer names object 4, but object 4 is free, so the texts are cleared while the prefilled
  // dates survive.
  Load(OnePageFile({{-4, ""}}, "/Info 4 0 R"));
  TFolioscope record;
  Prefill(record);
  record.LoadFromAnalyst(&analyst_, true);
  ExpectValues(record, {.creationDate = kLoadedDate, .modDate = kLoadedDate});
}

TEST_F(DocumentInformationLoad, AReusedRecordKeepsEarlierDates) {
  TFolioscope record;
  // ModDate "D:20050101" has only 8 digits, so it is dropped and the field stays empty.
  LoadInfo("<< /Title (First) /CreationDate (D:20040101120000+09'00') /ModDate (D:20050101) >>");
  record.LoadFromAnalyst(&analyst_, true);
  EXPECT_EQ(record.ModDate(), "");
  // The second load replaces the title. Its short ModDate is dropped and it gives no CreationDate,
  // so the first load's creation date remains.
  LoadInfo("<< /Title (Second) /ModDate (D:2024) >>");
  record.LoadFromAnalyst(&analyst_, true);
  ExpectValues(record, {.title = "Second", .creationDate = kLoadedDate});
}

}  // namespace
}  // namespace folioscope
