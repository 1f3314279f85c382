// Whether the desktop program can open a window at all, asked before the toolkit is started:
// the toolkit ends the process with an abort when its window system cannot be reached, where
// the program would rather say so in one line and show the command-line program's help.
#pragma once

#include <string>

namespace folioscope {

enum class TDisplayState {
  Available,    // a window system to use, or a platform the toolkit was told to use
  NotSet,       // neither DISPLAY nor WAYLAND_DISPLAY is set
  Unreachable,  // DISPLAY is set, but no X server answers there (or it refuses us)
};

// Looks at QT_QPA_PLATFORM, WAYLAND_DISPLAY and DISPLAY. A platform named in QT_QPA_PLATFORM
// other than X ("offscreen", "wayland", ...) and a set WAYLAND_DISPLAY are taken as they are;
// otherwise the toolkit would use X, and a connection to the X server named by DISPLAY is
// opened and closed again to learn whether it answers.
TDisplayState ProbeDisplay();

// The one line (ending in a line break) that says why the command-line help is shown instead.
std::string NoDisplayMessage(TDisplayState state);

}  // namespace folioscope
