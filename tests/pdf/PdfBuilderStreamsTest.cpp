// The test builder's cross-reference streams, object streams and hybrid ends, read back through
// the stream decoder and the direct value reader, so that fixtures built with them say what
// their tests think they say.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "pdf/PDFDirectValue.h"
#include "pdf/PDFStreamData.h"
#include "PdfBuilder.h"
#include "base/Stream.h"

namespace folioscope {
namespace {

using test::PdfBuilder;
using TRow = std::array<int64_t, 3>;  // type, field 2, field 3

// The dictionary and decoded data of the stream object at `offset`.
struct TStreamObject {
  TDirectValue Dictionary;
  std::string Data;
};

// Finds the first " obj" at or after `offset` and reads the dictionary after it. The data begins
// seven bytes past the next "stream\n", and /Length bytes are taken. Those bytes are decoded with
// the dictionary's /Filter and /DecodeParms, passing 1 << 20 as the last argument.
TStreamObject ReadStreamAt(const std::string& bytes, int64_t offset) {
  TStreamObject object;
  TMemoryStream stream(bytes);
  stream.SetPosition(static_cast<int64_t>(bytes.find(" obj", static_cast<size_t>(offset))) + 4);
  EXPECT_TRUE(ReadDirectValue(stream, object.Dictionary));
  const size_t start = bytes.find("stream\n", static_cast<size_t>(stream.Position())) + 7;
  const std::string raw = bytes.substr(start, static_cast<size_t>(object.Dictionary.Find("/Length")->Integer));
  // /Length must end the data exactly where "\nendstream" begins, so a wrong length in the builder
  // fails here.
  EXPECT_EQ(bytes.compare(start + raw.size(), 10, "\nendstream"), 0);
  object.Data = DecodeStreamData(
      raw, ReadStreamFilters(object.Dictionary.Find("/Filter"), object.Dictionary.Find("/DecodeParms")), 1 << 20);
  return object;
}

// The entries of the cross-reference stream at `offset`, by object number.
std::map<int64_t, TRow> ReadXrefStream(const std::string& bytes, int64_t offset) {
  const TStreamObject xref = ReadStreamAt(bytes, offset);
  std::vector<int64_t> widths;
  for (const auto& w : xref.Dictionary.Find("/W")->Items) widths.push_back(w.Integer);
  // With no /Index the stream covers objects 0 up to /Size - 1, which is the default when /Index
  // is absent.
  std::vector<int64_t> index{0, xref.Dictionary.Find("/Size")->Integer};
  if (const TDirectValue* given = xref.Dictionary.Find("/Index")) {
    index.clear();
    for (const auto& i : given->Items) index.push_back(i.Integer);
  }
  std::map<int64_t, TRow> rows;
  size_t at = 0;
  // /Index holds (first, count) pairs: "[3 2]" gives objects 3 and 4, one row each, in the order
  // the data holds them.
  for (size_t run = 0; run + 1 < index.size(); run += 2) {
    for (int64_t n = index[run]; n < index[run] + index[run + 1]; ++n) {
      // A type field of width zero defaults to 1 (in use); any field with a width is read
      // big-endian from its bytes. With widths 1 2 1, the bytes 01 01 F4 00 give type 1, offset
      // 500, generation 0.
      TRow row{widths[0] == 0 ? 1 : 0, 0, 0};
      for (size_t f = 0; f < 3; ++f) {
        if (widths[f] > 0) row[f] = 0;
        for (int64_t b = 0; b < widths[f]; ++b) row[f] = row[f] * 256 + static_cast<uint8_t>(xref.Data.at(at++));
      }
      rows[n] = row;
    }
  }
  // Every decoded byte must belong to a row, so a count that disagrees with /Index or /W fails.
  EXPECT_EQ(at, xref.Data.size());
  return rows;
}

struct TXrefCase {
  const char* name;
  // Changes the one option that the case varies on a default set of options.
  void (*set)(test::XrefStreamOptions&);
};

// Lets gtest name a failing case by its name instead of its bytes.
void PrintTo(const TXrefCase& c, std::ostream* os) { *os << c.name; }

class BuilderXrefStreams : public ::testing::TestWithParam<TXrefCase> {};

TEST_P(BuilderXrefStreams, ListEveryKindOfEntry) {
  PdfBuilder pdf("1.5");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Free(2, 7);
  pdf.Compressed(3, "<< /A 1 >>", 5);
  pdf.Compressed(4, "<< /B 2 >>", 5);
  const int64_t objectStream = pdf.ObjectStream(5);
  test::XrefStreamOptions options;
  GetParam().set(options);
  const int64_t xref = pdf.XrefStream(6, "/Size 7 /Root 1 0 R", options);
  pdf.End(xref);
  // Compressed objects are type 2 with their object stream's number and their place in it, counted
  // in the order they were added (3 before 4). Free object 2 carries the 7 given to Free in its
  // second field.
  const std::map<int64_t, TRow> expected = {
      {0, {0, 0, 0}}, {1, {1, pdf.OffsetOf(1), 0}}, {2, {0, 7, 0}}, {3, {2, 5, 0}},
      {4, {2, 5, 1}}, {5, {1, objectStream, 0}},     {6, {1, xref, 0}}};
  EXPECT_EQ(ReadXrefStream(pdf.Bytes(), xref), expected);
  // The file must end by pointing startxref at the cross-reference stream itself.
  const std::string end = "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  EXPECT_EQ(pdf.Bytes().substr(pdf.Bytes().size() - end.size()), end);
}

INSTANTIATE_TEST_SUITE_P(
    Options, BuilderXrefStreams,
    ::testing::Values(TXrefCase{"Default", [](test::XrefStreamOptions&) {}},
                      TXrefCase{"WideFields", [](test::XrefStreamOptions& o) { o.widths = {1, 4, 2}; }},
                      TXrefCase{"NineByteOffsets", [](test::XrefStreamOptions& o) { o.widths = {1, 9, 1}; }},
                      TXrefCase{"NoPredictor", [](test::XrefStreamOptions& o) { o.predictor = false; }},
                      TXrefCase{"Uncompressed", [](test::XrefStreamOptions& o) { o.compress = false; }},
                      TXrefCase{"DefaultIndex", [](test::XrefStreamOptions& o) { o.writeIndex = false; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuilderXrefStreams, ZeroWidthTypeAndAGivenIndex) {
  PdfBuilder pdf("1.5");
  pdf.Object(3, "<< >>");
  test::XrefStreamOptions options;
  // With no type column, the reader infers type 1 for every row.
  options.widths = {0, 2, 1};
  options.index = "[3 2]";
  options.withObjectZero = false;
  const int64_t xref = pdf.XrefStream(4, "/Size 5", options);
  const std::map<int64_t, TRow> expected = {{3, {1, pdf.OffsetOf(3), 0}}, {4, {1, xref, 0}}};
  EXPECT_EQ(ReadXrefStream(pdf.Bytes(), xref), expected);
  // A free entry cannot be written without its type.
  pdf.Free(0);
  options.withObjectZero = true;
  // Object 0 is free, and a free entry needs type 0, which these widths cannot hold, so the
  // builder must refuse.
  EXPECT_THROW(pdf.XrefStream(5, "/Size 6", options), std::logic_error);
}

TEST(BuilderObjectStreams, HoldTheirObjectsAtTheListedOffsets) {
  // Variant 0 is the default, variant 1 is uncompressed, and variant 2 adds PNG columns and an
  // /Extends entry.
  for (int variant = 0; variant < 3; ++variant) {
    test::ObjectStreamOptions options;
    if (variant == 1) options.compress = false;
    if (variant == 2) {
      options.columns = 7;
      options.extra = "/Extends 9 0 R";
    }
    PdfBuilder pdf("1.5");
    pdf.Compressed(12, "<< /Type /Pages /Kids [] /Count 0 >>", 3);
    pdf.Compressed(10, "(a string)", 3);
    const TStreamObject stream = ReadStreamAt(pdf.Bytes(), pdf.ObjectStream(3, options));
    EXPECT_TRUE(stream.Dictionary.Find("/Type")->IsName("/ObjStm"));
    EXPECT_EQ(stream.Dictionary.Find("/N")->Integer, 2);
    EXPECT_EQ(stream.Dictionary.Find("/Extends") != nullptr, !options.extra.empty());
    const size_t first = static_cast<size_t>(stream.Dictionary.Find("/First")->Integer);
    // The bytes before /First are pairs of object number and offset, with each offset counted from
    // /First.
    TMemoryStream header(stream.Data.substr(0, first));
    const char* const bodies[] = {"<< /Type /Pages", "(a string)"};
    for (int i = 0; i < 2; ++i) {
      TDirectValue number, offset;
      ASSERT_TRUE(ReadDirectValue(header, number));
      ASSERT_TRUE(ReadDirectValue(header, offset));
      // Objects are listed in the order they were added (12 before 10), not by number.
      EXPECT_EQ(number.Integer, i == 0 ? 12 : 10);
      EXPECT_EQ(stream.Data.compare(first + static_cast<size_t>(offset.Integer), std::string(bodies[i]).size(),
                                    bodies[i]),
                0);
    }
  }
}

TEST(BuilderHybridFiles, ListCompressedObjectsFreeInTheTableAndInTheStream) {
  PdfBuilder pdf("1.5");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Compressed(2, "<< /Type /Pages /Kids [] /Count 0 >>", 4);
  pdf.ObjectStream(4);
  const int64_t table = pdf.HybridXref(5, "/Size 6 /Root 1 0 R");
  pdf.End(table);
  const std::string& bytes = pdf.Bytes();
  const int64_t stream = pdf.OffsetOf(5);
  // Builds a 20-byte table entry: a ten-digit offset, generation zero, "n" and CR LF. For example,
  // 15 gives "0000000015 00000 n\r\n".
  const auto inUse = [](int64_t offset) {
    const std::string digits = std::to_string(offset);
    return std::string(10 - digits.size(), '0') + digits + " 00000 n\r\n";
  };
  // The table lists compressed object 2 as free and leaves out 3. The trailer's /XRefStm points at
  // the stream, which gives 2 its real entry.
  EXPECT_EQ(bytes.substr(static_cast<size_t>(table)),
            "xref\n0 3\n0000000000 65535 f\r\n" + inUse(pdf.OffsetOf(1)) + "0000000000 65535 f\r\n" +
                "4 2\n" + inUse(pdf.OffsetOf(4)) + inUse(stream) + "trailer\n<< /Size 6 /Root 1 0 R /XRefStm " +
                std::to_string(stream) + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n");
  // The stream lists only what the table cannot: object 2 in container 4, and itself.
  const std::map<int64_t, TRow> expected = {{2, {2, 4, 0}}, {5, {1, stream, 0}}};
  EXPECT_EQ(ReadXrefStream(bytes, stream), expected);
}

}  // namespace
}  // namespace folioscope
