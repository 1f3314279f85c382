// The message boxes and the beep of the program, behind a small interface that tests replace.
#pragma once

#include <string>

class QWidget;

namespace folioscope {

enum class TMsgIcon { Error, Warning, Information };

class TMessageBoxService {
 public:
  virtual ~TMessageBoxService() = default;
  // A modal box owned by `owner` (may be null) with one OK button; `text` and `caption` are
  // code page 932. Returns when the user has closed it.
  virtual void Show(QWidget* owner, const std::string& text, const std::string& caption,
                    TMsgIcon icon) = 0;
  // The system's default beep.
  virtual void Beep() = 0;
};

// The service in use: the one set last, or the QMessageBox / QApplication::beep default.
TMessageBoxService& MessageBoxes();

// Replaces the service (not owned); nullptr restores the default.
void SetMessageBoxes(TMessageBoxService* service);

}  // namespace folioscope
