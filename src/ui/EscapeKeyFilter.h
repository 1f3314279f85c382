// The Escape key as the batch run's stop request: an event filter on the application signals
// every press of Escape anywhere in the application, once per press, and lets the event go on
// as usual.
#pragma once

#include <QObject>

namespace folioscope {

class TEscapeKeyFilter : public QObject {
  Q_OBJECT

 public:
  explicit TEscapeKeyFilter(QObject* parent = nullptr);

 signals:
  // Escape was pressed (a key held down counts once).
  void escapePressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool inPress_ = false;  // this press was signalled; cleared once its delivery is over
};

// Installs the filter on the running application once (the application owns it) and gives it.
TEscapeKeyFilter& InstallEscapeKeyFilter();

}  // namespace folioscope
