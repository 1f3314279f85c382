// The desktop program as a whole, run on the offscreen platform with its test automation: a
// session that releases everything ends without a leak warning, a block leaked on purpose is
// reported with its count, closing the main window ends the program, losing it to another X
// client (on an X server of the test's own) too, and without a display the command-line help
// stands in.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PdfBuilder.h"

namespace folioscope {
namespace {

using test::PdfBuilder;
using test::TempDir;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;  // UTF-8
};

// Runs the program with `variables` added to a copy of this process's environment (after
// `removed` were taken out), and waits up to `timeoutMs` (a minute by default).
Outcome RunProgram(const QString& program, const QStringList& arguments,
                   const std::vector<std::pair<QString, QString>>& variables,
                   const QStringList& removed = {}, int timeoutMs = 60000) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& name : removed) environment.remove(name);
  for (const auto& [name, value] : variables) environment.insert(name, value);
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  Outcome outcome;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    outcome.err = "timed out\n";
  } else if (process.exitStatus() == QProcess::NormalExit) {
    outcome.exitCode = process.exitCode();
  }
  outcome.out = process.readAllStandardOutput().toStdString();
  outcome.err += process.readAllStandardError().toStdString();
  return outcome;
}

Outcome RunSession(const std::string& script,
                   const std::vector<std::pair<QString, QString>>& extra = {},
                   int timeoutMs = 60000) {
  std::vector<std::pair<QString, QString>> variables = {
      {"QT_QPA_PLATFORM", "offscreen"},
      {"FOLIOSCOPE_TEST_SCRIPT", QString::fromStdString(script)},
      {"FOLIOSCOPE_TEST_CLOSE_BOXES", "1"},
      {"FOLIOSCOPE_TEST_PRINT_COUNT", "1"},
  };
  variables.insert(variables.end(), extra.begin(), extra.end());
  return RunProgram(QStringLiteral(FOLIOSCOPE_GUI_EXE), {}, variables, {}, timeoutMs);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int LineCount(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  int lines = 0;
  for (char c : bytes.str()) lines += c == '\n';
  return lines;
}

// A one-page document with an information dictionary and a one-item outline.
std::string Document(const std::string& title) {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, "<< /Title (" + title + ") /Author (Ann) >>");
  pdf.Object(5, "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>");
  pdf.Object(6, "<< /Title (Chapter) /Parent 5 0 R >>");
  pdf.Finish("/Size 7 /Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

class GuiProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_app_process";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }

  TempDir dir_;
};

TEST_F(GuiProgram, SessionThatReleasesEverythingEndsWithoutWarning) {
  std::filesystem::create_directories(dir_ / "pdfs" / "sub");
  const std::string a = dir_.Write("pdfs/a.pdf", Document("First")).string();
  const std::string b = dir_.Write("pdfs/sub/b.pdf", Document("Second")).string();
  const std::string c = dir_.Write("pdfs/c.pdf", Document("Third")).string();
  const std::string csv = (dir_ / "report.csv").string();
  const std::string script = "open:" + a + ";open:" + b + ";action:B2;open:" + c + ";batch:" +
                             (dir_ / "pdfs").string() + "|" + csv + ";action:B1;open:" + a +
                             ";close";
  const Outcome outcome = RunSession(script);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "live blocks at exit: 0\n")) << outcome.err;
  EXPECT_FALSE(Contains(outcome.err, "メモリーリークエラー")) << outcome.err;
  // The session really ran: the batch found and wrote the three files.
  EXPECT_EQ(LineCount(csv), 3);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "report.log"));
}

// A thread that ends while the process shuts down releases its blocks on its way out, after
// the code that told it to end has gone on: the count waits for it (the toolkit's pooled
// worker threads did this, and a clean session now and then showed "1").
TEST_F(GuiProgram, AThreadEndingDuringShutdownIsWaitedFor) {
  const Outcome outcome = RunSession("close", {{"FOLIOSCOPE_TEST_ENDING_THREAD", "1"}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "live blocks at exit: 0\n")) << outcome.err;
  EXPECT_FALSE(Contains(outcome.err, "メモリーリークエラー")) << outcome.err;
}

// The toolkit's pooled workers release their thread data on their way out, after the pool
// has joined them; a worker still on its way when main returned lost that block for good (its
// key is deleted by the toolkit's exit handlers), and a clean session now and then ended with
// "1". A worker that takes its time shows it every time.
TEST_F(GuiProgram, APooledWorkerEndingSlowlyIsWaitedForBeforeTheToolkitEnds) {
  const Outcome outcome = RunSession("close", {{"FOLIOSCOPE_TEST_SLOW_POOLED_THREAD", "1"}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "live blocks at exit: 0\n")) << outcome.err;
  EXPECT_FALSE(Contains(outcome.err, "メモリーリークエラー")) << outcome.err;
}

TEST_F(GuiProgram, BlocksLeakedOnPurposeAreReportedWithTheirCount) {
  for (const char* count : {"1", "3"}) {
    // In a sanitizer build the sanitizer's own leak check would fail the program for the block
    // leaked on purpose; here only the program's accounting is in question.
    const Outcome outcome = RunSession(
        "close", {{"FOLIOSCOPE_TEST_LEAK_BLOCKS", count}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, std::string("live blocks at exit: ") + count + "\n"))
        << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, std::string("メモリーリークエラー: ") + count +
                                          " 回メモリーを解放し忘れています\n"))
        << outcome.err;
  }
}

TEST_F(GuiProgram, ClosingTheMainWindowEndsTheProgramWhileTheDialogIsOpen) {
  const Outcome outcome = RunSession("action:CSVReport1;close");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "live blocks at exit: 0\n")) << outcome.err;
}

std::filesystem::path SlowFiles(const TempDir& dir, int count) {
  return test::WriteSlowPdfFiles(dir.Path() / "slow", count);
}

// The main window closed while a batch run goes on (the dialog left open): the run stops as
// the stop button stops it, the dialog closes and the program ends once the run has written
// what it gathered, its count checked. It used to leave the dialog open, and then a process
// without a window, running until killed.
TEST_F(GuiProgram, ClosingTheMainWindowDuringARunStopsItAndEndsTheProgram) {
  constexpr int kFiles = 200;
  const std::string folder = SlowFiles(dir_, kFiles).string();
  const std::string csv = (dir_ / "out.csv").string();
  const Outcome outcome =
      RunSession("batchstart:" + folder + "|" + csv + ";analysing;close", {}, 20000);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "live blocks at exit: 0\n")) << outcome.err;
  // Stopped while analysing: what was gathered by then is written, with its log, and the run
  // did not go on to the end.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "out.log"));
  EXPECT_GE(LineCount(csv), 1);
  EXPECT_LT(LineCount(csv), kFiles);
}

// An X server of the test's own (Xvfb, on a display it picks itself) for as long as it lives.
class XServer {
 public:
  XServer() {
    // -noreset: otherwise the server resets when its last client leaves, and the next
    // session's program, connecting meanwhile, is refused.
    process_.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1024x768x24")});
    if (!process_.waitForStarted(10000)) return;
    // The display's number, on a line of its own, once the server takes connections.
    QByteArray number;
    while (!number.endsWith('\n') && process_.waitForReadyRead(10000)) {
      number += process_.readAllStandardOutput();
    }
    if (number.endsWith('\n')) {
      display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
  }
  ~XServer() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server did not come up.
  const QString& Display() const { return display_; }

 private:
  QProcess process_;
  QString display_;
};

// The main window destroyed by another X client (as `xdotool windowclose` or a window
// manager's forced close destroys it: the program is not asked) ends the program in every
// state, with its count checked; a run going on is stopped and writes what it gathered. The
// process used to stay, without a window, until killed.
TEST_F(GuiProgram, LosingTheMainWindowEndsTheProgramInEveryState) {
  const XServer server;
  if (server.Display().isEmpty()) {
    GTEST_SKIP() << "Xvfb could not be started (scripts/setup.sh installs it)";
  }
  constexpr int kFiles = 200;
  const std::string folder = SlowFiles(dir_, kFiles).string();
  const std::string csv = (dir_ / "out.csv").string();
  const struct {
    const char* state;
    std::string script;
  } cases[] = {
      {"nothing open", "destroy"},
      {"a file open", "open:" + dir_.Write("a.pdf", Document("A")).string() + ";destroy"},
      {"the CSV report dialog open", "action:CSVReport1;destroy"},
      {"the open dialog open", "destroylater:500;action:PDF1"},
      {"a batch run going on", "batchstart:" + folder + "|" + csv + ";analysing;destroy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const Outcome outcome = RunSession(c.script,
                                       {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", server.Display()},
                                        {"HOME", QString::fromStdString(dir_.Path().string())}},
                                       20000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "live blocks at exit: 0\n")) << outcome.err;
    EXPECT_FALSE(Contains(outcome.err, "test script:")) << outcome.err;
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "out.log"));
  EXPECT_GE(LineCount(csv), 1);
  EXPECT_LT(LineCount(csv), kFiles);
}

// Without a display, and with one named that no X server answers at (where the toolkit
// would abort), one line says why and the command-line program's help stands in.
TEST_F(GuiProgram, WithoutAReachableDisplayTheCommandLineHelpIsShown) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> variables;
    std::string message;
  };
  const Case cases[] = {
      {"unset", {}, "no display is available"},
      {"unreachable", {{"DISPLAY", ":999"}}, "the display :999 cannot be reached"},
      {"unreachable, X named", {{"DISPLAY", ":999"}, {"QT_QPA_PLATFORM", "xcb"}},
       "the display :999 cannot be reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunProgram(QStringLiteral(FOLIOSCOPE_GUI_EXE), {}, c.variables,
                                       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, c.message)) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "showing the help of folioscope-cli instead")) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(Contains(outcome.out, "folioscope-cli")) << outcome.out;
  }
}

}  // namespace
}  // namespace folioscope
