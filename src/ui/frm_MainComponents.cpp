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

#include "ui/Icons.h"
#include "ui/ReportMemo.h"
#include "ui/StatusPanels.h"
#include "ui/UiText.h"
#include "ui/frm_Main.h"

namespace folioscope {
namespace {

// Captions and hints of the components.
constexpr std::string_view kFile1 = "ファイル(&F)";
// The open item's caption has no "&" accelerator, unlike the four menu captions; CreateActions
// gives it Ctrl+O instead, and its hint is the longer text shown for the menu item.
constexpr std::string_view kPDF1 = "ファイルを開く";
constexpr std::string_view kPDF1Hint = "PDFファイルを開く";
constexpr std::string_view kExit1 = "アプリケーションの終了(&E)";
constexpr std::string_view kExit1Hint = "アプリケーションの終了";
constexpr std::string_view kE1 = "設定(&E)";
constexpr std::string_view kN2 = "しおり";
// B1 and B2 have no hint constants of their own: CreateActions passes each caption as its hint
// too, so the status bar repeats the menu text.
constexpr std::string_view kB1 = "デフォルト";
constexpr std::string_view kB2 = "CSV形式で読み込む";
constexpr std::string_view kPages1 = "ページ番号を付ける";
constexpr std::string_view kPages1Hint =
    "しおりに移動先のページ番号とページラベルを付ける (次に開くファイルから)";
constexpr std::string_view kModern1 = "PDF 1.5 以降も読み込む";
// Short enough for the narrower hint panel (the しおり tab's) at the window's default width.
constexpr std::string_view kModern1Hint =
    "PDF 1.5 から 2.0 と壊れたファイルも読み込む (次に開くファイルと一括CSV変換から)";
constexpr std::string_view kN7 = "おまけ";
constexpr std::string_view kCSVReport1 = "【 CSV Report 】 文書情報の一括CSV変換";
constexpr std::string_view kCSVReport1Hint = "文書情報の一括CSV変換";
constexpr std::string_view kHelp1 = "ヘルプ(&H)";
constexpr std::string_view kContents1 = "ReadMe.txt";
constexpr std::string_view kContents1Hint = "ヘルプファイルを開く";
constexpr std::string_view kGoHome = "最新版の入手";
constexpr std::string_view kGoHomeHint = "最新版を入手する";
// The tool buttons' own hints: CreateToolBar puts each one on the button widget as tooltip and
// status tip, while the shared action keeps its longer hint for the menu item.
constexpr std::string_view kToolButton1Hint = "ファイルを開く";
constexpr std::string_view kToolButton3Hint = "ヘルプ";
constexpr std::string_view kToolButton4Hint = "ホームページへ";
// Both tabs' strips use these two hints: the first button of each strip saves and the second
// copies.
constexpr std::string_view kSaveHint = "ファイルに保存";
constexpr std::string_view kCopyHint = "クリップボードにコピー";
// The tab captions, in tab order: index 0 is the report and index 1 the bookmark listing
// (CreateComponents adds them in that order).
constexpr std::string_view kTabSheet1 = "文書情報";
constexpr std::string_view kTabSheet2 = "しおり";

// The strip of save and copy buttons at the left of each tab.
constexpr int kStripWidth = 31;

// The families are tried in order, with generic sans-serif last. A pixel size keeps the text the
// same height in pixels whatever point-to-pixel scale the screen has.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                    QStringLiteral("sans-serif")});
  font.setPixelSize(12);
  return font;
}

// The action is parented to `owner`, which deletes it. The Latin-1 object name keeps the form's
// component name findable. The hint becomes the status tip that the window receives while the item
// is hovered.
QAction* NewAction(QWidget* owner, const char* name, std::string_view caption,
                   std::string_view hint) {
  auto* action = new QAction(Label(caption), owner);
  action->setObjectName(QString::fromLatin1(name));
  action->setStatusTip(Label(hint));
  return action;
}

// The parent owns the menu; adding it to a menu bar or menu later only inserts its menu action.
QMenu* NewMenu(QWidget* parent, const char* name, std::string_view caption) {
  auto* menu = new QMenu(Label(caption), parent);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

// addSeparator returns the separator as a QAction, so separators get component names like any
// other item.
void NameSeparator(QAction* separator, const char* name) {
  separator->setObjectName(QString::fromLatin1(name));
}

}  // namespace

// Must run before CreateMenu and CreateToolBar: both add these actions, and a null pointer would
// be added otherwise.
void TfrmMain::CreateActions() {
  openAction_ = NewAction(this, "PDF1", kPDF1, kPDF1Hint);
  openAction_->setIcon(ImageList1(kImageOpen));
  openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(openAction_, &QAction::triggered, this, [this] { ToolButton1Click(); });

  exitAction_ = NewAction(this, "Exit1", kExit1, kExit1Hint);
  // Escape is a window-wide shortcut (Qt's default context), so pressing it anywhere in the window
  // runs Exit1Click.
  exitAction_->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(exitAction_, &QAction::triggered, this, [this] { Exit1Click(); });

  indentedModeAction_ = NewAction(this, "B1", kB1, kB1);
  csvModeAction_ = NewAction(this, "B2", kB2, kB2);
  // A QActionGroup is exclusive by default, so checking one mode unchecks the other; the two modes
  // are never both on.
  auto* mode = new QActionGroup(this);
  for (QAction* item : {indentedModeAction_, csvModeAction_}) {
    item->setCheckable(true);
    mode->addAction(item);
  }
  // setChecked emits toggled, not triggered, so this starting state runs no B1Click.
  indentedModeAction_->setChecked(true);
  connect(indentedModeAction_, &QAction::triggered, this, [this] { B1Click(); });
  connect(csvModeAction_, &QAction::triggered, this, [this] { B2Click(); });

  // Off by default: the listing is then the one the program always made.
  bookmarkPagesAction_ = NewAction(this, "Pages1", kPages1, kPages1Hint);
  bookmarkPagesAction_->setCheckable(true);
  // toggled, not triggered: any change of the check state, whether a click or a setChecked call,
  // runs Pages1Click.
  connect(bookmarkPagesAction_, &QAction::toggled, this, [this] { Pages1Click(); });

  // Off by default: the program then reads what it always read, and nothing else.
  modernReadingAction_ = NewAction(this, "Modern1", kModern1, kModern1Hint);
  modernReadingAction_->setCheckable(true);
  // As with Pages1, toggled runs Modern1Click also when the state is set in code, not only on a
  // click.
  connect(modernReadingAction_, &QAction::toggled, this, [this] { Modern1Click(); });

  csvReportAction_ = NewAction(this, "CSVReport1", kCSVReport1, kCSVReport1Hint);
  connect(csvReportAction_, &QAction::triggered, this, [this] { CSVReport1Click(); });

  readMeAction_ = NewAction(this, "Contents1", kContents1, kContents1Hint);
  readMeAction_->setShortcut(QKeySequence(Qt::Key_F1));
  connect(readMeAction_, &QAction::triggered, this, [this] { Contents1Click(); });

  homePageAction_ = NewAction(this, "GoHome", kGoHome, kGoHomeHint);
  // The tool button for this action shows the same home icon. The help button gets its picture
  // separately in CreateToolBar.
  homePageAction_->setIcon(ImageList1(kImageHome));
  connect(homePageAction_, &QAction::triggered, this, [this] { GoHomeClick(); });
}

void TfrmMain::CreateMenu() {
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* file1 = NewMenu(this, "File1", kFile1);
  file1->addAction(openAction_);
  NameSeparator(file1->addSeparator(), "N1");
  file1->addAction(exitAction_);

  QMenu* e1 = NewMenu(this, "E1", kE1);
  // Parented to the 設定 menu, so the しおり submenu is deleted with it.
  QMenu* n2 = NewMenu(e1, "N2", kN2);
  n2->addAction(indentedModeAction_);
  n2->addAction(csvModeAction_);
  NameSeparator(n2->addSeparator(), "N8");
  n2->addAction(bookmarkPagesAction_);
  e1->addMenu(n2);
  // The modern reading item sits directly under 設定, beside the しおり submenu rather than inside it.
  e1->addAction(modernReadingAction_);

  QMenu* n7 = NewMenu(this, "N7", kN7);
  n7->addAction(csvReportAction_);

  QMenu* help1 = NewMenu(this, "Help1", kHelp1);
  help1->addAction(readMeAction_);
  NameSeparator(help1->addSeparator(), "N3");
  help1->addAction(homePageAction_);

  // This order gives the menus from left to right: file, settings, extras, help.
  for (QMenu* menu : {file1, e1, n7, help1}) menuBar()->addMenu(menu);
}

// Needs the actions from CreateActions. The tool bar is only parented to `coolBar` here; the
// caller places it in the band's layout.
void TfrmMain::CreateToolBar(QWidget* coolBar) {
  toolBar_ = new QToolBar(coolBar);
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
  // Fixed in the cool bar: it can be neither dragged out nor floated.
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(16, 16));
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  struct TButton {
    QAction* action;
    const char* name;
    std::string_view hint;
    const char* separatorName;
  };
  // Every button is followed by a named separator, so a separator also trails the last button.
  const TButton buttons[] = {{openAction_, "ToolButton1", kToolButton1Hint, "ToolButton5"},
                             {readMeAction_, "ToolButton3", kToolButton3Hint, "ToolButton13"},
                             {homePageAction_, "ToolButton4", kToolButton4Hint, "ToolButton2"}};
  for (const TButton& b : buttons) {
    toolBar_->addAction(b.action);
    // widgetForAction gives the button that addAction just made, so it can carry the form's button
    // name and hints.
    QWidget* button = toolBar_->widgetForAction(b.action);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setMinimumWidth(24);
    // The buttons carry hints of their own, shorter than their menu items'.
    button->setToolTip(Label(b.hint));
    button->setStatusTip(Label(b.hint));
    QAction* separator = toolBar_->addSeparator();
    toolBar_->widgetForAction(separator)->setObjectName(QString::fromLatin1(b.separatorName));
  }
  // The help button shows its picture, not the menu item's.
  static_cast<QToolButton*>(toolBar_->widgetForAction(readMeAction_))->setIcon(ImageList1(kImageHelp));
}

// One tab: the strip of save and copy buttons at the left, the memo beside it and the status
// bar along the bottom of the tab.
QWidget* TfrmMain::CreateTabSheet(int number, TReportMemo*& memo, TStatusBar*& statusBar) {
  // Made without a parent; addTab in CreateComponents makes the tab widget its owner.
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("TabSheet%1").arg(number));
  auto* strip = new QFrame(sheet);
  strip->setObjectName(QStringLiteral("Panel%1").arg(number));
  strip->setFixedWidth(kStripWidth);
  auto* stripLayout = new QVBoxLayout(strip);
  stripLayout->setContentsMargins(4, 4, 4, 4);
  stripLayout->setSpacing(2);
  // The buttons are numbered across both tabs: sheet 1 gives SpeedButton1 and 2, sheet 2 gives
  // SpeedButton3 and 4, which CreateComponents connects by these names.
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
    // Clicking a strip button leaves the keyboard focus where it was, such as in the memo.
    button->setFocusPolicy(Qt::NoFocus);
    stripLayout->addWidget(button);
  }
  // The stretch holds both buttons at the top of the strip.
  stripLayout->addStretch();

  memo = new TReportMemo(sheet);
  memo->setObjectName(QStringLiteral("RichEdit%1").arg(number));
  statusBar = new TStatusBar(number == 1 ? 1 : 2, {false, true}, sheet);
  statusBar->setObjectName(QStringLiteral("StatusBar%1").arg(number));

  auto* upper = new QHBoxLayout;
  upper->setContentsMargins(0, 0, 0, 0);
  upper->setSpacing(0);
  upper->addWidget(strip);
  // Stretch 1 gives the memo all the width beyond the fixed strip.
  upper->addWidget(memo, 1);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Only this row stretches, so the status bar keeps its own height along the bottom.
  layout->addLayout(upper, 1);
  layout->addWidget(statusBar);
  return sheet;
}

void TfrmMain::CreateComponents() {
  // Children without a font of their own take this one; the tabs and their memos get MemoFont
  // below instead.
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
  // The sunken horizontal line drawn across the top of the cool bar.
  auto* topLine = new QFrame(coolBar);
  topLine->setFrameShape(QFrame::HLine);
  topLine->setFrameShadow(QFrame::Sunken);
  coolLayout->addWidget(topLine);
  CreateToolBar(coolBar);
  coolLayout->addWidget(toolBar_);
  layout->addWidget(coolBar);

  tabs_ = new QTabWidget(central);
  tabs_->setObjectName(QStringLiteral("PageControl1"));
  tabs_->setFont(MemoFont());
  // Neither the tabs nor their bar take focus, so switching tabs does not move focus out of a
  // memo.
  tabs_->setFocusPolicy(Qt::NoFocus);
  tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
  // A single space: over the tabs and the memos the hint panel goes blank.
  tabs_->setStatusTip(QStringLiteral(" "));
  tabs_->addTab(CreateTabSheet(1, reportMemo_, reportStatusBar_), Label(kTabSheet1));
  tabs_->addTab(CreateTabSheet(2, bookmarkMemo_, bookmarkStatusBar_), Label(kTabSheet2));
  layout->addWidget(tabs_, 1);
  setCentralWidget(central);

  // The window's eventFilter receives the events of the bookmark tab's status bar only; the report
  // tab's bar is not watched.
  bookmarkStatusBar_->installEventFilter(this);
  // Finds buttons by the names CreateTabSheet gave them, so it works only after both sheets exist
  // and only while those names stay as they are.
  auto button = [this](const char* name) { return findChild<QToolButton*>(name); };
  connect(button("SpeedButton1"), &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(button("SpeedButton2"), &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(button("SpeedButton3"), &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  connect(button("SpeedButton4"), &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
}

}  // namespace folioscope
