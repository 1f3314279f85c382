/*
 * Centres a window once on the primary screen's available area, through a flag its caller keeps
 * for that window.
 */
#include "ui/CentreOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace folioscope {

void CentreOnFirstShow(QWidget& window, bool& placed) {
  if (placed) return;
  placed = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace folioscope
