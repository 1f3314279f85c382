// The desktop program. Start-up: the allocation accounting is in force from the first
// allocation of the process (GlobalNew.cpp, MemCheckFinal.cpp); then the application object,
// its name, the toolkit's texts in Japanese, and the three windows in the order main window,
// progress window, CSV report dialog, the last two hidden. The event loop runs until the main
// window closes; the windows, the translation and the application object are destroyed in the
// reverse order, and the accounting's final check runs after everything else has shut down.
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/DisplayProbe.h"
#include "app/LeakWarning.h"
#include "app/MainWindowLoss.h"
#include "app/MemCheck.h"
#include "app/TestHooks.h"
#include "ui/Icons.h"
#include "ui/frm_CsvReport.h"
#include "ui/frm_Main.h"
#include "ui/frm_Prog.h"

namespace folioscope {
namespace {

// The name the toolkit gives the workers of its thread pools, and how long they may take to end.
constexpr char kPooledThreadName[] = "Thread (pooled)";
constexpr int32_t kPooledThreadsEndingMs = 5000;

// Without a reachable display the toolkit could only abort; the command-line program serves
// instead, after one line that says why.
int RunCommandLineHelp(TDisplayState state) {
  std::fputs(NoDisplayMessage(state).c_str(), stderr);
  std::fflush(stderr);
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string cli = (self.parent_path() / "folioscope-cli").string();
  execl(cli.c_str(), "folioscope-cli", "--help", static_cast<char*>(nullptr));
  std::perror(cli.c_str());
  return 1;
}

// The toolkit's accessibility is created on its first use and, on platforms without one of
// their own (offscreen, minimal, framebuffer), held until the process ends and never
// released: its blocks are the toolkit's, not the program's, and are left out of the count.
void CreateToolkitAccessibility() {
  TKeptBlocksScope kept;
  QAccessible::isActive();
}

// Closing the main window ends the program, also while the other windows are shown. A batch
// run going on then is stopped by the CSV report dialog (it sees the main window close) and
// ends on its own thread, writing what it gathered: the program ends once it has.
class TQuitOnMainWindowClose : public QObject {
 public:
  TQuitOnMainWindowClose(QWidget& mainWindow, TfrmCsvReport& csvReport)
      : QObject(&mainWindow), window_(mainWindow), csvReport_(csvReport) {
    mainWindow.installEventFilter(this);
    connect(&csvReport, &TfrmCsvReport::runEnded, this, [this] { QuitWhenClosed(); },
            Qt::QueuedConnection);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Whether the close was accepted is known only after the window has handled it.
    if (watched == &window_ && event->type() == QEvent::Close) {
      QMetaObject::invokeMethod(this, [this] { QuitWhenClosed(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // exit, not quit: quit asks every window to close first and gives up when one refuses (the
  // CSV report dialog does while its run goes on), which left the process running without a
  // window. exit also ends the event loops of dialogs open at the time.
  void QuitWhenClosed() {
    if (!window_.isVisible() && !csvReport_.Running()) QCoreApplication::exit(0);
  }

  QWidget& window_;
  TfrmCsvReport& csvReport_;
};

// The toolkit's own texts (the file dialogs' labels and buttons, the message boxes' buttons)
// in Japanese, like the program's own; without the catalogue they stay in English.
void InstallToolkitTranslation(QTranslator& translator) {
  if (translator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&translator);
  }
}

// The file named on the command line (a file manager's "Open with" names it so) is opened as
// a drop of it would be; of several, the first, as of a drop. The toolkit has taken its own
// options out of the arguments by now.
void OpenCommandLineFile(TfrmMain& frmMain, int argc, char* argv[]) {
  if (argc < 2) return;
  const std::string name = argv[1];
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) {
    std::fprintf(stderr, "folioscope: %s is not a file; it is ignored.\n", name.c_str());
    return;
  }
  frmMain.DropFile(name);
}

int RunApplication(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Folioscope"));
  // Declared after the application object, so removed and released before it goes.
  QTranslator toolkitTranslation;
  InstallToolkitTranslation(toolkitTranslation);
  QApplication::setWindowIcon(ApplicationIcon());
  CreateToolkitAccessibility();
  CloseMessageBoxesForTest();
  LeakBlocksForTest();
  StartEndingThreadForTest();
  StartSlowPooledThreadForTest();

  TfrmMain frmMain;
  TfrmProg frmProg;
  TfrmCsvReport frmCsvReport(frmMain, frmProg);
  new TQuitOnMainWindowClose(frmMain, frmCsvReport);
  frmMain.show();
  const TMainWindowLossWatch lossWatch(frmMain);
  OpenCommandLineFile(frmMain, argc, argv);
  StartTestScript(frmMain, frmProg, frmCsvReport);
  return application.exec();
}

}  // namespace
}  // namespace folioscope

int main(int argc, char* argv[]) {
  using namespace folioscope;
  if (IsLeakWarningProcess(argc, argv)) return RunLeakWarningProcess(argc, argv);
  const TDisplayState display = ProbeDisplay();
  if (display != TDisplayState::Available) return RunCommandLineHelp(display);
  const int exitCode = RunApplication(argc, argv);
  // The application object ended the toolkit's thread pools (painting hands large fills to
  // one): their workers were joined, but each releases its thread data (a counted block) in
  // its own thread-exit handler, a moment later. Once main returns, the toolkit's exit handlers
  // delete the key those handlers hang on, and a worker not yet gone would keep its block for
  // ever: now and then a clean session reported "1". So the workers are let go first.
  WaitUntilNoThreadNamed(kPooledThreadName, kPooledThreadsEndingMs);
  return exitCode;
}
