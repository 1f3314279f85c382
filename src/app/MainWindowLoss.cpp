#include "app/MainWindowLoss.h"

#include <xcb/xcb.h>

#include <QCoreApplication>

namespace folioscope {

TMainWindowLossWatch::TMainWindowLossWatch(QWidget& mainWindow)
    : window_(&mainWindow), nativeWindow_(mainWindow.winId()) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TMainWindowLossWatch::~TMainWindowLossWatch() {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool TMainWindowLossWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                             qintptr* /*result*/) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // Only the server's own report counts: another client may send a DestroyNotify of its
  // making (the high bit marks such an event), and the window is still there then.
  if (event->response_type != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  if (destroyed->window != nativeWindow_ || window_.isNull()) return false;
  // Closed once the toolkit has finished with this event: the close runs handlers that may
  // open windows and run events of their own.
  QMetaObject::invokeMethod(
      window_.data(), [window = window_] { if (!window.isNull()) window->close(); },
      Qt::QueuedConnection);
  return false;
}

}  // namespace folioscope
