#include <gtest/gtest.h>

#include <string>

#include "base/CodePage932.h"

namespace folioscope {
namespace {

TEST(CodePage932, SingleCodeUnits) {
  struct Case {
    char16_t unit;
    std::string cp932;
  } cases[] = {
      {u'A', "A"},
      {0x0009, "\t"},
      {0x3042, "\x82\xA0"},          // hiragana A
      {0xFF76, "\xB6"},              // half-width katakana KA
      {0x4E9C, "\x88\x9F"},          // a kanji
      {0x2460, "\x87\x40"},          // circled digit one (NEC row 13)
      {0xFFE2, "\x81\xCA"},          // NOT SIGN, preferred over its duplicates
      {0x0000, ""},                  // the unit 0 gives no text
      {0xD83D, "?"},                 // a lone surrogate half
      {0x00E9, "?"},                 // not in the code page
  };
  for (const auto& c : cases) EXPECT_EQ(CodeUnitToCp932(c.unit), c.cp932) << std::hex << int(c.unit);
}

TEST(CodePage932, Utf8BoundaryConversions) {
  EXPECT_EQ(Utf8ToCp932("このファイルは壊れています"),
            "\x82\xB1\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7");
  EXPECT_EQ(Cp932ToUtf8("\x82\xA0" "A\xB6"), "あAｶ");
  EXPECT_EQ(Utf8ToCp932("é😀x"), "??x");
  EXPECT_EQ(Utf8ToCp932(std::string("\xFF" "a", 2)), "?a");
  EXPECT_EQ(Cp932ToUtf8("\x82"), "\xEF\xBF\xBD");  // a lead byte at the end
}

// ASCII runs are taken several bytes at a time: a byte that is not plain ASCII stops the run
// wherever it stands in it, at the start, inside or at the end of a block.
TEST(CodePage932, AsciiRunsStopAtEveryOtherByteWhereverItStands) {
  const std::string ascii = "/home/user/docs/a-long-folder-name/";  // 35 bytes
  const struct {
    std::string utf8;
    std::string cp932;
  } inserts[] = {
      {"\xE3\x81\x82", "\x82\xA0"},  // hiragana A
      {std::string(1, '\0'), std::string(1, '\0')},  // kept as it is
      {"\x80", "?"},  // a stray continuation byte
  };
  for (const auto& insert : inserts) {
    for (size_t at = 0; at <= ascii.size(); ++at) {
      const std::string utf8 = ascii.substr(0, at) + insert.utf8 + ascii.substr(at);
      const std::string want = ascii.substr(0, at) + insert.cp932 + ascii.substr(at);
      EXPECT_EQ(Utf8ToCp932(utf8), want) << "at " << at;
    }
  }
}

// Every mapped code decodes and encodes back to itself, except the duplicates that the
// generator lists as not unique, which come back as their preferred code.
TEST(CodePage932, RoundTripOfEveryMappedCode) {
  int roundTrips = 0;
  int duplicates = 0;
  auto check = [&](const std::string& code) {
    const std::string utf8 = Cp932ToUtf8(code);
    if (utf8.find("\xEF\xBF\xBD") != std::string::npos) return;  // unmapped
    const std::string back = Utf8ToCp932(utf8);
    if (back == code) {
      ++roundTrips;
    } else {
      ++duplicates;
      EXPECT_EQ(Cp932ToUtf8(back), utf8) << "code " << std::hex
                                         << (static_cast<unsigned>(static_cast<uint8_t>(code[0])));
    }
  };
  for (int b = 1; b < 256; ++b) {
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      for (int t = 0x40; t <= 0xFC; ++t) {
        if (t == 0x7F) continue;
        check(std::string{static_cast<char>(b), static_cast<char>(t)});
      }
    } else {
      check(std::string(1, static_cast<char>(b)));
    }
  }
  EXPECT_GT(roundTrips, 7000);
  EXPECT_LT(duplicates, 500);
}

}  // namespace
}  // namespace folioscope
