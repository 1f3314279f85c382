#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/Convert.h"
#include "pdf/PDFXrefDigits.h"

namespace folioscope {
namespace {

// Both conversions of an entry's offset field agree with each other and with the checked
// conversion: ten plain digits give their value, anything else -1 (the entry then goes to the
// checked conversion), and the six bytes after the field never matter.
TEST(XrefDigits, TenPlainDigitsOnlyAndTheirValue) {
  struct Case {
    const char* field;  // ten bytes
    int64_t value;
  } plain[] = {
      {"0000000000", 0},          {"0000000001", 1},
      {"1000000000", 1000000000}, {"0000000123", 123},
      {"1234567890", 1234567890}, {"0987654321", 987654321},
      {"2147483647", 2147483647}, {"2147483648", 2147483648},
      {"4294967295", 4294967295}, {"4294967296", 4294967296},
      {"9999999999", 9999999999}, {"0000099999", 99999},
  };
  // Bytes just outside the digits and the other kinds of byte an entry may wrongly hold.
  const char wrong[] = {'/', ':', ' ', '+', '-', '\0', '\n', 'a', 'f', '\x80', '\xB0', '\xFF'};
  const std::string tails[] = {" 00000 n", " 65535 f", std::string(8, '\0'), "99999999"};

  const auto check = [&](const std::string& field, int64_t expected) {
    for (const std::string& tail : tails) {
      const std::string bytes = field + tail;  // the field and the rest of its entry
      ASSERT_EQ(bytes.size(), 18u);
      EXPECT_EQ(TenDigits(bytes.data()), expected) << field;
      EXPECT_EQ(TenDigitsByWords(bytes.data()), expected) << field;
    }
  };
  for (const Case& c : plain) {
    const std::string field(c.field, 10);
    ASSERT_EQ(StrToInt64Def(field, -1), c.value) << field;
    check(field, c.value);
    for (size_t at = 0; at < 10; ++at) {
      for (const char byte : wrong) {
        std::string changed = field;
        changed[at] = byte;
        check(changed, -1);
      }
    }
  }
  // Fields the checked conversion reads: signs and spaces before the digits go there.
  for (const char* field : {"      +123", "-000000005", "+000000001", " 000000001"}) {
    ASSERT_NE(StrToInt64Def(field, -1), -1) << field;
    check(field, -1);
  }
}

}  // namespace
}  // namespace folioscope
