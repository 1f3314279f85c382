#include "ui/EscapeKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace folioscope {

TEscapeKeyFilter::TEscapeKeyFilter(QObject* parent) : QObject(parent) {}

bool TEscapeKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  // A key that a shortcut takes arrives as ShortcutOverride only, so both count. One press
  // reaches the filter several times (the override, the window, the focus widget and each
  // parent it is passed on to), all while it is delivered: the first signals, the others are
  // the same press until the event loop comes round again.
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && !inPress_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
      inPress_ = true;
      QMetaObject::invokeMethod(this, [this] { inPress_ = false; }, Qt::QueuedConnection);
      emit escapePressed();
    }
  }
  return QObject::eventFilter(watched, event);
}

TEscapeKeyFilter& InstallEscapeKeyFilter() {
  static QPointer<TEscapeKeyFilter> filter;
  if (filter.isNull()) {
    filter = new TEscapeKeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
  }
  return *filter;
}

}  // namespace folioscope
