/*
 * Tests the folder run of RunCsvReport: the CSV rows it writes, the log beside it (a nine-line
 * summary header, then an error list and, with the modern reading, a repaired list), the calls it
 * makes on the progress window, what a stop leaves behind, how failures to create either file are
 * raised, and how LogPathFor derives the log's name. Each test puts files into an "in" folder
 * under a temporary directory and runs over it with one cancel flag shared with a
 * RecordingProgress. The CSV goes to "out.csv" beside that folder, and the log to the path
 * LogPathFor gives for it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "report/CsvReport.h"
#include "PdfBuilder.h"
#include "RecordingProgress.h"
#include "ReportFixtures.h"

namespace folioscope {
namespace {

namespace fs = std::filesystem;
using test::Cp;
using test::CrLfLines;
using test::ReadAll;
using test::RecordingProgress;

const std::string kRule =
    "% -----------------------------------------------------------------------------";

// Checks lines 1 to 9 of a log: the timestamp and the elapsed time by their shape, the rest
// exactly.
void ExpectLogHeader(const std::vector<std::string>& log, const std::string& folder,
                     const std::string& output, int files, int errors) {
  // Stops this helper before log[8] can be read past the end of a short log.
  ASSERT_GE(log.size(), 9u);
  // The time of day changes on every run, so only its shape is checked; the hour may have one or
  // two digits.
  EXPECT_TRUE(std::regex_match(log[0], std::regex(R"(% \d{4}/\d{2}/\d{2} \d{1,2}:\d{2}:\d{2})")))
      << log[0];
  EXPECT_EQ(kRule.size(), 79u);
  EXPECT_EQ(log[1], kRule);
  EXPECT_EQ(log[2], Cp("%  入力             : " + folder));
  EXPECT_EQ(log[3], Cp("%  出力             : " + output));
  EXPECT_EQ(log[4], Cp("%  PDFファイル数    : " + std::to_string(files)));
  EXPECT_EQ(log[5], Cp("%  エラーファイル数 : " + std::to_string(errors)));
  // The log is in code page 932, so the line is turned back into UTF-8 before the UTF-8 pattern is
  // matched against it.
  EXPECT_TRUE(
      std::regex_match(Cp932ToUtf8(log[6]), std::regex("%  所要時間         : \\d+ ミリ秒")))
      << Cp932ToUtf8(log[6]);
  EXPECT_EQ(log[7], kRule);
  EXPECT_EQ(log[8], "");
}

class CsvReportRun : public ::testing::Test {
 protected:
  // The input folder exists before any test runs, so an empty folder can be searched; Put also
  // creates the folders inside a name such as "sub/b.pdf".
  CsvReportRun() { fs::create_directory(Input()); }
  fs::path Input() const { return dir_ / "in"; }
  // The trailing "/" makes this the prefix the rows and the log print before each relative name,
  // as in in + "a.pdf".
  std::string Folder() const { return Input().string() + "/"; }
  std::string Output(const std::string& name = "out.csv") const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    const fs::path path = Input() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Uses the fixture's progress_, so its records pile up across calls; tests that count stops make
  // their own RecordingProgress.
  void Run(bool subfolders, const std::string& output) {
    RunCsvReport(Folder(), output, subfolders, cancel_, progress_);
  }

  test::TempDir dir_;
  bool cancel_ = false;
  // Declared after cancel_ because it is built from it, and members are initialised in declaration
  // order.
  RecordingProgress progress_{cancel_};
};

TEST_F(CsvReportRun, WritesOneLinePerFileAndALogWithoutErrorList) {
  const test::ReportFixture fixtures[] = {
      test::EncryptedPdf(),   test::FullInfoPdf(),  test::JapanesePdf(),      test::NoMediaBoxPdf(),
      test::NoPageCountPdf(), test::NoInfoWebPdf(), test::QuotesAndBreakPdf()};
  // The Japanese fixture is stored under a Japanese name, so a non-ASCII path reaches both the
  // rows and the log.
  for (const auto& f : fixtures) Put(f.name == "japanese.pdf" ? "日本語.pdf" : f.name, f.bytes);
  const auto size = [&](int i) { return std::to_string(fixtures[i].bytes.size()); };
  // Keeps these sizes below 1000, so their size fields have no thousands separator; only full.pdf
  // shows one ("12,345").
  for (int i : {0, 2, 3, 4, 5, 6}) ASSERT_LT(fixtures[i].bytes.size(), 1000u);
  const std::string in = Folder();

  Run(false, Output());

  // Rows follow the file names, with the non-ASCII name last. An encrypted file shows 暗号化 in every
  // text field, an absent field is empty and unquoted, a quote inside text is doubled, and every
  // row ends with a comma.
  const std::vector<std::string> expected = {
      Cp("\"暗号化\",\"暗号化\",\"暗号化\",\"暗号化\",\"暗号化\",\"暗号化\",\"暗号化\",\"暗号化\","
         "\"" +
         size(0) + "\",\"はい\",\"1.4\",\"210x297\",\"2\",\"いいえ\",\"いいえ\",\"" + in +
         "encrypted.pdf\","),
      Cp("\"Plain Title\",\"Sub\",\"Ann\",\"k1, k2\",\"Writer\",\"Maker 1.0\","
         "\"2003.04.05 06:07:08\",\"2004.01.01 12:00:00\",\"12,345\",\"いいえ\",\"1.3\","
         "\"210x297\",\"2\",\"いいえ\",\"はい\",\"" +
         in + "full.pdf\","),
      Cp("\"No box\",,,,,,,,\"" + size(3) +
         "\",\"いいえ\",\"1.4\",\"0x0\",\"1\",\"いいえ\","
         "\"いいえ\",\"" +
         in + "nobox.pdf\","),
      Cp("\"No count\",,,,,,,,\"" + size(4) +
         "\",\"いいえ\",\"1.4\",\"210x297\",\"-1\","
         "\"いいえ\",\"いいえ\",\"" +
         in + "nocount.pdf\","),
      Cp(",,,,,,,,\"" + size(5) + "\",\"いいえ\",\"1.4\",\"297x210\",\"1\",\"はい\",\"いいえ\",\"" +
         in + "noinfo.pdf\","),
      Cp("\"Say \"\"hi\"\"\",\"\"\"\"\"\",,,,,,,\"" + size(6) +
         "\",\"いいえ\",\"1.4\","
         "\"210x297\",\"2\",\"いいえ\",\"いいえ\",\"" +
         in + "quotes.pdf\","),
      Cp("\"日本語\",,\"日本\",,,,,,\"" + size(2) +
         "\",\"いいえ\",\"1.4\",\"216x279\",\"1\","
         "\"いいえ\",\"いいえ\",\"" +
         in + "日本語.pdf\","),
  };
  EXPECT_EQ(CrLfLines(ReadAll(Output())), expected);

  const auto log = CrLfLines(ReadAll(dir_ / "out.log"));
  ExpectLogHeader(log, in, Output(), 7, 0);
  // Exactly the header: with no failures, no error list follows.
  EXPECT_EQ(log.size(), 9u);
  EXPECT_FALSE(cancel_);
}

TEST_F(CsvReportRun, ListsFailingFilesAndFoldersInTheLogAndGoesOn) {
  Put("a.pdf", test::FullInfoPdf().bytes);
  // A folder whose name ends in .pdf is taken as a candidate, so it counts as a file and fails to
  // load: 4 files without subfolders, 5 with inner.pdf, and 2 errors either way.
  fs::create_directory(Input() / "x.pdf");
  Put("x.pdf/inner.pdf", test::NoInfoWebPdf().bytes);
  Put("z.pdf", test::NoPageCountPdf().bytes);
  Put("壊れた.pdf", test::NotAPdf().bytes);

  for (const bool subfolders : {false, true}) {
    SCOPED_TRACE(subfolders);
    Run(subfolders, Output());
    const auto rows = CrLfLines(ReadAll(Output()));
    const std::string in = Folder();
    // The folder named x.pdf is listed by either search and fails to load.
    ASSERT_EQ(rows.size(), subfolders ? 3u : 2u);
    EXPECT_NE(rows[0].find(in + "a.pdf\","), std::string::npos);
    if (subfolders) {
      EXPECT_NE(rows[1].find(in + "x.pdf/inner.pdf\","), std::string::npos);
    }
    EXPECT_NE(rows.back().find(in + "z.pdf\","), std::string::npos);

    const auto log = CrLfLines(ReadAll(dir_ / "out.log"));
    ExpectLogHeader(log, in, Output(), subfolders ? 5 : 4, 2);
    // After the nine header lines come a heading, an explanation, a blank line, and then the
    // failing paths.
    const std::vector<std::string> tail(log.begin() + 9, log.end());
    const std::vector<std::string> expectedTail = {
        Cp("##### エラーリスト ############################################################"),
        Cp("(これらのファイルは破損しているか対応できない形式です。)"),
        "",
        Cp(in + "x.pdf"),
        Cp(in + "壊れた.pdf"),
    };
    EXPECT_EQ(tail, expectedTail);
    // The heading is padded to 79 bytes in code page 932, the same width as the rule.
    EXPECT_EQ(tail[0].size(), 79u);
  }
}

TEST_F(CsvReportRun, TheModernReadingListsRepairedFilesAfterTheFailedOnes) {
  // The same file without its end: refused by the default reading, repaired by the modern one.
  const std::string sound = test::FullInfoPdf().bytes;
  // Cuts the file at its last "startxref", so the pointer to the cross-reference table is gone.
  const std::string cut = sound.substr(0, sound.rfind("startxref"));
  Put("a.pdf", sound);
  Put("b.pdf", cut);
  Put("c.pdf", cut);
  Put("壊れた.pdf", test::NotAPdf().bytes);
  const std::string in = Folder();

  // The last argument selects the modern reading.
  RunCsvReport(Folder(), Output(), false, cancel_, progress_, true);
  const auto rows = CrLfLines(ReadAll(Output()));
  ASSERT_EQ(rows.size(), 3u);
  // A repaired file's line is that of the sound file, apart from its size and name: the same
  // fields before the size ("12,345") and between the size and the path.
  const std::string size = "\"12,345\",";
  // The sound row's size field marks the split; b.pdf's size differs, so its field's end is found
  // separately from its closing quote and comma.
  const size_t at = rows[0].find(size);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(rows[1].substr(0, at), rows[0].substr(0, at));
  const size_t after0 = at + size.size();
  const size_t after1 = rows[1].find("\",", at) + 2;
  // Each comparison stops at the last ",\"", which opens the path field.
  EXPECT_EQ(rows[1].substr(after1, rows[1].rfind(",\"") - after1),
            rows[0].substr(after0, rows[0].rfind(",\"") - after0));
  auto log = CrLfLines(ReadAll(dir_ / "out.log"));
  ExpectLogHeader(log, in, Output(), 4, 1);
  const std::vector<std::string> expectedTail = {
      Cp("##### エラーリスト ############################################################"),
      Cp("(これらのファイルは破損しているか対応できない形式です。)"),
      "",
      Cp(in + "壊れた.pdf"),
      "",
      Cp("##### 修復リスト ##############################################################"),
      Cp("(これらのファイルは破損していたため、修復して読み込みました。)"),
      "",
      Cp(in + "b.pdf"),
      Cp(in + "c.pdf"),
  };
  // The repaired list follows the error list after one blank line.
  EXPECT_EQ(std::vector<std::string>(log.begin() + 9, log.end()), expectedTail);
  EXPECT_EQ(expectedTail[5].size(), 79u);

  // Without failures the repaired list follows the summary directly; without the option the
  // damaged files are failures.
  fs::remove(Input() / "壊れた.pdf");
  // With the broken file removed, the log goes straight from the header to the repaired heading.
  RunCsvReport(Folder(), Output(), false, cancel_, progress_, true);
  log = CrLfLines(ReadAll(dir_ / "out.log"));
  EXPECT_EQ(std::vector<std::string>(log.begin() + 9, log.end()),
            std::vector<std::string>(expectedTail.begin() + 5, expectedTail.end()));
  // Without the sixth argument the cut files fail: 3 files, 2 errors, and c.pdf ends the error
  // list.
  Run(false, Output());
  log = CrLfLines(ReadAll(dir_ / "out.log"));
  ExpectLogHeader(log, in, Output(), 3, 2);
  EXPECT_EQ(log.back(), Cp(in + "c.pdf"));
  EXPECT_EQ(log[9], expectedTail[0]);
}

// What the progress window shows, in order: the search's look and caption, then the
// analysis's, then one step per file. When the run lets events run and asks for Escape is its
// own affair (the window's run works on a thread of its own and the command line polls).
TEST_F(CsvReportRun, DrivesTheProgressWindowInOrder) {
  // A file that fails to load still gets a progress step, so two files give 0/100 and 100/100.
  Put("a.pdf", test::NotAPdf().bytes);
  Put("sub/b.pdf", test::FullInfoPdf().bytes);
  Run(true, Output());
  std::vector<std::string> shown;
  for (const std::string& call : progress_.calls) {
    // Event and Escape calls are left out because their number is not fixed, as the comment above
    // says.
    if (call != "events" && call != "escape?") shown.push_back(call);
  }
  const std::vector<std::string> expected = {
      "caption PDFファイルを検索中・・・。",
      "searching",
      "analysing",
      "caption PDFファイルを解析中・・・。",
      "progress 0 100 0 0/100",
      "progress 0 100 100 100/100",
  };
  EXPECT_EQ(shown, expected);
}

// Step i of n files shows i*100/(n-1), with halves rounded up: for 9 files, 100/8 = 12.5 shows as
// 13 and 37.5 as 38; for 4 files, 66.67 shows as 67; a single file shows only 100/100.
TEST_F(CsvReportRun, ProgressRoundsHalvesUpAndEndsAtOneHundred) {
  const struct {
    int files;
    std::vector<std::string> labels;
  } cases[] = {
      {1, {"100/100"}},
      {3, {"0/100", "50/100", "100/100"}},
      {4, {"0/100", "33/100", "67/100", "100/100"}},
      {9,
       {"0/100", "13/100", "25/100", "38/100", "50/100", "63/100", "75/100", "88/100", "100/100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    fs::remove_all(Input());
    fs::create_directory(Input());
    // "x" is no PDF, but failing files still count as steps.
    for (int i = 0; i < c.files; ++i) Put("f" + std::to_string(i) + ".pdf", "x");
    // progress_ belongs to the fixture, so the labels of the previous case must go.
    progress_.labels.clear();
    Run(false, Output());
    EXPECT_EQ(progress_.labels, c.labels);
  }
}

TEST_F(CsvReportRun, NoPdfFileGivesAnEmptyCsvAndTheSummary) {
  Put("readme.txt", "not a candidate");
  Run(true, Output());
  EXPECT_TRUE(fs::exists(Output()));
  EXPECT_EQ(ReadAll(Output()), "");
  const auto log = CrLfLines(ReadAll(dir_ / "out.log"));
  ExpectLogHeader(log, Folder(), Output(), 0, 0);
  EXPECT_EQ(log.size(), 9u);
}

TEST_F(CsvReportRun, AStopWhileSearchingWritesNothing) {
  Put("a/1.pdf", test::FullInfoPdf().bytes);
  Put("b/2.pdf", test::FullInfoPdf().bytes);
  // A CSV left from earlier shows that a stop during the search leaves the output untouched.
  std::ofstream(Output(), std::ios::binary) << "old csv";
  const struct {
    int cancelOnEvents;
    int escapeOnQuery;
  } stops[] = {{2, 0}, {0, 1}, {0, 3}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.cancelOnEvents * 10 + stop.escapeOnQuery);
    cancel_ = false;
    RecordingProgress progress(cancel_);
    progress.cancelOnEvents = stop.cancelOnEvents;
    progress.escapeOnQuery = stop.escapeOnQuery;
    RunCsvReport(Folder(), Output(), true, cancel_, progress);
    EXPECT_TRUE(cancel_);
    EXPECT_EQ(ReadAll(Output()), "old csv");
    EXPECT_FALSE(fs::exists(dir_ / "out.log"));
    EXPECT_TRUE(progress.labels.empty());
    // The last recorded call is the switch to the analysis look, and no label was shown, so no
    // file was analysed.
    EXPECT_EQ(progress.calls.back(), "analysing");
  }
}

TEST_F(CsvReportRun, AStopWhileAnalysingWritesWhatWasGathered) {
  Put("a.pdf", test::FullInfoPdf().bytes);
  Put("b.pdf", test::NotAPdf().bytes);
  Put("c.pdf", test::NoInfoWebPdf().bytes);
  Put("d.pdf", test::NoPageCountPdf().bytes);
  const struct {
    int cancelOnProgress;
    int escapeOnQuery;
    size_t rows;
  } stops[] = {{3, 0, 2}, {0, 2, 1}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.rows);
    cancel_ = false;
    RecordingProgress progress(cancel_);
    progress.cancelOnProgress = stop.cancelOnProgress;
    progress.escapeOnQuery = stop.escapeOnQuery;
    RunCsvReport(Folder(), Output(), false, cancel_, progress);
    EXPECT_TRUE(cancel_);
    const auto rows = CrLfLines(ReadAll(Output()));
    ASSERT_EQ(rows.size(), stop.rows);
    EXPECT_NE(rows[0].find(Folder() + "a.pdf\","), std::string::npos);
    if (stop.rows == 2) {
      EXPECT_NE(rows[1].find(Folder() + "c.pdf\","), std::string::npos);
    }
    const auto log = CrLfLines(ReadAll(dir_ / "out.log"));
    ExpectLogHeader(log, Folder(), Output(), 4, 1);
    ASSERT_EQ(log.size(), 13u);
    EXPECT_EQ(log[12], Folder() + "b.pdf");
  }
}

TEST_F(CsvReportRun, AnOutputThatCannotBeCreatedRaisesAndWritesNoLog) {
  Put("a.pdf", test::FullInfoPdf().bytes);
  // A folder at the CSV's path makes creation fail before any log is written; the message is in
  // code page 932.
  fs::create_directory(dir_ / "out.csv");  // a folder where the CSV file should go
  try {
    Run(false, Output());
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.Message(), Cp("ファイル " + Output() + " を作成できません"));
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.log"));
}

TEST_F(CsvReportRun, ALogThatCannotBeCreatedRaisesAfterTheCsv) {
  Put("a.pdf", test::FullInfoPdf().bytes);
  // A folder at the log's path: the CSV, with its one row, is written before the error is raised.
  fs::create_directory(dir_ / "out.log");
  EXPECT_THROW(Run(false, Output()), EFCreateError);
  EXPECT_EQ(CrLfLines(ReadAll(Output())).size(), 1u);
}

TEST_F(CsvReportRun, AnOutputNamedLikeTheLogKeepsBothFiles) {
  Put("a.pdf", test::FullInfoPdf().bytes);
  // The log's name adds ".log" to the output's name instead of replacing its extension, so the two
  // files do not collide.
  Run(false, Output("result.log"));
  EXPECT_EQ(CrLfLines(ReadAll(dir_ / "result.log")).size(), 1u);
  const auto log = CrLfLines(ReadAll(dir_ / "result.log.log"));
  ExpectLogHeader(log, Folder(), Output("result.log"), 1, 0);
}

// Only the extension of the last name is replaced, so the dot in "v1.2" stays; ".csv" and a bare
// trailing "." count as extensions, and ".LOG" becomes ".log", while a name that already ends in
// ".log" gets a second ".log".
TEST(LogPath, ReplacesTheExtensionOfTheFileNameOnly) {
  const struct {
    const char* output;
    const char* log;
  } cases[] = {
      {"/tmp/out.csv", "/tmp/out.log"}, {"out.tar.csv", "out.tar.log"},
      {"/tmp/out", "/tmp/out.log"},     {"/tmp/v1.2/out", "/tmp/v1.2/out.log"},
      {"/tmp/.csv", "/tmp/.log"},       {"/tmp/out.", "/tmp/out.log"},
      {"/tmp/out.LOG", "/tmp/out.log"}, {"/tmp/out.log", "/tmp/out.log.log"},
      {"out.log", "out.log.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogPathFor(c.output), c.log) << c.output;
}

}  // namespace
}  // namespace folioscope
