// The progress window: its two looks, the stop button, the Escape key signalled from anywhere
// in the application, and the close requests it refuses.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "base/CodePage932.h"
#include "ui/EscapeKeyFilter.h"
#include "ui/SearchAnimation.h"
#include "frm_MainTestSupport.h"
#include "ui/frm_Prog.h"

namespace folioscope {
namespace {

class Progress : public ::testing::Test {
 protected:
  QApplication& app_ = test::App();
  TfrmProg prog_;
};

TEST_F(Progress, StartsHiddenWithItsDesignCaptionAndTheAnimationAtRest) {
  EXPECT_EQ(prog_.objectName(), "frmProg");
  EXPECT_FALSE(prog_.isVisible());
  EXPECT_EQ(prog_.windowTitle(), QString::fromUtf8("PDF オブジェクトを解析中・・・"));
  EXPECT_EQ(prog_.size(), QSize(328, 76));
  EXPECT_FALSE(test::Child<TAnimate>(prog_, "Animate1")->Active());
  EXPECT_TRUE(test::Child<TAnimate>(prog_, "Animate1")->isHidden());
  EXPECT_EQ(test::Child<QProgressBar>(prog_, "ProgressBar1")->minimum(), 0);
  EXPECT_EQ(test::Child<QProgressBar>(prog_, "ProgressBar1")->maximum(), 100);
  EXPECT_EQ(test::Child<QPushButton>(prog_, "Button1")->text(), QString::fromUtf8("中止(&N)"));
}

TEST_F(Progress, SearchingShowsTheAnimationAndAnalysingTheBarWithItsLabel) {
  prog_.show();
  prog_.SetCaption(Utf8ToCp932("PDFファイルを検索中・・・。"));
  prog_.ShowSearching();
  EXPECT_EQ(prog_.windowTitle(), QString::fromUtf8("PDFファイルを検索中・・・。"));
  EXPECT_TRUE(test::Child<TAnimate>(prog_, "Animate1")->isVisible());
  EXPECT_TRUE(test::Child<TAnimate>(prog_, "Animate1")->Active());
  EXPECT_FALSE(test::Child<QProgressBar>(prog_, "ProgressBar1")->isVisible());
  EXPECT_FALSE(test::Child<QLabel>(prog_, "Label1")->isVisible());

  prog_.ShowAnalysing();
  prog_.SetProgress(0, 100, 37, "37/100");
  EXPECT_FALSE(test::Child<TAnimate>(prog_, "Animate1")->isVisible());
  EXPECT_FALSE(test::Child<TAnimate>(prog_, "Animate1")->Active());
  EXPECT_TRUE(test::Child<QProgressBar>(prog_, "ProgressBar1")->isVisible());
  EXPECT_EQ(test::Child<QProgressBar>(prog_, "ProgressBar1")->value(), 37);
  EXPECT_TRUE(test::Child<QLabel>(prog_, "Label1")->isVisible());
  EXPECT_EQ(test::Child<QLabel>(prog_, "Label1")->text(), "37/100");
  // The label grows to its text from its left edge.
  EXPECT_EQ(test::Child<QLabel>(prog_, "Label1")->pos(), QPoint(267, 56));
  EXPECT_GE(test::Child<QLabel>(prog_, "Label1")->width(), test::Child<QLabel>(prog_, "Label1")->fontMetrics().horizontalAdvance("37/100"));
}

TEST_F(Progress, StopButtonAsksForTheStopOncePerPress) {
  int requests = 0;
  QObject::connect(&prog_, &TfrmProg::stopRequested, [&] { ++requests; });
  prog_.show();
  QTest::mouseClick(test::Child<QPushButton>(prog_, "Button1"), Qt::LeftButton);
  EXPECT_EQ(requests, 1);
  QTest::mouseClick(test::Child<QPushButton>(prog_, "Button1"), Qt::LeftButton);
  EXPECT_EQ(requests, 2);
}

TEST_F(Progress, RefusesEveryCloseRequest) {
  prog_.show();
  EXPECT_FALSE(prog_.windowFlags() & Qt::WindowCloseButtonHint);
  // Of fixed size, so the window manager is offered neither minimize nor maximize.
  EXPECT_EQ(prog_.minimumSize(), prog_.maximumSize());
  EXPECT_FALSE(prog_.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(prog_.close());
  QCloseEvent fromWindowManager;
  QApplication::sendEvent(&prog_, &fromWindowManager);
  EXPECT_FALSE(fromWindowManager.isAccepted());
  QTest::keyClick(&prog_, Qt::Key_Escape);
  QTest::keyClick(&prog_, Qt::Key_F4, Qt::AltModifier);
  EXPECT_TRUE(prog_.isVisible());
  prog_.hide();  // the program itself still can
  EXPECT_FALSE(prog_.isVisible());
}

// Records the keys that reach it, to show that the filter passes them on.
class KeyTarget : public QLineEdit {
 public:
  int escapes = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) ++escapes;
    QLineEdit::keyPressEvent(event);
  }
};

// One signal per press, from any window, whoever takes the key (a shortcut included), and the
// key goes on to its target; a key held down (auto-repeat) is still one press. Presses come
// apart, each in its own turn of the event loop, as a user's do.
TEST_F(Progress, EscapePressedAnywhereIsSignalledOncePerPressAndPassedOn) {
  TEscapeKeyFilter& filter = InstallEscapeKeyFilter();
  EXPECT_EQ(&filter, &InstallEscapeKeyFilter());  // one filter
  int presses = 0;
  const QMetaObject::Connection counting =
      QObject::connect(&filter, &TEscapeKeyFilter::escapePressed, [&] { ++presses; });
  const auto press = [](QWidget* target, Qt::Key key) {
    QTest::keyClick(target, key);
    QCoreApplication::processEvents();
  };
  KeyTarget other;
  other.show();
  press(&other, Qt::Key_A);
  EXPECT_EQ(presses, 0);
  press(&other, Qt::Key_Escape);
  EXPECT_EQ(other.escapes, 1);
  EXPECT_EQ(presses, 1);
  press(&other, Qt::Key_Escape);
  EXPECT_EQ(presses, 2);  // a second press is a second stop
  press(&prog_, Qt::Key_Escape);
  EXPECT_EQ(presses, 3);
  // Taken by a shortcut, so that only the override reaches the filter.
  QAction shortcut(&other);
  shortcut.setShortcut(Qt::Key_Escape);
  other.addAction(&shortcut);
  int triggered = 0;
  QObject::connect(&shortcut, &QAction::triggered, [&] { ++triggered; });
  press(&other, Qt::Key_Escape);
  EXPECT_EQ(presses, 4);
  EXPECT_EQ(triggered, 1);
  // Held down: the key repeats until it is let go.
  QTest::keyEvent(QTest::Press, &prog_, Qt::Key_Escape);
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&prog_, &repeat);
  }
  QTest::keyEvent(QTest::Release, &prog_, Qt::Key_Escape);
  EXPECT_EQ(presses, 5);
  QObject::disconnect(counting);
}

}  // namespace
}  // namespace folioscope
