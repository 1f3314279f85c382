#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "pdf/PDFDirectValue.h"
#include "pdf/PDFStreamData.h"
#include "PdfBuilder.h"
#include "base/Stream.h"

namespace folioscope {
namespace {

using test::Deflate;
using test::PngPredict;

const std::string kBadStream = Utf8ToCp932("ストリームが不正です。");
const std::string kUnsupported = Utf8ToCp932("ストリームの圧縮形式に対応していません。");
const std::string kTooLarge = Utf8ToCp932("ストリームが大きすぎます。");

TDirectValue Parse(const std::string& text) {
  TMemoryStream stream(text);
  TDirectValue value;
  if (!ReadDirectValue(stream, value)) ADD_FAILURE() << "cannot parse " << text;
  return value;
}

// The filters of a stream dictionary written as PDF text.
std::vector<TStreamFilter> FiltersOf(const std::string& dictionary) {
  const TDirectValue dict = Parse(dictionary);
  return ReadStreamFilters(dict.Find("/Filter"), dict.Find("/DecodeParms"));
}

std::string Decode(const std::string& raw, const std::string& dictionary, size_t maxSize = 1 << 20) {
  return DecodeStreamData(raw, FiltersOf(dictionary), maxSize);
}

// The message of the exception `f` raises; empty when it raises none.
template <typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

std::string Noise(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// Two rows of three bytes, (10 20 30) and (15 5 250), the second written with each PNG tag;
// the encoded bytes are worked out by hand from the PNG definitions.
struct TPngCase {
  int tag;
  std::string secondRow;
};

TEST(StreamData, EachPngRowTagDecodesAsWorkedOutByHand) {
  const std::string decoded("\x0a\x14\x1e\x0f\x05\xfa", 6);
  for (const TPngCase& c : {TPngCase{0, std::string("\x0f\x05\xfa", 3)},
                            TPngCase{1, std::string("\x0f\xf6\xf5", 3)},
                            TPngCase{2, std::string("\x05\xf1\xdc", 3)},
                            TPngCase{3, std::string("\x0a\xf4\xe9", 3)},
                            TPngCase{4, std::string("\x05\xf1\xe6", 3)}}) {
    const std::string encoded = std::string("\0\x0a\x14\x1e", 4) + static_cast<char>(c.tag) + c.secondRow;
    // The predictor number (10 to 15) only says "PNG"; each row's tag decides.
    for (const char* predictor : {"10", "12", "15"}) {
      EXPECT_EQ(Decode(Deflate(encoded),
                       std::string("<< /Filter /FlateDecode /DecodeParms << /Predictor ") + predictor +
                           " /Columns 3 >> >>"),
                decoded)
          << "tag " << c.tag << " predictor " << predictor;
    }
  }
}

struct TShapeCase {
  const char* name;
  std::string parms;
  std::string encoded;
  std::string decoded;
};

// Test names carry the case; the bytes need not be printed.
void PrintTo(const TShapeCase& c, std::ostream* os) { *os << c.name; }

class PredictorShapes : public ::testing::TestWithParam<TShapeCase> {};

// Samples wider or narrower than a byte: the left neighbour is one whole sample back.
TEST_P(PredictorShapes, DecodeAsWorkedOutByHand) {
  const TShapeCase& c = GetParam();
  EXPECT_EQ(Decode(Deflate(c.encoded), "<< /Filter [/FlateDecode] /DecodeParms [" + c.parms + "] >>"),
            c.decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PredictorShapes,
    ::testing::Values(
        TShapeCase{"PngThreeColors", "<< /Predictor 11 /Colors 3 /Columns 2 >>",
                   std::string("\x01\x01\x02\x03\x04\x05\x06", 7), std::string("\x01\x02\x03\x05\x07\x09", 6)},
        TShapeCase{"Png16Bits", "<< /Predictor 12 /BitsPerComponent 16 /Columns 2 >>",
                   std::string("\x01\x01\xff\x01\x02", 5), std::string("\x01\xff\x02\x01", 4)},
        TShapeCase{"Png1BitRowOfTwoBytes", "<< /Predictor 12 /BitsPerComponent 1 /Columns 10 >>",
                   std::string("\x00\xf0\xc0\x02\x0f\x01", 6), std::string("\xf0\xc0\xff\xc1", 4)},
        TShapeCase{"TiffThreeColors", "<< /Predictor 2 /Colors 3 /Columns 2 >>",
                   std::string("\x01\x02\x03\x04\x05\x06", 6), std::string("\x01\x02\x03\x05\x07\x09", 6)},
        TShapeCase{"Tiff16Bits", "<< /Predictor 2 /BitsPerComponent 16 /Columns 3 >>",
                   std::string("\x01\x00\x00\xff\xff\x02", 6), std::string("\x01\x00\x01\xff\x01\x01", 6)},
        TShapeCase{"Tiff4Bits", "<< /Predictor 2 /BitsPerComponent 4 /Columns 4 >>",
                   std::string("\x12\xf3", 2), std::string("\x13\x25", 2)},
        TShapeCase{"Tiff2BitsTwoColors", "<< /Predictor 2 /BitsPerComponent 2 /Colors 2 /Columns 2 >>",
                   std::string("\x6f", 1), std::string("\x61", 1)},
        TShapeCase{"Tiff1BitTwoRows", "<< /Predictor 2 /BitsPerComponent 1 /Columns 8 >>",
                   std::string("\x90\x90", 2), std::string("\xe0\xe0", 2)},
        TShapeCase{"NoPredictor", "null", "plain", "plain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamData, LongDataRoundTripsThroughEveryTagAndStackedFilters) {
  // Wider than zlib's output pieces, so the output buffer grows several times.
  const std::string data = Noise(300003, 7) + std::string(200000, 'x');  // 71429 rows of 7
  for (int tag = 0; tag <= 4; ++tag) {
    EXPECT_EQ(Decode(Deflate(PngPredict(data, 7, tag)),
                     "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 7 >> >>",
                     data.size()),
              data)
        << "tag " << tag;
  }
  EXPECT_EQ(Decode(Deflate(Deflate(data, 9), 1), "<< /Filter [/FlateDecode /FlateDecode] >>", data.size()),
            data);
  EXPECT_EQ(Decode(data, "<< /Length 5 >>", data.size()), data);
  // The inline-image short name is taken on any stream, as the common readers take it.
  EXPECT_EQ(Decode(Deflate("abc"), "<< /Filter /Fl >>"), "abc");
  // Bytes after zlib's end marker (a line end counted into /Length) are ignored.
  EXPECT_EQ(Decode(Deflate("abc") + "\r\n", "<< /Filter /FlateDecode >>"), "abc");
}

// Rows of each width up to two past the 8-byte rows undone a whole row at a time, from one
// row to more than the first and last rows that are undone a byte at a time, each row with a
// tag of its own (long runs of "up", as writers make them, and every other tag among them):
// each decodes to its bytes, and a bad tag in the first, a middle or the last row is refused.
TEST(StreamData, RowsOfEachWidthWithTagsOfTheirOwnDecodeAndABadTagAnywhereIsRefused) {
  const std::string tags("\x02\x02\x02\x00\x02\x01\x02\x02\x03\x02\x04\x02\x02", 13);
  for (int width = 1; width <= 10; ++width) {
    const std::string dict =
        "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns " + std::to_string(width) + " >> >>";
    for (const size_t rows : {1, 2, 6, 7, 8, 9, 10, 40}) {
      SCOPED_TRACE("width " + std::to_string(width) + ", rows " + std::to_string(rows));
      const std::string data = Noise(rows * static_cast<size_t>(width), static_cast<unsigned>(width * 100 + rows));
      EXPECT_EQ(Decode(Deflate(PngPredict(data, width, tags)), dict), data);
      for (const size_t bad : {size_t{0}, rows / 2, rows - 1}) {
        std::string rowTags;
        for (size_t r = 0; r < rows; ++r) rowTags += r == bad ? '\x05' : tags[r % tags.size()];
        EXPECT_EQ(MessageOf([&] { Decode(Deflate(PngPredict(data, width, rowTags)), dict); }), kBadStream)
            << "bad tag in row " << bad;
      }
    }
  }
}

TEST(StreamData, TheLimitIsExactAndStopsABomb) {
  const std::string data = Noise(50, 3);
  const std::string png = Deflate(PngPredict(data, 5, 2));
  const std::string dict = "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >> >>";
  EXPECT_EQ(Decode(png, dict, 50), data);
  EXPECT_EQ(MessageOf([&] { Decode(png, dict, 49); }), kTooLarge);
  EXPECT_EQ(MessageOf([&] { Decode(Deflate(data), "<< /Filter /FlateDecode >>", 49); }), kTooLarge);
  EXPECT_EQ(MessageOf([&] { Decode(data, "<< >>", 49); }), kTooLarge);
  EXPECT_EQ(MessageOf([&] { Decode(Deflate(Deflate(data)), "<< /Filter [/FlateDecode /FlateDecode] >>", 49); }),
            kTooLarge);

  // 16 MiB of zeros, compressed twice into a few hundred bytes, against a 1 MiB limit.
  const std::string zeros(1 << 20, '\0');
  std::string many;
  for (int i = 0; i < 16; ++i) many += zeros;
  const std::string bomb = Deflate(Deflate(many, 9), 9);
  EXPECT_LT(bomb.size(), 1000u);
  EXPECT_EQ(MessageOf([&] { FlateDecode(Deflate(many, 9), 1 << 20); }), kTooLarge);
  EXPECT_EQ(MessageOf([&] { Decode(bomb, "<< /Filter [/FlateDecode /FlateDecode] >>", 1 << 20); }), kTooLarge);
}

TEST(StreamData, AnExpectedSizeOnlyReservesRoomAndNeverLimits) {
  // The data is wider than the room the smaller guesses give, so the buffer still grows.
  const std::string data = Noise(300003, 11) + std::string(200000, 'y');  // 71429 rows of 7
  const std::string png = Deflate(PngPredict(data, 7, 4));
  const std::string dict = "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 7 >> >>";
  for (const size_t expected : {size_t{0}, size_t{1}, data.size() / 3, data.size(), data.size() * 4,
                                size_t{1} << 40}) {
    EXPECT_EQ(DecodeStreamData(png, FiltersOf(dict), data.size(), expected), data) << expected;
    EXPECT_EQ(FlateDecode(Deflate(data), data.size(), expected), data) << expected;
    // The limit still decides, whatever was expected.
    EXPECT_EQ(MessageOf([&] { DecodeStreamData(png, FiltersOf(dict), data.size() - 1, expected); }), kTooLarge)
        << expected;
  }
}

TEST(StreamData, DataCutShortGivesWhatItInflatesToUpToTheCut) {
  const std::string data = Noise(20000, 5);
  const std::string flate = "<< /Filter /FlateDecode >>";
  const std::string png = "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 7 >> >>";
  const std::string packed = Deflate(data);
  const std::string rows = Deflate(PngPredict(data.substr(0, 19999), 7, 4));  // 2857 rows of 7
  bool cut = true;
  // Whole data decodes as it always does.
  EXPECT_EQ(DecodeStreamDataUpToCut(packed, FiltersOf(flate), data.size(), cut), data);
  EXPECT_FALSE(cut);
  for (const size_t kept : {size_t{0}, size_t{1}, size_t{2}, packed.size() / 3, packed.size() - 4,
                            packed.size() - 1}) {
    SCOPED_TRACE(kept);
    cut = false;
    const std::string got = DecodeStreamDataUpToCut(packed.substr(0, kept), FiltersOf(flate), data.size(), cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(got, data.substr(0, got.size()));
    if (kept >= packed.size() / 3) {
      EXPECT_GT(got.size(), data.size() / 4);
    }
    // Predictor rows: whole rows only, each undone as in whole data.
    cut = false;
    const std::string undone =
        DecodeStreamDataUpToCut(rows.substr(0, kept * rows.size() / packed.size()), FiltersOf(png), data.size(), cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(undone.size() % 7, 0u);
    EXPECT_EQ(undone, data.substr(0, undone.size()));
  }
  // Two filters: the inner data is cut when the outer is.
  const std::string twice = Deflate(Deflate(data, 1), 1);
  cut = false;
  const std::string inner =
      DecodeStreamDataUpToCut(twice.substr(0, twice.size() / 2), FiltersOf("<< /Filter [/Fl /Fl] >>"), data.size(), cut);
  EXPECT_TRUE(cut);
  EXPECT_EQ(inner, data.substr(0, inner.size()));
  // Corrupt data and the limit raise as for whole data.
  EXPECT_EQ(MessageOf([&] { DecodeStreamDataUpToCut("this is not zlib data", FiltersOf(flate), 100, cut); }),
            kBadStream);
  EXPECT_EQ(MessageOf([&] { DecodeStreamDataUpToCut(packed.substr(0, packed.size() / 2), FiltersOf(flate), 100, cut); }),
            kTooLarge);
}

TEST(StreamData, DataBeyondTheRoomTakenAtOnceStillDecodes) {
  // More than any room taken in advance for data of an unknown size: the buffer grows.
  std::string data = Noise(1 << 16, 5);
  while (data.size() < (size_t{9} << 20)) data += data;
  data += "end";
  const std::string packed = Deflate(data);
  EXPECT_EQ(FlateDecode(packed, data.size()), data);
  EXPECT_EQ(FlateDecode(packed, data.size(), data.size() / 2), data);
  EXPECT_EQ(MessageOf([&] { FlateDecode(packed, data.size() - 1); }), kTooLarge);
}

struct TFaultCase {
  const char* name;
  std::string raw;
  std::string dictionary;
  const std::string* message;
};

// Test names carry the case; the bytes need not be printed.
void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.name; }

class StreamDataFaults : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(StreamDataFaults, RaiseTheirMessage) {
  const TFaultCase& c = GetParam();
  EXPECT_EQ(MessageOf([&] { Decode(c.raw, c.dictionary); }), *c.message);
}

const std::string kSample = Deflate("0123456789abcdef0123456789");
const std::string kRows = Deflate(PngPredict("0123456789", 5, 2));  // two rows of 1 + 5 bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamDataFaults,
    ::testing::Values(
        TFaultCase{"NotZlib", "this is not zlib data", "<< /Filter /FlateDecode >>", &kBadStream},
        TFaultCase{"Truncated", kSample.substr(0, kSample.size() - 6), "<< /Filter /FlateDecode >>", &kBadStream},
        TFaultCase{"ChecksumWrong", kSample.substr(0, kSample.size() - 1) + "x", "<< /Filter /FlateDecode >>",
                   &kBadStream},
        TFaultCase{"Empty", "", "<< /Filter /FlateDecode >>", &kBadStream},
        TFaultCase{"RowLongerThanData", kRows, "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 6 >> >>",
                   &kBadStream},
        TFaultCase{"RowTagFive", Deflate(std::string("\x05" "abcde", 6)),
                   "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >> >>", &kBadStream},
        TFaultCase{"TiffPartialRow", Deflate("abc"),
                   "<< /Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 2 >> >>", &kBadStream},
        TFaultCase{"UnknownPredictor", kRows, "<< /Filter /FlateDecode /DecodeParms << /Predictor 3 >> >>", &kBadStream},
        TFaultCase{"PredictorSixteen", kRows, "<< /Filter /FlateDecode /DecodeParms << /Predictor 16 >> >>", &kBadStream},
        TFaultCase{"ZeroColumns", kRows, "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 0 >> >>",
                   &kBadStream},
        TFaultCase{"ThreeBits", kRows, "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /BitsPerComponent 3 >> >>",
                   &kBadStream},
        TFaultCase{"RowSizeOverflows", kRows,
                   "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /BitsPerComponent 16 /Colors 2147483647 "
                   "/Columns 2147483647 >> >>",
                   &kBadStream},
        TFaultCase{"ColumnsNotAnInteger", kRows, "<< /Filter /FlateDecode /DecodeParms << /Columns 5.0 >> >>",
                   &kBadStream},
        TFaultCase{"ColumnsBeyond32Bits", kRows, "<< /Filter /FlateDecode /DecodeParms << /Columns 4294967301 >> >>",
                   &kBadStream},
        TFaultCase{"FilterNotAName", kRows, "<< /Filter 5 >>", &kBadStream},
        TFaultCase{"FilterAReference", kRows, "<< /Filter 7 0 R >>", &kBadStream},
        TFaultCase{"FilterArrayItemNotAName", kRows, "<< /Filter [/FlateDecode (x)] >>", &kBadStream},
        TFaultCase{"ParmsNotADictionary", kRows, "<< /Filter /FlateDecode /DecodeParms 5 >>", &kBadStream},
        TFaultCase{"OneParmsForTwoFilters", kRows, "<< /Filter [/FlateDecode /FlateDecode] /DecodeParms << >> >>",
                   &kBadStream},
        // Another filter is refused before any data is looked at.
        TFaultCase{"Lzw", kSample, "<< /Filter /LZWDecode >>", &kUnsupported},
        TFaultCase{"FlateThenAsciiHex", "garbage", "<< /Filter [/FlateDecode /ASCIIHexDecode] >>", &kUnsupported},
        TFaultCase{"Crypt", kSample, "<< /Filter [/Crypt /FlateDecode] >>", &kUnsupported},
        TFaultCase{"AbbreviatedAsciiHex", kSample, "<< /Filter /AHx >>", &kUnsupported}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace folioscope
