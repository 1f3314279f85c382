// The main window's commands: bookmark mode, saving and copying the memos, the placement in
// the INI file, hints in the status bars, shortcuts, help, home page and the batch dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "report/DocumentReport.h"
#include "ui/DialogEx.h"
#include "ui/ErrorHandler.h"
#include "ui/ReportMemo.h"
#include "ui/StatusPanels.h"
#include "ui/UiText.h"
#include "ui/frm_Main.h"
#include "frm_MainTestSupport.h"

namespace folioscope {
namespace {

using test::TempDir;

struct Window {
  explicit Window(const std::string& ini = "")
      : prepared(Prepare(dir, ini)), frm(nullptr, (dir / "folioscope.ini").string()) {}
  static bool Prepare(const TempDir& dir, const std::string& ini) {
    if (!ini.empty()) dir.Write("folioscope.ini", ini);
    return true;
  }
  template <typename T = QWidget>
  T& Find(const char* name) {
    T* found = frm.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  TReportMemo& Memo(int n) { return Find<TReportMemo>(n == 1 ? "RichEdit1" : "RichEdit2"); }
  TStatusBar& Bar(int n) { return Find<TStatusBar>(n == 1 ? "StatusBar1" : "StatusBar2"); }
  void Click(const char* button) { Find<QToolButton>(button).click(); }
  void Trigger(const char* action) { Find<QAction>(action).trigger(); }
  std::string Open(const std::string& name, const std::string& bytes) {
    const std::string path = dir.Write(name, bytes).string();
    frm.OpenPDFFile(path);
    return path;
  }

  QApplication& app = test::App();
  TempDir dir;
  bool prepared;
  test::RecordingBoxes boxes;
  TfrmMain frm;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TStringList Listing(const std::string& path, bool csvMode) {
  TPDFAnalyst analyst;
  analyst.LoadFromFile(path);
  TStringList report, bookmarks;
  BuildDocumentReport(analyst, csvMode, report, bookmarks);
  return bookmarks;
}

// What the save dialog offered when `button` was clicked; the dialog is cancelled.
std::pair<QString, QString> OfferedFilter(Window& w, const char* button) {
  std::pair<QString, QString> offered;
  test::AnswerFileDialog("", [&](QFileDialog& dialog) {
    offered = {dialog.nameFilters().join(QStringLiteral(";;")), dialog.defaultSuffix()};
  });
  w.Click(button);
  return offered;
}

TEST(MainWindowCommands, TheBookmarkModeDecidesTheNextListingAndTheSaveFilter) {
  Window w;
  const std::string path = w.Open("book.pdf", test::DocumentWithOutline());
  const std::string indented = w.Memo(2).LinesText();
  EXPECT_EQ(indented, Listing(path, false).Text());
  const std::pair<QString, QString> text{QStringLiteral("TXT - テキストファイル (*.txt)"),
                                         QStringLiteral("txt")};
  const std::pair<QString, QString> csv{QStringLiteral("CSV - CSVファイル (*.csv)"),
                                        QStringLiteral("csv")};
  EXPECT_EQ(OfferedFilter(w, "SpeedButton3"), text);

  w.Trigger("B2");
  EXPECT_FALSE(w.Find<QAction>("B1").isChecked());
  EXPECT_TRUE(w.Find<QAction>("B2").isChecked());
  EXPECT_EQ(w.Memo(2).LinesText(), indented);  // nothing is reloaded
  EXPECT_EQ(OfferedFilter(w, "SpeedButton3"), csv);
  EXPECT_EQ(OfferedFilter(w, "SpeedButton1"), text);  // the report is always text
  w.Trigger("B2");  // the item already checked: nothing changes
  EXPECT_TRUE(w.Find<QAction>("B2").isChecked());
  w.frm.OpenPDFFile(path);
  EXPECT_EQ(w.Memo(2).LinesText(), Listing(path, true).Text());
  EXPECT_NE(w.Memo(2).LinesText(), indented);

  w.Trigger("B1");
  EXPECT_TRUE(w.Find<QAction>("B1").isChecked());
  EXPECT_FALSE(w.Find<QAction>("B2").isChecked());
  EXPECT_EQ(OfferedFilter(w, "SpeedButton3"), text);
}

TEST(MainWindowCommands, SavingWritesTheMemoAsBuiltOrAsEdited) {
  const struct {
    const char* name;
    bool open;
    const char* typed;  // appended at the end of the memo, UTF-8
  } cases[] = {{"unedited", true, nullptr}, {"edited", true, "追記 한"}, {"empty", false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    // A title holding a byte no Unicode form gives back: only the kept bytes reproduce it.
    std::string expected;
    if (c.open) {
      w.Open("in.pdf", test::DocumentWithOutline("(Caf\\351 \\000 end)"));
      expected = w.Memo(1).LinesText();
      EXPECT_NE(expected.find(std::string("\xE9 \0 end", 7)), std::string::npos);
    }
    if (c.typed != nullptr) {
      QTextCursor cursor(w.Memo(1).document());
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(QString::fromUtf8(c.typed));
      expected = Utf8ToCp932(w.Memo(1).toPlainText().toStdString());
      std::string withCrLf;
      for (char ch : expected) withCrLf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      expected = withCrLf + "\r\n";
      EXPECT_NE(expected.find(Utf8ToCp932("追記 ?")), std::string::npos);
    }
    const std::string out = (w.dir / "out").string();
    test::AnswerFileDialog(out);
    w.Click("SpeedButton1");
    EXPECT_EQ(ReadFile(out + ".txt"), expected);
    EXPECT_TRUE(w.boxes.boxes.empty());
  }
}

// Tab, Shift+Tab and Ctrl+Tab in a memo type nothing (they move the focus, or turn the page):
// a tab character in the report would be saved and copied with it. Other keys still edit it.
TEST(MainWindowCommands, TabInAMemoTypesNothingIntoTheReport) {
  Window w;
  w.frm.show();
  w.Open("in.pdf", test::DocumentWithOutline());
  auto& pages = w.Find<QTabWidget>("PageControl1");
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    pages.setCurrentIndex(n - 1);
    TReportMemo& memo = w.Memo(n);
    const std::string built = memo.LinesText();
    memo.setFocus();
    memo.moveCursor(QTextCursor::End);
    QTest::keyClick(&memo, Qt::Key_Tab);
    QTest::keyClick(&memo, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(&memo, Qt::Key_Tab, Qt::ControlModifier);
    pages.setCurrentIndex(n - 1);  // Ctrl+Tab may have turned the page
    EXPECT_FALSE(memo.toPlainText().contains(QLatin1Char('\t')));
    EXPECT_FALSE(memo.document()->isModified());
    EXPECT_EQ(memo.LinesText(), built);
    QTest::keyClicks(&memo, QStringLiteral("x"));
    EXPECT_TRUE(memo.document()->isModified());
  }
}

TEST(MainWindowCommands, AFileThatCannotBeCreatedReachesTheTopLevelHandler) {
  Window w;
  w.Open("in.pdf", test::DocumentWithOutline());
  const std::string target = "/proc/self/report.txt";
  test::AnswerFileDialog(target);
  w.Click("SpeedButton1");
  ASSERT_EQ(w.boxes.boxes.size(), 1u);
  EXPECT_EQ(w.boxes.boxes[0].caption, "Folioscope");
  EXPECT_EQ(w.boxes.boxes[0].text, ApplicationErrorText(EFCreateError(target).Message()));
}

// Nothing the window saves may replace the PDF file it has open (it reads that file again for
// every report), whatever name leads to it: the save is refused with the command line's message
// and the file keeps its bytes.
TEST(MainWindowCommands, SavingOverTheOpenPdfFileIsRefused) {
  Window w;
  const std::string pdf = w.Open("in.pdf", test::DocumentWithOutline());
  const std::string bytes = ReadFile(pdf);
  const std::string link = (w.dir / "link.txt").string();
  std::filesystem::create_symlink(pdf, link);
  w.frm.SaveDialog()->SetOverwritePrompt(false);  // the toolkit's question is not under test
  const struct {
    const char* button;
    std::string target;
  } cases[] = {{"SpeedButton1", pdf}, {"SpeedButton3", pdf}, {"SpeedButton1", link}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.target);
    w.boxes.boxes.clear();
    test::AnswerFileDialog(c.target);
    w.Click(c.button);
    ASSERT_EQ(w.boxes.boxes.size(), 1u);
    EXPECT_EQ(w.boxes.boxes[0].text, ApplicationErrorText(EOutputIsInput(c.target).Message()));
    EXPECT_EQ(w.boxes.boxes[0].owner, &w.frm);
    EXPECT_EQ(ReadFile(pdf), bytes);
  }
  // Another file is written as ever.
  w.boxes.boxes.clear();
  const std::string other = (w.dir / "other.txt").string();
  test::AnswerFileDialog(other);
  w.Click("SpeedButton1");
  EXPECT_TRUE(w.boxes.boxes.empty());
  EXPECT_EQ(ReadFile(other), w.Memo(1).LinesText());
}

TEST(MainWindowCommands, CopyingPutsTheTextUpToAZeroByteAndLeavesAnEmptyMemoAlone) {
  Window w;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("kept"));
  w.Click("SpeedButton2");
  w.Click("SpeedButton4");
  EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));

  w.Open("in.pdf", test::DocumentWithOutline());
  w.Click("SpeedButton4");
  EXPECT_EQ(clipboard->text().toStdString(),
            Cp932ToUtf8(Listing((w.dir / "in.pdf").string(), false).Text()));

  w.Open("zero.pdf", test::DocumentWithOutline("(Before\\000After)"));
  w.Click("SpeedButton2");
  EXPECT_EQ(clipboard->text(), QStringLiteral("タイトル      : Before"));
}

std::vector<std::string> KeysInFile(const std::string& path) {
  std::vector<std::string> keys;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    keys.push_back(line.substr(0, line.find('=')));
  }
  return keys;
}

TEST(MainWindowPlacement, WithoutAnIniFileTheDefaultsStandAndClosingWritesTheKeysInOrder) {
  Window w;
  EXPECT_EQ(w.frm.pos(), QPoint(50, 50));
  EXPECT_EQ(w.frm.size(), QSize(670, 477));
  w.frm.show();
  EXPECT_FALSE(w.frm.isMaximized());
  w.frm.move(70, 60);
  w.frm.resize(600, 400);
  w.Trigger("Exit1");
  EXPECT_FALSE(w.frm.isVisible());
  const std::string ini = (w.dir / "folioscope.ini").string();
  EXPECT_EQ(KeysInFile(ini),
            (std::vector<std::string>{"[frmMain]", "Zoom", "Left", "Top", "Width", "height"}));
  const TIniFile file(ini);
  EXPECT_EQ(file.ReadInteger("frmMain", "Zoom", -1), 0);
  EXPECT_EQ(file.ReadInteger("frmMain", "Left", -1), 70);
  EXPECT_EQ(file.ReadInteger("frmMain", "Top", -1), 60);
  EXPECT_EQ(file.ReadInteger("frmMain", "Width", -1), 600);
  EXPECT_EQ(file.ReadInteger("frmMain", "Height", -1), 400);
}

// The settings file cannot be written (its folder would have to be made inside a file): the
// window closes all the same, and says so in one line on standard error.
TEST(MainWindowPlacement, APlacementThatCannotBeSavedIsReportedOnStandardError) {
  QApplication& app = test::App();
  (void)app;
  TempDir dir;
  dir.Write("file", "x");
  const std::string ini = (dir / "file/folioscope.ini").string();
  TfrmMain frm(nullptr, ini);
  frm.show();
  testing::internal::CaptureStderr();
  frm.close();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_EQ(err, "folioscope: the window's placement could not be saved to " + ini + "\n");
}

TEST(MainWindowPlacement, AMaximizedWindowStoresZoomAndItsNormalBounds) {
  const struct {
    const char* name;
    bool zoomedAtStart;
  } cases[] = {{"maximized from the INI file", true}, {"maximized by the user", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window w(std::string("[frmMain]\nheight=300\nZoom=") + (c.zoomedAtStart ? "1" : "0") +
             "\nLeft=20\nTop=30\nWidth=400\n");
    EXPECT_EQ(w.frm.pos(), QPoint(20, 30));
    EXPECT_EQ(w.frm.size(), QSize(400, 300));
    w.frm.show();
    if (!c.zoomedAtStart) w.frm.showMaximized();
    EXPECT_TRUE(w.frm.isMaximized());
    // The window system resizes the window to the screen later.
    for (int i = 0; i < 100 && w.frm.size() == QSize(400, 300); ++i) QTest::qWait(10);
    EXPECT_NE(w.frm.size(), QSize(400, 300));
    w.frm.close();
    EXPECT_FALSE(w.frm.isMaximized());
    const TIniFile file((w.dir / "folioscope.ini").string());
    EXPECT_EQ(file.ReadInteger("frmMain", "Zoom", -1), 1);
    EXPECT_EQ(file.ReadInteger("frmMain", "Left", -1), 20);
    EXPECT_EQ(file.ReadInteger("frmMain", "Top", -1), 30);
    EXPECT_EQ(file.ReadInteger("frmMain", "Width", -1), 400);
    EXPECT_EQ(file.ReadInteger("frmMain", "Height", -1), 300);
    // The existing keys keep their places and spelling.
    EXPECT_EQ(KeysInFile((w.dir / "folioscope.ini").string()),
              (std::vector<std::string>{"[frmMain]", "height", "Zoom", "Left", "Top", "Width"}));
  }
}

// A stored placement cannot hurt: whatever the file says, the window fits the available area
// of the screen and lies inside it, and shows and closes normally.
TEST(MainWindowPlacement, AnyStoredPlacementKeepsTheWindowOnTheScreen) {
  // The screen is known only once the application object exists (this test may run alone).
  test::App();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const char* cases[] = {
      "Left=50\nTop=50\nWidth=100000\nHeight=100000\n",
      "Left=-50000\nTop=-50000\nWidth=65536\nHeight=65536\n",
      "Left=99999\nTop=99999\nWidth=-5\nHeight=-5\n",
      "Left=2147483647\nTop=-2147483648\nWidth=2147483647\nHeight=1\n",
      "Left=zz\nTop=\x81\x40\nWidth=1e9\nHeight=\n",
  };
  for (const char* placement : cases) {
    SCOPED_TRACE(placement);
    Window w(std::string("[frmMain]\n") + placement);
    EXPECT_TRUE(area.contains(w.frm.geometry())) << w.frm.geometry().x() << ","
                                                 << w.frm.geometry().y() << " "
                                                 << w.frm.width() << "x" << w.frm.height();
    w.frm.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.frm.close());
  }
}

// The frame the window manager adds counts too: a stored size near the screen's, or far
// beyond it, puts the whole frame inside the available area once the window is shown. What the
// program fitted is not the user's choice: closing writes the stored values back as they were,
// unless the user moved or resized the window since.
TEST(MainWindowPlacement, TheFrameFitsTheScreenAndFittedValuesAreNotStoredAsChosen) {
  test::App();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const std::string nearWidth = std::to_string(area.width() - 1);
  const std::string nearHeight = std::to_string(area.height() - 1);
  const struct {
    const char* name;
    std::string left, top, width, height;
  } cases[] = {
      {"far beyond the screen", "50", "50", "100000", "100000"},
      {"near the screen's size", std::to_string(area.left()), std::to_string(area.top()),
       nearWidth, nearHeight},
  };
  for (const auto& c : cases) {
    for (const bool userChanges : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (userChanges ? ", then moved and resized" : ""));
      Window w("[frmMain]\nLeft=" + c.left + "\nTop=" + c.top + "\nWidth=" + c.width +
               "\nHeight=" + c.height + "\n");
      w.frm.show();
      QCoreApplication::processEvents();
      ASSERT_FALSE(w.frm.frameGeometry().size() == w.frm.size()) << "the platform adds no frame";
      EXPECT_TRUE(area.contains(w.frm.frameGeometry()))
          << w.frm.frameGeometry().x() << "," << w.frm.frameGeometry().y() << " "
          << w.frm.frameGeometry().width() << "x" << w.frm.frameGeometry().height();
      if (userChanges) {
        w.frm.move(area.left() + 10, area.top() + 20);
        w.frm.resize(400, 300);
        QCoreApplication::processEvents();
      }
      w.frm.close();
      const TIniFile file((w.dir / "folioscope.ini").string());
      const auto stored = [&](const char* key) {
        return std::to_string(file.ReadInteger("frmMain", key, -1));
      };
      EXPECT_EQ(stored("Left"), userChanges ? std::to_string(area.left() + 10) : c.left);
      EXPECT_EQ(stored("Top"), userChanges ? std::to_string(area.top() + 20) : c.top);
      EXPECT_EQ(stored("Width"), userChanges ? "400" : c.width);
      EXPECT_EQ(stored("Height"), userChanges ? "300" : c.height);
    }
  }
}

TEST(MainWindowHints, HintsGoToPanelZeroOfTheBarOfTheTabInFront) {
  Window w;
  w.frm.show();
  auto& pages = w.Find<QTabWidget>("PageControl1");
  const struct {
    const char* widget;
    int tab;
    const char* hint;
  } cases[] = {
      {"SpeedButton1", 0, "ファイルに保存"},   {"SpeedButton2", 0, "クリップボードにコピー"},
      {"ToolButton1", 0, "ファイルを開く"},    {"ToolButton3", 1, "ヘルプ"},
      {"ToolButton4", 1, "ホームページへ"},    {"SpeedButton4", 1, "クリップボードにコピー"},
      {"PageControl1", 1, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widget);
    pages.setCurrentIndex(c.tab);
    w.Bar(1).SetPanelText(0, "old");
    w.Bar(2).SetPanelText(0, "old");
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&w.Find(c.widget), &enter);
    EXPECT_EQ(w.Bar(c.tab + 1).PanelText(0), Utf8ToCp932(c.hint));
    EXPECT_EQ(w.Bar(2 - c.tab).PanelText(0), "old");
  }
  // A highlighted menu item shows its own hint, longer than the tool button's.
  pages.setCurrentIndex(0);
  auto& file1 = w.Find<QMenu>("File1");
  file1.popup(QPoint(10, 10));
  file1.setActiveAction(&w.Find<QAction>("PDF1"));
  EXPECT_EQ(w.Bar(1).PanelText(0), Utf8ToCp932("PDFファイルを開く"));
  file1.close();
}

// Every hint and every notice shows whole in panel 0 of either status bar at the window's
// default size: the hint of 設定 > "PDF 1.5 以降も読み込む" was cut.
TEST(MainWindowHints, EveryHintAndNoticeFitsItsPanelAtTheDefaultSize) {
  Window w;
  w.frm.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(w.frm.size(), QSize(670, 477));
  QStringList texts;
  for (const QAction* action : w.frm.findChildren<QAction*>()) texts << action->statusTip();
  for (const QWidget* widget : w.frm.findChildren<QWidget*>()) texts << widget->statusTip();
  for (const char* notice :
       {"PDFファイルが暗号化されているため一部の情報が取得できませんでした。",
        "壊れたファイルを修復して読み込みました。",
        "PDF 1.5 以降のファイルは 設定 メニューの「PDF 1.5 以降も読み込む」で読み込めます。"}) {
    texts << QString::fromUtf8(notice);
  }
  ASSERT_TRUE(texts.contains(w.Find<QAction>("Modern1").statusTip()));
  auto& pages = w.Find<QTabWidget>("PageControl1");
  for (int n : {1, 2}) {
    pages.setCurrentIndex(n - 1);  // a bar is laid out while its tab is in front
    QCoreApplication::processEvents();
    TStatusBar& bar = w.Bar(n);
    for (const QString& text : texts) {
      SCOPED_TRACE(text.toStdString());
      bar.SetPanelText(0, ToCp932(text));
      EXPECT_LE(bar.PanelTextWidth(0), bar.PanelWidth(0)) << "StatusBar" << n;
    }
  }
}

TEST(MainWindowHints, TheCountPanelKeepsTheRightmostHundredPixels) {
  Window w;
  w.frm.show();
  w.Find<QTabWidget>("PageControl1").setCurrentIndex(1);
  for (int width : {500, 800}) {
    w.frm.resize(width, 400);
    QCoreApplication::processEvents();
    TStatusBar& bar = w.Bar(2);
    EXPECT_EQ(bar.PanelWidth(0), bar.width() - 100) << width;
    EXPECT_EQ(bar.Panel(1)->geometry().right(), bar.width() - 1);
    EXPECT_EQ(bar.Panel(1)->width(), 100);
  }
}

// A small document with a classic table and a header of `version`.
std::string DocumentOfVersion(const std::string& version) {
  test::PdfBuilder pdf(version);
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Finish("/Size 4 /Root 1 0 R");
  return pdf.Bytes();
}

TEST(MainWindowReadingMode, OffByDefaultKeptInItsOwnSectionAndUsedByTheNextFile) {
  Window w;
  auto& modern = w.Find<QAction>("Modern1");
  EXPECT_TRUE(modern.isCheckable());
  EXPECT_FALSE(modern.isChecked());
  EXPECT_FALSE(w.frm.ModernReading());
  EXPECT_EQ(modern.text(), QStringLiteral("PDF 1.5 以降も読み込む"));
  EXPECT_FALSE(modern.statusTip().isEmpty());
  EXPECT_TRUE(w.Find<QMenu>("E1").actions().contains(&modern));

  // Refused as before, and the status bars say where the way out is.
  w.Open("new.pdf", DocumentOfVersion("1.7"));
  ASSERT_EQ(w.boxes.boxes.size(), 1u);
  EXPECT_EQ(w.boxes.boxes[0].text, Utf8ToCp932("このファイルは破損しているか対応できない形式です。"));
  const std::string notice = Utf8ToCp932(
      "PDF 1.5 以降のファイルは 設定 メニューの「PDF 1.5 以降も読み込む」で読み込めます。");
  EXPECT_EQ(w.Bar(1).PanelText(0), notice);
  EXPECT_EQ(w.Bar(2).PanelText(0), notice);
  EXPECT_FALSE(w.frm.Analyst()->Modern());
  // A file refused for another reason says nothing of the option.
  w.Bar(1).SetPanelText(0, "old");
  w.Open("bad.pdf", "%PDF-1.4\nnot a document\n");
  EXPECT_EQ(w.Bar(1).PanelText(0), "old");

  modern.trigger();
  EXPECT_TRUE(w.frm.ModernReading());
  const std::string ini = (w.dir / "folioscope.ini").string();
  EXPECT_EQ(TIniFile(ini).ReadInteger("Reading", "Modern", -1), 1);
  w.Open("again.pdf", DocumentOfVersion("1.4"));
  EXPECT_TRUE(w.frm.Analyst()->Modern());

  {  // the next start reads it back
    TfrmMain next(nullptr, ini);
    EXPECT_TRUE(next.ModernReading());
    next.findChild<QAction*>(QStringLiteral("Modern1"))->trigger();
  }
  EXPECT_EQ(TIniFile(ini).ReadInteger("Reading", "Modern", -1), 0);
  EXPECT_FALSE(TfrmMain(nullptr, ini).ModernReading());
}

// Two pages labelled i and ii, and two bookmarks that lead to them.
std::string DocumentWithPagedBookmarks() {
  test::PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R "
                "/PageLabels << /Nums [0 << /S /r >>] >> >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(5, "<< /First 6 0 R >>");
  pdf.Object(6, "<< /Title (One) /Dest [4 0 R /Fit] /Next 7 0 R >>");
  pdf.Object(7, "<< /Title (Two) /A << /S /GoTo /D [3 0 R /Fit] >> >>");
  pdf.Finish("/Size 8 /Root 1 0 R");
  return pdf.Bytes();
}

TEST(MainWindowBookmarkPages, OffByDefaultKeptInTheIniAndUsedByTheNextFile) {
  Window w;
  auto& pages = w.Find<QAction>("Pages1");
  EXPECT_TRUE(pages.isCheckable());
  EXPECT_FALSE(pages.isChecked());
  EXPECT_EQ(pages.text(), QStringLiteral("ページ番号を付ける"));
  EXPECT_EQ(pages.statusTip(),
            QStringLiteral("しおりに移動先のページ番号とページラベルを付ける (次に開くファイルから)"));
  EXPECT_TRUE(w.Find<QMenu>("N2").actions().contains(&pages));

  w.Open("doc.pdf", DocumentWithPagedBookmarks());
  EXPECT_EQ(w.Memo(2).LinesText(), "One\r\nTwo\r\n");
  pages.trigger();
  const std::string ini = (w.dir / "folioscope.ini").string();
  EXPECT_EQ(TIniFile(ini).ReadInteger("Bookmarks", "Pages", -1), 1);
  EXPECT_EQ(w.Memo(2).LinesText(), "One\r\nTwo\r\n");  // the listing shown stays as it was made
  w.Open("doc.pdf", DocumentWithPagedBookmarks());
  EXPECT_EQ(w.Memo(2).LinesText(), "One\t2\tii\r\nTwo\t1\ti\r\n");
  w.Trigger("B2");
  w.Open("doc.pdf", DocumentWithPagedBookmarks());
  EXPECT_EQ(w.Memo(2).LinesText(), "\"One\",2,\"ii\"\r\n\"Two\",1,\"i\"\r\n");
  EXPECT_EQ(w.Bar(2).PanelText(1), Utf8ToCp932("しおりの数 : 2"));

  {  // the next start reads it back
    TfrmMain next(nullptr, ini);
    EXPECT_TRUE(next.BookmarkPages());
    next.findChild<QAction*>(QStringLiteral("Pages1"))->trigger();
  }
  EXPECT_EQ(TIniFile(ini).ReadInteger("Bookmarks", "Pages", -1), 0);
  EXPECT_FALSE(TfrmMain(nullptr, ini).BookmarkPages());
}

// A 1.4 header over a cross-reference stream, which only the modern reading reads; without a
// catalog that reading refuses it too.
std::string XrefStreamUnderAnOlderHeader(bool withCatalog = true) {
  test::PdfBuilder pdf("1.4");
  pdf.Object(1, withCatalog ? "<< /Type /Catalog /Pages 2 0 R >>" : "<< /Kind /Other >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.End(pdf.XrefStream(4, "/Size 5 /Root 1 0 R"));
  return pdf.Bytes();
}

// The advice to switch the modern reading on comes with a refused file exactly when that
// reading reads it: a file it refuses too gets none (a version no reading knows, today's
// structure damaged beyond repair), one of an older version in today's structure gets it.
TEST(MainWindowReadingMode, TheAdviceComesExactlyWithTheFilesTheOptionReads) {
  const std::string advice = Utf8ToCp932(
      "PDF 1.5 以降のファイルは 設定 メニューの「PDF 1.5 以降も読み込む」で読み込めます。");
  const struct {
    const char* name;
    std::string bytes;
    bool optionReadsIt;
  } cases[] = {
      {"version 1.7", DocumentOfVersion("1.7"), true},
      {"a cross-reference stream under 1.4", XrefStreamUnderAnOlderHeader(), true},
      {"a cross-reference stream without a catalog", XrefStreamUnderAnOlderHeader(false), false},
      {"version 1.8, which the option reads too", DocumentOfVersion("1.8"), true},
      {"version 3.0", DocumentOfVersion("3.0"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    w.Open("file.pdf", c.bytes);
    ASSERT_EQ(w.boxes.boxes.size(), 1u);
    EXPECT_EQ(w.Bar(1).PanelText(0), c.optionReadsIt ? advice : "");
    EXPECT_EQ(w.Bar(2).PanelText(0), c.optionReadsIt ? advice : "");

    w.Trigger("Modern1");
    w.Open("file.pdf", c.bytes);
    EXPECT_EQ(w.boxes.boxes.size(), c.optionReadsIt ? 1u : 2u);
    EXPECT_EQ(w.Memo(1).document()->blockCount() > 1, c.optionReadsIt);
    EXPECT_EQ(w.Bar(1).PanelText(0), "");
    EXPECT_EQ(w.Bar(2).PanelText(0), "");
  }
}

// Collects what the window asks the desktop to open.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  OpenedUrls() {
    for (const char* scheme : {"file", "https", "http"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
  }
  ~OpenedUrls() override {
    for (const char* scheme : {"file", "https", "http"}) {
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
  }
  Q_INVOKABLE void Open(const QUrl& url) { urls.push_back(url); }
  std::vector<QUrl> urls;
};

TEST(MainWindowCommands, ShortcutsHelpAndHomePage) {
  Window w;
  OpenedUrls opened;
  w.frm.show();
  w.frm.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.frm));
  QTest::keyClick(&w.Memo(1), Qt::Key_F1);
  ASSERT_EQ(opened.urls.size(), 1u);
  EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(ReadmePath())));
  w.Click("ToolButton4");
  ASSERT_EQ(opened.urls.size(), 2u);
  // The address exists: the build's choice, or by default the README installed with the program.
  const QUrl home(QString::fromStdString(HomePageUrl(std::string(kHomePageUrl))));
  EXPECT_EQ(opened.urls[1], home);
  if (kHomePageUrl.empty()) {
    EXPECT_EQ(home.scheme(), QStringLiteral("file"));
  }

  bool dialogShown = false;
  test::AnswerFileDialog("", [&](QFileDialog& dialog) {
    dialogShown = dialog.objectName() == QStringLiteral("OpenDialog");
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("PDF - Portable Document Format (*.pdf)")});
  });
  QTest::keyClick(&w.Memo(1), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(w.frm.windowTitle(), QStringLiteral("Folioscope v1.20"));  // cancelled: nothing opened

  w.frm.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.frm));
  QTest::keyClick(&w.Memo(2), Qt::Key_Escape);
  EXPECT_FALSE(w.frm.isVisible());
}

TEST(MainWindowCommands, TheBatchCommandDisablesTheWindowAndShowsTheDialog) {
  Window w;
  QWidget dialog;
  w.frm.SetCsvReportDialog(&dialog);
  w.frm.show();
  w.Trigger("CSVReport1");
  EXPECT_FALSE(w.frm.isEnabled());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.isEnabled());
  EXPECT_FALSE(dialog.isModal());
}

}  // namespace
}  // namespace folioscope

#include "frm_MainCommandsTest.moc"
