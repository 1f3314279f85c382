#include "app/TestHooks.h"

#ifdef FOLIOSCOPE_TEST_HOOKS

#include <xcb/xcb.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "base/Convert.h"
#include "ui/frm_CsvReport.h"
#include "ui/frm_Main.h"
#include "ui/frm_Prog.h"

namespace folioscope {
namespace {

QString Environment(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

void Report(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  std::fflush(stderr);
}

// Answers the next file dialog that opens with `path`: a folder for the folder browser, a
// file for the save dialog.
void AnswerNextFileDialog(const QString& path) {
  QTimer::singleShot(0, [path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      Report(QStringLiteral("test script: no file dialog to answer"));
      return;
    }
    if (dialog->fileMode() == QFileDialog::Directory) {
      dialog->setDirectory(path);
    } else {
      dialog->selectFile(path);
    }
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own acceptance checks run
  });
}

// Destroys the main window's X window through a connection of its own, as `xdotool
// windowclose` or a window manager's forced close does from another client.
void DestroyMainWindowFromOutside(TfrmMain& frmMain) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    Report(QStringLiteral("test script: destroy needs the X platform"));
    return;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) == 0) {
    xcb_destroy_window(connection, static_cast<xcb_window_t>(frmMain.winId()));
    // Waiting for an answer makes sure the server has done it before the next step.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  xcb_disconnect(connection);
}

// The steps of the script, one after another; a batch step goes on to the next step once its
// run has ended.
class TTestScript : public QObject {
 public:
  TTestScript(TfrmMain& frmMain, TfrmProg& frmProg, TfrmCsvReport& frmCsvReport,
              QStringList steps)
      : QObject(&frmMain), frmMain_(frmMain), frmProg_(frmProg), frmCsvReport_(frmCsvReport),
        steps_(std::move(steps)) {}

  void RunFrom(qsizetype index) {
    for (; index < steps_.size(); ++index) {
      const TStepEnd end = RunStep(steps_[index]);
      if (end == TStepEnd::AfterTheRun) {
        // The run ends on its own thread; the script goes on once the dialog is back.
        connect(&frmCsvReport_, &TfrmCsvReport::runEnded, this,
                [this, index] {
                  frmCsvReport_.SpeedButton4Click();
                  RunFrom(index + 1);
                },
                Qt::SingleShotConnection);
        return;
      }
      if (end == TStepEnd::WhenAnalysing) {
        ContinueWhenAnalysing(index + 1);
        return;
      }
    }
  }

 private:
  // Starts the batch run from the menu, its choose dialogs answered.
  void StartBatch(const QString& argument) {
    const qsizetype bar = argument.indexOf(QLatin1Char('|'));
    if (auto* action = frmMain_.findChild<QAction*>(QStringLiteral("CSVReport1"))) {
      action->trigger();
    }
    AnswerNextFileDialog(argument.left(bar));
    frmCsvReport_.SpeedButton1Click();
    AnswerNextFileDialog(argument.mid(bar + 1));
    frmCsvReport_.SpeedButton2Click();
    frmCsvReport_.SpeedButton3Click();
  }

  // When the next step may follow.
  enum class TStepEnd { AtOnce, AfterTheRun, WhenAnalysing };

  // Goes on with the step at `index` once the progress window shows a file done.
  void ContinueWhenAnalysing(qsizetype index) {
    auto* label = frmProg_.findChild<QLabel*>(QStringLiteral("Label1"));
    if (label != nullptr && label->isVisible() && !label->text().isEmpty()) {
      RunFrom(index);
      return;
    }
    QTimer::singleShot(5, this, [this, index] { ContinueWhenAnalysing(index); });
  }

  TStepEnd RunStep(const QString& step) {
    const qsizetype colon = step.indexOf(QLatin1Char(':'));
    const QString command = step.left(colon);
    const QString argument = colon < 0 ? QString() : step.mid(colon + 1);
    if (command == QLatin1String("open")) {
      frmMain_.OpenPDFFile(QFile::encodeName(argument).toStdString());
    } else if (command == QLatin1String("action")) {
      if (auto* action = frmMain_.findChild<QAction*>(argument)) action->trigger();
    } else if (command == QLatin1String("batch")) {
      StartBatch(argument);
      if (frmCsvReport_.Running()) return TStepEnd::AfterTheRun;
      frmCsvReport_.SpeedButton4Click();
    } else if (command == QLatin1String("batchstart")) {
      StartBatch(argument);
    } else if (command == QLatin1String("analysing")) {
      return TStepEnd::WhenAnalysing;
    } else if (command == QLatin1String("close")) {
      frmMain_.close();
    } else if (command == QLatin1String("destroy")) {
      DestroyMainWindowFromOutside(frmMain_);
    } else if (command == QLatin1String("destroylater")) {
      QTimer::singleShot(argument.toInt(), this,
                         [this] { DestroyMainWindowFromOutside(frmMain_); });
    } else {
      Report(QStringLiteral("test script: unknown step ") + step);
    }
    return TStepEnd::AtOnce;
  }

  TfrmMain& frmMain_;
  TfrmProg& frmProg_;
  TfrmCsvReport& frmCsvReport_;
  QStringList steps_;
};

}  // namespace

void StartTestScript(TfrmMain& frmMain, TfrmProg& frmProg, TfrmCsvReport& frmCsvReport) {
  const QString script = Environment("FOLIOSCOPE_TEST_SCRIPT");
  if (script.isEmpty()) return;
  auto* steps = new TTestScript(frmMain, frmProg, frmCsvReport,
                                script.split(QLatin1Char(';'), Qt::SkipEmptyParts));
  QTimer::singleShot(0, steps, [steps] { steps->RunFrom(0); });
}

void LeakBlocksForTest() {
  int32_t count = 0;
  if (!TryStrToInt(Environment("FOLIOSCOPE_TEST_LEAK_BLOCKS").toStdString(), count)) return;
  // Called through the function itself, so that no allocation can be left out by the compiler.
  [[maybe_unused]] static void* volatile leaked = nullptr;
  for (int32_t i = 0; i < count; ++i) leaked = ::operator new(16);
}

void StartEndingThreadForTest() {
  if (Environment("FOLIOSCOPE_TEST_ENDING_THREAD").isEmpty()) return;
  // Told to end by a static object's destruction, as the toolkit's global thread pool tells
  // its workers, the thread releases its thread-local block a moment after that, on its way out.
  static std::atomic<bool> ending{false};
  struct TEndAtExit {
    ~TEndAtExit() { ending = true; }
  };
  static TEndAtExit endAtExit;
  std::thread([] {
    thread_local std::unique_ptr<int> block;
    block = std::make_unique<int>(1);
    while (!ending) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }).detach();
}

void StartSlowPooledThreadForTest() {
  if (Environment("FOLIOSCOPE_TEST_SLOW_POOLED_THREAD").isEmpty()) return;
  // A worker of the toolkit's thread pool whose way out takes a while: its thread-local
  // objects are destroyed before the toolkit's own thread data is released.
  struct TSlowExit {
    ~TSlowExit() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
    void Touch() {}
  };
  QThreadPool::globalInstance()->start([] {
    thread_local TSlowExit slowExit;
    slowExit.Touch();
  });
}

void CloseMessageBoxesForTest() {
  if (Environment("FOLIOSCOPE_TEST_CLOSE_BOXES").isEmpty()) return;
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    Report(box->windowTitle() + QStringLiteral(": ") + box->text());
    box->accept();
  });
  timer->start();
}

}  // namespace folioscope

#else

namespace folioscope {

void StartTestScript(TfrmMain&, TfrmProg&, TfrmCsvReport&) {}
void LeakBlocksForTest() {}
void StartEndingThreadForTest() {}
void StartSlowPooledThreadForTest() {}
void CloseMessageBoxesForTest() {}

}  // namespace folioscope

#endif
