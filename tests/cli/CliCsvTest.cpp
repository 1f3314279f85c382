// folioscope-cli csv: the batch run over a folder, its files, and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "base/CodePage932.h"
#include "JsonCapture.h"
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

// Ctrl+C on a terminal stops the run as the stop button does: the files analysed so far are
// written, the log counts every file found, and the status is 1. The hundred names are links
// to one file of 20,000 sections, slow enough that the stop always comes before the end. The
// stop is sent once the bar shows the first file done (a stop is acted on inside a file, so an
// earlier one could end the run before the bar is ever drawn).
TEST(CliCsvOnTerminal, CtrlCStopsTheRunAndWritesWhatWasGathered) {
  TempDir input;
  TempDir output;
  constexpr int kFiles = 100;
  test::WriteSlowPdfFiles(input.Path(), kFiles);
  const std::string csv = (output / "out.csv").string();

  const CliResult result =
      RunCliOnTerminal({"csv", "--jobs", "1", input.Path().string(), csv}, " ファイル");

  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("中止しました。"), std::string::npos) << result.err;
  const auto rows = CrLfLines(ReadFileBytes(csv));
  EXPECT_LT(rows.size(), static_cast<size_t>(kFiles));
  const auto log = CrLfLines(ReadFileBytes((output / "out.log").string()));
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[4], Utf8ToCp932("%  PDFファイル数    : " + std::to_string(kFiles)));
  EXPECT_EQ(log[5], Utf8ToCp932("%  エラーファイル数 : 0"));
}

TEST_F(CliCsv, MissingFolderIsAUsageError) {
  const CliResult result = RunCli({"csv", (input_ / "missing").string(), Csv()});
  EXPECT_EQ(result.status, 2);
  EXPECT_FALSE(std::filesystem::exists(Csv()));
}

// Each JSON line is the report --json object of the file of the CSV line at its place, with
// several jobs and either reading; the log is written as for the CSV file.
TEST_F(CliCsv, JsonLinesHoldTheReportObjectOfEachCsvLine) {
  const std::string jsonl = (output_ / "out.jsonl").string();
  for (const bool modern : {false, true}) {
    SCOPED_TRACE(modern);
    std::vector<std::string> options = {"--jobs", "2"};
    if (modern) options.push_back("--modern");
    const auto run = [&](std::vector<std::string> args, const std::string& output) {
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {Folder(), output});
      const CliResult result = RunCli(args);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out + result.err, "");
    };
    run({"csv"}, Csv());
    const auto rows = CrLfLines(ReadFileBytes(Csv()));
    const std::string csvLog = ReadFileBytes(Log());
    run({"csv", "--jsonl"}, jsonl);
    const std::string text = ReadFileBytes(jsonl);
    ASSERT_TRUE(text.ends_with("\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<nlohmann::json> lines;
    std::vector<nlohmann::json> errors;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const auto line = test::ParseCaptured(text.substr(start, end - start));
      (line.contains("error") ? errors : lines).push_back(line);
    }
    // The file that fails (version 1.5, read by the modern reading) has its record too, the
    // document report --json gives.
    ASSERT_EQ(errors.size(), modern ? 0u : 1u);
    if (!modern) {
      const std::string failed = Folder() + "/c.pdf";
      EXPECT_EQ(errors[0], test::ParseCaptured(RunCli({"report", "--json", failed}).out));
    }
    ASSERT_EQ(lines.size(), rows.size());
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string file = lines[i]["file"].get<std::string>();
      EXPECT_TRUE(rows[i].ends_with("\"" + Utf8ToCp932(file) + "\",")) << rows[i];
      std::vector<std::string> report = {"report", "--json", file};
      if (modern) report.push_back("--modern");
      EXPECT_EQ(lines[i], test::ParseCaptured(RunCli(report).out)) << file;
    }
    // The same log apart from its time, its elapsed time and the output it names.
    const auto log = CrLfLines(ReadFileBytes(Log()));
    const auto previous = CrLfLines(csvLog);
    ASSERT_EQ(log.size(), previous.size());
    EXPECT_EQ(log[3], Utf8ToCp932("%  出力             : " + jsonl));
    for (const size_t i : {1u, 2u, 4u, 5u}) EXPECT_EQ(log[i], previous[i]);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 7, log.end()),
              std::vector<std::string>(previous.begin() + 7, previous.end()));
  }
  const CliResult help = RunCli({"csv", "--help"});
  EXPECT_NE(help.out.find("--jsonl"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace folioscope::test
