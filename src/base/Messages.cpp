#include "base/Messages.h"

#include "base/CodePage932.h"

namespace folioscope {

std::string MessageText(TMessage message, std::string_view argument) {
  std::string text = Utf8ToCp932(kMessageTexts[static_cast<size_t>(message)].utf8);
  // The argument goes in after the conversion: a path's bytes are already the user's text.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

}  // namespace folioscope
