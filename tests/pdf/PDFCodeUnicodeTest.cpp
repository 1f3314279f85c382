// The Unicode decoding of string values: the same reading as the display text (the same forms
// recognised, the same bytes dropped, the stream left at the same place), with every character
// kept; dates as ISO 8601; bytes made valid UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "base/Stream.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFUnicode.h"

namespace folioscope {
namespace {

using namespace std::string_literals;

TEST(PDFUnicodeTest, StringValuesDecodeToUtf8WhereTheDisplayTextHasQuestionMarks) {
  struct Case {
    const char* name;
    std::string input;
    std::string utf8;
    std::string display;  // ReadStringValue keeping non-ASCII bytes, for the contrast
  };
  const Case cases[] = {
      {"ascii literal", "(Plain \\(text\\))", "Plain (text)", "Plain (text)"},
      {"code page 932 bytes", "(\x93\xfa\x96\x7b)", "日本", "\x93\xfa\x96\x7b"},
      {"utf-16 literal", "(\xfe\xff\x65\xe5\xac\x00)"s, "日가", "\x93\xfa?"},
      {"surrogate pair", "<FEFFD83DDE00>", "😀", "??"},
      {"unpaired surrogate", "<FEFFDC000041>", "\uFFFDA", "?A"},
      {"odd byte dropped", "<feff0041004>", "A", "A"},
      {"language escape", "<FEFF001B6A61001B65E5>", "日", "\x93\xfa"},
      {"escaped mark", "(\\376\\377\\000A\\000B)", "AB", "AB"},
      {"hex bytes cut at zero", "<41420043>", "AB", "AB"},
      {"byte without mapping", "(\xa0!)", "\uFFFD!", "\xa0!"},
      {"empty", "()", "", ""},
      {"no string at all", "/Name", "", ""},
  };
  const std::string tail = " /K";
  for (const Case& c : cases) {
    TMemoryStream unicode(c.input + tail);
    EXPECT_EQ(ReadStringValueUtf8(unicode), c.utf8) << c.name;
    TMemoryStream display(c.input + tail);
    EXPECT_EQ(ReadStringValue(display, true), c.display) << c.name;
    // Both readings stop at the same place.
    EXPECT_EQ(unicode.Position(), display.Position()) << c.name;
  }
}

TEST(PDFUnicodeTest, DatesInIso8601) {
  struct Case {
    const char* written;
    const char* iso;  // "" when it is no date
  };
  const Case cases[] = {
      {"D:20030405060708+09'00'", "2003-04-05T06:07:08+09:00"},
      {"D:20030405060708-05'30", "2003-04-05T06:07:08-05:30"},
      {"D:20030405060708+09", "2003-04-05T06:07:08+09:00"},
      {"D:20040101120000Z", "2004-01-01T12:00:00Z"},
      {"D:20040101120000Z00'00'", "2004-01-01T12:00:00Z"},
      {"20040101120000", "2004-01-01T12:00:00"},
      {"D:2004", "2004-01-01T00:00:00"},
      {"D:200402291230", "2004-02-29T12:30:00"},
      {"D:20030229", ""},  // not a leap year
      {"D:20041301", ""},
      {"D:20040101250000", ""},
      {"D:2004010112000", ""},  // a part cut short
      {"D:20040101120000+9'00'", ""},
      {"D:20040101120000 ", ""},
      {"D:20040101120000Zx", ""},
      {"", ""},
      {"D:", ""},
      {"yesterday", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PDFDateToIso8601(c.written), c.iso) << c.written;
}

TEST(PDFUnicodeTest, BytesBecomeValidUtf8) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"plain/path.pdf", "plain/path.pdf"},
      {"日本語", "日本語"},
      {"a\xffz", "a\uFFFDz"},
      {"\xe6\x97", "\uFFFD\uFFFD"},              // cut short
      {"\xc0\xaf", "\uFFFD\uFFFD"},              // overlong
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},    // a surrogate
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xf0\x9f\x98\x80", "😀"},
      {"nul\0in"s, "nul\0in"s},
  };
  for (const Case& c : cases) EXPECT_EQ(ToValidUtf8(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
}  // namespace folioscope
