#include "ui/EscapeKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace folioscope {
namespace {

QPointer<TEscapeKeyFilter>& InstalledFilter() {
  static QPointer<TEscapeKeyFilter> filter;
  return filter;
}

}  // namespace

TEscapeKeyFilter::TEscapeKeyFilter(QObject* parent) : QObject(parent) {}

bool TEscapeKeyFilter::TakePressed() {
  const bool pressed = pressed_;
  pressed_ = false;
  return pressed;
}

bool TEscapeKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  // A key that a shortcut takes arrives as ShortcutOverride only, so both count.
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) pressed_ = true;
  }
  return QObject::eventFilter(watched, event);
}

TEscapeKeyFilter& InstallEscapeKeyFilter() {
  QPointer<TEscapeKeyFilter>& filter = InstalledFilter();
  if (filter.isNull()) {
    filter = new TEscapeKeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
  }
  return *filter;
}

bool EscapeKeyPressed() {
  QPointer<TEscapeKeyFilter>& filter = InstalledFilter();
  return !filter.isNull() && filter->TakePressed();
}

}  // namespace folioscope
