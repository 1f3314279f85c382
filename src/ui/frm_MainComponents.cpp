// The components of the main window: actions shared by the menu and the tool bar, the menu,
// the cool bar with its tool bar, and the two tabs with their buttons, memos and status bars.
#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <string_view>

#include "Icons.h"
#include "ReportMemo.h"
#include "StatusPanels.h"
#include "UiText.h"
#include "frm_Main.h"

namespace folioscope {
namespace {

// Captions and hints of the components.
constexpr std::string_view kFile1 = "ファイル(&F)";
constexpr std::string_view kPDF1 = "ファイルを開く";
constexpr std::string_view kPDF1Hint = "PDFファイルを開く";
constexpr std::string_view kExit1 = "アプリケーションの終了(&E)";
constexpr std::string_view kExit1Hint = "アプリケーションの終了";
constexpr std::string_view kE1 = "設定(&E)";
constexpr std::string_view kN2 = "しおり";
constexpr std::string_view kB1 = "デフォルト";
constexpr std::string_view kB2 = "CSV形式で読み込む";
constexpr std::string_view kN7 = "おまけ";
constexpr std::string_view kCSVReport1 = "【 CSV Report 】 文書情報の一括CSV変換";
constexpr std::string_view kCSVReport1Hint = "文書情報の一括CSV変換";
constexpr std::string_view kHelp1 = "ヘルプ(&H)";
constexpr std::string_view kContents1 = "ReadMe.txt";
constexpr std::string_view kContents1Hint = "ヘルプファイルを開く";
constexpr std::string_view kGoHome = "最新版の入手";
constexpr std::string_view kGoHomeHint = "最新版を入手する";
constexpr std::string_view kToolButton1Hint = "ファイルを開く";
constexpr std::string_view kToolButton3Hint = "ヘルプ";
constexpr std::string_view kToolButton4Hint = "ホームページへ";
constexpr std::string_view kSaveHint = "ファイルに保存";
constexpr std::string_view kCopyHint = "クリップボードにコピー";
constexpr std::string_view kTabSheet1 = "文書情報";
constexpr std::string_view kTabSheet2 = "しおり";

// The strip of save and copy buttons at the left of each tab.
constexpr int kStripWidth = 31;

QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                    QStringLiteral("sans-serif")});
  font.setPixelSize(12);
  return font;
}

QAction* NewAction(QWidget* owner, const char* name, std::string_view caption,
                   std::string_view hint) {
  auto* action = new QAction(Label(caption), owner);
  action->setObjectName(QString::fromLatin1(name));
  action->setStatusTip(Label(hint));
  return action;
}

QMenu* NewMenu(QWidget* parent, const char* name, std::string_view caption) {
  auto* menu = new QMenu(Label(caption), parent);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

void NameSeparator(QAction* separator, const char* name) {
  separator->setObjectName(QString::fromLatin1(name));
}

}  // namespace

void TfrmMain::CreateActions() {
  PDF1 = NewAction(this, "PDF1", kPDF1, kPDF1Hint);
  PDF1->setIcon(ImageList1(kImageOpen));
  PDF1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(PDF1, &QAction::triggered, this, [this] { ToolButton1Click(); });

  Exit1 = NewAction(this, "Exit1", kExit1, kExit1Hint);
  Exit1->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });

  B1 = NewAction(this, "B1", kB1, kB1);
  B2 = NewAction(this, "B2", kB2, kB2);
  auto* mode = new QActionGroup(this);
  for (QAction* item : {B1, B2}) {
    item->setCheckable(true);
    mode->addAction(item);
  }
  B1->setChecked(true);
  connect(B1, &QAction::triggered, this, [this] { B1Click(); });
  connect(B2, &QAction::triggered, this, [this] { B2Click(); });

  CSVReport1 = NewAction(this, "CSVReport1", kCSVReport1, kCSVReport1Hint);
  connect(CSVReport1, &QAction::triggered, this, [this] { CSVReport1Click(); });

  Contents1 = NewAction(this, "Contents1", kContents1, kContents1Hint);
  Contents1->setShortcut(QKeySequence(Qt::Key_F1));
  connect(Contents1, &QAction::triggered, this, [this] { Contents1Click(); });

  GoHome = NewAction(this, "GoHome", kGoHome, kGoHomeHint);
  GoHome->setIcon(ImageList1(kImageHome));
  connect(GoHome, &QAction::triggered, this, [this] { GoHomeClick(); });
}

void TfrmMain::CreateMenu() {
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* file1 = NewMenu(this, "File1", kFile1);
  file1->addAction(PDF1);
  NameSeparator(file1->addSeparator(), "N1");
  file1->addAction(Exit1);

  QMenu* e1 = NewMenu(this, "E1", kE1);
  QMenu* n2 = NewMenu(e1, "N2", kN2);
  n2->addAction(B1);
  n2->addAction(B2);
  e1->addMenu(n2);

  QMenu* n7 = NewMenu(this, "N7", kN7);
  n7->addAction(CSVReport1);

  QMenu* help1 = NewMenu(this, "Help1", kHelp1);
  help1->addAction(Contents1);
  NameSeparator(help1->addSeparator(), "N3");
  help1->addAction(GoHome);

  for (QMenu* menu : {file1, e1, n7, help1}) menuBar()->addMenu(menu);
}

void TfrmMain::CreateToolBar(QWidget* coolBar) {
  ToolBar1 = new QToolBar(coolBar);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  struct TButton {
    QAction* action;
    const char* name;
    std::string_view hint;
    const char* separatorName;
  };
  const TButton buttons[] = {{PDF1, "ToolButton1", kToolButton1Hint, "ToolButton5"},
                             {Contents1, "ToolButton3", kToolButton3Hint, "ToolButton13"},
                             {GoHome, "ToolButton4", kToolButton4Hint, "ToolButton2"}};
  for (const TButton& b : buttons) {
    ToolBar1->addAction(b.action);
    QWidget* button = ToolBar1->widgetForAction(b.action);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setMinimumWidth(24);
    // The buttons carry hints of their own, shorter than their menu items'.
    button->setToolTip(Label(b.hint));
    button->setStatusTip(Label(b.hint));
    QAction* separator = ToolBar1->addSeparator();
    ToolBar1->widgetForAction(separator)->setObjectName(QString::fromLatin1(b.separatorName));
  }
  // The help button shows its picture, not the menu item's.
  static_cast<QToolButton*>(ToolBar1->widgetForAction(Contents1))->setIcon(ImageList1(kImageHelp));
}

// One tab: the strip of save and copy buttons at the left, the memo beside it and the status
// bar along the bottom of the tab.
QWidget* TfrmMain::CreateTabSheet(int number, TReportMemo*& memo, TStatusBar*& statusBar) {
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("TabSheet%1").arg(number));
  auto* strip = new QFrame(sheet);
  strip->setObjectName(QStringLiteral("Panel%1").arg(number));
  strip->setFixedWidth(kStripWidth);
  auto* stripLayout = new QVBoxLayout(strip);
  stripLayout->setContentsMargins(4, 4, 4, 4);
  stripLayout->setSpacing(2);
  const int firstButton = number * 2 - 1;
  const struct {
    QIcon glyph;
    std::string_view hint;
  } buttons[] = {{SaveGlyph(), kSaveHint}, {CopyGlyph(), kCopyHint}};
  for (int i = 0; i < 2; ++i) {
    auto* button = new QToolButton(strip);
    button->setObjectName(QStringLiteral("SpeedButton%1").arg(firstButton + i));
    button->setAutoRaise(true);
    button->setIcon(buttons[i].glyph);
    button->setToolTip(Label(buttons[i].hint));
    button->setStatusTip(Label(buttons[i].hint));
    button->setFocusPolicy(Qt::NoFocus);
    stripLayout->addWidget(button);
  }
  stripLayout->addStretch();

  memo = new TReportMemo(sheet);
  memo->setObjectName(QStringLiteral("RichEdit%1").arg(number));
  statusBar = new TStatusBar(number == 1 ? 1 : 2, {false, true}, sheet);
  statusBar->setObjectName(QStringLiteral("StatusBar%1").arg(number));

  auto* upper = new QHBoxLayout;
  upper->setContentsMargins(0, 0, 0, 0);
  upper->setSpacing(0);
  upper->addWidget(strip);
  upper->addWidget(memo, 1);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(upper, 1);
  layout->addWidget(statusBar);
  return sheet;
}

void TfrmMain::CreateComponents() {
  setFont(WindowFont());
  setWindowIcon(ApplicationIcon());
  CreateActions();
  CreateMenu();

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The cool bar is the band above the tabs that holds the tool bar, with a line at its top.
  auto* coolBar = new QFrame(central);
  coolBar->setObjectName(QStringLiteral("CoolBar1"));
  coolBar->setFrameShape(QFrame::NoFrame);
  auto* coolLayout = new QVBoxLayout(coolBar);
  coolLayout->setContentsMargins(0, 0, 0, 0);
  coolLayout->setSpacing(0);
  auto* topLine = new QFrame(coolBar);
  topLine->setFrameShape(QFrame::HLine);
  topLine->setFrameShadow(QFrame::Sunken);
  coolLayout->addWidget(topLine);
  CreateToolBar(coolBar);
  coolLayout->addWidget(ToolBar1);
  layout->addWidget(coolBar);

  PageControl1 = new QTabWidget(central);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setFont(MemoFont());
  PageControl1->setFocusPolicy(Qt::NoFocus);
  PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
  // A single space: over the tabs and the memos the hint panel goes blank.
  PageControl1->setStatusTip(QStringLiteral(" "));
  PageControl1->addTab(CreateTabSheet(1, RichEdit1, StatusBar1), Label(kTabSheet1));
  PageControl1->addTab(CreateTabSheet(2, RichEdit2, StatusBar2), Label(kTabSheet2));
  layout->addWidget(PageControl1, 1);
  setCentralWidget(central);

  StatusBar2->installEventFilter(this);
  auto button = [this](const char* name) { return findChild<QToolButton*>(name); };
  connect(button("SpeedButton1"), &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(button("SpeedButton2"), &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(button("SpeedButton3"), &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  connect(button("SpeedButton4"), &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
}

}  // namespace folioscope
