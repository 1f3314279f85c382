#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Stream.h"
#include "pdf/PDFRect.h"
#include "pdf/PDFScanner.h"
#include "WindowedStream.h"

namespace folioscope {
namespace {

// Every token the scanner returns before the stream runs out.
std::vector<std::string> Tokens(TStream& stream) {
  std::vector<std::string> tokens;
  try {
    for (;;) tokens.push_back(ReadToken(stream));
  } catch (const EReadError&) {
  }
  return tokens;
}

std::vector<std::string> Tokens(const std::string& bytes) {
  TMemoryStream stream(bytes);
  return Tokens(stream);
}

TEST(Scanner, ReadTokenSplitsAtDelimitersAndBlanksOnly) {
  using std::string_literals::operator""s;
  struct Case {
    std::string bytes;
    std::vector<std::string> tokens;
  } cases[] = {
      {" \r\n 12 0 R\n", {"12", "0", "R"}},
      {"1\t0\tobj\n", {"1\t0\tobj"}},  // TAB is an ordinary byte
      {"<< /Count 3 >>", {"<", "<", "/Count", "3", ">", ">"}},
      {"/Parent/Pages\n", {"/Parent", "/Pages"}},
      {"/ x\n", {"/", "x"}},
      {"//\n", {"/", "/"}},
      {"[0 0 612 792]", {"[", "0", "0", "612", "792", "]"}},
      {"<48656C6C6F>", {"<", "48656C6C6F", ">"}},
      {"(a)b{c}\\#\f\x82\xA0\0z)"s, {"(", "a", ")", "b{c}\\#\f\x82\xA0\0z"s, ")"}},
      {"%abc\n", {"%", "abc"}},
      {"/A#20B(", {"/A#20B", "("}},
      // A token that ends exactly at the end of the stream is never returned.
      {"x endobj", {"x"}},
      {"x endobj\n", {"x", "endobj"}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tokens(c.bytes), c.tokens) << c.bytes;
    // A token's bytes are taken from what the stream holds in one go: wherever the held bytes
    // end, the tokens are the same.
    for (size_t window = 1; window <= 4; ++window) {
      test::WindowedStream stream(c.bytes, window);
      EXPECT_EQ(Tokens(stream), c.tokens) << c.bytes << " held " << window << " at a time";
    }
  }
}

// The bytes after a limit are held all the same, but no token is taken from them: the token
// the limit cuts ends there, and from there on the object has ended.
TEST(Scanner, ATokenCutByALimitEndsThereWhateverIsHeldAfterIt) {
  const std::string bytes = "<</Count 12>>\n/Pages 2 0 obj\n";
  const std::vector<std::string> tokens = {"<", "<", "/Count", "12", ">", ">", "/Pa", "endobj", "endobj"};
  const auto limit = static_cast<int64_t>(bytes.find("ges"));
  for (size_t window = 1; window <= bytes.size(); ++window) {
    test::WindowedStream stream(bytes, window);
    stream.SetLimit(limit);
    std::vector<std::string> read;
    for (size_t i = 0; i < tokens.size(); ++i) read.push_back(ReadToken(stream));
    EXPECT_EQ(read, tokens) << "held " << window << " at a time";
    EXPECT_EQ(stream.Position(), limit) << "held " << window << " at a time";
  }
}

TEST(Scanner, ATokenLongerThanTheLimitIsRefusedWhereverTheHeldBytesEnd) {
  const std::string longest = "/" + std::string(kMaxTokenLength - 1, 'a');
  for (const size_t window : {size_t{1} << 21, size_t{4096}, size_t{7}}) {
    test::WindowedStream fits(longest + " x", window);
    EXPECT_EQ(ReadToken(fits), longest);
    EXPECT_EQ(fits.Position(), static_cast<int64_t>(kMaxTokenLength));
    test::WindowedStream over(longest + "aaaaa x", window);
    EXPECT_THROW(ReadToken(over), ETokenTooLong);
    EXPECT_EQ(over.Position(), static_cast<int64_t>(kMaxTokenLength) + 1);
  }
}

TEST(Scanner, PositionsAfterBlanksTokensAndLines) {
  TMemoryStream stream(" \r\n\tx]%abc\r\ndef\n");
  SkipWhitespace(stream);
  EXPECT_EQ(stream.Position(), 3);  // TAB is not blank and is not consumed
  EXPECT_EQ(ReadToken(stream), "\tx");
  EXPECT_EQ(stream.Position(), 5);  // the "]" that ended the token stays
  EXPECT_EQ(ReadToken(stream), "]");
  EXPECT_EQ(ReadToken(stream), "%");
  SkipLine(stream);
  EXPECT_EQ(stream.Position(), 11);  // only the CR of the CR LF pair
  EXPECT_EQ(ReadToken(stream), "def");

  TMemoryStream blanks("  ");
  EXPECT_THROW(SkipWhitespace(blanks), EReadError);
  TMemoryStream noLineEnd("abc");
  EXPECT_THROW(SkipLine(noLineEnd), EReadError);
  EXPECT_EQ(noLineEnd.Position(), 3);
}

TEST(Scanner, SkipLiteralStringStopsAfterTheClosingParenthesis) {
  struct Case {
    std::string afterOpening;
    int64_t position;
  } cases[] = {
      {"a)b)", 2},
      {"a\\)b)", 5},
      {"a(b)c)", 6},         // a balanced pair belongs to the string
      {"a(b(c)d)e)f)", 10},  // pairs nest
      {"a()b)", 5},
      {"a\\(b)c)", 5},       // an escaped "(" opens no pair
      {"a(\\)b)c)", 8},      // an escaped ")" closes none
      {"\\\\)x)", 3},        // an escaped backslash escapes nothing after it
      {"a\\\r\nb)", 6},      // line continuation with CR LF
      {"a\\\rb)", 5},        // with CR alone
      {"a\\\nb)", 5},        // with LF
      {"\\101\\)x)", 8},     // an octal escape, then an escaped ")"
      {"\\7\\)x)", 6},       // a one-digit escape ended by a new escape
      {"\\12)x)", 4},        // a ")" ends an escape and the string
      {"\\1234)", 6},
      {"\\9)", 3},
      {"\\()", 3},
      {"abc", 3},            // the end of the stream ends the string quietly
      {"a(b)c", 5},
      {"a\\", 2},
      {"a\\\r", 3},          // an escaped CR at the very end
      {"\\12", 3},
      {"", 0},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(c.afterOpening);
    SkipLiteralString(stream);
    EXPECT_EQ(stream.Position(), c.position) << c.afterOpening;
  }
}

// A string left open runs to the end of the object it is in and never into the next one: the
// skip stops at the limit of the object's bytes, where the object ends.
TEST(Scanner, AnUnbalancedStringEndsWithItsObject) {
  const std::string bytes = "(a(b) /K 1 >>\nendobj\n2 0 obj\n(c)\nendobj\n";
  TMemoryStream stream(bytes);
  stream.SetLimit(static_cast<int64_t>(bytes.find("2 0 obj")));
  ASSERT_EQ(ReadToken(stream), "(");
  SkipLiteralString(stream);
  EXPECT_EQ(stream.Position(), stream.Limit());
  EXPECT_EQ(ReadToken(stream), "endobj");
}

TEST(Scanner, SkipObjectHeaderLeavesTheFirstBodyToken) {
  struct Case {
    std::string bytes;
    std::string next;
  } cases[] = {
      {"3 0 obj\n<< /A 1 >>\n", "<"},
      {"3 0 obj %comment\n<< /A 1 >>\n", "<"},
      {"  3 0 obj\n/Type /Page\n", "/Type"},
      {"3 0 obj 12\n", "12"},
      {"3 0 obj<</A 1>>\n", "<"},
      {"3 0 obj%c\r\n/A\n", "/A"},
      {"3 0 obj\r\n%c\n%d\n/A\n", "%"},  // one comment line only
  };
  for (const auto& c : cases) {
    TMemoryStream stream(c.bytes);
    SkipObjectHeader(stream);
    const int64_t after = stream.Position();
    EXPECT_EQ(ReadToken(stream), c.next) << c.bytes;
    // The header is cut out of the held bytes when they hold it: wherever they end, the
    // stream is left at the same place.
    for (size_t window = 1; window <= 12; ++window) {
      test::WindowedStream windowed(c.bytes, window);
      SkipObjectHeader(windowed);
      EXPECT_EQ(windowed.Position(), after) << c.bytes << " held " << window << " at a time";
    }
  }
  TMemoryStream cut("3 0 obj");
  EXPECT_THROW(SkipObjectHeader(cut), EReadError);
}

TEST(Scanner, ParseRectTakesFourNumbersOrNothing) {
  using std::string_literals::operator""s;
  struct Case {
    std::string text;
    TPDFRect rect;
  } cases[] = {
      {" [0 0 612 792]", {0, 0, 612, 792}},
      {"[0 0 595.276 841.89]", {0, 0, 595, 842}},
      {"[-0.5 0.5 1.5 2.5]", {0, 0, 2, 2}},  // ties go to the even integer
      {"[-1.5 -2.5 -3.5 3.5000001]", {-2, -2, -4, 4}},
      {"[0 0 612]", {0, 0, 612, 0}},
      {"", {0, 0, 0, 0}},
      {"[0\t0\t612\t792]", {0, 0, 0, 0}},  // the first number text takes in the tabs
      {"[0 0 .5 1.5]", {0, 0, 0, 2}},
      {"[0 0 x 792]", {0, 0, 792, 0}},  // bytes that cannot start a number are skipped
      {"[+1 -3 1e2 2.5E+1]", {1, -3, 100, 25}},
      {"[1 2 3 5.]", {1, 2, 3, 5}},
      {"[1 2 3 4 5]", {1, 2, 3, 4}},
      {"[1\r2\n3 4]]", {1, 2, 3, 4}},
      {"[0 0 612\0 792]"s, {0, 0, 612, 0}},  // a NUL byte ends the text
      {"[1 2 3 -2147483648]", {1, 2, 3, INT32_MIN}},
      {"[1 2 3 2147483647.49]", {1, 2, 3, INT32_MAX}},
      {"[1 2 3 1e-400]", {1, 2, 3, 0}},
      {"[1 2 3 1e]", {}},
      {"[1 2 3 1e+]", {}},
      {"[1 2 3 +]", {}},
      {"[1 2 3 .]", {}},
      {"[1 2 3 -.e1]", {}},
      {"[1 2 3 0x10]", {}},
      {"[1 2 3 -inf]", {}},
      {"[1 2 3 -nan]", {}},
      {"[1 2 3 1.5.2]", {}},
      {"[1 2 3 1,5]", {}},
      {"[1 2 3 --1]", {}},
      {"[1 2 3 2147483647.5]", {}},  // outside the 32-bit range once rounded
      {"[1 2 3 -2147483649]", {}},
      {"[1 2 3 1e400]", {}},
      {"[1 2 3 1000000000000000000000000000000e-5]", {}},
  };
  for (const auto& c : cases) {
    TPDFRect rect{9, 9, 9, 9};
    ParseRect(c.text, rect);
    EXPECT_EQ(rect, c.rect) << c.text;
  }
}

TEST(Scanner, RectWidthAndHeightAreNonNegativeDifferences) {
  const TPDFRect rect{10, 20, 0, 0};
  EXPECT_EQ(RectWidth(rect), 10);
  EXPECT_EQ(RectHeight(rect), 20);
  EXPECT_EQ(RectWidth({0, 0, 612, 792}), 612);
  EXPECT_EQ(RectHeight({0, -100, 612, 692}), 792);
  // The difference is taken in 32 bits, as the fields are; it never overflows into UB.
  EXPECT_EQ(RectWidth({INT32_MIN, 0, INT32_MAX, 0}), 1);
}

// The exact rational reference: the integer nearest to points x 127 / 360, ties to even,
// found by comparing distances to the two neighbouring integers.
int64_t NearestMillimetres(int64_t points) {
  const int64_t numerator = points * 127;
  int64_t below = numerator / 360;
  if (below * 360 > numerator) --below;
  const int64_t toBelow = numerator - below * 360;
  const int64_t toAbove = (below + 1) * 360 - numerator;
  if (toBelow != toAbove) return toBelow < toAbove ? below : below + 1;
  return below % 2 == 0 ? below : below + 1;
}

TEST(Scanner, PointsToMillimetresRoundsExactlyWithTiesToEven) {
  const std::pair<int32_t, int32_t> cases[] = {
      {612, 216}, {792, 279}, {595, 210}, {842, 297}, {0, 0},      {1, 0},     {2, 1},
      {180, 64},  {540, 190}, {900, 318}, {1260, 444}, {-180, -64}, {-540, -190}, {-1, 0},
  };
  for (const auto& [points, millimetres] : cases) {
    EXPECT_EQ(PointsToMillimetres(points), millimetres) << points;
  }
  for (int32_t points = -20000; points <= 20000; ++points) {
    ASSERT_EQ(PointsToMillimetres(points), NearestMillimetres(points)) << points;
  }
  for (int32_t points : {INT32_MAX, INT32_MIN, INT32_MAX - 180, 1000000000}) {
    EXPECT_EQ(PointsToMillimetres(points), NearestMillimetres(points)) << points;
  }
}

}  // namespace
}  // namespace folioscope
