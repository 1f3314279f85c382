/*
 * Table tests for ReadStringValue, which passes over other tokens to the first string value and
 * decodes it as a literal, a hex string, or UTF-16 text marked by FE FF. It either keeps non-ASCII
 * bytes or masks them as '?'. CheckCases reads each input once per mode and, by following every
 * value with a key, also checks which bytes the reader left unread. Further tests cover values cut
 * short by the end of the stream, and a stream that throws part-way, where the failure yields
 * empty text rather than partial text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Stream.h"
#include "pdf/PDFCode.h"

namespace folioscope {
namespace {

using namespace std::string_literals;

// The bytes from the stream's position to its end.
std::string Rest(TStream& s) {
  // Sized from Size minus Position, then shrunk to the count Read returns.
  std::string rest(static_cast<size_t>(s.Size() - s.Position()), '\0');
  rest.resize(s.Read(rest.data(), rest.size()));
  return rest;
}

// Keep and mask differ only where a byte would be masked or a zero byte cut.
struct Case {
  const char* name;
  std::string input;  // the value as it stands in the file
  std::string keep;   // result with non-ASCII bytes kept
  std::string mask;   // result with them masked
  std::string rest;   // what the value leaves unread, before the trailing key
};

// Each value is followed by a key, so that the table also shows where every reader stops.
void CheckCases(const std::vector<Case>& cases) {
  // The key after each value lets rest show exactly where the reader stopped; a reader that ran on
  // would consume part of " /K".
  const std::string tail = " /K";
  for (const auto& c : cases) {
    for (const bool keep : {true, false}) {
      // A fresh stream is made for each mode, since each read moves the position.
      TMemoryStream s(c.input + tail);
      EXPECT_EQ(ReadStringValue(s, keep), keep ? c.keep : c.mask) << c.name << " keep=" << keep;
      EXPECT_EQ(Rest(s), c.rest + tail) << c.name << " keep=" << keep;
    }
  }
}

// Parentheses nest by count, and escaped ones are not counted, so "(a\(b)c)" ends at the first
// bare ')' and leaves "c)". A backslash before a line end joins the lines, swallowing one CR LF,
// LF or CR. Masking turns control bytes other than CR and LF into '?' and cuts at the first zero
// byte.
TEST(PDFCodeStringValue, LiteralStrings) {
  CheckCases({
      {"plain", "(Hello)", "Hello", "Hello", ""},
      {"empty", "()", "", "", ""},
      {"balanced parentheses belong to the string", "(a(b)c)", "a(b)c", "a(b)c", ""},
      {"nested pairs", "(x (1 (2)) y)", "x (1 (2)) y", "x (1 (2)) y", ""},
      {"producer with a parenthesised address", "(cairo 1.16.0 (https://cairographics.org))",
       "cairo 1.16.0 (https://cairographics.org)", "cairo 1.16.0 (https://cairographics.org)", ""},
      {"escaped parentheses are not counted", R"x((a\(b)c))x", "a(b", "a(b", "c)"},
      {"an escaped close inside a pair", R"x((a(\))b))x", "a())b", "a())b", ""},
      {"named escapes", R"x((\n\r\t\b\f\(\)\\))x", "\n\r\t\b\f()\\", "\n\r?\?\?()\\", ""},
      {"tab escape", R"x((A\tB))x", "A\tB", "A?B", ""},
      {"unknown escape drops only the backslash", R"x((\q))x", "q", "q", ""},
      {"unknown escape inside text", R"x((Clea F.\ Rees))x", "Clea F. Rees", "Clea F. Rees", ""},
      {"escaped letter that names no escape", R"x((~~~\Contents))x", "~~~Contents", "~~~Contents",
       ""},
      {"escaped shift-jis lead byte", "(\\\x82\xA0)", "\x82\xA0", "??", ""},
      {"line joined by CR LF", "(ab\\\r\ncd)", "abcd", "abcd", ""},
      {"line joined by LF", "(ab\\\ncd)", "abcd", "abcd", ""},
      {"line joined by CR", "(ab\\\rcd)", "abcd", "abcd", ""},
      {"CR after a joining CR is kept", "(ab\\\r\rcd)", "ab\rcd", "ab\rcd", ""},
      {"shift-jis bytes", "(\x82\xA0)", "\x82\xA0", "??", ""},
      {"cut at zero byte when masked", R"x((a\000b))x", "a\0b"s, "a", ""},
      {"raw zero byte", "(a\0b)"s, "a\0b"s, "a", ""},
      {"whitespace and reference before", " 12 0 R /Author (Bob)", "Bob", "Bob", ""},
  });
}

// Up to three octal digits are taken. A non-octal byte ends the escape early and is read again as
// text, so "\12a" gives 10 then 'a'. Values keep their low eight bits: \777 is 511, giving FF.
// "\1234" is \123, that is 83 or 'S', followed by '4'.
TEST(PDFCodeStringValue, NumericEscapes) {
  CheckCases({
      {"two escapes", R"x((\101\60))x", "A0", "A0", ""},
      {"one digit before a letter", R"x((x\7y))x", "x\x07y", "x?y", ""},
      {"two digits then a letter read again", R"x((\12a))x", "\na", "\na", ""},
      {"one digit then the closing parenthesis", R"x((\1))x", "\x01", "?", ""},
      {"a parenthesis after an escape still ends the string", R"x((\1)x))x", "\x01", "?", "x)"},
      {"a parenthesis after an escape closes a pair", R"x(((\1)x))x", "(\x01)x", "(?)x", ""},
      {"three digits then no read ahead", R"x((\1234))x", "S4", "S4", ""},
      {"8 and 9 are no octal digits", R"x((\18\9))x", "\x01" "89", "?89", ""},
      {"low eight bits of a large value", R"x((\777))x", "\xFF", "?", ""},
      {"escape then a backslash", R"x((\7\\))x", "\x07\\", "?\\", ""},
      {"zero escape before a letter", R"x((\0a))x", "\0a"s, "", ""},
  });
}

// Non-hex bytes anywhere are skipped, an odd last digit is dropped, and in both modes the bytes
// are cut at the first zero. The FE FF mark only counts when its digits are adjacent; split by a
// space, it stays plain bytes and the 00 after it ends the text. A '<' met before any '(' picks
// the hex reader.
TEST(PDFCodeStringValue, HexStrings) {
  CheckCases({
      {"spaces between pairs", "<48 65 6C 6C 6F>", "Hello", "Hello", ""},
      {"odd last digit dropped", "<414>", "A", "A", ""},
      {"cut at first zero byte", "<41 00 42 00>", "A", "A", ""},
      {"no digits", "<>", "", "", ""},
      {"stray bytes ignored", "<4g1 zz\r\n42>", "AB", "AB", ""},
      {"shift-jis bytes", "<82a0>", "\x82\xA0", "??", ""},
      {"mark split by a space is not a mark", "<FE FF 00 41>", "\xFE\xFF", "??", ""},
      {"single digit", "<4>", "", "", ""},
      {"angle bracket before parenthesis wins", "x<41>(B)", "A", "A", "(B)"},
  });
}

// After the mark each four digits form one unit, and the mark matches in any letter case. The
// escape 001B, unit, 001B is skipped only when text follows; alone, its three units are decoded.
// Tab, zero, surrogate halves and characters outside the code page each give '?', and zero units
// do not end the text.
TEST(PDFCodeStringValue, Utf16HexStrings) {
  const std::string kanji = "\x93\xC9";  // U+6A61, the code unit of the language code "ja"
  CheckCases({
      {"upper-case mark", "<FEFF00480069>", "Hi", "Hi", ""},
      {"lower-case mark", "<feff00480069>", "Hi", "Hi", ""},
      {"mixed-case mark", "<fEfF0041>", "A", "A", ""},
      {"language escape skipped", "<FEFF001B6A61001B3042>", "\x82\xA0", "\x82\xA0", ""},
      {"language escape in lower case", "<FEFF001b6A61001b0041>", "A", "A", ""},
      {"language escape alone is decoded", "<FEFF001B6A61001B>", "?" + kanji + "?",
       "?" + kanji + "?", ""},
      {"tab is not shown", "<FEFF0009>", "?", "?", ""},
      {"unit zero is not shown", "<FEFF0000>", "?", "?", ""},
      {"surrogate halves", "<FEFFD83DDE00>", "??", "??", ""},
      {"outside the code page", "<FEFF00E9>", "?", "?", ""},
      {"half-width katakana", "<FEFFFF76>", "\xB6", "\xB6", ""},
      {"leftover digits dropped", "<FEFF0041004>", "A", "A", ""},
      {"mark only", "<FEFF>", "", "", ""},
      {"never cut at zero", "<FEFF0041000000420000>", "A?B?", "A?B?", ""},
  });
}

// A raw FE FF starts UTF-16 read in byte pairs, and an odd last byte is dropped. The mark may also
// be written as \376\377, after which escaped and raw bytes both fill the pairs. The language
// escape is skipped only when its bytes are raw after a raw mark; otherwise its units are decoded
// as text. \376\37 is no mark and gives the two bytes.
TEST(PDFCodeStringValue, Utf16Literals) {
  const std::string kanji = "\x93\xC9";
  CheckCases({
      {"raw mark", "(\xFE\xFF\0H\0i)"s, "Hi", "Hi", ""},
      {"raw mark, language escape", "(\xFE\xFF\0\x1Bja\0\x1B\0H\0i)"s, "Hi", "Hi", ""},
      {"raw mark, odd last byte", "(\xFE\xFF\0H\0iA)"s, "Hi", "Hi", ""},
      {"raw mark, hiragana", "(\xFE\xFF\x30\x42)"s, "\x82\xA0", "\x82\xA0", ""},
      {"raw mark, escaped bytes", R"x((\376\377\000H\000i))x", "Hi", "Hi", ""},
      {"raw mark, control char", "(\xFE\xFF\0\t)"s, "?", "?", ""},
      {"raw mark, escaped language escape is text", "(\xFE\xFF\\000\\033ja\\000\\033\0H)"s,
       "?" + kanji + "?H", "?" + kanji + "?H", ""},
      {"raw mark, short body", "(\xFE\xFF\0A)"s, "A", "A", ""},
      {"escaped mark", R"x((\376\377\000H\000i))x", "Hi", "Hi", ""},
      {"escaped mark, hiragana", R"x((\376\377\060\102))x", "\x82\xA0", "\x82\xA0", ""},
      {"escaped mark, no language escape", R"x((\376\377\000\033ja\000\033\000H))x",
       "?" + kanji + "?H", "?" + kanji + "?H", ""},
      {"escaped mark, odd last byte", R"x((\376\377\000A\000))x", "A", "A", ""},
      {"escaped mark, raw bytes", "(\\376\\377\0H)"s, "H", "H", ""},
      {"incomplete escaped mark", R"x((\376\37))x", "\xFE\x1F", "??", ""},
      {"escape of three", R"x((\3))x", "\x03", "?", ""},
  });
}

// A value cut short by the end of the stream gives what was decoded up to there.
TEST(PDFCodeStringValue, UnterminatedValues) {
  // Each input ends mid-value; the reader returns what it has decoded and leaves the stream at its
  // end. A mark alone gives nothing, an escape cut short keeps the digits read so far (\37 gives
  // 1F), and an unfinished UTF-16 unit is dropped.
  struct Short {
    std::string input;
    std::string keep;
  } cases[] = {
      {"", ""},
      {" /Title 12 0 R /Author", ""},
      {"(", ""},
      {"<", ""},
      {"(abc", "abc"},
      {"(a", "a"},
      {"(ab\\", "ab"},
      {"(ab\\\r", "ab"},
      {"(\\101", "A"},
      {"(\\3", "\x03"},
      {"(\\37", "\x1F"},
      {"(\\376\\3", "\xFE\x03"},
      {"(\\376\\377\\000A\\000", "A"},
      {"(\xFE", "\xFE"},
      {"(\xFE\xFF", ""},
      {"(\xFE\xFF\0A\0"s, "A"},
      {"(\xFE\xFF\0\x1Bja\0"s, "?\x93\xC9"},
      {"<414243", "ABC"},
      {"<FEF", "\xFE"},
      {"<FEFF004", ""},
      {"<FEFF0041", "A"},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.input);
    EXPECT_EQ(ReadStringValue(s, true), c.keep) << c.input;
    EXPECT_EQ(s.Position(), s.Size()) << c.input;
  }
}

// A stream whose bytes run out with a failure at `failAt`, as a damaged file might.
class FailingStream final : public TStream {
 public:
  // size_ covers every byte while only the first failAt bytes can be delivered, so the stream
  // looks longer than what it holds.
  FailingStream(std::string bytes, int64_t failAt) : bytes_(std::move(bytes)), failAt_(failAt) {
    size_ = static_cast<int64_t>(bytes_.size());
  }

 protected:
  // Past the end it reports the end, at or past failAt_ it throws, and otherwise it sets a window
  // over bytes_ bounded by failAt_, so reading beyond that point calls Fill again and throws.
  bool Fill() override {
    if (Position() >= size_) return false;
    if (Position() >= failAt_) throw Exception("read failed");
    SetWindow(reinterpret_cast<const uint8_t*>(bytes_.data()), static_cast<size_t>(failAt_), 0,
              static_cast<size_t>(Position()));
    return true;
  }

 private:
  std::string bytes_;
  int64_t failAt_;
};

// A failure anywhere inside a value discards what was decoded so far; the same value read
// without the failure decodes in full.
TEST(PDFCodeStringValue, FailureInsideValueGivesEmptyText) {
  // One value of each form: a literal with an escape, escaped-mark and raw-mark UTF-16, plain and
  // UTF-16 hex, and an escape that ends at the closing parenthesis.
  const std::string values[] = {
      "(abc\\101)",         "(\\376\\377\\000H\\000i)", "(\xFE\xFF\0\x1Bja\0\x1B\0H)"s,
      "<48 65 6C>",         "<FEFF001B6A61001B0048>",   "(\\3)",
  };
  for (const auto& value : values) {
    const std::string input = " /T " + value;
    // Every failure point from the first byte to the last must give empty text, including points
    // in the leading key before the value is reached.
    for (int64_t failAt = 0; failAt < static_cast<int64_t>(input.size()); ++failAt) {
      FailingStream s(input, failAt);
      EXPECT_EQ(ReadStringValue(s, true), "") << value << " failing at " << failAt;
    }
    // As a control, the same input in a TMemoryStream must decode to something, and a
    // FailingStream whose failure point equals its size never throws and gives the same text.
    TMemoryStream plain(input);
    const std::string expected = ReadStringValue(plain, true);
    EXPECT_FALSE(expected.empty()) << value;
    FailingStream whole(input, static_cast<int64_t>(input.size()));
    EXPECT_EQ(ReadStringValue(whole, true), expected) << value;
  }
}

}  // namespace
}  // namespace folioscope
