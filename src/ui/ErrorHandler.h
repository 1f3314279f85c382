// The application's top-level handler. Qt cannot carry a C++ exception through its event loop,
// so every handler whose failure belongs to the user runs its body through RunGuarded; cleanup
// that must happen first (cursor, enabled state) is done by RAII guards inside the body.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace folioscope {

// Shows the failure's message (Exception::Message() for ours, what() otherwise, code page 932)
// in an error box titled "Folioscope"; a "." is appended when the message's last byte is
// greater than "." as an unsigned byte (so a message ending in a double-byte character gets one).
void ShowApplicationError(const std::exception& e);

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

}  // namespace folioscope
