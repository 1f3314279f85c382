// Placing the program's dialogs: centred on the screen the first time they are shown.
#pragma once

class QWidget;

namespace folioscope {

// Call from the window's showEvent. The first call (`placed` false) centres `window` on the
// available area of the primary screen and sets `placed`; later calls leave the window where
// the user put it.
void CentreOnFirstShow(QWidget& window, bool& placed);

}  // namespace folioscope
