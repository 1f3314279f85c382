
#include "ui/frm_Main.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "base/Messages.h"
#include "base/OutputFiles.h"
#include "base/PathText.h"
#include "base/ReplacingFile.h"
#include "base/Stream.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/m_Link.h"
#include "report/DocumentReport.h"
#include "report/ReportTexts.h"
#include "ui/DialogEx.h"
#include "ui/ErrorHandler.h"
#include "ui/JapaneseLocale.h"
#include "ui/MessageBox.h"
#include "ui/ReportMemo.h"
#include "ui/StatusPanels.h"
#include "ui/UiText.h"

namespace folioscope {
namespace {

// Status texts and filters; the messages about a file that could not be loaded are those of
// base/Messages.h.
constexpr std::string_view kEncryptedNotice =
    "PDFファイルが暗号化されているため一部の情報が取得できませんでした。";
constexpr std::string_view kRepairedNotice = "壊れたファイルを修復して読み込みました。";
constexpr std::string_view kBookmarkCount = "しおりの数 : ";
constexpr std::string_view kPdfFilter = "PDF - Portable Document Format|*.pdf";
constexpr std::string_view kTextFilter = "TXT - テキストファイル|*.txt";
constexpr std::string_view kCsvFilter = "CSV - CSVファイル|*.csv";

// The last line of a memo whose listing was too large to show whole: before and after the count.
constexpr std::string_view kMemoCutBefore = "(表示できる大きさを超えたため、以降の ";
constexpr std::string_view kMemoCutAfter = " 行は省略しました)";

// The reading mode in the INI file, in a section of its own.
constexpr char kReadingSection[] = "Reading";
constexpr char kModernKey[] = "Modern";

// Whether bookmarks are listed with their pages, in the INI file in a section of its own.
constexpr char kBookmarksSection[] = "Bookmarks";
constexpr char kPagesKey[] = "Pages";

// The placement in the INI file.
constexpr char kSection[] = "frmMain";
constexpr int32_t kDefaultLeft = 50;
constexpr int32_t kDefaultTop = 50;
constexpr int32_t kDefaultWidth = 670;
constexpr int32_t kDefaultHeight = 477;

// A dropped name is taken into a buffer of 2080 bytes, so longer names are cut.
constexpr size_t kDropNameLimit = 2079;
// Panel 1 of bookmarkStatusBar_, the bookmark count, keeps the rightmost pixels of the bar,
// more when its text needs them (a count of six digits does not fit into 100).
constexpr int kCountPanelWidth = 100;

// The window disabled for the lifetime of the object, enabled again on every way out.
class TDisabledWindow {
 public:
  explicit TDisabledWindow(QWidget& window) : window_(window) { window_.setEnabled(false); }
  ~TDisabledWindow() { window_.setEnabled(true); }
  TDisabledWindow(const TDisabledWindow&) = delete;
  TDisabledWindow& operator=(const TDisabledWindow&) = delete;

 private:
  QWidget& window_;
};

// The wait cursor for the lifetime of the object.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A regular file (a symbolic link counts as its target); folders and other kinds do not.
bool FileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The program goes on without the setting, but the user must be able to learn why it is not
// kept: one line on standard error.
void ReportUnsavedSettings(const char* what, const std::string& iniPath) {
  std::fprintf(stderr, "folioscope: %s could not be saved to %s\n", what, iniPath.c_str());
}

}  // namespace

void LoadMemoFromStrings(TReportMemo& memo, const TStringList& lines, size_t limit) {
  std::string text;
  int shown = 0;
  for (; shown < lines.Count(); ++shown) {
    const std::string& line = lines[shown];
    if (text.size() + line.size() + 2 > limit) break;
    text += line;
    text += "\r\n";
  }
  if (shown < lines.Count()) {
    text += Utf8ToCp932(kMemoCutBefore) + std::to_string(lines.Count() - shown) +
            Utf8ToCp932(kMemoCutAfter) + "\r\n";
  }
  memo.SetCp932Text(text);
}

TfrmMain::TfrmMain(QWidget* parent) : TfrmMain(parent, SettingsIniPath()) {}

TfrmMain::TfrmMain(QWidget* parent, std::string iniPath)
    : QMainWindow(parent), iniPath_(std::move(iniPath)) {
  // The program's first window sets the locale for all of them.
  UseJapaneseLocale();
  setObjectName(QStringLiteral("frmMain"));
  CreateComponents();
  FormCreate();
}

TfrmMain::~TfrmMain() { FormDestroy(); }

// ---------------------------------------------------------------------------------------------
// Life of the window

void TfrmMain::FormCreate() {
  analyst_.reset();
  SetCaption(std::string(MainCaption));
  openDialog_ = new TOpenDialogEx(this);
  openDialog_->setObjectName(QStringLiteral("OpenDialog"));
  openDialog_->SetFilter(Utf8ToCp932(kPdfFilter));
  saveDialog_ = new TSaveDialogEx(this);
  saveDialog_->setObjectName(QStringLiteral("SaveDialog"));
  saveDialog_->SetOverwritePrompt(true);
  setAcceptDrops(true);
  ReadPlacement();
  ReadReadingMode();
  ReadBookmarkPages();
}

void TfrmMain::ReadBookmarkPages() {
  try {
    const QSignalBlocker quiet(bookmarkPagesAction_);  // reading it back writes nothing
    bookmarkPagesAction_->setChecked(
        TIniFile(iniPath_).ReadInteger(kBookmarksSection, kPagesKey, 0) != 0);
  } catch (const std::exception&) {
    MessageBoxes().Beep();
  }
}

bool TfrmMain::BookmarkPages() const { return bookmarkPagesAction_->isChecked(); }

// Kept as soon as it is changed, so the next start lists the same way.
void TfrmMain::Pages1Click() {
  RunGuarded(*this, [&] {
    if (!TIniFile(iniPath_).WriteString(kBookmarksSection, kPagesKey, BookmarkPages() ? "1" : "0")) {
      ReportUnsavedSettings("the bookmark setting", iniPath_);
    }
  });
}

void TfrmMain::ReadReadingMode() {
  try {
    const QSignalBlocker quiet(modernReadingAction_);  // reading it back writes nothing
    modernReadingAction_->setChecked(
        TIniFile(iniPath_).ReadInteger(kReadingSection, kModernKey, 0) != 0);
  } catch (const std::exception&) {
    MessageBoxes().Beep();
  }
}

bool TfrmMain::ModernReading() const { return modernReadingAction_->isChecked(); }

// Kept as soon as it is changed, so the batch dialog and the next start see it.
void TfrmMain::Modern1Click() {
  RunGuarded(*this, [&] {
    if (!TIniFile(iniPath_).WriteString(kReadingSection, kModernKey, ModernReading() ? "1" : "0")) {
      ReportUnsavedSettings("the reading setting", iniPath_);
    }
  });
}

// Each value is applied as soon as it is read, so a failure keeps what came before it. Left
// and Top place the window's frame; Width and Height are the window's size without the frame
// the window manager adds (that frame is only known once the window is on the screen).
void TfrmMain::ReadPlacement() {
  const TIniFile ini(iniPath_);
  try {
    const char* const keys[] = {"Left", "Top", "Width", "Height"};
    const int32_t defaults[] = {kDefaultLeft, kDefaultTop, kDefaultWidth, kDefaultHeight};
    for (size_t i = 0; i < storedPlacement_.size(); ++i) {
      const int32_t value = ini.ReadInteger(kSection, keys[i], defaults[i]);
      storedPlacement_[i] = value;
      if (i < 2) {
        move(i == 0 ? value : x(), i == 1 ? value : y());
      } else {
        resize(i == 2 ? value : width(), i == 3 ? value : height());
      }
    }
    KeepOnScreen();
    if (ini.ReadInteger(kSection, "Zoom", 0) != 0) {
      zoomedFromStart_ = pos();
      setWindowState(windowState() | Qt::WindowMaximized);
    }
  } catch (const std::exception&) {
    KeepOnScreen();
    MessageBoxes().Beep();
  }
}

// Whatever the INI file says (a size larger than any screen, a place far off it), the window
// with its frame is never larger than the available area of its screen and lies inside it: a
// stored size of 100000 pixels once made every start fail, and a size near the screen's put
// the frame and the status bar off it. Before the window manager has framed the window the
// frame counts as nothing; FitFrame fits the window again once the frame is known.
void TfrmMain::KeepOnScreen() {
  const QScreen* screen = QGuiApplication::screenAt(pos());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  // A size below what the window's contents need (zero, negative) grows to that need.
  const QSize least = minimumSizeHint().expandedTo(minimumSize()).expandedTo(QSize(1, 1));
  const QSize most = (area.size() - frameSize).expandedTo(least);
  const QSize fitted(std::clamp(width(), least.width(), most.width()),
                     std::clamp(height(), least.height(), most.height()));
  if (fitted != size()) resize(fitted);
  const QSize outer = fitted + frameSize;
  const QPoint place(
      std::clamp(x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
      std::clamp(y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
  if (place != pos()) move(place);
  fittedPlacement_ = {x(), y(), width(), height()};
}

// Once the window manager has framed the normal window (the frame margins are known), the
// window is fitted once more, frame included; later moves and resizes are the user's.
void TfrmMain::FitFrame() {
  if (!frameFitPending_ || !isVisible() || isMaximized() || isFullScreen() || isMinimized()) {
    return;
  }
  if (windowHandle() == nullptr || windowHandle()->frameMargins().isNull()) return;
  frameFitPending_ = false;
  KeepOnScreen();
}

// A value the program fitted (and the user has not changed since) is not the user's choice:
// the value the INI file gave is kept in its place.
int32_t TfrmMain::PlacementToStore(size_t index, int32_t current) const {
  const std::optional<int32_t>& stored = storedPlacement_[index];
  return stored && current == fittedPlacement_[index] ? *stored : current;
}

void TfrmMain::FormShow() { SetCaption(std::string(MainCaption)); }

// The stored bounds are always those of the normal window: a maximized window is restored,
// and its normal bounds are written.
void TfrmMain::FormClose() {
  TIniFile ini(iniPath_);
  const bool zoomed = isMaximized();
  QPoint topLeft = pos();
  QSize normalSize = size();
  if (zoomed) {
    // Qt keeps the normal bounds without the frame, except for a window maximized before it
    // was first shown: that one still has the frame position it was given.
    const QRect normal = normalGeometry();
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    topLeft = zoomedFromStart_ ? *zoomedFromStart_ : normal.topLeft() - frameOffset;
    normalSize = normal.size();
    showNormal();
  }
  const auto text = [this](size_t index, int32_t current) {
    return std::to_string(PlacementToStore(index, current));
  };
  bool written = ini.WriteString(kSection, "Zoom", zoomed ? "1" : "0");
  written = ini.WriteString(kSection, "Left", text(0, topLeft.x())) && written;
  written = ini.WriteString(kSection, "Top", text(1, topLeft.y())) && written;
  written = ini.WriteString(kSection, "Width", text(2, normalSize.width())) && written;
  written = ini.WriteString(kSection, "height", text(3, normalSize.height())) && written;
  if (!written) ReportUnsavedSettings("the window's placement", iniPath_);
}

// The file dialogs are children of this window and go with it.
void TfrmMain::FormDestroy() { analyst_.reset(); }

void TfrmMain::FormResize() {
  const int countWidth = std::max(kCountPanelWidth, bookmarkStatusBar_->PanelTextWidth(1));
  bookmarkStatusBar_->SetPanelWidth(0, bookmarkStatusBar_->width() - countWidth);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) FormShow();
  FitFrame();
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !isMaximized()) zoomedFromStart_.reset();
}

// A disabled window takes no input, the window manager's close button included: while the CSV
// report dialog or a report in progress holds it disabled, such a request is refused. The
// program's own closing (the exit command, a shutdown of the application) still goes ahead.
void TfrmMain::closeEvent(QCloseEvent* event) {
  if (!isEnabled() && event->spontaneous()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
  FitFrame();
}

// The window manager's framing of the window shows here first.
void TfrmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FitFrame();
}

// bookmarkStatusBar_ gets its new width from the layout after the window's resize, and only once its
// tab is first shown, so its panel is fitted again whenever the bar itself is resized.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bookmarkStatusBar_ && event->type() == QEvent::Resize) FormResize();
  return QMainWindow::eventFilter(watched, event);
}

// Hints (status tips) of the control under the pointer or the highlighted menu item go to
// panel 0 of the status bar of the tab in front, when the hint changes. The toolkit also sends
// a control's hint again when the pointer comes back to it (after a dialog, for one): no change.
// And it sends an empty hint when the pointer leaves a control, also when it leaves for a
// dialog opening over this window: an empty hint counts only once no other hint has followed
// it and no dialog holds the application, so a notice written meanwhile (the encryption
// notice) stays.
bool TfrmMain::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    const QString hint = static_cast<QStatusTipEvent*>(event)->tip();
    if (hint.isEmpty()) {
      emptyHintPending_ = true;
      QTimer::singleShot(0, this, [this] {
        if (!emptyHintPending_) return;
        emptyHintPending_ = false;
        if (QApplication::activeModalWidget() == nullptr) ChangeHint(QString());
      });
    } else {
      emptyHintPending_ = false;
      if (QApplication::activeModalWidget() == nullptr) ChangeHint(hint);
    }
    return true;
  }
  return QMainWindow::event(event);
}

void TfrmMain::ChangeHint(const QString& hint) {
  if (hint == currentHint_) return;
  currentHint_ = hint;
  ShowHint(hint);
}

void TfrmMain::ShowHint(const QString& hint) {
  TStatusBar* bar = tabs_->currentIndex() == 0 ? reportStatusBar_ : bookmarkStatusBar_;
  bar->SetPanelText(0, ToCp932(hint));
}

// Qt reads "[*]" in a title as the place of its modified mark; doubling it shows it as it is.
void TfrmMain::SetCaption(const std::string& cp932) {
  setWindowTitle(FromCp932(cp932).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

// ---------------------------------------------------------------------------------------------
// Opening a file

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The first local file of the drop is opened once the drop itself is over, so that the program
// the files came from is not kept waiting while the file is analysed or a box is up.
void TfrmMain::dropEvent(QDropEvent* event) {
  std::string name;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      name = QFile::encodeName(url.toLocalFile()).toStdString();
      break;
    }
  }
  if (name.empty()) return;
  event->acceptProposedAction();
  DropFile(std::move(name));
}

void TfrmMain::DropFile(std::string fileName) {
  if (fileName.size() > kDropNameLimit) fileName.resize(kDropNameLimit);
  QMetaObject::invokeMethod(
      this, [this, fileName] { WMDropFiles(fileName); }, Qt::QueuedConnection);
}

void TfrmMain::WMDropFiles(const std::string& fileName) {
  RunGuarded(*this, [&] {
    const TDisabledWindow disabled(*this);
    OpenPDFFile(fileName);
  });
}

void TfrmMain::ToolButton1Click() {
  RunGuarded(*this, [&] {
    if (openDialog_->Execute()) OpenPDFFile(openDialog_->FileName());
  });
}

void TfrmMain::OpenPDFFile(const std::string& fileName) {
  const std::string target =
      SameTextAscii(ExtractFileExt(fileName), ".lnk") ? ResolveShortcut(fileName) : fileName;
  if (!FileExists(target)) return;
  if (!SameTextAscii(ExtractFileExt(target), ".pdf")) return;
  SetCaption(std::string(MainCaption) + " - " + Utf8ToCp932(ExtractFileName(target)));
  analyst_.reset();
  analyst_ = std::make_unique<TPDFAnalyst>();
  analyst_->SetModern(ModernReading());
  reportMemo_->SetCp932Text({});
  bookmarkMemo_->SetCp932Text({});
  ForgetFileNotices();
  try {
    analyst_->LoadFromFile(target);
  } catch (const ENeedsModernReading&) {
    // The user who meets the refusal of what the modern reading reads learns where that
    // reading is switched on, unless it refuses the file too.
    bool offered = false;
    {
      const TWaitCursor wait;
      offered = ModernReadingReads(target);
    }
    MessageBoxes().Show(this, MessageText(TMessage::LoadFailed), "Error", TMsgIcon::Error);
    if (offered) ShowNotice(MessageText(TMessage::ModernAdviceWindow));
    return;
  } catch (...) {
    MessageBoxes().Show(this, MessageText(TMessage::LoadFailed), "Error", TMsgIcon::Error);
    return;
  }
  if (analyst_->ObjectCount() == 0) return;
  ShowDocumentReport();
}

void TfrmMain::ShowDocumentReport() {
  if (!analyst_) return;
  const TDisabledWindow disabled(*this);
  const TWaitCursor wait;
  TStringList reportLines;
  TStringList bookmarkLines;
  BuildDocumentReport(*analyst_, !indentedModeAction_->isChecked(), reportLines, bookmarkLines,
                      BookmarkPages());
  // An encrypted file keeps its notice also when the modern reading decrypts its texts.
  if (analyst_->Encrypted()) ShowNotice(Utf8ToCp932(kEncryptedNotice));
  if (analyst_->TextsReadable()) {
    LoadMemoFromStrings(*bookmarkMemo_, bookmarkLines);
  } else {
    bookmarkMemo_->SetCp932Text(Utf8ToCp932(kEncryptedText));
  }
  // A repaired file says so, so that nobody takes its report for that of a sound file (only
  // the modern reading repairs). An encrypted file's report says it is encrypted; the repair
  // shows nowhere else, so its notice is the one shown.
  if (analyst_->Repaired()) ShowNotice(Utf8ToCp932(kRepairedNotice));
  LoadMemoFromStrings(*reportMemo_, reportLines);
  bookmarkStatusBar_->SetPanelText(1, Utf8ToCp932(kBookmarkCount) + std::to_string(bookmarkLines.Count()));
  FormResize();  // the count's panel fits its new text
}

void TfrmMain::ShowNotice(const std::string& cp932) {
  reportStatusBar_->SetPanelText(0, cp932);
  bookmarkStatusBar_->SetPanelText(0, cp932);
}

// A panel that a hint has written since keeps the hint.
void TfrmMain::ForgetFileNotices() {
  const std::string repaired = Utf8ToCp932(kRepairedNotice);
  const std::string advice = MessageText(TMessage::ModernAdviceWindow);
  for (TStatusBar* bar : {reportStatusBar_, bookmarkStatusBar_}) {
    const std::string shown = bar->PanelText(0);
    if (shown == repaired || shown == advice) bar->SetPanelText(0, {});
  }
}

// ---------------------------------------------------------------------------------------------
// Commands

void TfrmMain::Exit1Click() { close(); }

void TfrmMain::SaveMemo(const TReportMemo& memo, const std::string& filter,
                        const std::string& ext) {
  RunGuarded(*this, [&] {
    saveDialog_->SetFilter(filter);
    saveDialog_->SetDefaultExt(ext);
    saveDialog_->SetFileName({});  // the dialog is shared: no name of an earlier use is offered
    if (!saveDialog_->Execute()) return;
    RefuseOpenFile(saveDialog_->FileName());
    SaveBytesToFile(saveDialog_->FileName(), memo.LinesText());
  });
}

void TfrmMain::RefuseOpenFile(const std::string& outputPath) const {
  if (analyst_ && !analyst_->FileName().empty()) CheckNotAnInput(outputPath, {analyst_->FileName()});
}

void TfrmMain::SpeedButton1Click() { SaveMemo(*reportMemo_, Utf8ToCp932(kTextFilter), "txt"); }

// The mode checked now decides, not the one the listing was made in.
void TfrmMain::SpeedButton3Click() {
  if (indentedModeAction_->isChecked()) {
    SaveMemo(*bookmarkMemo_, Utf8ToCp932(kTextFilter), "txt");
  } else {
    SaveMemo(*bookmarkMemo_, Utf8ToCp932(kCsvFilter), "csv");
  }
}

// The clipboard takes Unicode text: the code page 932 text up to its first zero byte, converted.
void TfrmMain::CopyMemo(const TReportMemo& memo) {
  std::string text = memo.LinesText();
  if (text.empty()) return;
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  QGuiApplication::clipboard()->setText(FromCp932(text));
}

void TfrmMain::SpeedButton2Click() { CopyMemo(*reportMemo_); }

void TfrmMain::SpeedButton4Click() { CopyMemo(*bookmarkMemo_); }

void TfrmMain::B1Click() {
  indentedModeAction_->setChecked(true);
  csvModeAction_->setChecked(false);
}

void TfrmMain::B2Click() {
  indentedModeAction_->setChecked(false);
  csvModeAction_->setChecked(true);
}

// The dialog is not modal; this window stays disabled until the dialog enables it on closing.
void TfrmMain::CSVReport1Click() {
  if (csvReportDialog_ == nullptr) return;
  setEnabled(false);
  csvReportDialog_->show();
  csvReportDialog_->raise();
  csvReportDialog_->activateWindow();
}

void TfrmMain::Contents1Click() {
  const std::string path = ReadmePath();
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

void TfrmMain::GoHomeClick() {
  const std::string url = HomePageUrl(std::string(kHomePageUrl));
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

}  // namespace folioscope
