// The leak warning box. The final check of the accounting runs when the toolkit is gone, so the
// box is shown by a fresh process of this executable started for that purpose alone
// (`folioscope --leak-warning COUNT`); the ending process waits until the user has closed it.
#pragma once

#include <cstdint>

namespace folioscope {

// The switch of the box process.
inline constexpr char kLeakWarningSwitch[] = "--leak-warning";

// True when the command line asks for the box process.
bool IsLeakWarningProcess(int argc, char* argv[]);

// The box process: a warning box with no owner, the text "<count> 回メモリーを解放し忘れています"
// and the caption "メモリーリークエラー", one OK button. Its own allocations are not accounted.
int RunLeakWarningProcess(int argc, char* argv[]);

// Starts the box process for `count` and waits for it. Uses the C library only (it runs
// after every other module has shut down). Where no process can be started, the text goes to
// standard error instead.
void ShowLeakWarning(int32_t count);

}  // namespace folioscope
