#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/Stream.h"
#include "pdf/PDFDirectValue.h"
#include "pdf/PDFModernState.h"

namespace folioscope {
namespace {

using namespace std::string_literals;

// The head read as any head is read: value by value, each read alone; nullopt when one of the
// first `count` is no integer.
std::optional<std::vector<int64_t>> ReadValueByValue(std::string_view head, size_t count) {
  TMemoryStream stream(head);
  std::vector<int64_t> numbers;
  for (size_t i = 0; i < count; ++i) {
    TDirectValue value;
    if (!ReadDirectValue(stream, value, 1) || !value.Is(TDirectType::Integer)) return std::nullopt;
    numbers.push_back(value.Integer);
  }
  return numbers;
}

struct THeadCase {
  const char* name;
  std::string head;
  size_t count;  // numbers asked for: twice the stream's /N
  bool plain;    // read at once; otherwise left to the value-by-value reading
};

void PrintTo(const THeadCase& c, std::ostream* os) { *os << c.name; }

class PlainStreamHead : public ::testing::TestWithParam<THeadCase> {};

// A head read at once gives exactly the numbers the value-by-value reading gives; any head that
// reading might read otherwise (signs, comments, references, long numbers, a number at the
// head's very end, too few numbers) is left to it.
TEST_P(PlainStreamHead, GivesWhatTheValueReaderGivesOrLeavesTheHeadToIt) {
  const THeadCase& c = GetParam();
  std::vector<int64_t> numbers;
  const bool plain = ReadPlainStreamHead(c.head, c.count, numbers);
  ASSERT_EQ(plain, c.plain);
  if (!plain) return;
  const std::optional<std::vector<int64_t>> expected = ReadValueByValue(c.head, c.count);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(numbers, *expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PlainStreamHead,
    ::testing::Values(
        THeadCase{"SpacesBetween", "1 0 2 15 3 40 ", 6, true},
        THeadCase{"LineEnds", "1 0\n2 15\r\n3 40\r", 6, true},
        THeadCase{"EveryWhiteSpaceByte", "1\t0\f2\0" "15\0"s, 4, true},
        THeadCase{"LeadingZeros", "001 000 02 0015 ", 4, true},
        THeadCase{"EighteenDigits", "123456789012345678 999999999999999999 ", 2, true},
        THeadCase{"MoreNumbersThanAsked", "1 0 2 15 3 40 ", 4, true},
        THeadCase{"NineteenDigits", "1234567890123456789 0 ", 2, false},
        THeadCase{"FewerNumbersThanAsked", "1 0 2 ", 4, false},
        THeadCase{"NumberAtTheHeadsEnd", "1 0 2 15", 4, false},
        THeadCase{"Reference", "1 0 R 2 15 ", 4, false},
        THeadCase{"Comment", "1 0 %c\n2 15 ", 4, false},
        THeadCase{"Sign", "+1 0 2 15 ", 4, false},
        THeadCase{"Real", "1.0 0 2 15 ", 4, false},
        THeadCase{"WordAfterThePairs", "1 0 2 15 R ", 4, false},
        THeadCase{"Empty", "", 0, false}),
    [](const ::testing::TestParamInfo<THeadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace folioscope
