// The Escape key as the batch run asks for it: pressed anywhere in the application since the
// run last asked. An event filter on the application notes every Escape press (it lets the
// event go on as usual) until the next query.
#pragma once

#include <QObject>

namespace folioscope {

class TEscapeKeyFilter : public QObject {
  Q_OBJECT

 public:
  explicit TEscapeKeyFilter(QObject* parent = nullptr);

  // True when Escape was pressed since the previous call; the note is cleared.
  bool TakePressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool pressed_ = false;
};

// Installs the filter on the running application once (the application owns it) and gives it.
TEscapeKeyFilter& InstallEscapeKeyFilter();

// Whether Escape was pressed anywhere in the application since the previous query; false
// while no filter is installed.
bool EscapeKeyPressed();

}  // namespace folioscope
