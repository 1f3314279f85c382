// folioscope-cli csv: the batch run over a folder, its files, and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "CodePage932.h"
#include "PdfBuilder.h"

namespace folioscope::test {
namespace {

std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "every line ends with CR LF";
  return lines;
}

// a.pdf and sub/b.pdf analyse, c.pdf (version 1.5) fails.
class CliCsv : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(input_ / "sub");
    input_.Write("a.pdf", SimplePdf("1.4", "", "/Info 1 0 R"));
    input_.Write("sub/b.pdf", SimplePdf("1.3"));
    input_.Write("c.pdf", SimplePdf("1.5"));
  }
  std::string Folder() const { return input_.Path().string(); }
  std::string Csv() const { return (output_ / "out.csv").string(); }
  std::string Log() const { return (output_ / "out.log").string(); }

  TempDir input_;
  TempDir output_;
};

TEST_F(CliCsv, SearchesSubfoldersAndLogsTheFailures) {
  const CliResult result = RunCli({"csv", Folder(), Csv()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "") << "no progress bar when standard error is no terminal";

  const auto rows = CrLfLines(ReadFileBytes(Csv()));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    const bool a = row.ends_with("/a.pdf\",");
    const bool b = row.ends_with("/sub/b.pdf\",");
    EXPECT_TRUE(a || b) << row;
  }

  const auto log = CrLfLines(ReadFileBytes(Log()));
  ASSERT_GE(log.size(), 13u);
  // The folder is shown with a delimiter after it, as the dialog passes it.
  EXPECT_EQ(log[2], Utf8ToCp932("%  入力             : " + Folder() + "/"));
  EXPECT_EQ(log[3], Utf8ToCp932("%  出力             : " + Csv()));
  EXPECT_EQ(log[4], Utf8ToCp932("%  PDFファイル数    : 3"));
  EXPECT_EQ(log[5], Utf8ToCp932("%  エラーファイル数 : 1"));
  EXPECT_EQ(log.back(), Folder() + "/c.pdf");
}

TEST_F(CliCsv, NoSubfoldersSearchesTheFolderItselfOnly) {
  const CliResult result = RunCli({"csv", "--no-subfolders", Folder() + "/", Csv()});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto rows = CrLfLines(ReadFileBytes(Csv()));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].ends_with("/a.pdf\",")) << rows[0];
  const auto log = CrLfLines(ReadFileBytes(Log()));
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[2], Utf8ToCp932("%  入力             : " + Folder() + "/"));
  EXPECT_EQ(log[4], Utf8ToCp932("%  PDFファイル数    : 2"));
}

TEST_F(CliCsv, UnwritableOutputIsAFailureAndWritesNoLog) {
  std::filesystem::create_directory(output_ / "out.csv");
  const CliResult result = RunCli({"csv", Folder(), Csv()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("を作成できません"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(Log()));
}

TEST_F(CliCsv, MissingFolderIsAUsageError) {
  const CliResult result = RunCli({"csv", (input_ / "missing").string(), Csv()});
  EXPECT_EQ(result.status, 2);
  EXPECT_FALSE(std::filesystem::exists(Csv()));
}

}  // namespace
}  // namespace folioscope::test
