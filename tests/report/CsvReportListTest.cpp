// The batch run over a list: the same lines for every number of jobs, repetitions noticed in the
// list's order, a stop that ends the list, and an output that is a path further down the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PdfBuilder.h"
#include "RecordingProgress.h"
#include "ReportFixtures.h"
#include "base/CodePage932.h"
#include "base/Errors.h"
#include "report/CsvReport.h"

namespace folioscope {
namespace {

namespace fs = std::filesystem;

// Everything written, and whether it was committed.
class MemoryTarget final : public TBatchTarget {
 public:
  void Write(std::string_view bytes) override { text += bytes; }
  void Commit() override { committed = true; }
  std::string text;
  bool committed = false;
};

class CsvReportList : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) const {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  void Run(const TStringList& paths, TBatchTarget& lines, int jobs, int cancelOnProgress = 0) {
    cancel_ = false;
    test::RecordingProgress progress(cancel_);
    progress.cancelOnProgress = cancelOnProgress;
    TStringListPaths list(paths);
    RunCsvReportFromList(list, "list", lines, "out", log_, cancel_, progress,
                         {false, jobs, TBatchFormat::JsonLines});
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines = test::CrLfLines(log_.text);
    if (lines.size() > 6) lines.erase(lines.begin() + 6);  // the elapsed time
    if (!lines.empty()) lines.erase(lines.begin());         // the time of day
    return lines;
  }

  test::TempDir dir_;
  MemoryTarget log_;
  bool cancel_ = false;
};

// 300 paths, every third one a second mention of a path given before (analysed side by side
// with its first mention by several jobs): the first mention in the list's order counts.
TEST_F(CsvReportList, RepetitionsAreNoticedInTheListsOrderWhateverTheJobs) {
  TStringList paths;
  std::vector<std::string> firsts;
  for (int i = 0; i < 200; ++i) {
    firsts.push_back(Put("f" + std::to_string(i) + ".pdf", test::FullInfoPdf().bytes));
  }
  for (int i = 0; i < 200; ++i) {
    paths.Add(firsts[static_cast<size_t>(i)]);
    if (i % 2 == 1) paths.Add(firsts[static_cast<size_t>(i - 1)]);
  }
  std::string previous;
  std::vector<std::string> previousLog;
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    MemoryTarget lines;
    log_ = MemoryTarget();
    Run(paths, lines, jobs);
    EXPECT_TRUE(lines.committed);
    EXPECT_TRUE(log_.committed);
    EXPECT_EQ(std::count(lines.text.begin(), lines.text.end(), '\n'), 200);
    const std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 7u + 3u + 100u);  // summary, the repetition heading, the repetitions
    EXPECT_EQ(log[3], Utf8ToCp932("%  PDFファイル数    : 200"));
    EXPECT_EQ(log[4], Utf8ToCp932("%  エラーファイル数 : 0"));
    EXPECT_EQ(log[10], firsts[0]);
    EXPECT_EQ(log.back(), firsts[198]);
    if (!previous.empty()) {
      EXPECT_EQ(lines.text, previous);
      EXPECT_EQ(log, previousLog);
    }
    previous = lines.text;
    previousLog = log;
  }
}

// A stop after the first file ends the list there; an output that is a path the run never
// reached is still refused, and nothing is committed.
TEST_F(CsvReportList, AStoppedRunStillRefusesAnOutputFurtherDownTheList) {
  TStringList paths;
  for (int i = 0; i < 50; ++i) {
    paths.Add(Put("g" + std::to_string(i) + ".pdf", test::FullInfoPdf().bytes));
  }
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    auto output = MakeFileTarget(paths[49]);
    EXPECT_THROW(Run(paths, *output, jobs, 1), EOutputIsInput);
    EXPECT_TRUE(cancel_);
    EXPECT_EQ(test::ReadAll(paths[49]), test::FullInfoPdf().bytes);
    MemoryTarget lines;
    log_ = MemoryTarget();
    Run(paths, lines, jobs, 1);
    EXPECT_TRUE(cancel_);
    EXPECT_LT(std::count(lines.text.begin(), lines.text.end(), '\n'), 50);
    EXPECT_TRUE(log_.committed);
  }
}

}  // namespace
}  // namespace folioscope
