#include "report/Regional.h"

#include <chrono>
#include <cstdio>

namespace folioscope {

std::string FormatThousands(int64_t value) {
  // The magnitude as unsigned, so that the most negative value has one too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3 + 1);
  if (value < 0) text += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string FormatLogTimestamp(const std::tm& localTime) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %d:%02d:%02d", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  return text;
}

std::string FormatLogTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm localTime{};
  localtime_r(&now, &localTime);
  return FormatLogTimestamp(localTime);
}

uint32_t GetTickCount() {
  const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // Only the low 32 bits are kept: the count wraps like the system tick it stands for.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

}  // namespace folioscope
