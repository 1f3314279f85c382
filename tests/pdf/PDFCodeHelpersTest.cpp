/*
 * Table and boundary tests for the small PDFCode helpers: octal and hex digit reading, the
 * display-character check, masking of bytes that are not plain ASCII, hex-to-bytes and
 * UTF-16-hex-to-text conversion, and the stream readers. Each is checked for its result and, for
 * the readers, for the stream position it leaves.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Stream.h"
#include "pdf/PDFCode.h"

namespace folioscope {
namespace {

using namespace std::string_literals;

// Only the first three characters count, and a non-digit counts as 0. So "1234" reads 1, 2, 3 for
// 64 + 16 + 3 = 83, and "1a2" gives 64 + 0 + 2 = 66. 8 and 9 are taken at face value: "999" is 576
// + 72 + 9 = 657.
TEST(PDFCodeHelpers, OctalValue) {
  struct Case {
    std::string digits;
    int value;
  } cases[] = {
      {"101", 65}, {"7", 7},     {"60", 48},    {"18", 16}, {"999", 657},
      {"", 0},     {"000", 0},   {"377", 255},  {"1234", 83},  // only the first three count
      {"1a2", 66},  // a character other than a digit counts as 0
  };
  for (const auto& c : cases) EXPECT_EQ(OctalValue(c.digits), c.value) << c.digits;
}

// Accepted are CR, LF, space through tilde, single bytes A1–DF, and pairs with a lead of 81–9F or
// E0–FC and a trail of 40–7E or 80–FC. A single-byte character followed by another byte, as in
// "A\x40", is rejected, and so is a lone lead byte.
TEST(PDFCodeHelpers, IsDisplayCharBoundaries) {
  const std::string accepted[] = {
      "\n",        "\r",       " ",        "~",        "\xA1",     "\xDF",
      "\x81\x40",  "\x9F\x7E", "\xE0\x80", "\xFC\xFC", "\x82\xA0\x01",  // a third byte is not looked at
  };
  const std::string rejected[] = {
      "",         "\t",       "\x1F",     "\x7F",     "\x80",     "\xA0",     "\xE0",
      "\0"s,      "A\x40",    "\xA0\x40", "\xDF\x40", "\xFD\x40", "\x7F\x40", "\x81\x3F",
      "\x81\x7F", "\x81\xFD", "\xE0\x00"s,
  };
  for (const auto& t : accepted) EXPECT_TRUE(IsDisplayChar(t)) << testing::PrintToString(t);
  for (const auto& t : rejected) EXPECT_FALSE(IsDisplayChar(t)) << testing::PrintToString(t);
}

// All 256 byte values are checked against the ASCII hex digits in both cases.
TEST(PDFCodeHelpers, IsHexDigitBoundaries) {
  for (int b = 0; b < 256; ++b) {
    const bool expected = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
    EXPECT_EQ(IsHexDigit(static_cast<uint8_t>(b)), expected) << b;
  }
}

TEST(PDFCodeHelpers, MaskNonAscii) {
  // Masked bytes each become '?', CR, LF and space through tilde stay, and the first zero byte
  // ends the result.
  EXPECT_EQ(MaskNonAscii("a\r\n ~\x7F\x1F\t\x82\xA0\xB6"), "a\r\n ~?????\?");
  EXPECT_EQ(MaskNonAscii("ab\0cd"s), "ab");
  EXPECT_EQ(MaskNonAscii("\0ab"s), "");
  EXPECT_EQ(MaskNonAscii(""), "");
}

TEST(PDFCodeHelpers, HexDigitsToBytesAndText) {
  // Each pair of hex digits becomes a byte, an odd last digit is dropped, and zero bytes are kept.
  EXPECT_EQ(HexToBytes("48656c6C6F"), "Hello");
  EXPECT_EQ(HexToBytes("414"), "A");
  EXPECT_EQ(HexToBytes("4"), "");
  EXPECT_EQ(HexToBytes("00FF"), "\0\xFF"s);  // zero bytes are the caller's to cut

  // Each group of four hex digits becomes one character. A short last group is dropped, and a unit
  // with no display form, such as the tab in 0009, becomes '?'.
  EXPECT_EQ(UnicodeHexToText("3042ff760041"), "\x82\xA0\xB6" "A");
  EXPECT_EQ(UnicodeHexToText("0041004"), "A");
  EXPECT_EQ(UnicodeHexToText("004"), "");
  EXPECT_EQ(UnicodeHexToText("000A000D0009"), "\n\r?");
}

TEST(PDFCodeHelpers, ReadHexDigitsStopsAfterClosingBracket) {
  // Whitespace and non-hex bytes are skipped up to '>', which is consumed: the first call ends at
  // 10, just past the first '>'. A call at the end of the stream gives empty text.
  TMemoryStream s("4 1\r\nGz-a>f0>");
  EXPECT_EQ(ReadHexDigits(s), "41a");
  EXPECT_EQ(s.Position(), 10);
  EXPECT_EQ(ReadHexDigits(s), "f0");
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(ReadHexDigits(s), "");
}

// The readers are entered just after their opening delimiter (and mark).
TEST(PDFCodeHelpers, ReadersStopJustAfterTheirDelimiter) {
  // Balanced parentheses stay in the text and the unmatched ')' ends it; inside a literal, "<41>"
  // is plain text.
  TMemoryStream s("a(b)c)<41>)");
  EXPECT_EQ(ReadLiteralString(s, true), "a(b)c");
  EXPECT_EQ(s.Position(), 6);
  EXPECT_EQ(ReadLiteralString(s, true), "<41>");
  EXPECT_EQ(s.Position(), 11);

  // The language escape pair around "ja" is skipped and the bytes 00 41 give A. The reader stops
  // after ')', at 9.
  TMemoryStream u("\0\x1Bja\0\x1B\0A)x"s);
  EXPECT_EQ(ReadUnicodeLiteral(u), "A");
  EXPECT_EQ(u.Position(), 9);

  // Escaped and raw bytes combine into one unit: \000 and A make 0x0041.
  TMemoryStream e("\\000A)x");
  EXPECT_EQ(ReadEscapedUnicodeLiteral(e), "A");
  EXPECT_EQ(e.Position(), 6);

  // The space between the pairs is skipped, and the reader stops just past '>'.
  TMemoryStream h("41 42>x");
  EXPECT_EQ(ReadHexString(h, true), "AB");
  EXPECT_EQ(h.Position(), 6);

  // Sixteen digits plus '>' leave the position at 17; the escape units are dropped and 3042 gives
  // the two bytes shown.
  TMemoryStream uh("001B6A61001B3042>x");
  EXPECT_EQ(ReadUnicodeHexString(uh), "\x82\xA0");
  EXPECT_EQ(uh.Position(), 17);
}

}  // namespace
}  // namespace folioscope
