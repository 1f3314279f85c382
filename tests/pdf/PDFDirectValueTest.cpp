/*
 * Checks that the direct value reader turns PDF object text into a value tree and leaves the
 * stream just past that value. Show renders a tree as one canonical string, and each case compares
 * against it. The parameterized suite runs every TReadCase through a memory stream and through
 * windowed streams of several sizes. It also checks that SkipDirectValue stops where reading does.
 * Other tests cover dictionary lookup, inputs that must fail, and the depth and value limits.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/Stream.h"
#include "pdf/PDFDirectValue.h"
#include "WindowedStream.h"

namespace folioscope {
namespace {

using namespace std::string_literals;

// A canonical text of a value tree: strings as hex so every byte shows.
std::string Show(const TDirectValue& v) {
  // Each string byte is printed as two lowercase hex digits, so a zero byte or line end stays
  // visible.
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  switch (v.Type) {
    case TDirectType::Null: return "null";
    // A boolean keeps its truth in the Integer field, and any nonzero value shows as true.
    case TDirectType::Boolean: return v.Integer ? "true" : "false";
    case TDirectType::Integer: return std::to_string(v.Integer);
    // A real keeps its source spelling, so ".5" and "-2." show as written, while "+7" became the
    // integer 7.
    case TDirectType::Real: return "real:" + v.Text;
    case TDirectType::Name: return v.Text;
    case TDirectType::Reference:
      return std::to_string(v.Integer) + " " + std::to_string(v.Generation) + " R";
    case TDirectType::String:
      out = "<";
      for (unsigned char c : v.Text) {
        // The high nibble comes first, so 'a' (0x61) gives "61".
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      return out + ">";
    case TDirectType::Array:
      out = "[";
      // Output longer than the bare "[" means an item is already there, so a space goes only
      // between items: "[1", then "[1 2".
      for (const auto& item : v.Items) out += (out.size() > 1 ? " " : "") + Show(item);
      return out + "]";
    case TDirectType::Dictionary:
      out = "<<";
      // Every entry gets a leading space, so an empty dictionary shows as "<< >>", as
      // EmptyContainers expects.
      for (const auto& entry : v.Entries) out += " " + entry.Key + " " + Show(entry.Value);
      return out + " >>";
  }
  // Reached only for a Type value outside the listed cases.
  return "?";
}

struct TReadCase {
  const char* name;
  std::string input;
  std::string shown;
  // For "12 0 obj" this is 2: the reader looks past the 12 for a reference but leaves the position
  // right after the integer.
  int64_t endPosition;  // where the stream is left
};

// Test names carry the case; the bytes need not be printed.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.name; }

class DirectValueReads : public ::testing::TestWithParam<TReadCase> {};

TEST_P(DirectValueReads, GivesTheTreeAndStopsJustAfterTheValue) {
  const TReadCase& c = GetParam();
  TMemoryStream stream(c.input);
  TDirectValue value;
  // The raw input is streamed into the failure message.
  ASSERT_TRUE(ReadDirectValue(stream, value)) << c.input;
  EXPECT_EQ(Show(value), c.shown);
  // Bytes after the value are not consumed, for example the "stream" keyword after the xref
  // dictionary.
  EXPECT_EQ(stream.Position(), c.endPosition);
}

// The reader takes words and references from the bytes a stream holds in one go where it can:
// with the held bytes ending anywhere (a window of one byte ends them everywhere), the tree and
// the place it stops are the same. Skipping the value accepts it and stops there too.
TEST_P(DirectValueReads, GivesTheSameWhereverTheHeldBytesEnd) {
  const TReadCase& c = GetParam();
  for (size_t window = 1; window <= 9; ++window) {
    SCOPED_TRACE(window);
    test::WindowedStream stream(c.input, window);
    TDirectValue value;
    ASSERT_TRUE(ReadDirectValue(stream, value));
    EXPECT_EQ(Show(value), c.shown);
    EXPECT_EQ(stream.Position(), c.endPosition);
    // A fresh stream, so skipping starts at offset 0 whatever reading did.
    test::WindowedStream skipped(c.input, window);
    EXPECT_TRUE(SkipDirectValue(skipped));
    EXPECT_EQ(skipped.Position(), c.endPosition);
  }
}

// The lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectValueReads,
    ::testing::Values(
        TReadCase{"XrefStreamDictionary",
                  "<</Type/XRef/W[1 2 1]/Index[0 5 10 2]/Size 12/Root 1 0 R/Prev 1234>>stream",
                  "<< /Type /XRef /W [1 2 1] /Index [0 5 10 2] /Size 12 /Root 1 0 R /Prev 1234 >>",
                  68},
        TReadCase{"EveryBlankAndComments",
                  "\t\f\0 %c\r\n<<\t/A%x\n[\0true false null]\r\n>>"s,
                  "<< /A [true false null] >>", 38},
        TReadCase{"NumbersOfEveryForm", "[-5 +7 .5 -2. 3.25 9223372036854775807 9223372036854775808 -9223372036854775808]",
                  "[-5 7 real:.5 real:-2. real:3.25 9223372036854775807 real:9223372036854775808 "
                  "-9223372036854775808]",
                  80},
        TReadCase{"ReferencesOnlyWhereNGRStands", "[1 0 R 2 0 3 4 R 5]", "[1 0 R 2 0 3 4 R 5]", 19},
        TReadCase{"ReferencesWithCommentsSignsAndLongGenerations",
                  "[1 %c\n 0 R 2 +0 R 3 -0\tR 4 0 /R 6 007 R 8 0 R%x\n 9 1234567890123456789 R]",
                  "[1 0 R 2 0 R 3 0 R 4 0 /R 6 7 R 8 0 R 9 1234567890123456789 R]", 73},
        TReadCase{"IntegerBeforeObjKeywordStaysAnInteger", "12 0 obj", "12", 2},
        TReadCase{"NameEscapesDecoded", "/A#20B#2f#zz/Next", "/A B/#zz", 12},
        TReadCase{"LiteralStringCountsParensAndDecodesEscapes",
                  "(a(b)c\\)\\(\\n\\r\\t\\b\\f\\\\\\101\\0053\\7x\\q\\\r\nd\r\ne\rf)",
                  "<61286229632928" "0a0d09080c5c" "41" "0533" "0778" "71" "64" "0a65" "0a66>", 46},
        TReadCase{"HexStringBlanksAndOddDigit", "< 4a 6B\n7 >", "<4a6b70>", 11},
        TReadCase{"EmptyContainers", "<<>>[]()<>", "<< >>", 4},
        TReadCase{"RepeatedKeyKeptInOrder", "<< /A 1 /A 2 >>", "<< /A 1 /A 2 >>", 15},
        // Plain values, which are read from the held bytes in one pass when they stand there
        // whole: what the lexer gives, up to the digits too many for a 64-bit integer.
        TReadCase{"DestinationDictionary", "<< /D [3 0 R /XYZ 72 800 null] >>\nendobj",
                  "<< /D [3 0 R /XYZ 72 800 null] >>", 33},
        TReadCase{"DigitsOfEveryLength",
                  "[007 123456789012345678 1234567890123456789 99999999999999999999 0]",
                  "[7 123456789012345678 1234567890123456789 real:99999999999999999999 0]", 67},
        TReadCase{"NestedParenthesesInAString", "(a(b(c))d)/N", "<6128622863292964>", 10},
        TReadCase{"ReferenceWhoseGenerationHasEighteenDigits", "[5 123456789012345678 R 6 0 R]",
                  "[5 123456789012345678 R 6 0 R]", 30}),
    [](const auto& info) { return std::string(info.param.name); });

// The dictionary holds /A twice, and Find returns the later value, 2. FindInteger fails on a value
// out of the given range or not an integer, and leaves its output as it was.
TEST(DirectValue, FindGivesTheLastOfARepeatedKeyAndChecksIntegerRanges) {
  TMemoryStream stream("<< /A 1 /B /X /A 2 /Big 4294967296 >>");
  TDirectValue dict;
  ASSERT_TRUE(ReadDirectValue(stream, dict));
  ASSERT_NE(dict.Find("/A"), nullptr);
  EXPECT_EQ(dict.Find("/A")->Integer, 2);
  EXPECT_EQ(dict.Find("/C"), nullptr);
  EXPECT_TRUE(dict.Find("/B")->IsName("/X"));
  int64_t value = -7;
  // 4294967296 is above INT32_MAX, so this fails; the next line fails because /B is a name.
  EXPECT_FALSE(dict.FindInteger("/Big", 0, INT32_MAX, value));
  EXPECT_FALSE(dict.FindInteger("/B", 0, 10, value));
  // Neither failed lookup wrote to value.
  EXPECT_EQ(value, -7);
  EXPECT_TRUE(dict.FindInteger("/Big", 0, INT64_MAX, value));
  EXPECT_EQ(value, 4294967296);
  // Find on a value that is not a dictionary gives nullptr rather than failing.
  EXPECT_EQ(dict.Find("/A")->Find("/A"), nullptr);  // not a dictionary
}

TEST(DirectValue, SyntaxErrorsAndTheEndGiveFalse) {
  // Each input fails for both the reader and the skipper: empty input, a comment alone, a key
  // without a value, unclosed or mismatched containers, or stray closers and keywords. In "[1 0 R
  // R]" and "[-1 0 R]" an R is left standing alone, as in "R".
  for (const char* input : {"", "   % only a comment", "<< /A >>", "<< 1 2 >>", "[1 2", "(abc",
                            "(a\\", "<12x>", "<12", "]", ">>", "R", "<< /A 1 ]", "[1 >>", "{",
                            ")", "> ", "stream", "[1 0 R R]", "[-1 0 R]"}) {
    TMemoryStream stream(input);
    TDirectValue value;
    EXPECT_FALSE(ReadDirectValue(stream, value)) << input;
    // A separate stream, so skipping sees the input from its start.
    TMemoryStream skipped(input);
    EXPECT_FALSE(SkipDirectValue(skipped)) << input;
  }
}

TEST(DirectValue, NestingDepthAndTheValueLimitHold) {
  // nested(3) gives "[[[]]]".
  const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  TDirectValue value;
  TMemoryStream deepest(nested(kDirectValueDepth));
  ASSERT_TRUE(ReadDirectValue(deepest, value));
  // A tree exactly kDirectValueDepth levels deep is read whole, two bytes per level.
  EXPECT_EQ(deepest.Position(), 2 * static_cast<int64_t>(kDirectValueDepth));
  TMemoryStream tooDeep(nested(kDirectValueDepth + 1));
  EXPECT_FALSE(ReadDirectValue(tooDeep, value));

  // Each item, key and value counts towards the limit.
  TMemoryStream five("[1 2 3 4]");
  EXPECT_TRUE(ReadDirectValue(five, value, 6));
  // Rewinding lets the stricter limit see the same four-item array.
  five.SetPosition(0);
  EXPECT_FALSE(ReadDirectValue(five, value, 5));
}

}  // namespace
}  // namespace folioscope
