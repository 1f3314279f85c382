// The progress window: its two looks, the stop button, the Escape key noted anywhere in the
// application, and the close requests it refuses.
#include <gtest/gtest.h>

#include <QCloseEvent>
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

TEST_F(Progress, EscapePressedAnywhereIsReportedOnceAndPassedOn) {
  InstallEscapeKeyFilter();
  EXPECT_EQ(&InstallEscapeKeyFilter(), &InstallEscapeKeyFilter());  // one filter
  EscapeKeyPressed();  // forget presses of earlier tests
  KeyTarget other;
  other.show();
  EXPECT_FALSE(prog_.EscapePressed());
  QTest::keyClick(&other, Qt::Key_A);
  EXPECT_FALSE(prog_.EscapePressed());
  QTest::keyClick(&other, Qt::Key_Escape);
  EXPECT_EQ(other.escapes, 1);
  EXPECT_TRUE(prog_.EscapePressed());
  EXPECT_FALSE(prog_.EscapePressed());  // until the next press
}

}  // namespace
}  // namespace folioscope
