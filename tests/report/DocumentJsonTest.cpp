// The JSON documents of a file against the text the program shows for the same file: every
// field of the report, the structure and the outline agrees with its line, texts decoded to
// Unicode where the display text has "?", and the output stays valid JSON for any input.
#include "report/DocumentJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "report/DocumentReport.h"
#include "JsonTestSupport.h"
#include "pdf/PDFBookMark.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFRect.h"
#include "JsonCapture.h"
#include "PdfBuilder.h"
#include "report/Regional.h"
#include "ReportFixtures.h"

namespace folioscope {
namespace {

using nlohmann::json;
using test::DisplayText;
using test::PdfBuilder;
using test::ReportDateFromIso;
using test::ReportFixture;
using test::TempDir;
using test::Value;

// A UTF-16 title with characters code page 932 lacks (한, an emoji as a surrogate pair), an
// author in code page 932 bytes, dates written as a reference and with "Z00'00'", and
// /Trapped /True.
ReportFixture UnicodePdf() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] >>");
  pdf.Object(4, "<< /Title <FEFF65E5D55CD83DDE00> /Author (\x93\xfa\x96\x7b) /Subject (\\(x\\)) "
                "/CreationDate 5 0 R /ModDate (D:20240229235959Z00'00') /Trapped /True >>");
  pdf.Object(5, "(D:19991231)");
  pdf.Finish("/Size 6 /Root 1 0 R /Info 4 0 R");
  return {"unicode.pdf", pdf.Bytes()};
}

// Dates that are not dates: the written text stays, the ISO form is null.
ReportFixture OddDatesPdf() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(4, "<< /CreationDate (D:20241301000000+09'00') "
                "/ModDate (yesterday, 20240101123456) /Title /NotAString >>");
  pdf.Finish("/Size 5 /Root 1 0 R /Info 4 0 R");
  return {"odd-dates.pdf", pdf.Bytes()};
}

struct TextAndJson {
  TStringList report;
  TStringList bookmarks;
  json value;
};

TextAndJson Load(const ReportFixture& fixture) {
  TempDir dir;
  const std::string path = dir.Write(fixture.name, fixture.bytes).string();
  TPDFAnalyst analyst;
  analyst.LoadFromFile(path);
  TextAndJson both;
  BuildDocumentReport(analyst, false, both.report, both.bookmarks);
  const std::string document = ReportJson(analyst, path, TJsonLayout::Indented);
  both.value = test::ParseCaptured(document);
  EXPECT_EQ(both.value["file"], path);
  return both;
}


TEST(DocumentJsonTest, EveryReportFieldAgreesWithItsTextLine) {
  const ReportFixture fixtures[] = {test::FullInfoPdf(),      test::EncryptedPdf(),
                                    test::JapanesePdf(),      test::NoInfoWebPdf(),
                                    test::NoPageCountPdf(),   test::NoMediaBoxPdf(),
                                    test::QuotesAndBreakPdf(), UnicodePdf(),
                                    OddDatesPdf()};
  const char* const textFields[] = {"title", "subject", "author", "keywords", "creator", "producer"};
  const char* const dateFields[] = {"creationDate", "modDate"};
  for (const ReportFixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const TextAndJson both = Load(fixture);
    const json& j = both.value;
    ASSERT_EQ(both.report.Count(), 15);
    const bool encrypted = j["encrypted"].get<bool>();
    for (int i = 0; i < 6; ++i) {
      const json& field = j[textFields[i]];
      if (encrypted) {
        EXPECT_TRUE(field.is_null()) << textFields[i];
      } else {
        const std::string text = field.is_null() ? "" : field.get<std::string>();
        EXPECT_EQ(DisplayText(text), Value(both.report, i)) << textFields[i];
      }
    }
    for (int i = 0; i < 2; ++i) {
      const json& iso = j[std::string(dateFields[i]) + "Iso"];
      const std::string shown = Value(both.report, 6 + i);
      // The report shows only dates written with all six parts; the ISO form also the shorter.
      if (!iso.is_null() && !shown.empty()) {
        EXPECT_EQ(ReportDateFromIso(iso.get<std::string>()), shown);
      }
      if (encrypted) {
        EXPECT_TRUE(j[dateFields[i]].is_null());
      }
    }
    EXPECT_EQ(FormatThousands(j["fileSize"].get<int32_t>()) + Utf8ToCp932(" バイト"),
              Value(both.report, 8));
    EXPECT_EQ(Utf8ToCp932(encrypted ? "はい" : "いいえ"), Value(both.report, 9));
    EXPECT_EQ(Utf8ToCp932(j["version"].get<std::string>()), Value(both.report, 10));
    const json& paper = j["paperSize"];
    EXPECT_EQ(std::to_string(paper["widthMm"].get<int>()) + Utf8ToCp932(" ミリ x ") +
                  std::to_string(paper["heightMm"].get<int>()) + Utf8ToCp932(" ミリ"),
              Value(both.report, 11));
    EXPECT_EQ(PointsToMillimetres(paper["widthPt"].get<int>()), paper["widthMm"].get<int>());
    EXPECT_EQ(PointsToMillimetres(paper["heightPt"].get<int>()), paper["heightMm"].get<int>());
    EXPECT_EQ(std::to_string(j["pageCount"].get<int>()), Value(both.report, 12));
    EXPECT_EQ(Utf8ToCp932(j["webOptimized"].get<bool>() ? "はい" : "いいえ"), Value(both.report, 13));
    EXPECT_EQ(Utf8ToCp932(j["tagged"].get<bool>() ? "はい" : "いいえ"), Value(both.report, 14));
  }
}

// Where the display text has "?" or drops the date's own characters, the JSON has the text
// as written.
TEST(DocumentJsonTest, TextsAreFullUnicodeAndDatesAreAsWritten) {
  const json unicode = Load(UnicodePdf()).value;
  EXPECT_EQ(unicode["title"], "日한😀");
  EXPECT_EQ(unicode["author"], "日本");
  EXPECT_EQ(unicode["subject"], "(x)");
  EXPECT_TRUE(unicode["keywords"].is_null());
  EXPECT_EQ(unicode["creationDate"], "D:19991231");
  EXPECT_EQ(unicode["creationDateIso"], "1999-12-31T00:00:00");
  EXPECT_EQ(unicode["modDate"], "D:20240229235959Z00'00'");
  EXPECT_EQ(unicode["modDateIso"], "2024-02-29T23:59:59Z");
  EXPECT_EQ(unicode["trapped"], true);

  const json full = Load(test::FullInfoPdf()).value;
  EXPECT_EQ(full["creationDateIso"], "2003-04-05T06:07:08+09:00");
  EXPECT_TRUE(full["trapped"].is_null());

  const json odd = Load(OddDatesPdf()).value;
  EXPECT_EQ(odd["creationDate"], "D:20241301000000+09'00'");  // month 13
  EXPECT_TRUE(odd["creationDateIso"].is_null());
  EXPECT_EQ(odd["modDate"], "yesterday, 20240101123456");
  EXPECT_TRUE(odd["modDateIso"].is_null());
  EXPECT_TRUE(odd["title"].is_null());  // a name is no text
}

// Flattens the tree in document order into the indented listing's lines (of ASCII titles,
// which the listing shows as they are).
void Flatten(const json& items, int depth, std::vector<std::string>& lines) {
  for (const json& item : items) {
    lines.push_back(std::string(static_cast<size_t>(depth) * 4, ' ') +
                    item["title"].get<std::string>());
    Flatten(item["children"], depth + 1, lines);
  }
}

TEST(DocumentJsonTest, BookmarkTreeListsWhatTheIndentedListingLists) {
  PdfBuilder deep("1.4");
  deep.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  deep.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  deep.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  deep.Object(5, "<< /Type /Outlines /First 6 0 R >>");
  // An untitled item between A and its grandchild, and a /Next cycle back to A.
  deep.Object(6, "<< /Title (A) /First 7 0 R /Next 9 0 R >>");
  deep.Object(7, "<< /First 8 0 R >>");
  deep.Object(8, "<< /Title (A.x.1) >>");
  deep.Object(9, "<< /Title (B) /Next 6 0 R >>");
  deep.Finish("/Size 10 /Root 1 0 R");
  TempDir dir;
  const ReportFixture fixtures[] = {test::FullInfoPdf(), {"deep.pdf", deep.Bytes()}};
  for (const ReportFixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string path = dir.Write(fixture.name, fixture.bytes).string();
    TPDFAnalyst analyst;
    analyst.LoadFromFile(path);
    TStringList listing;
    ReadBookmarks(&analyst, false, listing, false);
    const json j = test::ParseCaptured(BookmarksJson(analyst, path, TJsonLayout::Indented));
    std::vector<std::string> lines;
    Flatten(j["bookmarks"], 0, lines);
    std::vector<std::string> expected;
    for (const std::string& line : listing) {
      // The tree has no gap in depth: the grandchild below an untitled item is a child.
      expected.push_back(fixture.name == "deep.pdf" && line == "        A.x.1" ? "    A.x.1" : line);
    }
    EXPECT_EQ(lines, expected);
  }
  // Titles in full Unicode, where the listing masks byte strings to ASCII.
  const std::string japanese = dir.Write("j.pdf", test::JapanesePdf().bytes).string();
  TPDFAnalyst analyst;
  analyst.LoadFromFile(japanese);
  const json j = test::ParseCaptured(BookmarksJson(analyst, japanese, TJsonLayout::OneLine));
  ASSERT_EQ(j["bookmarks"].size(), 2u);
  EXPECT_EQ(j["bookmarks"][0]["title"], "しおり");
  EXPECT_EQ(j["bookmarks"][1]["title"], "日本");
}

TEST(DocumentJsonTest, BytesThatAreNotUtf8NeverMakeInvalidJson) {
  TempDir dir;
  // A file name that is not UTF-8, a title of bytes no code page 932 reading accepts.
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(4, "<< /Title (\xff\x80\xa0\x81) /Author <FEFFD800> >>");
  pdf.Finish("/Size 5 /Root 1 0 R /Info 4 0 R");
  const std::string path = dir.Write("bad\xff\xfename.pdf", pdf.Bytes()).string();
  TPDFAnalyst analyst;
  analyst.LoadFromFile(path);
  for (const TJsonLayout layout : {TJsonLayout::Indented, TJsonLayout::OneLine}) {
    const json report = test::ParseCaptured(ReportJson(analyst, path, layout));
    EXPECT_EQ(report["file"], (dir.Path() / "bad\uFFFD\uFFFDname.pdf").string());
    EXPECT_EQ(report["author"], "\uFFFD");  // an unpaired surrogate
    EXPECT_EQ(report["title"].get<std::string>().find('?'), std::string::npos);
    const json error = test::ParseCaptured(ErrorJson(path, "\x82\xa0\xff", layout));
    EXPECT_EQ(error["error"], "あ\uFFFD");
  }
  EXPECT_EQ(ReportJson(analyst, path, TJsonLayout::OneLine).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace folioscope
