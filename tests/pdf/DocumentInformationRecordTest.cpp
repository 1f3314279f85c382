#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "pdf/DocumentInformation.h"

namespace folioscope {
namespace {

constexpr const char* kFullDate = "20040101120000+09'00'";

bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A raw date of the present moment in a form the test can compare: 14 digits, then the zone.
void ExpectNowDate(const std::string& date, const std::string& before, const std::string& after) {
  ASSERT_EQ(date.size(), 21u) << date;
  EXPECT_TRUE(AllDigits(date.substr(0, 14))) << date;
  EXPECT_EQ(date.substr(14), "+09'00'");
  EXPECT_LE(before, date);
  EXPECT_LE(date, after);
}

TEST(DocumentInformationRecord, CreateGivesAnEmptyRecord) {
  const TFolioscope record;
  for (const std::string* text : {&record.Title(), &record.Subject(), &record.Author(),
                                  &record.Keywords(), &record.Creator(), &record.Producer(),
                                  &record.CreationDate(), &record.ModDate()}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_FALSE(record.Trapped());
}

// A date is replaced only by "-" (now) or by a value of at least 14 characters.
TEST(DocumentInformationRecord, DateRule) {
  struct Case {
    const char* value;
    const char* expected;  // starting from kFullDate
  } cases[] = {
      {"", kFullDate},
      {"2004", kFullDate},
      {"2024013123595", kFullDate},                  // 13 characters
      {"20240131235958", "20240131235958"},          // 14 characters
      {"20240131235958Z", "20240131235958Z"},
      {"--", kFullDate},                             // only a single "-" means now
      {"abcdefghijklmnopq", "abcdefghijklmnopq"},    // nothing checks the characters
  };
  for (const auto& c : cases) {
    TFolioscope record;
    record.SetCreationDate(kFullDate);
    record.SetModDate(kFullDate);
    record.SetCreationDate(c.value);
    record.SetModDate(c.value);
    EXPECT_EQ(record.CreationDate(), c.expected) << '"' << c.value << '"';
    EXPECT_EQ(record.ModDate(), c.expected) << '"' << c.value << '"';
  }
}

TEST(DocumentInformationRecord, DashStoresTheCurrentTime) {
  TFolioscope record;
  record.SetCreationDate(kFullDate);
  const std::string before = NowAsPDFDate();
  record.SetCreationDate("-");
  record.SetModDate("-");
  const std::string after = NowAsPDFDate();
  ExpectNowDate(record.CreationDate(), before, after);
  ExpectNowDate(record.ModDate(), before, after);
}

TEST(DocumentInformationRecord, SetValuesStoresTextsUnchangedAndDatesByTheRule) {
  TFolioscope record;
  record.SetValues("T", "S", "A", "K", "C", "P", kFullDate, "20240131235958Z", true);
  record.SetValues("\x82\xA0", "", "a\nb", "(k)", " ", "p", "2004", "", false);
  EXPECT_EQ(record.Title(), "\x82\xA0");
  EXPECT_EQ(record.Subject(), "");
  EXPECT_EQ(record.Author(), "a\nb");
  EXPECT_EQ(record.Keywords(), "(k)");
  EXPECT_EQ(record.Creator(), " ");
  EXPECT_EQ(record.Producer(), "p");
  EXPECT_EQ(record.CreationDate(), kFullDate);
  EXPECT_EQ(record.ModDate(), "20240131235958Z");
  EXPECT_FALSE(record.Trapped());
}

TEST(DocumentInformationRecord, AssignCopiesOnlyFromARecord) {
  TFolioscope source;
  source.SetValues("T", "S", "A", "K", "C", "P", kFullDate, "20240131235958Z", true);

  TFolioscope target;
  target.Assign(&source);
  EXPECT_EQ(target.Title(), "T");
  EXPECT_EQ(target.Subject(), "S");
  EXPECT_EQ(target.Author(), "A");
  EXPECT_EQ(target.Keywords(), "K");
  EXPECT_EQ(target.Creator(), "C");
  EXPECT_EQ(target.Producer(), "P");
  EXPECT_EQ(target.CreationDate(), kFullDate);
  EXPECT_EQ(target.ModDate(), "20240131235958Z");
  EXPECT_TRUE(target.Trapped());

  // Another kind of object, or none, changes nothing and raises nothing.
  const TPersistent other;
  EXPECT_NO_THROW(target.Assign(&other));
  EXPECT_NO_THROW(target.Assign(nullptr));
  EXPECT_EQ(target.Title(), "T");
  EXPECT_TRUE(target.Trapped());

  // A source with empty dates replaces the texts but leaves the target's dates as they were.
  const TFolioscope empty;
  target.Assign(&empty);
  EXPECT_EQ(target.Title(), "");
  EXPECT_EQ(target.Producer(), "");
  EXPECT_FALSE(target.Trapped());
  EXPECT_EQ(target.CreationDate(), kFullDate);
  EXPECT_EQ(target.ModDate(), "20240131235958Z");

  target.Assign(&target);
  EXPECT_EQ(target.CreationDate(), kFullDate);
}

TEST(DocumentInformationRecord, FormatPDFDate) {
  struct Case {
    std::string date;
    std::string expected;
  } cases[] = {
      {kFullDate, "2004.01.01 12:00:00"},
      {"20240131235958Z", "2024.01.31 23:59:58"},
      {"20240131235958", "2024.01.31 23:59:58"},
      {"2024013123595", ""},
      {"", ""},
      {"abcdefghijklmn", "abcd.ef.gh ij:kl:mn"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPDFDate(c.date), c.expected) << c.date;
}

// The date is the machine's local time, yet the zone written after it is always +09'00'.
TEST(DocumentInformationRecord, NowAsPDFDateUsesLocalTimeWithAFixedSuffix) {
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  auto expected = [](std::time_t t) {
    t += 5 * 3600 + 30 * 60;  // the zone set below is five and a half hours ahead of UTC
    std::tm utc{};
    gmtime_r(&t, &utc);
    char digits[32];
    std::strftime(digits, sizeof digits, "%Y%m%d%H%M%S+09'00'", &utc);
    return std::string(digits);
  };
  setenv("TZ", "IST-5:30", 1);
  tzset();
  const std::string before = expected(std::time(nullptr));
  const std::string now = NowAsPDFDate();
  const std::string after = expected(std::time(nullptr));
  if (saved) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ExpectNowDate(now, before, after);
}

}  // namespace
}  // namespace folioscope
