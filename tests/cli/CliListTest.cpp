// folioscope-cli csv over a list of paths (--files-from, -0), onto the standard streams
// (OUTPUT -, the log on standard error) or with the log elsewhere (--log): the list's order,
// failures as records, repetitions noted, the same result as the folder run over the same
// files, usage errors, and a list that never ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "JsonCapture.h"
#include "PdfBuilder.h"
#include "base/CodePage932.h"
#include "pdf/PDFUnicode.h"

namespace folioscope::test {
namespace {

std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
    lines.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends with its line end";
  return lines;
}

// The log (UTF-8 lines) without its time of day and its elapsed time.
std::vector<std::string> WithoutTimes(std::vector<std::string> log) {
  if (log.size() < 9) {
    ADD_FAILURE() << "short log";
    return log;
  }
  log.erase(log.begin() + 6);
  log.erase(log.begin());
  return log;
}

// a.pdf, b.pdf (a name that is not UTF-8), sub/c.pdf (version 1.5: refused by default), a FIFO,
// a folder, and a path that does not exist.
class CliList : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(input_ / "sub");
    a_ = input_.Write("a.pdf", SimplePdf("1.4", "", "/Info 1 0 R")).string();
    b_ = input_.Write("b\xff.pdf", SimplePdf("1.3")).string();
    c_ = input_.Write("sub/c.pdf", SimplePdf("1.5")).string();
    fifo_ = (input_ / "fifo.pdf").string();
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    folder_ = (input_ / "sub").string();
    missing_ = (input_ / "missing.pdf").string();
  }

  TempDir input_;
  TempDir output_;
  std::string a_, b_, c_, fifo_, folder_, missing_;
};

TEST_F(CliList, JsonLinesFollowTheListWithFailuresAsRecords) {
  const std::string list = "\n" + a_ + "\n" + missing_ + "\n" + fifo_ + "\n\n" + folder_ + "\n" +
                           b_ + "\n" + a_ + "\n" + c_ + "\n";
  std::vector<std::string> previousLog;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--jobs", "1"}, std::vector<std::string>{"--jobs", "3"}}) {
    SCOPED_TRACE(options[1]);
    std::vector<std::string> args = {"csv", "--jsonl", "--files-from", "-", "-"};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult result = RunCliWithInput(args, list);
    ASSERT_EQ(result.status, 0) << result.err;
    CaptureJson(result.out, true);
    const std::vector<std::string> lines = Lines(result.out);
    // One line per path in the list's order; none for the empty lines and the repetition.
    const std::vector<std::string> files = {a_, missing_, fifo_, folder_, b_, c_};
    ASSERT_EQ(lines.size(), files.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const nlohmann::json j = nlohmann::json::parse(lines[i]);
      EXPECT_EQ(j["file"], ToValidUtf8(files[i])) << lines[i];
      const bool fails = i == 1 || i == 2 || i == 3 || i == 5;
      EXPECT_EQ(j.contains("error"), fails) << lines[i];
    }
    EXPECT_EQ(nlohmann::json::parse(lines[0]), ParseCaptured(RunCli({"report", "--json", a_}).out));
    EXPECT_EQ(nlohmann::json::parse(lines[5]), ParseCaptured(RunCli({"report", "--json", c_}).out));

    // The log on standard error in UTF-8: the list as given, the paths that failed, then the
    // repetition.
    const std::vector<std::string> log = WithoutTimes(Lines(result.err));
    const std::vector<std::string> expected = {
        "% -----------------------------------------------------------------------------",
        "%  入力             : -",
        "%  出力             : -",
        "%  PDFファイル数    : 6",
        "%  エラーファイル数 : 4",
        "% -----------------------------------------------------------------------------",
        "",
        "##### エラーリスト ############################################################",
        "(これらのファイルは破損しているか対応できない形式です。)",
        "",
        missing_, fifo_, folder_, c_,
        "",
        "##### 重複リスト ##############################################################",
        "(これらのパスは前に挙げられたファイルと同じため、解析しませんでした。)",
        "",
        a_};
    EXPECT_EQ(log, expected);
    if (!previousLog.empty()) {
      EXPECT_EQ(log, previousLog) << "the same for every number of jobs";
    }
    previousLog = log;
  }
}

// The list run gives the bytes the folder run gives over the same files in the same order, in
// either reading; OUTPUT - holds the CSV file's bytes (code page 932, CR LF), and --log puts
// the log where it says.
TEST_F(CliList, TheListRunGivesWhatTheFolderRunGives) {
  std::filesystem::remove(fifo_);
  for (const bool modern : {false, true}) {
    SCOPED_TRACE(modern);
    std::vector<std::string> options = {"--jobs", "2"};
    if (modern) options.push_back("--modern");
    const auto run = [&](std::vector<std::string> args, const std::string& input = "") {
      args.insert(args.begin() + 1, options.begin(), options.end());
      return RunCliWithInput(args, input);
    };
    const std::string folderCsv = (output_ / "folder.csv").string();
    ASSERT_EQ(run({"csv", input_.Path().string(), folderCsv}).status, 0);
    const std::vector<std::string> folderLog =
        WithoutTimes(Lines(ReadFileBytes((output_ / "folder.log").string()), "\r\n"));

    // The folder run's order (name order, a subfolder where its entry stands).
    const std::string list = a_ + "\n" + b_ + "\n" + (input_.Path() / "sub/c.pdf").string() + "\n";
    const std::string log = (output_ / "elsewhere.log").string();
    const CliResult toStdout = run({"csv", "--files-from", "-", "--log", log, "-"}, list);
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.err, "");
    EXPECT_EQ(toStdout.out, ReadFileBytes(folderCsv));
    std::vector<std::string> listLog = WithoutTimes(Lines(ReadFileBytes(log), "\r\n"));
    ASSERT_EQ(listLog.size(), folderLog.size());
    EXPECT_EQ(listLog[1], Utf8ToCp932("%  入力             : -"));
    EXPECT_EQ(listLog[2], Utf8ToCp932("%  出力             : -"));
    for (size_t i = 3; i < listLog.size(); ++i) EXPECT_EQ(listLog[i], folderLog[i]) << i;

    // From a file, NUL-separated, into a file: the log beside it as for a folder.
    const std::string listFile = output_.Write("list", a_ + '\0' + b_ + '\0' + c_ + '\0').string();
    const std::string csv = (output_ / "list.csv").string();
    const CliResult toFile = run({"csv", "--files-from", listFile, "-0", csv});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(ReadFileBytes(csv), ReadFileBytes(folderCsv));
    EXPECT_EQ(WithoutTimes(Lines(ReadFileBytes((output_ / "list.log").string()), "\r\n"))[1],
              Utf8ToCp932("%  入力             : " + listFile));
  }
  // The folder run onto standard output, its log on standard error (the last run above was
  // the modern one).
  const CliResult folder = RunCli({"csv", "--modern", input_.Path().string(), "-"});
  EXPECT_EQ(folder.out, ReadFileBytes((output_ / "folder.csv").string()));
  EXPECT_EQ(WithoutTimes(Lines(folder.err))[3], "%  PDFファイル数    : 3");
}

TEST_F(CliList, APathWithALineBreakNeedsNulSeparators) {
  const std::string broken = input_.Write("two\nlines.pdf", SimplePdf()).string();
  const CliResult nul = RunCliWithInput({"csv", "--jsonl", "--files-from", "-", "-0", "-"},
                                        broken + std::string(1, '\0'));
  ASSERT_EQ(nul.status, 0) << nul.err;
  EXPECT_EQ(ParseCaptured(nul.out)["file"], broken);
  // Read by lines, the name is two paths, neither of which exists.
  const CliResult lines =
      RunCliWithInput({"csv", "--jsonl", "--files-from", "-", "-"}, broken + "\n");
  ASSERT_EQ(lines.status, 0);
  EXPECT_EQ(Lines(lines.out).size(), 2u);
  EXPECT_NE(lines.err.find("%  エラーファイル数 : 2"), std::string::npos) << lines.err;
}

TEST_F(CliList, UsageErrorsAndAListThatCannotBeOpened) {
  const std::string csv = (output_ / "out.csv").string();
  const std::vector<std::vector<std::string>> usage = {
      {"csv", "--files-from", "-", input_.Path().string(), csv},  // a folder as well
      {"csv", "--files-from", "-"},                               // no output
      {"csv", "-0", input_.Path().string(), csv},                 // -0 without a list
      {"csv", "--no-subfolders", "--files-from", "-", csv},
      {"csv", input_.Path().string()}};
  for (const auto& args : usage) {
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.status, 2) << args[1];
    EXPECT_EQ(result.out, "");
  }
  const CliResult missing = RunCli({"csv", "--files-from", missing_, csv});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("を開けません"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(csv));
}

// Standard input kept open: each path's record comes out as soon as it is analysed, not when
// the list ends; closing the list ends the run.
TEST_F(CliList, AListThatDoesNotEndStreamsItsRecords) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    ::execl(FOLIOSCOPE_CLI_PATH, FOLIOSCOPE_CLI_PATH, "csv", "--jsonl", "--files-from", "-", "-",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  std::string received;
  const auto readLine = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd ready{out[0], POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(out[0], buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<size_t>(got));
    }
    const size_t end = received.find('\n');
    std::string line = end == std::string::npos ? "" : received.substr(0, end);
    received.erase(0, end == std::string::npos ? received.size() : end + 1);
    return line;
  };
  for (const std::string& path : {a_, missing_}) {
    const std::string line = path + "\n";
    ASSERT_EQ(::write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const std::string record = readLine();
    ASSERT_FALSE(record.empty()) << "no record while the list stays open";
    EXPECT_EQ(ParseCaptured(record)["file"], path);
  }
  ::close(in[1]);
  EXPECT_EQ(readLine(), "");
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// On a terminal the bar counts the files of the list.
TEST_F(CliList, TheProgressBarCountsTheList) {
  const std::string list = output_.Write("list", a_ + "\n" + b_ + "\n" + missing_ + "\n").string();
  const CliResult result = RunCliOnTerminal(
      {"csv", "--files-from", list, (output_ / "out.csv").string()}, "\x01 never shown");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("3/3"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace folioscope::test
