/*
 * Decides, before the toolkit starts, whether a window can be opened: a forced platform or a set
 * WAYLAND_DISPLAY is taken as it is, and a real connection to DISPLAY is tried only when X would
 * be used. NoDisplayMessage turns a failed result into the line printed instead.
 */
#include "app/DisplayProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace folioscope {
namespace {

// An empty variable counts as unset, so DISPLAY= behaves like no DISPLAY at all.
const char* SetValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The connection the toolkit's X platform would open: the same library, the same display name.
bool XServerAnswers(const char* display) {
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);  // also frees the error object of a failed connect
  return answers;
}

}  // namespace

TDisplayState ProbeDisplay() {
  const char* platform = SetValue("QT_QPA_PLATFORM");
  // For example QT_QPA_PLATFORM=offscreen gives Available with no probe; only "xcb" or an unset
  // variable goes on.
  if (platform != nullptr && std::strcmp(platform, "xcb") != 0) return TDisplayState::Available;
  if (platform == nullptr && SetValue("WAYLAND_DISPLAY") != nullptr) return TDisplayState::Available;
  const char* display = SetValue("DISPLAY");
  if (display == nullptr) return TDisplayState::NotSet;
  return XServerAnswers(display) ? TDisplayState::Available : TDisplayState::Unreachable;
}

std::string NoDisplayMessage(TDisplayState state) {
  std::string reason;
  if (state == TDisplayState::Unreachable) {
    reason = "the display ";
    // Relies on DISPLAY being set, as it is whenever ProbeDisplay gave Unreachable.
    reason += SetValue("DISPLAY");
    reason += " cannot be reached";
  } else {
    reason = "no display is available (DISPLAY and WAYLAND_DISPLAY are not set)";
  }
  return "folioscope: " + reason + "; showing the help of folioscope-cli instead.\n";
}

}  // namespace folioscope
