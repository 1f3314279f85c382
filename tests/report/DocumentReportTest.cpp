/*
 * Checks BuildDocumentReport against built fixtures. Each case gives the fifteen expected report
 * lines in UTF-8 and the expected bookmark lines for both modes. The parameterised test converts
 * every expectation to code page 932, writes the fixture into a temporary folder and loads it. It
 * then builds the report once with the CSV flag off and once with it on, and compares all four
 * lists. Two further tests check that output is appended to lists that already hold lines, and
 * that an outline read failure throws only after the report lines and the bookmarks read so far
 * are in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "pdf/PDFAnalyst.h"
#include "report/DocumentReport.h"
#include "PdfBuilder.h"
#include "ReportFixtures.h"

namespace folioscope {
namespace {

using test::ReportFixture;

// The report lines are the same in both modes; indented holds the bookmarks expected with the CSV
// flag off, and csv those expected with it on.
struct ReportCase {
  ReportFixture (*fixture)();
  std::string expectedReport;  // UTF-8 lines joined by "|"; "{size}" stands for the file size
  std::vector<std::string> indented;
  std::vector<std::string> csv;
};

// Lets gtest print a case by its fixture's name; the fixture factory is called again each time a
// case is printed.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.fixture().name; }

// Copied into a vector so EXPECT_EQ can compare whole lists and print both sides on a mismatch.
std::vector<std::string> Lines(const TStringList& list) { return {list.begin(), list.end()}; }

// Starts with one empty part, so "" gives {""} and "a||b" gives {"a", "", "b"}; only bars split,
// so a "\n" inside a value stays in its line.
std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '|') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Only the full fixture gives a literal size, because at 12,345 bytes it shows the thousands
// separator; every other case is below 1,000 bytes and uses "{size}".
const ReportCase kCases[] = {
    {test::FullInfoPdf,
     "タイトル      : Plain Title|サブタイトル  : Sub|作成者        : Ann|"
     "キーワード    : k1, k2|作成          : Writer|PDF変換       : Maker 1.0|"
     "作成日時      : 2003.04.05 06:07:08|変更日時      : 2004.01.01 12:00:00|"
     "ファイルサイズ        : 12,345 バイト|セキュリティ(暗号化)  : いいえ|"
     "PDFバージョン         : 1.3|用紙サイズ            : 210 ミリ x 297 ミリ|"
     "ページ数              : 2|Web表示用に最適化     : いいえ|タグ付きPDF           : はい",
     {"Chapter 1", "    Section 1.1", "Chapter 2"},
     {"\"Chapter 1\",", ",\"Section 1.1\",", "\"Chapter 2\","}},
    {test::EncryptedPdf,
     "タイトル      : 暗号化|サブタイトル  : 暗号化|作成者        : 暗号化|"
     "キーワード    : 暗号化|作成          : 暗号化|PDF変換       : 暗号化|"
     "作成日時      : 暗号化|変更日時      : 暗号化|"
     "ファイルサイズ        : {size} バイト|セキュリティ(暗号化)  : はい|"
     "PDFバージョン         : 1.4|用紙サイズ            : 210 ミリ x 297 ミリ|"
     "ページ数              : 2|Web表示用に最適化     : いいえ|タグ付きPDF           : いいえ",
     {},
     {}},
    {test::JapanesePdf,
     "タイトル      : 日本語|サブタイトル  : |作成者        : 日本|"
     "キーワード    : |作成          : |PDF変換       : |作成日時      : |変更日時      : |"
     "ファイルサイズ        : {size} バイト|セキュリティ(暗号化)  : いいえ|"
     "PDFバージョン         : 1.4|用紙サイズ            : 216 ミリ x 279 ミリ|"
     "ページ数              : 1|Web表示用に最適化     : いいえ|タグ付きPDF           : いいえ",
     // Each byte of 日本 outside 0x20-0x7E shows as "?"; its last byte is "{".
     {"しおり", "???{"},
     {"\"しおり\",", "\"???{\","}},
    {test::NoInfoWebPdf,
     "タイトル      : |サブタイトル  : |作成者        : |キーワード    : |作成          : |"
     "PDF変換       : |作成日時      : |変更日時      : |"
     "ファイルサイズ        : {size} バイト|セキュリティ(暗号化)  : いいえ|"
     "PDFバージョン         : 1.4|用紙サイズ            : 297 ミリ x 210 ミリ|"
     "ページ数              : 1|Web表示用に最適化     : はい|タグ付きPDF           : いいえ",
     {},
     {}},
    {test::NoPageCountPdf,
     "タイトル      : No count|サブタイトル  : |作成者        : |キーワード    : |"
     "作成          : |PDF変換       : |作成日時      : |変更日時      : |"
     "ファイルサイズ        : {size} バイト|セキュリティ(暗号化)  : いいえ|"
     "PDFバージョン         : 1.4|用紙サイズ            : 210 ミリ x 297 ミリ|"
     "ページ数              : -1|Web表示用に最適化     : いいえ|タグ付きPDF           : いいえ",
     {},
     {}},
    {test::NoMediaBoxPdf,
     "タイトル      : No box|サブタイトル  : |作成者        : |キーワード    : |"
     "作成          : |PDF変換       : |作成日時      : |変更日時      : |"
     "ファイルサイズ        : {size} バイト|セキュリティ(暗号化)  : いいえ|"
     "PDFバージョン         : 1.4|用紙サイズ            : 0 ミリ x 0 ミリ|"
     "ページ数              : 1|Web表示用に最適化     : いいえ|タグ付きPDF           : いいえ",
     {},
     {}},
    {test::QuotesAndBreakPdf,
     "タイトル      : Say \"hi\"\nthere|サブタイトル  : \"\"|作成者        : |"
     "キーワード    : |作成          : |PDF変換       : |作成日時      : |変更日時      : |"
     "ファイルサイズ        : {size} バイト|セキュリティ(暗号化)  : いいえ|"
     "PDFバージョン         : 1.4|用紙サイズ            : 210 ミリ x 297 ミリ|"
     "ページ数              : 2|Web表示用に最適化     : いいえ|タグ付きPDF           : いいえ",
     {},
     {}},
};

// The temporary folder and the analyst live as long as one test, so the loaded file stays on disk
// while the report is built.
class DocumentReportTest : public ::testing::TestWithParam<ReportCase> {
 protected:
  TPDFAnalyst& Load(const ReportFixture& fixture) {
    analyst_.LoadFromFile(dir_.Write(fixture.name, fixture.bytes).string());
    return analyst_;
  }
  test::TempDir dir_;
  TPDFAnalyst analyst_;
};

TEST_P(DocumentReportTest, GivesTheFifteenLinesAndTheBookmarksOfEitherMode) {
  const ReportCase& c = GetParam();
  const ReportFixture fixture = c.fixture();
  // Below 1,000 bytes the size has no separator; the padded full fixture shows one.
  std::string expected = c.expectedReport;
  // Six is the length of "{size}"; std::to_string writes no separator, so the substitution only
  // matches the report when the fixture stays under 1,000 bytes, which the assertion checks first.
  if (const size_t at = expected.find("{size}"); at != std::string::npos) {
    ASSERT_LT(fixture.bytes.size(), 1000u) << fixture.name;
    expected.replace(at, 6, std::to_string(fixture.bytes.size()));
  }
  std::vector<std::string> expectedLines;
  // The report is produced in code page 932, so the UTF-8 expectations are converted before
  // comparing bytes.
  for (const std::string& line : SplitBars(expected)) expectedLines.push_back(Utf8ToCp932(line));
  std::vector<std::string> indented, csv;
  for (const auto& line : c.indented) indented.push_back(Utf8ToCp932(line));
  for (const auto& line : c.csv) csv.push_back(Utf8ToCp932(line));

  TPDFAnalyst& analyst = Load(fixture);
  TStringList report, bookmarks, csvReport, csvBookmarks;
  // Separate lists for each mode, so the second call cannot see the first call's lines.
  BuildDocumentReport(analyst, false, report, bookmarks);
  BuildDocumentReport(analyst, true, csvReport, csvBookmarks);

  EXPECT_EQ(Lines(report), expectedLines);
  EXPECT_EQ(Lines(csvReport), expectedLines);
  EXPECT_EQ(Lines(bookmarks), indented);
  EXPECT_EQ(Lines(csvBookmarks), csv);
  // The colons of each group line up: byte 15 for lines 1-8, byte 23 for lines 9-15.
  ASSERT_EQ(report.Count(), 15);
  for (int i = 0; i < 15; ++i) {
    // Labels are padded in bytes, not characters: "タイトル" is 4 double-byte characters, so 8 bytes
    // plus 6 spaces puts ": " at index 14; "ファイルサイズ" is 14 bytes plus 8 spaces, which puts it at
    // index 22.
    const size_t colon = i < 8 ? 14 : 22;
    EXPECT_EQ(report[i].substr(colon, 2), ": ") << "line " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocumentReportTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name = info.param.fixture().name;
                           // Test names must be identifiers, so the fixture name is cut at its
                           // first ".".
                           return name.substr(0, name.find('.'));
                         });

TEST(DocumentReport, AppendsToWhatTheListsHoldAlready) {
  test::TempDir dir;
  TPDFAnalyst analyst;
  const auto fixture = test::FullInfoPdf();
  analyst.LoadFromFile(dir.Write(fixture.name, fixture.bytes).string());
  TStringList report, bookmarks;
  report.Add("earlier");
  bookmarks.Add("earlier");
  BuildDocumentReport(analyst, false, report, bookmarks);
  // One earlier line plus the fifteen report lines; the bookmarks are one earlier line plus the
  // full fixture's three entries.
  EXPECT_EQ(report.Count(), 16);
  EXPECT_EQ(report[0], "earlier");
  EXPECT_EQ(bookmarks.Count(), 4);
  EXPECT_EQ(bookmarks[0], "earlier");
}

TEST(DocumentReport, AFailingOutlineRaisesAfterTheReportLines) {
  test::TempDir dir;
  TPDFAnalyst analyst;
  const auto fixture = test::TruncatedOutlinePdf();
  analyst.LoadFromFile(dir.Write(fixture.name, fixture.bytes).string());
  TStringList report, bookmarks;
  // EReadError escapes from the outline walk, yet all fifteen report lines were already added and
  // the two bookmarks read before the failure are kept.
  EXPECT_THROW(BuildDocumentReport(analyst, false, report, bookmarks), EReadError);
  EXPECT_EQ(report.Count(), 15);
  EXPECT_EQ(Lines(bookmarks), (std::vector<std::string>{"First", "Second"}));
}

}  // namespace
}  // namespace folioscope
