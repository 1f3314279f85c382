/*
 * Implements the file dialogs on a QFileDialog built afresh in each Execute: Prepare copies the
 * properties onto it and adds the Help button, exec runs it modally, and a confirmed choice is
 * copied back into FileName and InitialDir. A test answer lives in one slot shared by every
 * dialog.
 */
#include "ui/DialogEx.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <string_view>
#include <utility>

#include "ui/UiText.h"

namespace folioscope {
namespace {

// The single pending test answer for all dialogs; empty when none is set.
TOpenDialogEx::TAnswer& NextAnswer() {
  static TOpenDialogEx::TAnswer answer;
  return answer;
}

constexpr std::string_view kHelpText = "ヘルプ(&H)";
// The titles the system's dialogs show when the program gives none.
constexpr std::string_view kOpenTitle = "開く";
constexpr std::string_view kSaveTitle = "名前を付けて保存";

}  // namespace

TOpenDialogEx::TOpenDialogEx(QWidget* owner)
    : QObject(owner), owner_(owner), helpText_(Utf8ToCp932(kHelpText)) {}

TOpenDialogEx::~TOpenDialogEx() = default;

QString TOpenDialogEx::QtFilter(const std::string& filter) {
  const QStringList parts = FromCp932(filter).split(QLatin1Char('|'));
  QStringList entries;
  // Parts alternate description and pattern, so i steps by two: "Text|*.txt;*.csv|All" gives "Text
  // (*.txt *.csv);;All (*)".
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    // A description without its pattern stands for every file.
    QString patterns = i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*");
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    entries << parts[i] + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
  }
  // An empty filter still splits into one empty part, which would give " (*)", hence the explicit
  // empty result.
  return filter.empty() ? QString() : entries.join(QStringLiteral(";;"));
}

void TOpenDialogEx::DoHelp() {
  if (onHelp_) onHelp_(*this);
}

void TOpenDialogEx::AddHelpButton(QFileDialog& dialog) {
  auto* box = dialog.findChild<QDialogButtonBox*>();
  if (box == nullptr) return;
  QPushButton* help = box->addButton(FromCp932(helpText_), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("HelpButton"));
  // ShowHelp is read here, so changing it after Prepare does not reach the open dialog.
  help->setVisible(showHelp_);
  connect(help, &QPushButton::clicked, this, [this] { DoHelp(); });
}

void TOpenDialogEx::Prepare(QFileDialog& dialog) {
  dialog.setObjectName(objectName());
  // Qt's own widgets are needed for the button box found below and for the Japanese listing, which
  // only takes dialogs with this option.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(IsSaveDialog() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(IsSaveDialog() ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt_);
  dialog.setWindowTitle(!title_.empty() ? FromCp932(title_)
                                        : Label(IsSaveDialog() ? kSaveTitle : kOpenTitle));
  if (!filter_.empty()) dialog.setNameFilter(QtFilter(filter_));
  dialog.setDefaultSuffix(FromNative(defaultExt_));
  const QFileInfo proposed(FromNative(fileName_));
  // Only '/' counts as a folder part: "out/report.csv" opens in out's absolute folder and proposes
  // report.csv, while a bare name opens in InitialDir.
  const bool hasFolder = fileName_.find('/') != std::string::npos;
  if (hasFolder) {
    dialog.setDirectory(proposed.absolutePath());
  } else if (!initialDir_.empty()) {
    dialog.setDirectory(FromNative(initialDir_));
  }
  if (!fileName_.empty()) dialog.selectFile(proposed.fileName());
  AddHelpButton(dialog);
}

void TOpenDialogEx::SetNextAnswer(TAnswer answer) { NextAnswer() = std::move(answer); }

bool TOpenDialogEx::HasNextAnswer() { return static_cast<bool>(NextAnswer()); }

bool TOpenDialogEx::Execute() {
  QFileDialog dialog(owner_);
  Prepare(dialog);
  dialog_ = &dialog;
  // The exchange empties the slot before the answer runs, so one answer serves one Execute only.
  if (TAnswer answer = std::exchange(NextAnswer(), nullptr)) {
    // Queued before exec(), so it runs once the dialog is shown and its event loop turns.
    QTimer::singleShot(0, &dialog, [&dialog, answer = std::move(answer)] { answer(dialog); });
  }
  // Accepted with no selected file counts as cancelled.
  const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // Cleared before the local dialog is destroyed, so Dialog() is null again once Execute returns.
  dialog_ = nullptr;
  if (!confirmed) return false;
  const QString chosen = dialog.selectedFiles().first();
  fileName_ = ToNative(chosen);
  initialDir_ = ToNative(QFileInfo(chosen).absolutePath());
  return true;
}

}  // namespace folioscope
