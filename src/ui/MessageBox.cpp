/*
 * Supplies the message box service: MessageBoxes hands out the one set through SetMessageBoxes, or
 * a file-scope default built on QMessageBox and QApplication::beep while none is set.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "ui/UiText.h"

namespace folioscope {
namespace {

QMessageBox::Icon QtIcon(TMsgIcon icon) {
  switch (icon) {
    case TMsgIcon::Error:
      return QMessageBox::Critical;
    case TMsgIcon::Warning:
      return QMessageBox::Warning;
    case TMsgIcon::Information:
      // Information, and any value outside the enum, reach the Information icon after the switch.
      break;
  }
  return QMessageBox::Information;
}

class TQtMessageBoxes : public TMessageBoxService {
 public:
  void Show(QWidget* owner, const std::string& text, const std::string& caption,
            TMsgIcon icon) override {
    // One OK button only; exec blocks until the user closes the box.
    QMessageBox box(QtIcon(icon), FromCp932(caption), FromCp932(text), QMessageBox::Ok, owner);
    box.exec();
  }
  void Beep() override { QApplication::beep(); }
};

TQtMessageBoxes defaultService;
TMessageBoxService* currentService = nullptr;

}  // namespace

TMessageBoxService& MessageBoxes() {
  return currentService != nullptr ? *currentService : defaultService;
}

void SetMessageBoxes(TMessageBoxService* service) { currentService = service; }

}  // namespace folioscope
