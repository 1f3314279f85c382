// The regional formats and the clock the report and the batch run use. The program uses the
// Japanese defaults everywhere, whatever the process locale: thousands separator ",", short
// date "yyyy/MM/dd", long time "H:mm:ss".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace folioscope {

// The value in decimal with "," between groups of three digits ("#,##0"): 999 gives "999",
// 1234567 gives "1,234,567", -1234 gives "-1,234".
std::string FormatThousands(int64_t value);

// "yyyy/MM/dd H:mm:ss" of a broken-down local time (hours without a leading zero).
std::string FormatLogTimestamp(const std::tm& localTime);
// The same for the local time now.
std::string FormatLogTimestamp();

// Milliseconds of a steady clock as an unsigned 32-bit count (it wraps after about 49.7
// days); only differences between two readings mean anything.
uint32_t GetTickCount();

}  // namespace folioscope
