// The checked decimal conversions at the edges of their ranges, where an overflow test that is
// off by one would let a wrapped number through or refuse the largest one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "base/Convert.h"

namespace folioscope {
namespace {

struct TInt64Case {
  std::string_view text;
  bool converts;
  int64_t value;
};

TEST(Convert, Int64AcceptsItsWholeRangeAndNothingBeyond) {
  const TInt64Case cases[] = {
      {"9223372036854775807", true, INT64_MAX},
      {"+9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"9223372036854775809", false, 0},
      {"9223372036854775810", false, 0},
      {"-9223372036854775808", true, INT64_MIN},
      {"-9223372036854775809", false, 0},
      {"-9223372036854775810", false, 0},
      {"92233720368547758070", false, 0},
      {"18446744073709551616", false, 0},  // wraps to 0 in 64 bits
      {"0000000000000000000009223372036854775807", true, INT64_MAX},
      {"0000012345", true, 12345},
      {"  42", true, 42},
      {std::string_view("42\0" "99", 5), true, 42},
      {"-", false, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"4294967296", true, int64_t{1} << 32},
  };
  for (const TInt64Case& c : cases) {
    int64_t value = -7;
    EXPECT_EQ(TryStrToInt64(c.text, value), c.converts) << c.text;
    if (c.converts) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(StrToInt64Def(c.text, -7), c.converts ? c.value : -7) << c.text;
  }
}

TEST(Convert, Int32RefusesWhatOnlySixtyFourBitsHold) {
  int32_t value = 0;
  EXPECT_TRUE(TryStrToInt("2147483647", value));
  EXPECT_EQ(value, INT32_MAX);
  EXPECT_TRUE(TryStrToInt("-2147483648", value));
  EXPECT_EQ(value, INT32_MIN);
  EXPECT_FALSE(TryStrToInt("2147483648", value));
  EXPECT_FALSE(TryStrToInt("-2147483649", value));
  EXPECT_EQ(StrToIntDef("9223372036854775807", -1), -1);
}

}  // namespace
}  // namespace folioscope
