/*
 * Turns a caught exception into an error box shown through the replaceable message box service.
 */
#include "ui/ErrorHandler.h"

#include <QApplication>

#include "base/Errors.h"
#include "ui/MessageBox.h"

namespace folioscope {

std::string ApplicationErrorText(const std::string& message) {
  // Unsigned compare: "Failed" ends in 'd' and gets a period; a trailing '!' (below '.') or '.'
  // gets none; any byte of 0x80 or above gets one.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

void ShowApplicationError(const std::exception& e, QWidget* owner) {
  const auto* ours = dynamic_cast<const Exception*>(&e);
  const std::string message = ours != nullptr ? ours->Message() : std::string(e.what());
  MessageBoxes().Show(owner != nullptr ? owner : QApplication::activeWindow(), ApplicationErrorText(message), "Folioscope",
                      TMsgIcon::Error);
}

}  // namespace folioscope
