// The 16 x 16 pictures of the batch dialog's buttons, drawn in code on a transparent ground.
#pragma once

#include <QIcon>

namespace folioscope {

// An open yellow folder with a green arrow: the two choose buttons.
QIcon ChooseGlyph();
// A blue arrow bent like the return key: the run button.
QIcon RunGlyph();
// A red cross: the cancel button.
QIcon CancelGlyph();

}  // namespace folioscope
