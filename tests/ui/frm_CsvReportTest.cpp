// The CSV report dialog: when its run button may be pressed, what a run leaves behind (files
// and the dialog's own state), the stop button and the Escape key in both phases of a run, an
// output file that cannot be created, and its coming and going from the main window's menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "ui/DialogEx.h"
#include "ui/ErrorHandler.h"
#include "ui/EscapeKeyFilter.h"
#include "ui/frm_CsvReport.h"
#include "ui/frm_Main.h"
#include "frm_MainTestSupport.h"
#include "ui/frm_Prog.h"

namespace folioscope {
namespace {

namespace fs = std::filesystem;
using test::PdfBuilder;
using test::TempDir;

// The progress window with a user at it: `whileSearching` and `whileAnalysing` run when the
// run first lets events run in that phase, before the events are processed, so what they post
// (a click, a key) reaches the windows as the user's input would.
class ScriptedProg : public TfrmProg {
 public:
  std::function<void()> whileSearching;
  std::function<void()> whileAnalysing;

  void ShowSearching() override {
    TfrmProg::ShowSearching();
    searching_ = true;
  }
  void ShowAnalysing() override {
    TfrmProg::ShowAnalysing();
    searching_ = false;
  }
  void ProcessEvents() override {
    std::function<void()>& step = searching_ ? whileSearching : whileAnalysing;
    if (step) {
      step();
      step = nullptr;
    }
    TfrmProg::ProcessEvents();
  }

 private:
  bool searching_ = false;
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
  CsvReportDialog() {
    InstallEscapeKeyFilter();
    dialog_.show();
  }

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
  ScriptedProg prog_;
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

TEST_F(CsvReportDialog, RunWritesTheFilesThenPutsTheDialogBack) {
  // A folder name outside ASCII: shown as text, run as its native bytes, written in code page 932.
  const fs::path folder = ThreeDocuments("資料");
  std::ofstream(folder / "broken.pdf") << "not a PDF";
  ChooseFolder(folder);
  ChooseOutput(dir_ / "all.csv");
  EXPECT_EQ(test::Child<QLineEdit>(dialog_, "Edit1")->text(), QString::fromUtf8((folder.string() + "/").c_str()));
  DialogState during{};
  bool cancelDuring = true;
  prog_.whileSearching = [&] {
    during = State();
    cancelDuring = dialog_.CancelRequested();
  };
  Run();
  EXPECT_FALSE(during.dialogEnabled);
  EXPECT_TRUE(during.progressVisible);
  EXPECT_TRUE(during.waitCursor);
  EXPECT_FALSE(cancelDuring);

  EXPECT_EQ(LineCount(dir_ / "all.csv"), 3);
  const std::string csv = ReadFile(dir_ / "all.csv");
  EXPECT_NE(csv.find("\"" + Utf8ToCp932((folder / "sub/c.pdf").string()) + "\","), std::string::npos);
  EXPECT_NE(ReadFile(dir_ / "all.log").find(Utf8ToCp932((folder / "broken.pdf").string())),
            std::string::npos);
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
  Run();
  EXPECT_EQ(LineCount(dir_ / "top.csv"), 2);
}

TEST_F(CsvReportDialog, StopWhileSearchingWritesNothing) {
  ChooseFolder(ThreeDocuments());
  ChooseOutput(dir_ / "out.csv");
  prog_.whileSearching = [&] { PostClick(test::Child<QPushButton>(prog_, "Button1")); };
  Run();
  EXPECT_TRUE(dialog_.CancelRequested());
  EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
  EXPECT_FALSE(fs::exists(dir_ / "out.log"));
  EXPECT_TRUE(dialog_.isEnabled());
  EXPECT_FALSE(prog_.isVisible());
  EXPECT_TRUE(test::Child<QLineEdit>(dialog_, "Edit2")->text().isEmpty());
}

TEST_F(CsvReportDialog, StopWhileAnalysingWritesWhatWasGathered) {
  const fs::path folder = ThreeDocuments();
  const struct {
    const char* name;
    std::function<void(TfrmProg&)> stop;
  } cases[] = {
      {"stop button", [](TfrmProg& prog) { PostClick(test::Child<QPushButton>(prog, "Button1")); }},
      {"Escape key", [](TfrmProg& prog) { PostEscape(test::Child<QPushButton>(prog, "Button1")); }},
  };
  for (const auto& c : cases) {
    const fs::path csv = dir_ / (std::string(c.name) + ".csv");
    ChooseFolder(folder);
    ChooseOutput(csv);
    prog_.whileAnalysing = [&] { c.stop(prog_); };
    Run();
    EXPECT_TRUE(dialog_.CancelRequested()) << c.name;
    EXPECT_EQ(LineCount(csv), 1) << c.name;  // the first file, analysed before the stop
    const std::string log = ReadFile(fs::path(csv).replace_extension(".log"));
    EXPECT_NE(log.find(Utf8ToCp932("PDFファイル数    : 3")), std::string::npos) << c.name;
    EXPECT_TRUE(dialog_.isEnabled()) << c.name;
  }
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
    Run();
    EXPECT_EQ(LineCount(csv), modern ? 1 : 0) << modern;
  }
}

TEST_F(CsvReportDialog, EscapePressedBeforeTheRunDoesNotStopIt) {
  ChooseFolder(ThreeDocuments());
  ChooseOutput(dir_ / "out.csv");
  QTest::keyClick(test::Child<QLineEdit>(dialog_, "Edit1"), Qt::Key_Escape);
  Run();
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
  Run();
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
    Run();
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
  ChooseFolder(ThreeDocuments());
  ChooseOutput(dir_ / "out.csv");
  bool closed = true;
  prog_.whileSearching = [&] { closed = dialog_.close(); };
  Run();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_TRUE(fs::exists(dir_ / "out.csv"));
}

}  // namespace
}  // namespace folioscope
