/*
 * Checks three regional helpers against fixed values. FormatThousands must group digits in threes
 * and keep a leading minus sign. FormatLogTimestamp must print a std::tm as year/month/day with
 * zero-padded fields but an unpadded hour. GetTickCount must advance in milliseconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "report/Regional.h"

namespace folioscope {
namespace {

TEST(Regional, ThousandsSeparatorGroupsByThree) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {999999, "999,999"},
      {1234567, "1,234,567"},
      {-999, "-999"},
      {-1234, "-1,234"},
      {2147483647, "2,147,483,647"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  // The last case, the int64_t minimum, has no positive counterpart in int64_t, so it exercises
  // grouping at the very edge of the range. Streaming c.value into the message names the case that
  // failed.
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.value), c.text) << c.value;
}

TEST(Regional, LogTimestampHasAShortDateAndAnUnpaddedHour) {
  std::tm early{};
  early.tm_year = 2003 - 1900;
  // tm_mon counts from 0 and tm_year from 1900, so these fields print as 2003/04/05.
  early.tm_mon = 3;
  early.tm_mday = 5;
  early.tm_hour = 6;
  early.tm_min = 7;
  early.tm_sec = 8;
  EXPECT_EQ(FormatLogTimestamp(early), "2003/04/05 6:07:08");
  std::tm late = early;
  late.tm_year = 2024 - 1900;
  late.tm_mon = 11;
  late.tm_mday = 31;
  late.tm_hour = 23;
  late.tm_min = 59;
  late.tm_sec = 0;
  EXPECT_EQ(FormatLogTimestamp(late), "2024/12/31 23:59:00");
}

TEST(Regional, TickCountsMilliseconds) {
  const uint32_t start = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Unsigned 32-bit subtraction still gives the right difference if the counter wraps between the
  // two reads.
  const uint32_t elapsed = GetTickCount() - start;
  // A lower bound only: a slow machine may take longer, never shorter.
  EXPECT_GE(elapsed, 30u);
  // A minute is far above any real delay, so this bound only catches a difference that is wrapped
  // or badly scaled.
  EXPECT_LT(elapsed, 60000u);
}

}  // namespace
}  // namespace folioscope
