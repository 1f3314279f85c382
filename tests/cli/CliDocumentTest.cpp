// folioscope-cli report and bookmarks: UTF-8 with LF on the terminal, and with -o the code
// page 932 bytes with CR LF that the window's save writes.
#include <gtest/gtest.h>

#include <string>

#include "CliRunner.h"
#include "base/CodePage932.h"
#include "PdfBuilder.h"

namespace folioscope::test {
namespace {

// The terminal text as the saved file holds it: code page 932, every LF a CR LF.
std::string AsSavedFile(const std::string& terminalText) {
  // The CR goes in before each LF while the text is still UTF-8, and only then is the whole text
  // converted, so "a\nb" becomes "a\r\nb" as code page 932 bytes, which is what -o must write.
  std::string crlf;
  for (char c : terminalText) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return Utf8ToCp932(crlf);
}

// Catalog 1, pages 2, page 3 (US Letter), information 4, and an outline: あい (UTF-16) with
// the child Sec "1.1", then its sibling whose title holds the Shift-JIS byte 0x82.
std::string DocumentWithOutline() {
  // The outline's /Count 3 counts all three items, the child included. In object 8 the C++ "\\"
  // leaves one backslash, so the PDF string holds the octal escape \202 followed by a plain 2,
  // which the listings show as "?2".
  PdfBuilder pdf("1.3");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // The author is a UTF-16 hex string that starts with the byte-order mark FEFF. The creation date
  // carries a +09'00' offset, yet the report prints 06:07:08 as written, not shifted by it.
  pdf.Object(4, "<< /Title (Annual report) /Author <FEFF5C717530> "
                "/CreationDate (D:20030405060708+09'00') >>");
  pdf.Object(5, "<< /Type /Outlines /First 6 0 R /Count 3 >>");
  pdf.Object(6, "<< /Title <FEFF30423044> /Parent 5 0 R /First 7 0 R /Next 8 0 R >>");
  pdf.Object(7, "<< /Title (Sec \"1.1\") /Parent 6 0 R >>");
  pdf.Object(8, "<< /Title (Ch\\2022) /Parent 5 0 R >>");
  pdf.Finish("/Size 9 /Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

TEST(CliReport, FifteenLinesInUtf8AndTheSameBytesSaved) {
  TempDir dir;
  const std::string bytes = DocumentWithOutline();
  // Sizes are shown with thousands separators, as 4,831,838,208 in the fault tests, so the plain
  // std::to_string in the expected text holds only below 1000.
  ASSERT_LT(bytes.size(), 1000u) << "the size line below has no thousands separator";
  const auto pdf = dir.Write("doc.pdf", bytes);

  const CliResult shown = RunCli({"report", pdf.string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The MediaBox is 612 by 792 points; at 72 points and 25.4 mm to the inch that is 215.9 by 279.4
  // mm, printed rounded as 216 and 279. Information fields that are absent still get their line,
  // left empty.
  EXPECT_EQ(shown.out,
            "タイトル      : Annual report\n"
            "サブタイトル  : \n"
            "作成者        : 山田\n"
            "キーワード    : \n"
            "作成          : \n"
            "PDF変換       : \n"
            "作成日時      : 2003.04.05 06:07:08\n"
            "変更日時      : \n"
            "ファイルサイズ        : " + std::to_string(bytes.size()) + " バイト\n"
            "セキュリティ(暗号化)  : いいえ\n"
            "PDFバージョン         : 1.3\n"
            "用紙サイズ            : 216 ミリ x 279 ミリ\n"
            "ページ数              : 1\n"
            "Web表示用に最適化     : いいえ\n"
            "タグ付きPDF           : いいえ\n");

  const auto saved = dir / "report.txt";
  const CliResult written = RunCli({"report", "-o", saved.string(), pdf.string()});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  // With -o nothing reaches standard output, and the file holds the terminal text with CR LF in
  // code page 932.
  EXPECT_EQ(ReadFileBytes(saved.string()), AsSavedFile(shown.out));
}

TEST(CliReport, EncryptedFileReportsEncryptionInPlaceOfTheInformation) {
  TempDir dir;
  const auto pdf = dir.Write("enc.pdf", SimplePdf("1.4", "", "/Encrypt 9 0 R"));
  const CliResult result = RunCli({"report", pdf.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "タイトル      : 暗号化");
  EXPECT_NE(result.out.find("セキュリティ(暗号化)  : はい\n"), std::string::npos);
}

TEST(CliBookmarks, IndentedAndCsvListingsMaskNonAsciiTitles) {
  TempDir dir;
  const auto pdf = dir.Write("doc.pdf", DocumentWithOutline());
  struct Case {
    std::vector<std::string> mode;
    std::string expected;
  };
  // Indented mode puts four spaces per level; CSV mode gives each level its own column, so the
  // child row begins with an empty field, doubles its quotes and ends every row with a comma. The
  // UTF-16 title keeps its characters while the lone 0x82 byte becomes "?".
  const Case cases[] = {
      {{}, "あい\n    Sec \"1.1\"\nCh?2\n"},
      {{"--csv"}, "\"あい\",\n,\"Sec \"\"1.1\"\"\",\n\"Ch?2\",\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<std::string> args = {"bookmarks"};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    args.push_back(pdf.string());
    const CliResult shown = RunCli(args);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, c.expected);

    const auto saved = dir / "bookmarks.txt";
    // Inserting before the last element keeps the PDF path as the final argument, after the mode
    // and -o.
    args.insert(args.end() - 1, {"-o", saved.string()});
    const CliResult written = RunCli(args);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(ReadFileBytes(saved.string()), AsSavedFile(c.expected));
  }
}

TEST(CliBookmarks, EncryptedFileIsRefusedWithTheListingsMessage) {
  TempDir dir;
  const auto pdf = dir.Write("enc.pdf", SimplePdf("1.4", "/Outlines 9 0 R", "/Encrypt 9 0 R"));
  const auto saved = dir / "bookmarks.txt";
  // The refusal comes before any output is made: no file is created and nothing goes to standard
  // output.
  const CliResult result = RunCli({"bookmarks", "-o", saved.string(), pdf.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "暗号化されているファイルには対応していません。\n");
  EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST(CliOutputFile, UnwritableOutputIsAFailureWithTheFileMessage) {
  TempDir dir;
  const auto pdf = dir.Write("doc.pdf", SimplePdf());
  for (const char* command : {"report", "bookmarks"}) {
    SCOPED_TRACE(command);
    // A folder of that name cannot be created as a file.
    const CliResult result = RunCli({command, "-o", dir.Path().string(), pdf.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("を作成できません"), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace folioscope::test
