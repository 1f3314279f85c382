#include "frm_Prog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <string_view>

#include "DialogFont.h"
#include "EscapeKeyFilter.h"
#include "SearchAnimation.h"
#include "UiText.h"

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

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(16, 12, 297, 25);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);

  Animate1 = new TAnimate(this);
  Animate1->setObjectName(QStringLiteral("Animate1"));
  Animate1->setGeometry(16, 8, 80, 50);
  Animate1->hide();

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(267, 56);

  Button1 = new QPushButton(Label(kButton1), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(126, 46, 75, 23);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  FormCreate();
}

void TfrmProg::FormCreate() {
  // No close command: the title bar offers no close button, and close requests are refused
  // in closeEvent (the window manager's close key included).
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TfrmProg::SetCaption(const std::string& text) { setWindowTitle(FromCp932(text)); }

void TfrmProg::ShowSearching() {
  Label1->hide();
  ProgressBar1->hide();
  Animate1->SetActive(true);
  Animate1->show();
}

void TfrmProg::ShowAnalysing() {
  Animate1->SetActive(false);
  Animate1->hide();
  Label1->show();
  ProgressBar1->show();
}

void TfrmProg::SetProgress(int32_t minimum, int32_t maximum, int32_t position,
                           const std::string& label) {
  ProgressBar1->setRange(minimum, maximum);
  ProgressBar1->setValue(position);
  Label1->setText(FromCp932(label));
  Label1->adjustSize();
}

void TfrmProg::ProcessEvents() { QCoreApplication::processEvents(); }

bool TfrmProg::EscapePressed() { return EscapeKeyPressed(); }

void TfrmProg::Button1Click() {
  if (cancel_ != nullptr) *cancel_ = true;
}

void TfrmProg::closeEvent(QCloseEvent* event) { event->ignore(); }

void TfrmProg::showEvent(QShowEvent* event) {
  // Centred on the screen the first time; afterwards it stays where the user put it.
  if (!placed_) {
    placed_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  QWidget::showEvent(event);
}

}  // namespace folioscope
