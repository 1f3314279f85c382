#include "ui/frm_CsvReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWindow>
#include <exception>
#include <string_view>

#include "base/CodePage932.h"
#include "report/CsvReport.h"
#include "ui/CentreOnScreen.h"
#include "ui/CsvReportGlyphs.h"
#include "ui/DialogEx.h"
#include "ui/DialogFont.h"
#include "ui/ErrorHandler.h"
#include "ui/EscapeKeyFilter.h"
#include "ui/UiText.h"
#include "ui/frm_Main.h"
#include "ui/frm_Prog.h"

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
  mainWindow_.installEventFilter(this);

  // What the run shows reaches the progress window on this thread. The window comes up with
  // the run's first caption, so that it never shows what the previous run left in it.
  connect(&run_, &TCsvReportRun::captionChanged, this, [this](const std::string& caption) {
    progress_.SetCaption(caption);
    if (!progress_.isVisible()) ShowOver(progress_, *this);
  });
  connect(&run_, &TCsvReportRun::searchingShown, &progress_, &TfrmProg::ShowSearching);
  connect(&run_, &TCsvReportRun::analysingShown, &progress_, &TfrmProg::ShowAnalysing);
  connect(&run_, &TCsvReportRun::progressChanged, &progress_, &TfrmProg::SetProgress);
  connect(&run_, &TCsvReportRun::finished, this, [this] { RunFinished(); });
  // The stop button and Escape, anywhere in the application, stop a run.
  connect(&progress_, &TfrmProg::stopRequested, this, [this] { RequestStop(); });
  connect(&InstallEscapeKeyFilter(), &TEscapeKeyFilter::escapePressed, this,
          [this] { RequestStop(); });
}

QToolButton* TfrmCsvReport::CreateSpeedButton(const char* name, const QRect& geometry) {
  auto* button = new QToolButton(this);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);  // flat until the pointer is over it
  button->setGeometry(geometry);
  return button;
}

void TfrmCsvReport::CreateComponents() {
  inputLabel_ = new QLabel(Label(kLabel1), this);
  inputLabel_->setObjectName(QStringLiteral("Label1"));
  inputLabel_->move(24, 16);
  folderEdit_ = new QLineEdit(this);
  folderEdit_->setObjectName(QStringLiteral("Edit1"));
  folderEdit_->setGeometry(24, 40, 305, 20);
  folderEdit_->setReadOnly(true);
  chooseFolderButton_ = CreateSpeedButton("SpeedButton1", QRect(344, 40, 23, 22));
  chooseFolderButton_->setIcon(ChooseGlyph());
  subfoldersCheckBox_ = new QCheckBox(Label(kCheckBox1), this);
  subfoldersCheckBox_->setObjectName(QStringLiteral("CheckBox1"));
  subfoldersCheckBox_->setGeometry(40, 72, 225, 17);
  subfoldersCheckBox_->setChecked(true);
  outputLabel_ = new QLabel(Label(kLabel2), this);
  outputLabel_->setObjectName(QStringLiteral("Label2"));
  outputLabel_->move(24, 101);
  outputEdit_ = new QLineEdit(this);
  outputEdit_->setObjectName(QStringLiteral("Edit2"));
  outputEdit_->setGeometry(24, 120, 305, 20);
  outputEdit_->setReadOnly(true);
  chooseOutputButton_ = CreateSpeedButton("SpeedButton2", QRect(344, 120, 23, 22));
  chooseOutputButton_->setIcon(ChooseGlyph());
  runButton_ = CreateSpeedButton("SpeedButton3", QRect(152, 160, 145, 25));
  runButton_->setIcon(RunGlyph());
  runButton_->setText(Label(kSpeedButton3));
  runButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  runButton_->setEnabled(false);
  cancelButton_ = CreateSpeedButton("SpeedButton4", QRect(309, 160, 89, 25));
  cancelButton_->setIcon(CancelGlyph());
  cancelButton_->setText(Label(kSpeedButton4));
  cancelButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QWidget* label : {static_cast<QWidget*>(inputLabel_), static_cast<QWidget*>(outputLabel_)})
    label->adjustSize();

  connect(chooseFolderButton_, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(chooseOutputButton_, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(runButton_, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  connect(cancelButton_, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
}

void TfrmCsvReport::EnableRunWhenReady() {
  if (!folderEdit_->text().isEmpty() && !outputEdit_->text().isEmpty()) runButton_->setEnabled(true);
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
  browser.setDirectory(folderEdit_->text().isEmpty() ? QDir::homePath() : folderEdit_->text());
  if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty()) return;
  QString folder = browser.selectedFiles().first();
  if (folder.isEmpty()) return;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  folderEdit_->setText(folder);
  EnableRunWhenReady();
}

void TfrmCsvReport::SpeedButton2Click() {
  // The filter and the default extension stay set on the shared dialog afterwards.
  TSaveDialogEx* saveDialog = mainWindow_.SaveDialog();
  saveDialog->SetFilter(Utf8ToCp932(kCsvFilter));
  saveDialog->SetDefaultExt(kCsvExt);
  saveDialog->SetFileName({});  // shared with the main window: no report name is offered
  if (!saveDialog->Execute()) return;
  outputEdit_->setText(FromNative(saveDialog->FileName()));
  EnableRunWhenReady();
}

void TfrmCsvReport::SpeedButton3Click() {
  if (running_) return;
  BeginRun();
  const bool includeSubfolders = subfoldersCheckBox_->isChecked();
  const std::string outputPath = ToNative(outputEdit_->text());
  const std::string folder = ToNative(folderEdit_->text());
  try {
    RunCsvReport(folder, outputPath, includeSubfolders);
  } catch (const std::exception& e) {
    // Everything the run button changed is put back before the failure is shown.
    EndRun();
    ShowApplicationError(e, this);
    emit runEnded();
  }
}

void TfrmCsvReport::BeginRun() {
  running_ = true;
  closeAfterRun_ = false;
  setEnabled(false);
  cancelRequested_ = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfrmCsvReport::EndRun() {
  QApplication::restoreOverrideCursor();
  setEnabled(true);
  progress_.hide();
  runButton_->setEnabled(false);
  outputEdit_->clear();
  running_ = false;
}

void TfrmCsvReport::RunFinished() {
  cancelRequested_ = run_.Stopped();
  EndRun();
  if (const std::exception_ptr failure = run_.Failure()) {
    RunGuarded(*this, [&failure] { std::rethrow_exception(failure); });
  }
  if (closeAfterRun_) close();
  emit runEnded();
}

void TfrmCsvReport::RequestStop() {
  if (!running_) return;
  cancelRequested_ = true;
  run_.RequestStop();
}

void TfrmCsvReport::CloseWithMainWindow() {
  if (running_) {
    closeAfterRun_ = true;
    RequestStop();
    return;
  }
  close();
}

bool TfrmCsvReport::eventFilter(QObject* watched, QEvent* event) {
  // Whether the main window really closed is known only after it has handled the request.
  if (watched == &mainWindow_ && event->type() == QEvent::Close) {
    QMetaObject::invokeMethod(
        this, [this] { if (!mainWindow_.isVisible() && isVisible()) CloseWithMainWindow(); },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmCsvReport::SpeedButton4Click() { close(); }

void TfrmCsvReport::RunCsvReport(const std::string& folder, const std::string& outputPath,
                                 bool includeSubfolders) {
  // The run itself refuses outputs that are among the files it reads; the file open in the
  // main window is refused here, before anything is searched or written.
  mainWindow_.RefuseOpenFile(outputPath);
  mainWindow_.RefuseOpenFile(LogPathFor(outputPath));
  run_.Start({folder, outputPath, includeSubfolders, mainWindow_.ModernReading(),
              DefaultCsvReportJobs()});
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
  CentreOnFirstShow(*this, placed_);
  QWidget::showEvent(event);
}

}  // namespace folioscope
