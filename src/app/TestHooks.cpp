#include "app/TestHooks.h"

#ifdef FOLIOSCOPE_TEST_HOOKS

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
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

#include "base/Convert.h"
#include "ui/frm_CsvReport.h"
#include "ui/frm_Main.h"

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

// How a batch step ends: the dialog closed after its run, or the main window closed while the
// run goes on (at the run's first letting events run), the dialog left to itself.
enum class TBatchEnd { CloseDialog, CloseMainWindowDuringRun };

void RunBatch(TfrmMain& frmMain, TfrmCsvReport& frmCsvReport, const QString& argument,
              TBatchEnd end) {
  const qsizetype bar = argument.indexOf(QLatin1Char('|'));
  if (auto* action = frmMain.findChild<QAction*>(QStringLiteral("CSVReport1"))) action->trigger();
  AnswerNextFileDialog(argument.left(bar));
  frmCsvReport.SpeedButton1Click();
  AnswerNextFileDialog(argument.mid(bar + 1));
  frmCsvReport.SpeedButton2Click();
  if (end == TBatchEnd::CloseMainWindowDuringRun) {
    QTimer::singleShot(0, &frmMain, [&frmMain] { frmMain.close(); });
  }
  frmCsvReport.SpeedButton3Click();
  if (end == TBatchEnd::CloseDialog) frmCsvReport.SpeedButton4Click();
}

void RunStep(TfrmMain& frmMain, TfrmCsvReport& frmCsvReport, const QString& step) {
  const qsizetype colon = step.indexOf(QLatin1Char(':'));
  const QString command = step.left(colon);
  const QString argument = colon < 0 ? QString() : step.mid(colon + 1);
  if (command == QLatin1String("open")) {
    frmMain.OpenPDFFile(QFile::encodeName(argument).toStdString());
  } else if (command == QLatin1String("action")) {
    if (auto* action = frmMain.findChild<QAction*>(argument)) action->trigger();
  } else if (command == QLatin1String("batch")) {
    RunBatch(frmMain, frmCsvReport, argument, TBatchEnd::CloseDialog);
  } else if (command == QLatin1String("batchclose")) {
    RunBatch(frmMain, frmCsvReport, argument, TBatchEnd::CloseMainWindowDuringRun);
  } else if (command == QLatin1String("close")) {
    frmMain.close();
  } else {
    Report(QStringLiteral("test script: unknown step ") + step);
  }
}

}  // namespace

void StartTestScript(TfrmMain& frmMain, TfrmCsvReport& frmCsvReport) {
  const QString script = Environment("FOLIOSCOPE_TEST_SCRIPT");
  if (script.isEmpty()) return;
  QTimer::singleShot(0, &frmMain, [&frmMain, &frmCsvReport, script] {
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      RunStep(frmMain, frmCsvReport, step);
  });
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

void StartTestScript(TfrmMain&, TfrmCsvReport&) {}
void LeakBlocksForTest() {}
void StartEndingThreadForTest() {}
void StartSlowPooledThreadForTest() {}
void CloseMessageBoxesForTest() {}

}  // namespace folioscope

#endif
