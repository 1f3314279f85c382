// The main window taken away without being asked. Another X client may destroy the window
// (`xdotool windowclose`, a window manager's forced close, a session tool): the X server
// removes it and tells the program only with a DestroyNotify event. The toolkit's X platform
// does nothing with that event for its own windows, so the window would stay open as far as
// the program knows, with nothing left on the screen to close: the process would never end.
// The watch sees the event and closes the main window as the program's own close does (the
// placement is saved, a run in progress is stopped and writes what it gathered, the program
// ends).
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

namespace folioscope {

class TMainWindowLossWatch final : public QAbstractNativeEventFilter {
 public:
  // Watches `mainWindow`, whose native window must exist (it has been shown). Installs itself
  // on the application; only the X platform gives it anything to see.
  explicit TMainWindowLossWatch(QWidget& mainWindow);
  ~TMainWindowLossWatch() override;
  TMainWindowLossWatch(const TMainWindowLossWatch&) = delete;
  TMainWindowLossWatch& operator=(const TMainWindowLossWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
  WId nativeWindow_;
};

}  // namespace folioscope
