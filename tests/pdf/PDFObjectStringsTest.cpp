/*
 * Checks CopyObjectConvertingStrings, which copies an object's text, passes each string's decoded
 * bytes through a callback, and writes the result back as a literal. Marked brackets each
 * converted string, so the expected copy shows where each string was found and what it held. The
 * second test swaps in fixed bytes for both a literal and a hex string and checks that
 * ReadRawStringValue reads exactly those bytes back from the copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/Stream.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFObjectStrings.h"

namespace folioscope {
namespace {

using namespace std::string_literals;

// Marks each string's decoded bytes, so that the copy shows where every string was found and
// what it held.
std::string Marked(std::string_view bytes) { return "[" + std::string(bytes) + "]"; }

TEST(ObjectStrings, EveryStringIsFoundAndWrittenBackAsALiteral) {
  // The expected copies add "\nendobj\n" unless the copy already stopped at endobj. An
  // unterminated string comes out as "()", and the copy ends there.
  struct Case {
    const char* name;
    std::string object;
    std::string copy;
  } cases[] = {
      {"literal with a balanced pair", "5 0 obj\n<< /Title (a(b)c) /N 1 >>\nendobj\n",
       "5 0 obj\n<< /Title ([a\\(b\\)c]) /N 1 >>\nendobj\n"},
      {"escapes and line ends decoded", "<< /T (\\101\\n\\q\\\r\nx\r\ny) >>",
       "<< /T ([A\\nqx\\ny]) >>\nendobj\n"},
      {"hexadecimal, blanks and an odd last digit", "<</A<41 42 4>>>",
       "<</A([AB@])>>\nendobj\n"},
      {"dictionaries and arrays are no strings", "<< /K [<41> (b)] /D << /E (c) >> >>",
       "<< /K [([A]) ([b])] /D << /E ([c]) >> >>\nendobj\n"},
      {"a comment holds no string", "<< % (not one\n/T (t) >>",
       "<< % (not one\n/T ([t]) >>\nendobj\n"},
      {"a name is no keyword", "<< /stream (s) /endobj (e) >>",
       "<< /stream ([s]) /endobj ([e]) >>\nendobj\n"},
      {"the copy stops before stream data", "<< /Length 3 /T (t) >>\nstream\n(x)\nendstream\nendobj\n",
       "<< /Length 3 /T ([t]) >>\nendobj\n"},
      {"and after endobj", "(a) endobj 6 0 obj (b)", "([a]) endobj\n"},
      {"a keyword only as a whole word", "streams (a) xendobj (b)",
       "streams ([a]) xendobj ([b])\nendobj\n"},
      {"a string the stream ends in", "<< /T (a(b) >>", "<< /T ()\nendobj\n"},
      {"not a hexadecimal string", "<< /T <4g> >>", "<< /T <4g> >>\nendobj\n"},
      {"nothing at all", "", "\nendobj\n"},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(c.object);
    // The case name is printed when a copy differs.
    EXPECT_EQ(CopyObjectConvertingStrings(stream, Marked), c.copy) << c.name;
  }
}

// Whatever bytes the conversion gives, the string readers read exactly those bytes back.
TEST(ObjectStrings, TheLiteralWrittenReadsBackAsTheConvertedBytes) {
  // The bytes include lone parentheses, backslashes, bare line ends, zero bytes and a leading FE
  // FF mark, all of which must survive as a literal.
  const std::string converted[] = {
      "", "plain", "(", ")", "\\", "a)b(c", "\\3\\76\\377", "\r\n\r", "\0\x01\xFE"s,
      "\x82\xA0\x5C", "\xFE\xFF\0A\0(\0)"s,
  };
  for (const std::string& bytes : converted) {
    // Both the literal (x) and the hex string <79> are replaced by the same bytes.
    TMemoryStream object("(x) <79>");
    TMemoryStream copy(
        CopyObjectConvertingStrings(object, [&bytes](std::string_view) { return bytes; }));
    // Reads the two strings of the copy in order.
    for (int i = 0; i < 2; ++i) {
      const TRawString raw = ReadRawStringValue(copy);
      // Bytes starting FE FF read back flagged as UTF-16 with the two mark bytes removed. For
      // example "\xFE\xFF\0A\0(\0)" gives utf16 true and the six bytes after the mark.
      const bool mark = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
      EXPECT_EQ(raw.utf16, mark);
      EXPECT_EQ(raw.bytes, mark ? bytes.substr(2) : bytes);
    }
  }
}

}  // namespace
}  // namespace folioscope
