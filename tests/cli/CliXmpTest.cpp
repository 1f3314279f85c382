// XMP metadata through the command line, on Ghostscript's PDF/A-2b file rewritten as PDF 2.0
// without an information dictionary (tests/fixtures/make-xmp.sh): with --modern the report,
// the CSV line and the JSON line all take the values from XMP; without it the file is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "CliRunner.h"
#include "JsonCapture.h"
#include "PdfBuilder.h"
#include "base/CodePage932.h"

namespace folioscope::test {
namespace {

// The path is built from the source directory, so the fixture is found whatever directory the test
// runs from.
const std::string kNoInfo =
    std::string(FOLIOSCOPE_SOURCE_DIR) + "/tests/fixtures/xmp-pdf20-no-info.pdf";

TEST(CliXmp, ReportCsvAndJsonLinesOfAFileWithXmpOnly) {
  const CliResult report = RunCli({"report", "--modern", kNoInfo});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_TRUE(report.out.starts_with("タイトル      : Untitled\n"
                                     "サブタイトル  : \n"
                                     "作成者        : \n"
                                     "キーワード    : \n"
                                     "作成          : make_samples\n"
                                     "PDF変換       : GPL Ghostscript 10.00.0\n"
                                     "作成日時      : 2026.12.13 13:55:26\n"
                                     "変更日時      : 2026.12.13 13:55:26\n"))
      << report.out;
  // The same file without --modern is refused with status 1.
  EXPECT_EQ(RunCli({"report", kNoInfo}).status, 1);

  TempDir dir;
  const std::filesystem::path folder = dir / "in";
  // The csv command reads a folder, so the fixture is copied alone into a new folder to give
  // exactly one row.
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(kNoInfo, folder / "doc.pdf");
  const std::string csv = (dir / "out.csv").string();
  ASSERT_EQ(RunCli({"csv", "--modern", folder.string(), csv}).status, 0);
  // The CSV file is written in code page 932 and is converted back to UTF-8 before comparing; its
  // fields follow the order of the report lines, so the empty subtitle, author and keywords show
  // up as empty fields between commas.
  EXPECT_TRUE(Cp932ToUtf8(ReadFileBytes(csv))
                  .starts_with("\"Untitled\",,,,\"make_samples\","
                               "\"GPL Ghostscript 10.00.0\",\"2026.12.13 13:55:26\","
                               "\"2026.12.13 13:55:26\","))
      << ReadFileBytes(csv);

  const std::string jsonl = (dir / "out.jsonl").string();
  ASSERT_EQ(RunCli({"csv", "--jsonl", "--modern", folder.string(), jsonl}).status, 0);
  const nlohmann::json line = ParseCaptured(ReadFileBytes(jsonl));
  EXPECT_EQ(line["title"], "Untitled");
  // The JSON line gives dates in ISO form ending in Z, while the report and the CSV give the
  // dotted form.
  EXPECT_EQ(line["creationDate"], "2026-12-13T13:55:26Z");
  EXPECT_EQ(line["creationDateIso"], "2026-12-13T13:55:26Z");
  // `sources` marks each of the five filled fields as taken from XMP, since the file has no
  // information dictionary.
  EXPECT_EQ(line["sources"], nlohmann::json::parse(R"({"title": "xmp", "creator": "xmp",
      "producer": "xmp", "creationDate": "xmp", "modDate": "xmp"})"));
  EXPECT_EQ(line["xmp"]["pdfaPart"], 2);
  EXPECT_EQ(line["xmp"]["pdfaConformance"], "B");
}

}  // namespace
}  // namespace folioscope::test
