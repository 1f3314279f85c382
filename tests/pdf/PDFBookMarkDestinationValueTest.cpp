// The values of destinations and actions, read where they stand whole in the bytes a stream
// holds and otherwise part by part: each shape gives the same value and leaves the stream at the
// same place whether the stream holds all of it or a few bytes at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "base/Stream.h"
#include "pdf/PDFDestination.h"
#include "pdf/PDFScanner.h"
#include "WindowedStream.h"

namespace folioscope {
namespace {

std::string Show(const TDestinationValue& value) {
  std::string text;
  switch (value.target.kind) {
    case TDestinationTarget::None: text = "none"; break;
    case TDestinationTarget::Page: text = "page " + std::to_string(value.target.number); break;
    case TDestinationTarget::Object: text = "object " + std::to_string(value.target.number); break;
  }
  return value.named ? text + ", name " + value.name : text;
}

std::string Show(const TActionValue& action) {
  if (action.isReference) return "action " + std::to_string(action.reference);
  return "S " + action.type + ", N " + action.named +
         (action.hasDestination ? ", D " + Show(action.destination) : std::string());
}

struct TValueShape {
  const char* name;
  std::string bytes;
  const char* shown;     // nullptr: the value cannot be read
  int64_t endPosition;   // where the stream is left when it can
};

void PrintTo(const TValueShape& shape, std::ostream* os) { *os << shape.name; }

// Reads `bytes` whole in memory and through windows of 1 to 9 bytes with `read`, the stream
// holding its first bytes as it does after an object's header; every reading must give what
// the shape shows.
template <class TValue>
void ExpectEveryHolding(const TValueShape& shape, bool (*read)(TStream&, TValue&)) {
  auto check = [&](TStream& stream) {
    HoldBytes(stream);
    TValue value;
    const bool ok = read(stream, value);
    ASSERT_EQ(ok, shape.shown != nullptr);
    if (!ok) return;
    EXPECT_EQ(Show(value), shape.shown);
    EXPECT_EQ(stream.Position(), shape.endPosition);
  };
  TMemoryStream whole(shape.bytes);
  check(whole);
  for (size_t window = 1; window <= 9; ++window) {
    SCOPED_TRACE(window);
    test::WindowedStream stream(shape.bytes, window);
    check(stream);
  }
}

class DestinationValueShapes : public ::testing::TestWithParam<TValueShape> {};

TEST_P(DestinationValueShapes, GiveTheSameWhereverTheHeldBytesEnd) {
  ExpectEveryHolding(GetParam(), ReadDestinationValue);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DestinationValueShapes,
    ::testing::Values(
        TValueShape{"PageArray", "[3 0 R /XYZ 72 800 null] endobj", "page 3", 24},
        TValueShape{"DictionaryWithD", "<< /D [12 0 R /Fit] >>\n", "page 12", 22},
        TValueShape{"NoBlanksRealsAndSigns", "<</D[12 0 R/XYZ 1.5 -2 +.5]>>\n", "page 12", 29},
        TValueShape{"Reference", "5 0 R endobj", "object 5", 5},
        TValueShape{"Name", "/Intro endobj", "none, name Intro", 6},
        TValueShape{"String", "(sec.(1)) endobj", "none, name sec.(1)", 9},
        TValueShape{"DByReferenceAmongOtherKeys", "<< /Type /X /D 7 0 R /Other [1 (a) true] >>\n", "object 7", 43},
        TValueShape{"TheLastDCounts", "<< /D [3 0 R] /D [4 0 R /Fit] >>\n", "page 4", 32},
        TValueShape{"ALastDThatNamesNoPage", "<< /D [3 0 R] /D /Name >>\n", "none", 25},
        TValueShape{"APageNumberOfAnotherFile", "[2 /Fit]\n", "none", 8},
        TValueShape{"AnEmptyArray", "[]\n", "none", 2},
        TValueShape{"AReferenceBeyondTheTable", "[9999999999 0 R /Fit]\n", "none", 21},
        // Shapes the held reading leaves to the reading part by part.
        TValueShape{"ReferencesAfterTheFirstItem", "[3 0 R 4 0 R]\n", "page 3", 13},
        TValueShape{"ANestedDictionary", "<< /D [3 0 R] /Next << /D [4 0 R] >> >>\n", "page 3", 39},
        TValueShape{"AnArrayInTheArray", "[5 0 R [1 2] /Fit]\n", "page 5", 18},
        TValueShape{"AComment", "[3 0 R %c\n /Fit]\n", "page 3", 16},
        TValueShape{"ANameWithAnEscape", "[3 0 R /X#59Z]\n", "page 3", 14},
        TValueShape{"AStringWithAnEscape", "(a\\)b)\n", "none, name a)b", 6},
        TValueShape{"AHexString", "<73656332>\n", "none, name sec2", 10},
        TValueShape{"AnEmptyDInADictionary", "<< /D [] >>\n", "none", 11},
        // The empty /D array's first item is never met: a later array's is no page of it.
        TValueShape{"AnEmptyDBeforeAnotherArray", "<< /D [] /X [5 0 R] >>\n", "none", 22},
        TValueShape{"AnEmptyArrayInAnArray", "[[] 5 0 R]\n", "none", 10},
        TValueShape{"AnArrayCutShort", "[3 0 R /XYZ 72 800 null", nullptr, 0},
        TValueShape{"AKeyThatIsNoName", "<< /D [3 0 R] 5 >>\n", nullptr, 0},
        TValueShape{"AnRThatEndsNoReference", "[3 0 R 0 R]\n", nullptr, 0},
        TValueShape{"AKeyword", "[3 0 R obj]\n", nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class ActionValueShapes : public ::testing::TestWithParam<TValueShape> {};

TEST_P(ActionValueShapes, GiveTheSameWhereverTheHeldBytesEnd) {
  ExpectEveryHolding(GetParam(), ReadActionValue);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ActionValueShapes,
    ::testing::Values(
        TValueShape{"GoToANamedDestination", "<< /S /GoTo /D (sec.000000) >>\n",
                    "S /GoTo, N , D none, name sec.000000", 30},
        TValueShape{"AReference", "12 0 R /Next", "action 12", 6},
        TValueShape{"GoToAPage", "<< /Type /Action /S /GoTo /D [5 0 R /Fit] >>\n", "S /GoTo, N , D page 5", 44},
        TValueShape{"Named", "<< /S /Named /N /FirstPage >>\n", "S /Named, N /FirstPage", 29},
        TValueShape{"TheLastSThatIsNoName", "<< /S /GoTo /S [/URI] /D /x >>\n", "S , N , D none, name x", 30},
        TValueShape{"ADestinationDictionary", "<< /S /GoTo /D << /D [4 0 R] >> >>\n", "S /GoTo, N , D page 4", 34},
        TValueShape{"AnArray", "[1 2 3]\n", "S , N ", 7},
        // Shapes the held reading leaves to the reading part by part.
        TValueShape{"ANestedAction", "<< /S /GoTo /Next << /S /URI >> /D [6 0 R] >>\n", "S /GoTo, N , D page 6", 45},
        TValueShape{"AnEscapedString", "<< /S /URI /URI (http://a\\(b\\)) >>\n", "S /URI, N ", 34},
        TValueShape{"ADWithoutAValue", "<< /S /GoTo /D >>\n", nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace folioscope
