// The application's top-level handler. Qt cannot carry a C++ exception through its event loop,
// so every handler whose failure belongs to the user runs its body through RunGuarded; cleanup
// that must happen first (cursor, enabled state) is done by RAII guards inside the body.
#pragma once

#include <exception>
#include <string>
#include <utility>

class QWidget;

namespace folioscope {

// Shows the failure's message (Exception::Message() for ours, what() otherwise, code page 932)
// in an error box titled "Folioscope"; a "." is appended when the message's last byte is
// greater than "." as an unsigned byte (so a message ending in a double-byte character gets one).
// The box opens over `owner`, the window whose command failed; without one, over the active
// window (none: centred on the screen).
void ShowApplicationError(const std::exception& e, QWidget* owner = nullptr);

// The text ShowApplicationError shows for `message`.
std::string ApplicationErrorText(const std::string& message);

// Runs f; a std::exception leaving it is shown by ShowApplicationError instead.
template <typename F>
void RunGuarded(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const std::exception& e) {
    ShowApplicationError(e);
  }
}

// The same for a command of `owner`: the box opens over that window. Which window is active
// when the failure is shown is not known (a progress window just hidden, activation still on
// its way from the window manager), and a box without a visible owner is centred on the screen.
template <typename F>
void RunGuarded(QWidget& owner, F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const std::exception& e) {
    ShowApplicationError(e, &owner);
  }
}

}  // namespace folioscope
