#include "base/Messages.h"

#include <array>
#include <iterator>

#include "base/CodePage932.h"

namespace folioscope {

namespace {

constexpr size_t kMessageCount = std::size(kMessageTexts);

// Every text converted once, at the first message asked for: a batch run refuses thousands of
// files with the same few texts, and the conversion costs far more than the copy.
const std::array<std::string, kMessageCount>& ConvertedTexts() {
  static const std::array<std::string, kMessageCount> texts = [] {
    std::array<std::string, kMessageCount> converted;
    for (size_t i = 0; i < kMessageCount; ++i) converted[i] = Utf8ToCp932(kMessageTexts[i].utf8);
    return converted;
  }();
  return texts;
}

}  // namespace

std::string MessageText(TMessage message, std::string_view argument) {
  std::string text = ConvertedTexts()[static_cast<size_t>(message)];
  // The argument goes in after the conversion: a path's bytes are already the user's text.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

}  // namespace folioscope
