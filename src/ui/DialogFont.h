// The font of the batch dialogs: the proportional Japanese Gothic at 12 pixels (IPA PGothic,
// metric-compatible with the face the windows were laid out for), with fallbacks.
#pragma once

#include <QFont>

namespace folioscope {

QFont DialogFont();

}  // namespace folioscope
