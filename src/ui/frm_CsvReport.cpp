#include "frm_CsvReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <string_view>

#include "CodePage932.h"
#include "CsvReport.h"
#include "CsvReportGlyphs.h"
#include "DialogEx.h"
#include "DialogFont.h"
#include "ErrorHandler.h"
#include "EscapeKeyFilter.h"
#include "UiText.h"
#include "frm_Main.h"
#include "frm_Prog.h"

namespace folioscope {
namespace {

constexpr std::string_view kCaption = "CSV Report";
constexpr std::string_view kLabel1 = "入力：";
constexpr std::string_view kCheckBox1 = "サブフォルダも含める";
constexpr std::string_view kLabel2 = "出力：";
constexpr std::string_view kSpeedButton3 = "     実  行  ";
constexpr std::string_view kSpeedButton4 = "キャンセル";
constexpr std::string_view kCsvFilter = "CSV - CSVファイル|*.csv";
constexpr char kCsvExt[] = "csv";

std::string ToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromNative(const std::string& path) { return QFile::decodeName(path.c_str()); }

// What the run button must put back however the run ends: the cursor, the dialog, the
// progress window, the run button and the output box.
class TRunRestorer {
 public:
  explicit TRunRestorer(TfrmCsvReport& dialog, TfrmProg& progress, bool& running)
      : dialog_(dialog), progress_(progress), running_(running) {}
  ~TRunRestorer() {
    if (cursorSet_) QApplication::restoreOverrideCursor();
    dialog_.setEnabled(true);
    progress_.hide();
    dialog_.SpeedButton3->setEnabled(false);
    dialog_.Edit2->clear();
    running_ = false;
  }
  void SetCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
  }

 private:
  TfrmCsvReport& dialog_;
  TfrmProg& progress_;
  bool& running_;
  bool cursorSet_ = false;
};

// Shows `window` as a window of `owner`: the window manager keeps it in front of its owner
// (a click on it raises nothing over it), and it is active, so the stop button and the Escape
// key reach it.
void ShowOver(QWidget& window, QWidget& owner) {
  window.winId();  // the native window, so that its owner can be set before it is shown
  if (window.windowHandle() != nullptr) window.windowHandle()->setTransientParent(owner.windowHandle());
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace

TfrmCsvReport::TfrmCsvReport(TfrmMain& mainWindow, TfrmProg& progress, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow),
      progress_(progress) {
  setObjectName(QStringLiteral("frmCsvReport"));
  setWindowTitle(Label(kCaption));
  setFont(DialogFont());
  setFixedSize(418, 194);
  CreateComponents();
  mainWindow_.SetCsvReportDialog(this);
  progress_.SetCancelFlag(&FCancel);
}

QToolButton* TfrmCsvReport::CreateSpeedButton(const char* name, const QRect& geometry) {
  auto* button = new QToolButton(this);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);  // flat until the pointer is over it
  button->setGeometry(geometry);
  return button;
}

void TfrmCsvReport::CreateComponents() {
  Label1 = new QLabel(Label(kLabel1), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(24, 16);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(24, 40, 305, 20);
  Edit1->setReadOnly(true);
  SpeedButton1 = CreateSpeedButton("SpeedButton1", QRect(344, 40, 23, 22));
  SpeedButton1->setIcon(ChooseGlyph());
  CheckBox1 = new QCheckBox(Label(kCheckBox1), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(40, 72, 225, 17);
  CheckBox1->setChecked(true);
  Label2 = new QLabel(Label(kLabel2), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(24, 101);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setGeometry(24, 120, 305, 20);
  Edit2->setReadOnly(true);
  SpeedButton2 = CreateSpeedButton("SpeedButton2", QRect(344, 120, 23, 22));
  SpeedButton2->setIcon(ChooseGlyph());
  SpeedButton3 = CreateSpeedButton("SpeedButton3", QRect(152, 160, 145, 25));
  SpeedButton3->setIcon(RunGlyph());
  SpeedButton3->setText(Label(kSpeedButton3));
  SpeedButton3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SpeedButton3->setEnabled(false);
  SpeedButton4 = CreateSpeedButton("SpeedButton4", QRect(309, 160, 89, 25));
  SpeedButton4->setIcon(CancelGlyph());
  SpeedButton4->setText(Label(kSpeedButton4));
  SpeedButton4->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QWidget* label : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2)})
    label->adjustSize();

  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
}

void TfrmCsvReport::EnableRunWhenReady() {
  if (!Edit1->text().isEmpty() && !Edit2->text().isEmpty()) SpeedButton3->setEnabled(true);
}

void TfrmCsvReport::SpeedButton1Click() {
  // The folder browser: modal to the whole application, owned by none of its windows, with an
  // empty title; only folders can be confirmed.
  QFileDialog browser(nullptr, QString());
  browser.setObjectName(QStringLiteral("FolderBrowser"));
  browser.setWindowModality(Qt::ApplicationModal);
  browser.setFileMode(QFileDialog::Directory);
  browser.setOption(QFileDialog::ShowDirsOnly, true);
  browser.setOption(QFileDialog::DontUseNativeDialog, true);
  browser.setDirectory(Edit1->text().isEmpty() ? QDir::homePath() : Edit1->text());
  if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty()) return;
  QString folder = browser.selectedFiles().first();
  if (folder.isEmpty()) return;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  Edit1->setText(folder);
  EnableRunWhenReady();
}

void TfrmCsvReport::SpeedButton2Click() {
  // The filter and the default extension stay set on the shared dialog afterwards.
  TSaveDialogEx* saveDialog = mainWindow_.SaveDialog();
  saveDialog->SetFilter(Utf8ToCp932(kCsvFilter));
  saveDialog->SetDefaultExt(kCsvExt);
  if (!saveDialog->Execute()) return;
  Edit2->setText(FromNative(saveDialog->FileName()));
  EnableRunWhenReady();
}

void TfrmCsvReport::SpeedButton3Click() {
  RunGuarded([this] {
    // Everything the run changes is put back before a failure reaches the top-level handler.
    TRunRestorer restorer(*this, progress_, running_);
    running_ = true;
    setEnabled(false);
    FCancel = false;
    EscapeKeyPressed();  // an Escape pressed before the run asks nothing of it
    restorer.SetCursor();
    ShowOver(progress_, *this);
    const bool includeSubfolders = CheckBox1->isChecked();
    const std::string outputPath = ToNative(Edit2->text());
    const std::string folder = ToNative(Edit1->text());
    RunCsvReport(folder, outputPath, includeSubfolders);
  });
}

void TfrmCsvReport::SpeedButton4Click() { close(); }

void TfrmCsvReport::RunCsvReport(const std::string& folder, const std::string& outputPath,
                                 bool includeSubfolders) {
  ::folioscope::RunCsvReport(folder, outputPath, includeSubfolders, FCancel, progress_);
}

void TfrmCsvReport::FormClose() { mainWindow_.setEnabled(true); }

void TfrmCsvReport::closeEvent(QCloseEvent* event) {
  // A run in progress keeps the dialog open.
  if (running_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  FormClose();
}

void TfrmCsvReport::showEvent(QShowEvent* event) {
  // A window of the main window, kept in front of it.
  if (windowHandle() != nullptr) windowHandle()->setTransientParent(mainWindow_.windowHandle());
  // Centred on the screen the first time; afterwards it stays where the user put it.
  if (!placed_) {
    placed_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  QWidget::showEvent(event);
}

}  // namespace folioscope
