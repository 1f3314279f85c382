// The CSV report dialog: when its run button may be pressed, what a run shows and leaves
// behind (files and the dialog's own state), the stop by the stop button, the Escape key and
// the closing of the main window in both phases of a run, a run stuck in a read, an output
// file that cannot be created, and its coming and going from the main window's menu. The run
// works on a thread of its own; the tests wait for it as a user would, with the windows
// answering meanwhile.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "report/CsvReport.h"
#include "ui/DialogEx.h"
#include "ui/ErrorHandler.h"
#include "ui/SearchAnimation.h"
#include "ui/frm_CsvReport.h"
#include "ui/frm_Main.h"
#include "frm_MainTestSupport.h"
#include "ui/frm_Prog.h"

// A share that stops answering, at a place the test chooses: while held, opening a folder
// whose path holds "-held-" and reading a file whose path holds "-held-" wait until the hold
// is released, so that a test knows which phase of the run it acts in. These definitions
// replace the C library's for the whole test program; every other call goes straight to it.
namespace {
std::atomic<bool> holding{false};
std::atomic<int> waitingAtHold{0};

void WaitWhileHeld() {
  ++waitingAtHold;
  while (holding.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  --waitingAtHold;
}

bool HeldPath(std::string_view path) { return path.find("-held-") != std::string_view::npos; }

bool HeldFile(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 && HeldPath(std::string_view(target, static_cast<size_t>(n)));
}
}  // namespace

extern "C" DIR* opendir(const char* name) {
  static const auto system = reinterpret_cast<DIR* (*)(const char*)>(dlsym(RTLD_NEXT, "opendir"));
  if (holding.load() && HeldPath(name)) WaitWhileHeld();
  return system(name);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (holding.load() && HeldFile(fd)) WaitWhileHeld();
  return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

namespace folioscope {
namespace {

namespace fs = std::filesystem;
using test::PdfBuilder;
using test::TempDir;

// Lets events run until `done` holds or `ms` have passed; says whether it holds.
bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

// The hold of the "-held-" paths for its lifetime; released on every way out of a test, so
// that a failing test cannot leave the run waiting.
class Hold {
 public:
  Hold() { holding = true; }
  ~Hold() { Release(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  // True once `count` calls wait at the hold; what the run showed before it got there has
  // then reached the windows.
  bool Reached(int count = 1) const {
    if (!WaitUntil([count] { return waitingAtHold.load() >= count; })) return false;
    QCoreApplication::processEvents();
    return true;
  }
  void Release() {
    holding = false;
    WaitUntil([] { return waitingAtHold.load() == 0; });
  }
};

// A left click on `widget`, queued like the user's.
void PostClick(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void PostEscape(QWidget* widget) {
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int LineCount(const fs::path& path) {
  int lines = 0;
  for (char c : ReadFile(path)) lines += c == '\n';
  return lines;
}

std::string Document(const std::string& title) {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, "<< /Title (" + title + ") >>");
  pdf.Finish("/Size 5 /Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

// What the dialog looks like at one moment.
struct DialogState {
  bool dialogEnabled;
  bool progressVisible;
  bool waitCursor;
  bool runEnabled;
  QString output;
};

class CsvReportDialog : public ::testing::Test {
 protected:
  CsvReportDialog() { dialog_.show(); }
  // A run still going (a test that failed on its way) is waited for before the windows go.
  ~CsvReportDialog() override { EXPECT_TRUE(WaitUntil([this] { return !dialog_.Running(); })); }

  DialogState State() const {
    return {dialog_.isEnabled(), prog_.isVisible(),
            QApplication::overrideCursor() != nullptr &&
                QApplication::overrideCursor()->shape() == Qt::WaitCursor,
            test::Child<QToolButton>(dialog_, "SpeedButton3")->isEnabled(), test::Child<QLineEdit>(dialog_, "Edit2")->text()};
  }

  // Works the folder browser that SpeedButton1 opens: confirms `folder`, or cancels when empty.
  void ChooseFolder(TfrmCsvReport& dialog, const fs::path& folder) {
    test::WhenModalShows([this, folder](QWidget& modal) {
      auto* browser = qobject_cast<QFileDialog*>(&modal);
      browserSeen_ = browser != nullptr && browser->objectName() == "FolderBrowser" &&
                     browser->parentWidget() == nullptr &&
                     browser->windowModality() == Qt::ApplicationModal &&
                     browser->fileMode() == QFileDialog::Directory;
      if (browser == nullptr || folder.empty()) {
        modal.close();
        return;
      }
      browser->setDirectory(QString::fromStdString(folder.string()));
      static_cast<QDialog*>(browser)->accept();
    });
    QTest::mouseClick(test::Child<QToolButton>(dialog, "SpeedButton1"), Qt::LeftButton);
  }
  void ChooseFolder(const fs::path& folder) { ChooseFolder(dialog_, folder); }

  // Works the main window's save dialog that SpeedButton2 opens.
  void ChooseOutput(TfrmCsvReport& dialog, const fs::path& file) {
    test::AnswerFileDialog(file.string());
    QTest::mouseClick(test::Child<QToolButton>(dialog, "SpeedButton2"), Qt::LeftButton);
  }
  void ChooseOutput(const fs::path& file) { ChooseOutput(dialog_, file); }

  void Run() { QTest::mouseClick(test::Child<QToolButton>(dialog_, "SpeedButton3"), Qt::LeftButton); }
  // Runs and waits until the run has ended and the dialog is back.
  void RunToTheEnd() {
    Run();
    ASSERT_TRUE(WaitUntil([this] { return !dialog_.Running(); })) << "the run did not end";
  }

  QString Caption() const { return prog_.windowTitle(); }
  QString Position() const { return test::Child<QLabel>(prog_, "Label1")->text(); }

  // Three documents, one of them in a subfolder.
  fs::path ThreeDocuments(const std::string& name = "in") {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder / "sub");
    for (const char* file : {"a.pdf", "b.pdf", "sub/c.pdf"})
      std::ofstream(folder / file, std::ios::binary) << Document(file);
    return folder;
  }

  QApplication& app_ = test::App();
  TempDir dir_;
  test::RecordingBoxes boxes_;
  TfrmMain main_{nullptr, (dir_ / "folioscope.ini").string()};
  TfrmProg prog_;
  TfrmCsvReport dialog_{main_, prog_};
  bool browserSeen_ = false;
};

TEST_F(CsvReportDialog, StartsWithSubfoldersTickedAndTheRunButtonDisabled) {
  EXPECT_EQ(dialog_.objectName(), "frmCsvReport");
  EXPECT_EQ(dialog_.windowTitle(), "CSV Report");
  EXPECT_EQ(dialog_.size(), QSize(418, 194));
  // Of fixed size, so the window manager is offered neither minimize nor maximize.
  EXPECT_EQ(dialog_.minimumSize(), dialog_.maximumSize());
  EXPECT_FALSE(dialog_.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(test::Child<QCheckBox>(dialog_, "CheckBox1")->isChecked());
  EXPECT_EQ(test::Child<QCheckBox>(dialog_, "CheckBox1")->text(), QString::fromUtf8("サブフォルダも含める"));
  EXPECT_FALSE(test::Child<QToolButton>(dialog_, "SpeedButton3")->isEnabled());
  EXPECT_EQ(test::Child<QToolButton>(dialog_, "SpeedButton3")->text(), QString::fromUtf8("     実  行  "));
  EXPECT_EQ(test::Child<QToolButton>(dialog_, "SpeedButton4")->text(), QString::fromUtf8("キャンセル"));
  EXPECT_TRUE(test::Child<QLineEdit>(dialog_, "Edit1")->isReadOnly());
  EXPECT_TRUE(test::Child<QLineEdit>(dialog_, "Edit2")->isReadOnly());
}

TEST_F(CsvReportDialog, RunButtonIsEnabledOnceBothAreChosenInEitherOrder) {
  for (bool folderFirst : {true, false}) {
    TfrmProg prog;
    TfrmCsvReport dialog(main_, prog);
    dialog.show();
    if (folderFirst) ChooseFolder(dialog, dir_.Path()); else ChooseOutput(dialog, dir_ / "out.csv");
    EXPECT_FALSE(test::Child<QToolButton>(dialog, "SpeedButton3")->isEnabled()) << folderFirst;
    if (folderFirst) ChooseOutput(dialog, dir_ / "out.csv"); else ChooseFolder(dialog, dir_.Path());
    EXPECT_TRUE(test::Child<QToolButton>(dialog, "SpeedButton3")->isEnabled()) << folderFirst;
    EXPECT_EQ(test::Child<QLineEdit>(dialog, "Edit1")->text(), QString::fromStdString(dir_.Path().string() + "/"));
    EXPECT_EQ(test::Child<QLineEdit>(dialog, "Edit2")->text(), QString::fromStdString((dir_ / "out.csv").string()));
  }
}

TEST_F(CsvReportDialog, ChosenFolderEndsWithOneDelimiterAndCancellingChangesNothing) {
  ChooseFolder("/");
  EXPECT_TRUE(browserSeen_);
  EXPECT_EQ(test::Child<QLineEdit>(dialog_, "Edit1")->text(), "/");
  ChooseFolder(dir_.Path());
  EXPECT_EQ(test::Child<QLineEdit>(dialog_, "Edit1")->text(), QString::fromStdString(dir_.Path().string() + "/"));
  ChooseFolder(fs::path());
  EXPECT_EQ(test::Child<QLineEdit>(dialog_, "Edit1")->text(), QString::fromStdString(dir_.Path().string() + "/"));
  test::AnswerFileDialog("");
  QTest::mouseClick(test::Child<QToolButton>(dialog_, "SpeedButton2"), Qt::LeftButton);
  EXPECT_TRUE(test::Child<QLineEdit>(dialog_, "Edit2")->text().isEmpty());
  EXPECT_FALSE(test::Child<QToolButton>(dialog_, "SpeedButton3")->isEnabled());
}

TEST_F(CsvReportDialog, OutputIsChosenInTheSharedSaveDialogWhichKeepsTheCsvFilter) {
  main_.SaveDialog()->SetFilter("TXT|*.txt");
  main_.SaveDialog()->SetDefaultExt("txt");
  QStringList offered;
  test::AnswerFileDialog((dir_ / "out.csv").string(),
                         [&](QFileDialog& dialog) { offered = dialog.nameFilters(); });
  QTest::mouseClick(test::Child<QToolButton>(dialog_, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(offered, QStringList{QString::fromUtf8("CSV - CSVファイル (*.csv)")});
  EXPECT_EQ(main_.SaveDialog()->Filter(), Utf8ToCp932("CSV - CSVファイル|*.csv"));
  EXPECT_EQ(main_.SaveDialog()->DefaultExt(), "csv");
}

// The save dialog is shared with the main window's save commands: a report saved there must
// not be offered as the CSV file, nor the last CSV file as the next one.
TEST_F(CsvReportDialog, TheSharedSaveDialogOffersNoNameOfAnEarlierUse) {
  main_.OpenPDFFile(dir_.Write("in.pdf", Document("Report")).string());
  test::AnswerFileDialog((dir_ / "report.txt").string());
  QTest::mouseClick(test::Child<QToolButton>(main_, "SpeedButton1"), Qt::LeftButton);
  ASSERT_TRUE(fs::exists(dir_ / "report.txt"));
  for (const char* earlier : {"report.txt", "out.csv"}) {
    QString offered = QStringLiteral("not seen");
    test::AnswerFileDialog((dir_ / "out.csv").string(), [&](QFileDialog& dialog) {
      offered = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    });
    QTest::mouseClick(test::Child<QToolButton>(dialog_, "SpeedButton2"), Qt::LeftButton);
    EXPECT_EQ(offered, QString()) << "after " << earlier;
  }
}

// The captions a window is given, in order.
class CaptionLog : public QObject {
 public:
  explicit CaptionLog(QWidget& window) : window_(window) { window.installEventFilter(this); }
  QStringList captions;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::WindowTitleChange) {
      captions.append(window_.windowTitle());
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget& window_;
};

// While the run searches (held at a folder), the windows answer and show it: the dialog
// disabled under the wait cursor, the progress window with the search's caption and
// animation. Afterwards the files are written, the progress window has shown the analysis to
// its end, and the dialog is back.
TEST_F(CsvReportDialog, RunWritesTheFilesThenPutsTheDialogBack) {
  // A folder name outside ASCII: shown as text, run as its native bytes, written in code page 932.
  const fs::path folder = ThreeDocuments("資料");
  std::ofstream(folder / "broken.pdf") << "not a PDF";
  fs::create_directory(folder / "sub-held-");
  ChooseFolder(folder);
  ChooseOutput(dir_ / "all.csv");
  EXPECT_EQ(test::Child<QLineEdit>(dialog_, "Edit1")->text(), QString::fromUtf8((folder.string() + "/").c_str()));
  const CaptionLog shown(prog_);
  {
    const Hold hold;
    Run();
    ASSERT_TRUE(hold.Reached());
    ASSERT_TRUE(WaitUntil([this] { return prog_.isVisible(); }));
    const DialogState during = State();
    EXPECT_FALSE(during.dialogEnabled);
    EXPECT_TRUE(during.progressVisible);
    EXPECT_TRUE(during.waitCursor);
    EXPECT_FALSE(dialog_.CancelRequested());
    EXPECT_EQ(Caption(), QString::fromUtf8("PDFファイルを検索中・・・。"));
    EXPECT_TRUE(test::Child<TAnimate>(prog_, "Animate1")->isVisible());
    EXPECT_FALSE(test::Child<QProgressBar>(prog_, "ProgressBar1")->isVisible());
  }
  ASSERT_TRUE(WaitUntil([this] { return !dialog_.Running(); }));
  EXPECT_EQ(shown.captions, QStringList({QString::fromUtf8("PDFファイルを検索中・・・。"),
                                         QString::fromUtf8("PDFファイルを解析中・・・。")}));
  EXPECT_EQ(Position(), "100/100");
  EXPECT_EQ(test::Child<QProgressBar>(prog_, "ProgressBar1")->value(), 100);

  EXPECT_EQ(LineCount(dir_ / "all.csv"), 3);
  const std::string csv = ReadFile(dir_ / "all.csv");
  EXPECT_NE(csv.find("\"" + Utf8ToCp932((folder / "sub/c.pdf").string()) + "\","), std::string::npos);
  const std::string log = ReadFile(dir_ / "all.log");
  EXPECT_NE(log.find(Utf8ToCp932((folder / "broken.pdf").string())), std::string::npos);
  EXPECT_NE(log.find(Utf8ToCp932("PDFファイル数    : 4")), std::string::npos);
  EXPECT_NE(log.find(Utf8ToCp932("エラーファイル数 : 1")), std::string::npos);
  const DialogState after = State();
  EXPECT_TRUE(after.dialogEnabled);
  EXPECT_FALSE(after.progressVisible);
  EXPECT_FALSE(after.waitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(after.runEnabled);
  EXPECT_TRUE(after.output.isEmpty());
  EXPECT_FALSE(dialog_.CancelRequested());
  EXPECT_TRUE(boxes_.boxes.empty());

  // The folder and the check box stay; a fresh output file is enough for the next run, which
  // follows the check box.
  test::Child<QCheckBox>(dialog_, "CheckBox1")->setChecked(false);
  ChooseOutput(dir_ / "top.csv");
  EXPECT_TRUE(test::Child<QToolButton>(dialog_, "SpeedButton3")->isEnabled());
  RunToTheEnd();
  EXPECT_EQ(LineCount(dir_ / "top.csv"), 2);
}

// Each way of stopping, in each phase of the run: a stop while searching writes nothing; a
// stop while analysing writes the lines of the files done, in order, before the run took the
// stop, and the log, which counts every file found. Closing the main window stops the run
// too, and the dialog closes once the run has ended.
TEST_F(CsvReportDialog, EveryStopEndsTheRunAsTheStopButtonDoes) {
  // a.pdf, the hold, c.pdf: the search holds at the folder b-held-, the analysis at the file
  // b-held-.pdf, after a.pdf is done.
  const fs::path searching = dir_ / "searching";
  const fs::path analysing = dir_ / "analysing";
  fs::create_directories(searching / "b-held-");
  fs::create_directories(analysing);
  for (const fs::path& folder : {searching, analysing}) {
    for (const char* name : {"a.pdf", "c.pdf"}) {
      std::ofstream(folder / name, std::ios::binary) << Document(name);
    }
  }
  std::ofstream(analysing / "b-held-.pdf", std::ios::binary) << Document("b");
  const struct {
    const char* name;
    std::function<void()> stop;
  } ways[] = {
      {"stop button", [this] { PostClick(test::Child<QPushButton>(prog_, "Button1")); }},
      {"Escape key", [this] { PostEscape(test::Child<QPushButton>(prog_, "Button1")); }},
      {"main window closed", [this] { main_.close(); }},
  };
  for (const auto& way : ways) {
    for (const bool whileSearching : {true, false}) {
      const std::string name =
          std::string(way.name) + (whileSearching ? ", searching" : ", analysing");
      SCOPED_TRACE(name);
      main_.show();  // again, after the main window was closed
      dialog_.show();
      const fs::path csv = dir_ / (name + ".csv");
      ChooseFolder(whileSearching ? searching : analysing);
      ChooseOutput(csv);
      {
        const Hold hold;
        Run();
        ASSERT_TRUE(hold.Reached());
        if (!whileSearching) {
          ASSERT_TRUE(WaitUntil([this] { return Position() == "0/100"; }));
        }
        way.stop();
        ASSERT_TRUE(WaitUntil([this] { return dialog_.CancelRequested(); }));
      }
      ASSERT_TRUE(WaitUntil([this] { return !dialog_.Running(); }));
      EXPECT_TRUE(dialog_.CancelRequested());
      const fs::path log = fs::path(csv).replace_extension(".log");
      if (whileSearching) {
        EXPECT_FALSE(fs::exists(csv));
        EXPECT_FALSE(fs::exists(log));
      } else {
        // a.pdf was done before the stop; b-held-.pdf too when the run took the stop only
        // after the hold had let it go; never c.pdf.
        const std::string rows = ReadFile(csv);
        EXPECT_GE(LineCount(csv), 1);
        EXPECT_LE(LineCount(csv), 2);
        EXPECT_EQ(rows.find((analysing / "a.pdf").string()),
                  rows.find('"' + analysing.string()) + 1);
        EXPECT_EQ(rows.find((analysing / "c.pdf").string()), std::string::npos);
        EXPECT_NE(ReadFile(log).find(Utf8ToCp932("PDFファイル数    : 3")), std::string::npos);
      }
      EXPECT_TRUE(dialog_.isEnabled());
      EXPECT_FALSE(prog_.isVisible());
      EXPECT_TRUE(test::Child<QLineEdit>(dialog_, "Edit2")->text().isEmpty());
      const bool mainClosed = std::string_view(way.name) == "main window closed";
      EXPECT_EQ(dialog_.isVisible(), !mainClosed);
      EXPECT_EQ(main_.isVisible(), !mainClosed);
      EXPECT_TRUE(main_.isEnabled());
    }
  }
}

// A file whose read never returns (a share that stopped answering): the windows answer all
// along, the first stop waits for the read, a second one leaves it behind, and the run writes
// what it gathered.
TEST_F(CsvReportDialog, ASecondStopLeavesAReadThatDoesNotReturnBehind) {
  const fs::path folder = dir_ / "in";
  fs::create_directories(folder);
  for (const char* name : {"a.pdf", "b-held-.pdf", "c.pdf"}) {
    std::ofstream(folder / name, std::ios::binary) << Document(name);
  }
  ChooseFolder(folder);
  ChooseOutput(dir_ / "out.csv");
  Hold hold;
  Run();
  ASSERT_TRUE(hold.Reached());
  ASSERT_TRUE(WaitUntil([this] { return Position() == "0/100"; }));
  // The user presses the stop button until the run ends.
  for (int press = 0; press < 100 && dialog_.Running(); ++press) {
    PostClick(test::Child<QPushButton>(prog_, "Button1"));
    WaitUntil([this] { return !dialog_.Running(); }, 50);
  }
  EXPECT_FALSE(dialog_.Running());
  EXPECT_EQ(waitingAtHold.load(), 1);  // still reading, left behind
  EXPECT_EQ(LineCount(dir_ / "out.csv"), 1);
  EXPECT_NE(ReadFile(dir_ / "out.log").find(Utf8ToCp932("PDFファイル数    : 3")), std::string::npos);
  EXPECT_TRUE(dialog_.isEnabled());
  hold.Release();
}

// The window analyses as many files at once as the command line does by default.
TEST_F(CsvReportDialog, AnalysesAsManyFilesAtOnceAsTheCommandLine) {
  const int jobs = DefaultCsvReportJobs();
  const fs::path folder = dir_ / "in";
  fs::create_directories(folder);
  for (int i = 0; i < jobs + 2; ++i) {
    std::ofstream(folder / ("f-held-" + std::to_string(i) + ".pdf"), std::ios::binary)
        << Document("f");
  }
  ChooseFolder(folder);
  ChooseOutput(dir_ / "out.csv");
  {
    const Hold hold;
    Run();
    ASSERT_TRUE(hold.Reached(jobs));
    QTest::qWait(100);  // time for any further file to be taken up
    EXPECT_EQ(waitingAtHold.load(), jobs);
  }
  ASSERT_TRUE(WaitUntil([this] { return !dialog_.Running(); }));
  EXPECT_EQ(LineCount(dir_ / "out.csv"), jobs + 2);
}

// The main window's reading mode reaches the run: a file whose object table points beside its
// objects is refused by the older reading and read by the newer one, which rebuilds the table.
TEST_F(CsvReportDialog, TheRunReadsAsTheMainWindowsReadingModeSays) {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Entry(2, 3);  // not where object 2 is
  pdf.Finish("/Size 4 /Root 1 0 R");
  const fs::path folder = dir_ / "damaged";
  fs::create_directories(folder);
  std::ofstream(folder / "d.pdf", std::ios::binary) << pdf.Bytes();
  for (bool modern : {false, true}) {
    if (modern != main_.ModernReading()) test::Child<QAction>(main_, "Modern1")->trigger();
    const fs::path csv = dir_ / (modern ? "modern.csv" : "default.csv");
    ChooseFolder(folder);
    ChooseOutput(csv);
    RunToTheEnd();
    EXPECT_EQ(LineCount(csv), modern ? 1 : 0) << modern;
  }
}

TEST_F(CsvReportDialog, EscapePressedBeforeTheRunDoesNotStopIt) {
  ChooseFolder(ThreeDocuments());
  ChooseOutput(dir_ / "out.csv");
  QTest::keyClick(test::Child<QLineEdit>(dialog_, "Edit1"), Qt::Key_Escape);
  RunToTheEnd();
  EXPECT_FALSE(dialog_.CancelRequested());
  EXPECT_EQ(LineCount(dir_ / "out.csv"), 3);
}

// Records what the dialog looked like when the box came up.
class BoxesWithState : public test::RecordingBoxes {
 public:
  std::function<DialogState()> state;
  std::vector<DialogState> states;
  void Show(QWidget* owner, const std::string& text, const std::string& caption,
            TMsgIcon icon) override {
    states.push_back(state());
    RecordingBoxes::Show(owner, text, caption, icon);
  }
};

TEST_F(CsvReportDialog, OutputThatCannotBeCreatedPutsTheDialogBackThenShowsTheError) {
  BoxesWithState boxes;
  boxes.state = [this] { return State(); };
  ChooseFolder(ThreeDocuments());
  const fs::path csv = dir_ / "out.csv";
  ChooseOutput(csv);
  fs::create_directory(csv);  // taken by a folder since it was chosen
  RunToTheEnd();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, ApplicationErrorText(EFCreateError(csv.string()).Message()));
  EXPECT_EQ(boxes.boxes[0].caption, "Folioscope");
  EXPECT_EQ(boxes.boxes[0].icon, TMsgIcon::Error);
  EXPECT_EQ(boxes.boxes[0].owner, &dialog_);  // over the dialog, not the hidden progress window
  const DialogState atBox = boxes.states[0];
  EXPECT_TRUE(atBox.dialogEnabled);
  EXPECT_FALSE(atBox.progressVisible);
  EXPECT_FALSE(atBox.waitCursor);
  EXPECT_FALSE(atBox.runEnabled);
  EXPECT_TRUE(atBox.output.isEmpty());
  EXPECT_FALSE(fs::exists(dir_ / "out.log"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The run writes over none of the files it reads, nor over the file open in the main window
// (which it does not read): the refusal says so before anything is written, and the file keeps
// its bytes.
TEST_F(CsvReportDialog, AnOutputOverAPdfFileBeingReadIsRefused) {
  const fs::path folder = ThreeDocuments();
  const fs::path open = dir_ / "open.pdf";
  std::ofstream(open, std::ios::binary) << Document("open");
  main_.OpenPDFFile(open.string());
  ASSERT_NE(main_.Analyst(), nullptr);
  main_.SaveDialog()->SetOverwritePrompt(false);  // the toolkit's question is not under test
  const struct {
    const char* name;
    fs::path output;
  } cases[] = {{"read by the run", folder / "a.pdf"}, {"open in the main window", open}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.boxes.clear();
    const std::string before = ReadFile(c.output);
    ChooseFolder(folder);
    ChooseOutput(c.output);
    RunToTheEnd();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text,
              ApplicationErrorText(EOutputIsInput(c.output.string()).Message()));
    EXPECT_EQ(ReadFile(c.output), before);
    EXPECT_FALSE(fs::exists(folder / "a.log"));
    EXPECT_FALSE(fs::exists(dir_ / "open.log"));
    EXPECT_TRUE(State().dialogEnabled);
  }
}

TEST_F(CsvReportDialog, MenuOpensItOverTheDisabledMainWindowAndClosingGivesItBack) {
  dialog_.hide();
  auto* command = main_.findChild<QAction*>(QStringLiteral("CSVReport1"));
  ASSERT_NE(command, nullptr);
  command->trigger();
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_FALSE(main_.isEnabled());
  ChooseFolder(dir_.Path());
  ChooseOutput(dir_ / "out.csv");
  QTest::mouseClick(test::Child<QToolButton>(dialog_, "SpeedButton4"), Qt::LeftButton);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_TRUE(main_.isEnabled());

  command->trigger();  // the same dialog again, as it was left
  EXPECT_EQ(test::Child<QLineEdit>(dialog_, "Edit1")->text(), QString::fromStdString(dir_.Path().string() + "/"));
  EXPECT_EQ(test::Child<QLineEdit>(dialog_, "Edit2")->text(), QString::fromStdString((dir_ / "out.csv").string()));
  EXPECT_TRUE(test::Child<QToolButton>(dialog_, "SpeedButton3")->isEnabled());
  EXPECT_TRUE(dialog_.close());  // the title bar's close button does the same
  EXPECT_TRUE(main_.isEnabled());
}

TEST_F(CsvReportDialog, RunInProgressKeepsTheDialogOpen) {
  const fs::path folder = ThreeDocuments();
  fs::create_directory(folder / "sub-held-");
  ChooseFolder(folder);
  ChooseOutput(dir_ / "out.csv");
  {
    const Hold hold;
    Run();
    ASSERT_TRUE(hold.Reached());
    EXPECT_FALSE(dialog_.close());
    EXPECT_TRUE(dialog_.isVisible());
  }
  ASSERT_TRUE(WaitUntil([this] { return !dialog_.Running(); }));
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_EQ(LineCount(dir_ / "out.csv"), 3);
}

}  // namespace
}  // namespace folioscope
