// The batch run under faults and with several analysing threads: a stop during a file that
// never ends, the same files for every number of jobs, outputs that would replace an input,
// folders that cannot be searched, names with line breaks and a full file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "report/CsvReport.h"
#include "PdfBuilder.h"
#include "RecordingProgress.h"
#include "ReportFixtures.h"

// A read that never returns, as from a network share that stopped answering: while armed, a
// read of a file whose name holds "-stuck-" waits until released. This definition replaces the
// C library's for the whole test program; every other read goes straight to the system.
namespace {
std::atomic<bool> stuckReadsArmed{false};
std::atomic<bool> stuckReadsReleased{false};
std::atomic<int> stuckReadsWaiting{0};

bool IsStuckFile(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 && std::string_view(target, static_cast<size_t>(n)).find("-stuck-") !=
                      std::string_view::npos;
}
}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (stuckReadsArmed.load() && IsStuckFile(fd)) {
    ++stuckReadsWaiting;
    while (!stuckReadsReleased.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --stuckReadsWaiting;
  }
  return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

namespace folioscope {
namespace {

namespace fs = std::filesystem;
using test::CrLfLines;
using test::ReadAll;
using test::RecordingProgress;

// The log without its first line (the time of the run) and its seventh (the time it took).
std::vector<std::string> LogWithoutTimes(const fs::path& path) {
  std::vector<std::string> lines = CrLfLines(ReadAll(path));
  if (lines.size() < 9) {
    ADD_FAILURE() << "short log";
    return lines;
  }
  lines.erase(lines.begin() + 6);
  lines.erase(lines.begin());
  return lines;
}

// Creates `depth` nested folders of 200-byte names under `root` without ever naming the whole
// path (which the system refuses beyond its limit); returns the folder names in order.
std::vector<std::string> MakeDeepFolders(const fs::path& root, int depth) {
  std::vector<std::string> names;
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth && dir >= 0; ++i) {
    names.push_back(std::string(199, static_cast<char>('a' + i % 26)) + std::to_string(i % 10));
    ::mkdirat(dir, names.back().c_str(), 0755);
    const int next = ::openat(dir, names.back().c_str(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = next;
  }
  if (dir >= 0) ::close(dir);
  return names;
}

class CsvReportFaults : public ::testing::Test {
 protected:
  CsvReportFaults() { fs::create_directory(Input()); }
  fs::path Input() const { return dir_ / "in"; }
  std::string Folder() const { return Input().string() + "/"; }
  std::string Output() const { return (dir_ / "out.csv").string(); }
  fs::path Log() const { return dir_ / "out.log"; }
  void Put(const std::string& name, const std::string& bytes) const {
    const fs::path path = Input() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Runs with `jobs` threads; `stopAfter` files shown (-1: never) stops the run at the next wait
  // or, through the flag, at that file.
  void Run(int jobs, int cancelOnProgress = 0, int stopWhenWaitingAfter = -1,
           const std::string& output = "") {
    cancel_ = false;
    RecordingProgress progress(cancel_);
    progress.cancelOnProgress = cancelOnProgress;
    progress.stopWhenWaitingAfter = stopWhenWaitingAfter;
    RunCsvReport(Folder(), output.empty() ? Output() : output, true, cancel_, progress, false,
                 jobs);
  }

  test::TempDir dir_;
  bool cancel_ = false;
};

// 999 good files and one that takes hours for an analyzer that reads a value again for every
// reference. The stop comes once the good files are shown, while the hostile file may still be
// in analysis: the run must not wait for it (it is abandoned inside, and never listed), and
// every good file's line and the log are written.
TEST_F(CsvReportFaults, AStopDuringAHostileFileKeepsEveryGoodLine) {
  const std::string good = test::FullInfoPdf().bytes;
  for (int i = 0; i < 999; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d/g%03d.pdf", i / 100, i);
    Put(name, good);
  }
  Put("zz-hostile.pdf", test::HostilePdf(100000, 200000).bytes);
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    Run(jobs, 999);
    EXPECT_TRUE(cancel_);
    const auto rows = CrLfLines(ReadAll(Output()));
    ASSERT_EQ(rows.size(), 999u);
    for (int i = 0; i < 999; i += 111) {
      char name[32];
      std::snprintf(name, sizeof name, "f%03d/g%03d.pdf\",", i / 100, i);
      EXPECT_TRUE(rows[static_cast<size_t>(i)].ends_with(name)) << rows[static_cast<size_t>(i)];
    }
    const auto log = CrLfLines(ReadAll(Log()));
    ASSERT_EQ(log.size(), 9u) << "the hostile file is never listed as failed";
    EXPECT_EQ(log[4], Utf8ToCp932("%  PDFファイル数    : 1000"));
    EXPECT_EQ(log[5], Utf8ToCp932("%  エラーファイル数 : 0"));
  }
}

// Good, damaged, encrypted, refused (a FIFO, a folder named .pdf) files and a folder too deep
// to open: every number of jobs writes the same bytes, complete or stopped at the same file.
TEST_F(CsvReportFaults, EveryNumberOfJobsWritesTheSameFiles) {
  const test::ReportFixture kinds[] = {test::FullInfoPdf(), test::NotAPdf(), test::EncryptedPdf(),
                                       test::JapanesePdf(), test::TruncatedOutlinePdf(),
                                       test::NoPageCountPdf()};
  for (int i = 0; i < 60; ++i) {
    const auto& kind = kinds[static_cast<size_t>(i) % std::size(kinds)];
    Put("d" + std::to_string(i % 7) + "/" + std::to_string(i) + "-" + kind.name, kind.bytes);
  }
  ASSERT_EQ(::mkfifo((Input() / "d3/fifo.pdf").c_str(), 0600), 0);
  fs::create_directories(Input() / "d5/folder.pdf");
  MakeDeepFolders(Input() / "d6", 24);

  const struct {
    int cancelOnProgress;
  } stops[] = {{0}, {1}, {17}, {45}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.cancelOnProgress);
    Run(1, stop.cancelOnProgress);
    const std::string csv = ReadAll(Output());
    const auto log = LogWithoutTimes(Log());
    const size_t rows = CrLfLines(csv).size();
    if (stop.cancelOnProgress == 0) {
      EXPECT_EQ(rows, 60u - 10u) << "each NotAPdf copy fails";
      // Folder first, then the files, each error once.
      const std::string deep = log[10];
      EXPECT_TRUE(deep.starts_with(Folder() + "d6/")) << deep;
      EXPECT_TRUE(deep.ends_with("/")) << deep;
      EXPECT_EQ(log[4], Utf8ToCp932("%  エラーファイル数 : 13"));  // 10 + fifo + folder + deep
    }
    for (const int jobs : {2, 4, 16}) {
      SCOPED_TRACE(jobs);
      Run(jobs, stop.cancelOnProgress);
      EXPECT_EQ(ReadAll(Output()), csv);
      EXPECT_EQ(LogWithoutTimes(Log()), log);
    }
  }
}

// A stop asked while the run waits for the threads (not between two files shown) writes the
// lines of the files completed in order before it: a prefix of the whole run's lines.
TEST_F(CsvReportFaults, AStopWhileWaitingWritesAPrefixOfTheWholeRun) {
  for (int i = 0; i < 300; ++i) Put(std::to_string(1000 + i) + ".pdf", test::FullInfoPdf().bytes);
  Run(1);
  const std::string whole = ReadAll(Output());
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    cancel_ = false;
    RecordingProgress progress(cancel_);
    progress.stopWhenWaitingAfter = 0;  // the first wait stops the run
    RunCsvReport(Folder(), Output(), true, cancel_, progress, false, jobs);
    const std::string part = ReadAll(Output());
    EXPECT_TRUE(whole.starts_with(part));
    EXPECT_EQ(CrLfLines(part).size(), progress.labels.size());
    // Whether the run ever had to wait depends on the machine; what it wrote may not.
    EXPECT_EQ(cancel_, progress.waitingPolls > 0);
    EXPECT_EQ(CrLfLines(ReadAll(Log()))[4], Utf8ToCp932("%  PDFファイル数    : 300"));
  }
}

// A read that never returns holds the 41st file. The first stop waits for the threads in vain;
// a second stop leaves the stuck one behind, and the lines of the 40 files before it and the
// log are still written: the same bytes as the start of the whole run.
TEST_F(CsvReportFaults, ASecondStopLeavesAStuckReadBehindAndWritesWhatWasGathered) {
  const std::string good = test::FullInfoPdf().bytes;
  for (int i = 0; i < 81; ++i) {
    Put(std::to_string(100 + i) + (i == 40 ? "-stuck-" : "") + ".pdf", good);
  }
  Run(1);
  const auto whole = CrLfLines(ReadAll(Output()));
  ASSERT_EQ(whole.size(), 81u);
  const std::vector<std::string> before(whole.begin(), whole.begin() + 40);

  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    stuckReadsArmed = true;
    stuckReadsReleased = false;
    cancel_ = false;
    RecordingProgress progress(cancel_);
    progress.stopWhenWaitingAfter = 40;  // the wait for the stuck file
    progress.stopAgain = true;
    RunCsvReport(Folder(), Output(), true, cancel_, progress, false, jobs);
    EXPECT_TRUE(cancel_);
    EXPECT_EQ(stuckReadsWaiting.load(), 1) << "the stuck thread was left behind";
    EXPECT_EQ(CrLfLines(ReadAll(Output())), before);
    const auto log = CrLfLines(ReadAll(Log()));
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[4], Utf8ToCp932("%  PDFファイル数    : 81"));
    EXPECT_EQ(log[5], Utf8ToCp932("%  エラーファイル数 : 0"));

    // The thread left behind ends on its own once its read returns.
    stuckReadsReleased = true;
    while (stuckReadsWaiting.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stuckReadsArmed = false;
  }
}

// The files are analysed while the search goes on: the file found in the first folder is
// being read when the search enters the second. A stop there writes nothing, and a read of
// that file that never returns is left behind at the second stop instead of holding the run.
TEST_F(CsvReportFaults, AStopWhileSearchingLeavesAStuckReadOfAFileFoundBeforeBehind) {
  Put("a/1-stuck-.pdf", test::FullInfoPdf().bytes);
  Put("b/2.pdf", test::FullInfoPdf().bytes);
  std::ofstream(Output(), std::ios::binary) << "old csv";
  // Entering b (the third folder entered) waits until the file of a is in its read.
  struct TStopInSecondFolder : RecordingProgress {
    using RecordingProgress::RecordingProgress;
    void ProcessEvents() override {
      RecordingProgress::ProcessEvents();
      if (eventCount != 3) return;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (stuckReadsWaiting.load() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      readWhileSearching = stuckReadsWaiting.load() == 1;
    }
    bool readWhileSearching = false;
  };
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    stuckReadsArmed = true;
    stuckReadsReleased = false;
    cancel_ = false;
    TStopInSecondFolder progress(cancel_);
    progress.cancelOnEvents = 3;
    progress.stopWhenWaitingAfter = 0;  // the second stop, at the first wait for the threads
    RunCsvReport(Folder(), Output(), true, cancel_, progress, false, jobs);
    EXPECT_TRUE(cancel_);
    EXPECT_TRUE(progress.readWhileSearching);
    EXPECT_EQ(stuckReadsWaiting.load(), 1) << "the stuck thread was left behind";
    EXPECT_EQ(ReadAll(Output()), "old csv");
    EXPECT_FALSE(fs::exists(Log()));

    stuckReadsReleased = true;
    while (stuckReadsWaiting.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stuckReadsArmed = false;
  }
}

TEST_F(CsvReportFaults, AnOutputThatIsOneOfTheFilesIsRefusedBeforeAnythingIsWritten) {
  const std::string pdf = test::FullInfoPdf().bytes;
  Put("a.pdf", pdf);
  Put("b.pdf", pdf);
  // The CSV path is a found file; then the log path is (through a second name of the file);
  // then both are, the log through a file found first: the CSV path is the one named.
  const fs::path linkedLog = dir_ / "run.log";
  std::ofstream(linkedLog, std::ios::binary) << "old log";
  fs::create_hard_link(linkedLog, Input() / "c.pdf");
  std::ofstream(dir_ / "both.csv", std::ios::binary) << "old csv";
  fs::create_hard_link(dir_ / "both.csv", Input() / "e.pdf");
  std::ofstream(dir_ / "both.log", std::ios::binary) << "old log";
  fs::create_hard_link(dir_ / "both.log", Input() / "0.pdf");
  // The files are found in the order 0, a, b, c, e; a stop after the first file leaves the
  // others unread, but the run must still see that it would replace one of them.
  const struct {
    fs::path output, named;
    int jobs, cancelOnProgress;
  } cases[] = {{Input() / "a.pdf", Input() / "a.pdf", 1, 0},
               {dir_ / "run.csv", linkedLog, 1, 0},
               {dir_ / "both.csv", dir_ / "both.csv", 1, 0},
               {Input() / "b.pdf", Input() / "b.pdf", 1, 1},
               {Input() / "b.pdf", Input() / "b.pdf", 4, 1},
               {dir_ / "run.csv", linkedLog, 4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    SCOPED_TRACE(c.jobs);
    try {
      Run(c.jobs, c.cancelOnProgress, -1, c.output.string());
      ADD_FAILURE() << "no exception";
    } catch (const EOutputIsInput& e) {
      EXPECT_EQ(e.Message(), Utf8ToCp932("ファイル " + c.named.string() +
                                         " は読み込むPDFファイルなので書き込めません"));
    }
  }
  EXPECT_EQ(ReadAll(Input() / "a.pdf"), pdf);
  EXPECT_EQ(ReadAll(Input() / "b.pdf"), pdf);
  EXPECT_EQ(ReadAll(dir_ / "both.csv"), "old csv");
  EXPECT_EQ(ReadAll(linkedLog), "old log");
  EXPECT_FALSE(fs::exists(Input() / "a.log"));
  EXPECT_FALSE(fs::exists(Input() / "b.log"));
  EXPECT_FALSE(fs::exists(dir_ / "run.csv"));
}

TEST_F(CsvReportFaults, LineBreaksInNamesAreQuestionMarksInTheLog) {
  Put("bad\nname\r.pdf", test::NotAPdf().bytes);
  fs::create_directory(dir_ / "two\nlines");
  const std::string output = (dir_ / "two\nlines" / "out.csv").string();
  Run(1, 0, -1, output);
  const auto log = CrLfLines(ReadAll(dir_ / "two\nlines" / "out.log"));
  ASSERT_EQ(log.size(), 13u);
  EXPECT_EQ(log[3], Utf8ToCp932("%  出力             : " + (dir_ / "two?lines" / "out.csv").string()));
  EXPECT_EQ(log[12], Folder() + "bad?name?.pdf");
}

// A small file system of its own, filled by the CSV file: the run fails with the file's
// message, leaves the previous CSV file as it was and no temporary file behind.
TEST_F(CsvReportFaults, AFullFileSystemKeepsThePreviousCsvFile) {
  const fs::path mountPoint = dir_ / "small";
  fs::create_directory(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (not root, or no mount rights)";
  }
  struct Unmount {
    fs::path path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  const std::string output = (mountPoint / "out.csv").string();
  std::ofstream(output, std::ios::binary) << "previous good run";
  for (int i = 0; i < 200; ++i) Put(std::to_string(i) + ".pdf", test::FullInfoPdf().bytes);
  EXPECT_THROW(Run(2, 0, -1, output), EFCreateError);
  EXPECT_EQ(ReadAll(output), "previous good run");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(mountPoint)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"out.csv"});
}

}  // namespace
}  // namespace folioscope
