/*
 * The ending process spawns this executable with the switch and the count and waits for it; the
 * child stops the accounting, parses the count and shows one box through the toolkit.
 */
#include "app/LeakWarning.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstring>
#include <string>

#include "app/MemCheck.h"
#include "app/TestHooks.h"
#include "base/CodePage932.h"
#include "base/Convert.h"
#include "ui/MessageBox.h"

extern char** environ;

namespace folioscope {

bool IsLeakWarningProcess(int argc, char* argv[]) {
  // Exactly program, switch and count; any other number of arguments is an ordinary run.
  return argc == 3 && std::strcmp(argv[1], kLeakWarningSwitch) == 0;
}

int RunLeakWarningProcess(int argc, char* argv[]) {
  StopCounting();  // this process only shows the box; its own blocks are not the question
  int32_t count = 0;
  // A count that does not parse ends the process with status 2 before the toolkit starts.
  if (!TryStrToInt(argv[2], count)) return 2;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Folioscope"));
  CloseMessageBoxesForTest();
  MessageBoxes().Show(nullptr, LeakWarningText(count), LeakWarningCaption(), TMsgIcon::Warning);
  return 0;
}

void ShowLeakWarning(int32_t count) {
  const std::string number = IntToDecimal(count);
  char program[] = "/proc/self/exe";
  char name[] = "folioscope";
  // posix_spawn takes writable strings, so each argument is copied into an array of its own.
  char leakSwitch[sizeof kLeakWarningSwitch];
  std::memcpy(leakSwitch, kLeakWarningSwitch, sizeof kLeakWarningSwitch);
  std::string countArgument = number;
  char* arguments[] = {name, leakSwitch, countArgument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) == 0) {
    int status = 0;
    // The wait is retried when a signal interrupts it, so this process goes on only after the box
    // process has ended; its exit status is not looked at.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  // No process could be started: the warning still reaches the user who started the program.
  const std::string text = Cp932ToUtf8(LeakWarningText(count)) + "\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace folioscope
