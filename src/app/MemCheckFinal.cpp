// When the accounting's final check runs. The check must see the count after everything else
// of the process has released what it holds: main's windows and the application object, the
// toolkit's and the standard library's static objects (their destructors are exit handlers of
// their own), thread-local objects and the loaded plugins.
//
// The C library runs exit handlers in the reverse order of their registration. This file puts
// a function into the executable's pre-initialisation array, which the dynamic loader calls
// before the initialisers of any shared library (so before any static object of the process is
// constructed and registers its destructor); that function registers the final check with no
// owning module, so that no module's finalisation runs it early. Being the first handler, the
// check is the last: it runs after the exit handlers of every static object, after the dynamic
// loader's finalisation of every module (registered when the program's start code runs, later
// than this) and before only the C library's own closing of its streams.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/LeakWarning.h"
#include "app/MemCheck.h"

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* module);

namespace {

constexpr int32_t kThreadsEndingMs = 5000;

void FinalCheck(void*) {
  // A process that stopped the accounting itself (the box process) has nothing to report.
  if (!folioscope::IsCounting()) return;
  // Threads still ending release their own blocks on the way out; the count is read once they
  // are gone. A thread that never ends (none of the toolkit's does) delays the exit by the
  // bound, and its blocks are then counted as they stand.
  folioscope::WaitUntilOnlyThread(kThreadsEndingMs);
  const int32_t live = folioscope::StopCounting();
#ifdef FOLIOSCOPE_TEST_HOOKS
  // FOLIOSCOPE_TEST_PRINT_COUNT: the count the check sees, for the tests that run the program.
  if (std::getenv("FOLIOSCOPE_TEST_PRINT_COUNT") != nullptr) {
    const std::string line = "live blocks at exit: " + folioscope::IntToDecimal(live) + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  }
#endif
  if (live > 0) folioscope::ShowLeakWarning(live);
}

void RegisterFinalCheck(int, char**, char**) { __cxa_atexit(&FinalCheck, nullptr, nullptr); }

[[gnu::section(".preinit_array"), gnu::used]] void (*const registerFinalCheck)(int, char**, char**) =
    &RegisterFinalCheck;

}  // namespace
