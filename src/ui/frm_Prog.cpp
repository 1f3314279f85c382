/*
 * Shows the progress of a run in a fixed-size dialog window with a progress bar, a text label, an
 * animation and a stop button. ShowSearching and ShowAnalysing switch between two views that share
 * the same area: the animation alone, or the bar with its label. SetProgress sets the bar and the
 * label, converting the label's text with FromCp932. The stop button only emits stopRequested, and
 * closeEvent refuses every close request, so whoever owns the window decides when it is hidden.
 */
#include "ui/frm_Prog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <string_view>

#include "ui/CentreOnScreen.h"
#include "ui/DialogFont.h"
#include "ui/SearchAnimation.h"
#include "ui/UiText.h"

namespace folioscope {
namespace {

constexpr std::string_view kCaption = "PDF オブジェクトを解析中・・・";
constexpr std::string_view kButton1 = "中止(&N)";

}  // namespace

TfrmProg::TfrmProg(QWidget* parent) : QWidget(parent, Qt::Dialog) {
  setObjectName(QStringLiteral("frmProg"));
  setFont(DialogFont());
  setFixedSize(328, 76);
  setWindowTitle(Label(kCaption));

  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar_->setGeometry(16, 12, 297, 25);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);

  // The animation's rectangle overlaps the bar's, so the Show methods keep only one of them
  // visible at a time.
  searchAnimation_ = new TAnimate(this);
  searchAnimation_->setObjectName(QStringLiteral("Animate1"));
  searchAnimation_->setGeometry(16, 8, 80, 50);
  // Hidden from the start, so until ShowSearching is called the window shows the bar view.
  searchAnimation_->hide();

  positionLabel_ = new QLabel(this);
  positionLabel_->setObjectName(QStringLiteral("Label1"));
  // The label is only moved, never given a size; SetProgress calls adjustSize after each new text,
  // so the text grows rightward from x=267.
  positionLabel_->move(267, 56);

  stopButton_ = new QPushButton(Label(kButton1), this);
  stopButton_->setObjectName(QStringLiteral("Button1"));
  stopButton_->setGeometry(126, 46, 75, 23);
  connect(stopButton_, &QPushButton::clicked, this, [this] { Button1Click(); });

  // Called last, after all the child widgets exist and before the window is first shown.
  FormCreate();
}

void TfrmProg::FormCreate() {
  // No close command: the title bar offers no close button, and close requests are refused
  // in closeEvent (the window manager's close key included).
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TfrmProg::SetCaption(const std::string& text) { setWindowTitle(FromCp932(text)); }

void TfrmProg::ShowSearching() {
  positionLabel_->hide();
  progressBar_->hide();
  searchAnimation_->SetActive(true);
  searchAnimation_->show();
}

void TfrmProg::ShowAnalysing() {
  searchAnimation_->SetActive(false);
  searchAnimation_->hide();
  positionLabel_->show();
  progressBar_->show();
}

void TfrmProg::SetProgress(int32_t minimum, int32_t maximum, int32_t position,
                           const std::string& label) {
  // The range is set before the value because QProgressBar ignores a value outside its current
  // range. For example, a bar at 0..100 given SetProgress(0, 200, 150) would drop 150 if setValue
  // came first.
  progressBar_->setRange(minimum, maximum);
  progressBar_->setValue(position);
  positionLabel_->setText(FromCp932(label));
  positionLabel_->adjustSize();
}

void TfrmProg::Button1Click() { emit stopRequested(); }

// Every close request is ignored, so only the owner can hide this window.
void TfrmProg::closeEvent(QCloseEvent* event) { event->ignore(); }

void TfrmProg::showEvent(QShowEvent* event) {
  CentreOnFirstShow(*this, placed_);
  QWidget::showEvent(event);
}

}  // namespace folioscope
