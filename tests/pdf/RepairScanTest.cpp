#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "pdf/PDFRepair.h"
#include "pdf/PDFRepairSearch.h"
#include "RepairCases.h"
#include "base/Stream.h"

namespace folioscope {
namespace {

using test::DamageCases;
using test::HeaderOffset;

TRepairScan Scan(std::string_view bytes) {
  TMemoryStream stream(bytes);
  return RepairScan(stream);
}

TEST(RepairScan, FindsWhatEachDamagedFileStillHolds) {
  for (const auto& damage : DamageCases()) {
    SCOPED_TRACE(damage.name);
    const TRepairScan scan = Scan(damage.bytes);
    EXPECT_EQ(scan.RootID, damage.rootID);
    EXPECT_EQ(scan.InfoID, damage.infoID);
    EXPECT_EQ(scan.CatalogID, damage.catalogID);
    EXPECT_FALSE(scan.Encrypted);
    // Every object sits at its last header in the file; the look-alikes in the string of 5 and
    // in the data of 6 are not taken.
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(scan.OffsetOf(n), HeaderOffset(damage.bytes, n)) << n;
    EXPECT_EQ(scan.OffsetOf(9), -1);
    EXPECT_TRUE(scan.ObjectStreams.empty());
  }
}

TEST(RepairScan, TrailerOfTheLastReadableDictionary) {
  test::PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(4, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Xref("/Root 1 0 R /Info 3 0 R /Encrypt 6 0 R");
  // A newer trailer without /Root does not replace one that has it; one cut short is not read.
  pdf.Raw("trailer\n<< /Size 9 /Info 8 0 R >>\n");
  pdf.Raw("trailer\n<< /Root 4 0 R /Info 7 0 R\nxref\n");
  const TRepairScan scan = Scan(pdf.Bytes());
  EXPECT_EQ(scan.RootID, 1);
  EXPECT_EQ(scan.InfoID, 3);
  EXPECT_EQ(scan.EncryptID, 6);
  EXPECT_TRUE(scan.Encrypted);
  EXPECT_EQ(scan.TrailerStreamID, -1);
  EXPECT_EQ(pdf.Bytes().compare(static_cast<size_t>(scan.TrailerPosition), 14, "<< /Root 1 0 R"), 0);
  EXPECT_EQ(scan.CatalogID, 4);

  // Without any /Root, /Info and /Encrypt come from the last readable trailer; a direct
  // encryption dictionary has no number.
  const TRepairScan noRoot =
      Scan("%PDF-1.4\ntrailer\n<< /Info 3 0 R >>\ntrailer\n<< /Info 8 0 R /Encrypt << /V 1 >> >>\n");
  EXPECT_EQ(noRoot.RootID, -1);
  EXPECT_EQ(noRoot.InfoID, 8);
  EXPECT_TRUE(noRoot.Encrypted);
  EXPECT_EQ(noRoot.EncryptID, -1);
}

TEST(RepairScan, ObjectStreamsAndCrossReferenceStreams) {
  // Object streams are listed in file order, each once, and only while their definition is
  // the one that wins; a cross-reference stream's dictionary is the trailer.
  test::PdfBuilder pdf("1.5");
  pdf.Object(12, "<< /Type /ObjStm /N 0 /First 0 /Length 0 >>\nstream\n\nendstream");
  pdf.Object(10, "<< /Type /ObjStm /N 0 /First 0 /Length 0 >>\nstream\n\nendstream");
  pdf.Object(11, "<< /Type /ObjStm /N 0 /First 0 /Length 0 >>\nstream\n\nendstream");
  pdf.Object(12, "<< /Type /ObjStm /N 0 /First 0 /Length 0 >>\nstream\n\nendstream");
  pdf.Object(11, "<< /Type /Font >>");
  const int64_t xref = pdf.Object(
      13, "<< /Root 2 0 R /Info 3 0 R /Type /XRef /Size 14 /W [1 2 1] /Length 4 >>\nstream\n"
          "ABCD\nendstream");
  const TRepairScan scan = Scan(pdf.Bytes());
  EXPECT_EQ(scan.ObjectStreams, (std::vector<int32_t>{10, 12}));
  EXPECT_EQ(scan.RootID, 2);
  EXPECT_EQ(scan.InfoID, 3);
  EXPECT_EQ(scan.TrailerStreamID, 13);
  EXPECT_EQ(scan.TrailerPosition, xref);
  EXPECT_EQ(scan.CatalogID, -1);
}

TEST(RepairScan, MarksCountForEachNumbersLastDefinitionOnly) {
  // Objects defined again and again, thousands of catalogs and object streams after a catalog
  // and an object stream defined once at the start: only the last header of each number
  // counts, also when it is of another kind.
  std::string bytes = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"
                      "12 0 obj\n<< /Type /ObjStm /N 0 /First 0 >>\nendobj\n";
  for (int i = 0; i < 3000; ++i) {
    bytes += std::to_string(i % 2 + 2) + " 0 obj\n<< /Type /Catalog >>\nendobj\n";
    bytes += std::to_string(i % 5 + 7) + " 0 obj\n<< /Type /ObjStm /N 0 /First 0 >>\nendobj\n";
  }
  bytes += "2 0 obj\n<< /Type /Font >>\nendobj\n3 0 obj\n<< /Type /Font >>\nendobj\n"
           "8 0 obj\n<< /Type /Font >>\nendobj\n";
  const TRepairScan scan = Scan(bytes);
  EXPECT_EQ(scan.CatalogID, 1);
  EXPECT_EQ(scan.ObjectStreams, (std::vector<int32_t>{12, 7, 9, 10, 11}));
  EXPECT_EQ(scan.HeadersFound, 6005);
}

TEST(RepairScan, StreamDataIsPassedOverWhateverItsLength) {
  // The data holds a header; with /Length right, too short, too long, indirect or missing, the
  // scan passes over it to "endstream".
  const std::string data = "q\n7 0 obj\n<< /Type /Catalog >>\nendstream-like text\nQ";
  for (const std::string& length :
       {std::to_string(data.size()), std::string("3"), std::string("900"), std::string("5 0 R"),
        std::string("-4"), std::string("")}) {
    SCOPED_TRACE(length);
    test::PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< " + (length.empty() ? "" : "/Length " + length) + " >>\nstream\n" + data +
                      "\nendstream");
    const int64_t three = pdf.Object(3, "<< /Type /Pages /Count 0 >>");
    const TRepairScan scan = Scan(pdf.Bytes());
    EXPECT_EQ(scan.OffsetOf(7), -1);
    EXPECT_EQ(scan.OffsetOf(3), three);
    EXPECT_EQ(scan.CatalogID, 1);
  }
  // A stream whose "endstream" is lost ends at its object's "endobj".
  const TRepairScan lost = Scan("%PDF-1.4\n1 0 obj\n<< /Length 99 >>\nstream\nabc\nendobj\n"
                                "2 0 obj\n<< /Type /Catalog >>\nendobj\n");
  EXPECT_EQ(lost.CatalogID, 2);
}

TEST(RepairScan, HeadersAnywhereOnALineAndObjectsThatNeverEnd) {
  // Every "N G obj" that is not inside a string, a comment or stream data counts, also after
  // other tokens on its line; an object left open ends where the next header begins. A string
  // left open ends at a line that begins with "endobj".
  const std::string bytes =
      "%PDF-1.4\n% 8 0 obj\n1 0 obj << /Type /Catalog /Pages 2 0 R endobj 2 0 obj\n"
      "<< /Kids [ 3 0 R\n3 0 obj (open string\n4 0 obj\nendobj\n5 0 obj <</Type/Catalog>>";
  const TRepairScan scan = Scan(bytes);
  EXPECT_EQ(scan.OffsetOf(1), static_cast<int64_t>(bytes.find("1 0 obj")));
  EXPECT_EQ(scan.OffsetOf(2), static_cast<int64_t>(bytes.find("2 0 obj")));
  EXPECT_EQ(scan.OffsetOf(3), static_cast<int64_t>(bytes.find("3 0 obj")));
  EXPECT_EQ(scan.OffsetOf(4), -1);
  EXPECT_EQ(scan.OffsetOf(5), static_cast<int64_t>(bytes.find("5 0 obj")));
  EXPECT_EQ(scan.OffsetOf(8), -1);
  EXPECT_EQ(scan.CatalogID, 5);
  EXPECT_EQ(scan.HeadersFound, 4);
}

TEST(RepairScan, TablesArePassedOverAndWhatFollowsThemIsRead) {
  // Classic tables of the 20-byte and the 19-byte entry form, one of two subsections, one cut
  // short by the object after it, one followed by a header on its own last line, and one whose
  // entries look like a header after a broken line: every object and trailer is found.
  for (const char* eol : {"\r\n", "\n"}) {
    SCOPED_TRACE(std::string(eol).size());
    test::PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(3, "<< /Type /Pages /Count 0 >>");
    pdf.Xref("/Size 4 /Root 1 0 R", eol);
    pdf.Raw("xref\n0 2\n0000000000 65535 f" + std::string(eol) + "0000000009 00000 n" + eol);
    const int64_t five = pdf.Object(5, "<< /Type /Catalog /Pages 3 0 R >>");
    pdf.Raw("xref\n0 1\n0000000000 65535 f" + std::string(eol) + "6 0 obj\n<< /Type /Pages >>\nendobj\n");
    pdf.Raw("xref\n0 1\n000000000 65535 n" + std::string(eol) + "7 0 obj\n<< /Type /Pages >>\nendobj\n");
    pdf.Raw("xref 8 0 obj\n<< /Type /Font >>\nendobj\n");
    pdf.Raw("trailer\n<< /Size 9 /Root 5 0 R /Info 7 0 R >>\n");
    const std::string bytes = pdf.Bytes();
    const TRepairScan scan = Scan(bytes);
    EXPECT_EQ(scan.OffsetOf(1), HeaderOffset(bytes, 1));
    EXPECT_EQ(scan.OffsetOf(3), HeaderOffset(bytes, 3));
    EXPECT_EQ(scan.OffsetOf(5), five);
    EXPECT_EQ(scan.OffsetOf(6), HeaderOffset(bytes, 6));
    EXPECT_EQ(scan.OffsetOf(7), HeaderOffset(bytes, 7));
    EXPECT_EQ(scan.OffsetOf(8), static_cast<int64_t>(bytes.find("8 0 obj")));
    EXPECT_EQ(scan.HeadersFound, 6);
    EXPECT_EQ(scan.CatalogID, 5);
    EXPECT_EQ(scan.PagesRootID, 7);
    EXPECT_EQ(scan.RootID, 5);
    EXPECT_EQ(scan.InfoID, 7);
  }
}

TEST(RepairScan, KeysFoundWhereverTheObjectsBodyPutsThem) {
  // An object's body is passed over until a possible key turns up and then read again from
  // "obj": the key counts at the nesting it has, also when it comes after more bytes than the
  // scan holds at once, and an "endobj" inside a hexadecimal string ends nothing.
  const std::string manyKids = "[" + [] {
    std::string kids;
    for (int i = 0; i < 40000; ++i) kids += "12 0 R ";
    return kids;
  }() + "]";
  struct Case {
    const char* name;
    std::string body;
    int32_t catalog;
  };
  const Case cases[] = {
      {"after a nested dictionary", "<< /A << /B 1 >> /Type /Catalog >>", 1},
      {"in a nested dictionary", "<< /A << /Type /Catalog >> >>", -1},
      {"after 240 KB of kids", "<< /Kids " + manyKids + " /Type /Catalog >>", 1},
      {"after endobj in a hexadecimal string", "<< /A <e\nendobj /Type /Catalog >>", 1},
      {"after endobj after a dictionary", "<< /A <<e\nendobj /Type /Catalog >>", -1},
      {"after a string and a comment", "<< /A (<e) % /Type\n/Type /Catalog >>", 1},
      {"as a name inside a word", "<< /A/Type /Catalog >>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = "%PDF-1.4\n1 0 obj\n" + c.body + "\nendobj\n2 0 obj\n<< /T /A >>\nendobj\n";
    const TRepairScan scan = Scan(bytes);
    EXPECT_EQ(scan.CatalogID, c.catalog);
    EXPECT_EQ(scan.OffsetOf(2), static_cast<int64_t>(bytes.find("2 0 obj")));
    EXPECT_EQ(scan.HeadersFound, 2);
  }
}

TEST(RepairScan, StopsFoundAtOnceAsOneByOne) {
  // The vector search marks the same stops as the byte-by-byte one, for every selection, in
  // blocks that begin at the bytes' start and after it, over bytes of the kinds that matter
  // and their neighbours, among them names that begin as keys do and names that nearly do.
  const std::string_view alphabet = "%()/<>[]{} \n\r\t\0eostxTRIPELyanb09#";
  const std::string_view names[] = {"/Ty", "/Ro", "/In", "/Pa", "/En", "/Le", "/Tx", "/Py", "/Ia"};
  std::mt19937 random(21);
  std::string bytes(4096 + 66, '\0');
  for (char& c : bytes) c = alphabet[random() % alphabet.size()];
  for (size_t at = 0; at + 3 <= bytes.size(); at += 5 + random() % 20) {
    bytes.replace(at, 3, names[random() % std::size(names)]);
  }
  const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
  for (int select = 0; select < 256; ++select) {
    for (size_t at = 0; at + 66 <= bytes.size(); at += 61) {
      ASSERT_EQ(FindRepairStops(begin, begin + at, static_cast<uint8_t>(select)),
                FindRepairStopsByBytes(begin, begin + at, static_cast<uint8_t>(select)))
          << select << " " << at;
    }
  }
  // The kinds, by hand: "obj" and "x" after a blank, "o" inside a word and after "/", a name
  // that may be a key and three that may not (one with a key's initial only), a comment and a
  // string.
  const std::string sample = " obj xo /o /Type /A /Tx %(" + std::string(64, ' ');
  const auto* s = reinterpret_cast<const uint8_t*>(sample.data());
  const uint64_t stops = FindRepairStops(s, s, 0xFF);
  uint64_t expected = 0;
  for (const size_t i : {size_t{1}, size_t{5}, size_t{11}, size_t{24}, size_t{25}}) {
    expected |= uint64_t{1} << i;
  }
  EXPECT_EQ(stops, expected);
}

TEST(RepairScan, HeadersOfEveryShape) {
  // What stands before "obj" decides whether it is a header and of which number, in the
  // common shape "N 0 obj" as in every other: blanks of every kind and line ends between the
  // parts, comments, numbers of many digits and beyond the limits, words and delimiters before
  // the number, numbers that follow each other (also when a digit carries, or one only looks
  // like the next), and headers at the very start and end of the bytes. `expected` lists each
  // header the scan must find by the text it begins with (nullptr: the number has none).
  struct Header {
    int32_t number;
    const char* text;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Header> expected;
  };
  const std::string nul("\0", 1);
  const Case cases[] = {
      {"one blank on each side", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n", {{1, "1 0 obj"}}},
      {"at the first byte", "1 0 obj\n<< >>\nendobj\n", {{1, "1 0 obj"}}},
      {"after one byte", " 2 0 obj\n<< >>\nendobj\n", {{2, "2 0 obj"}}},
      {"line ends between the parts", "%PDF-1.4\n12\r\n0\r\nobj\r\n<< >>\r\nendobj\r\n", {{12, "12\r\n0"}}},
      {"tabs, form feeds, NUL bytes and runs of blanks",
       "%PDF-1.4\n3\t0\fobj\n4  " + nul + " 0   obj\n", {{3, "3\t0"}, {4, "4  "}}},
      {"a generation other than 0", "%PDF-1.4\n5 2 obj\n6 00 obj\n7 65535 obj\n8 65536 obj\n",
       {{5, "5 2"}, {6, "6 00"}, {7, "7 65535"}, {8, nullptr}}},
      {"a comment between the parts", "%PDF-1.4\n3 % c\n0 obj\n4 0 % c\nobj\n", {{3, nullptr}, {4, nullptr}}},
      {"no blank between the parts", "%PDF-1.4\n3 0obj\n4 0 obj1\n50 obj\n", {{3, nullptr}, {4, nullptr}, {50, nullptr}}},
      {"words and delimiters before the number",
       "%PDF-1.4\nx1 0 obj\n/A 2 0 obj\n]3 0 obj\n)4 0 obj\n-5 0 obj\n6.7 0 obj\n<8 0 obj\n",
       {{1, nullptr}, {2, "2 0"}, {3, "3 0"}, {4, "4 0"}, {5, nullptr}, {7, nullptr}, {8, "8 0"}}},
      {"seven, eight and twelve digits",
       "%PDF-1.4\n8388606 0 obj\n8388607 0 obj\n01234567 0 obj\n000000000009 0 obj\n0000000000010 0 obj\n",
       {{8388606, "8388606"}, {1234567, "01234567"}, {9, "000000000009"}, {10, nullptr}}},
      {"numbers in order, the last digit carrying",
       "%PDF-1.4\n8 0 obj\nendobj\n9 0 obj\nendobj\n10 0 obj\nendobj\n19 0 obj\nendobj\n20 0 obj\n"
       "endobj\n99 0 obj\nendobj\n100 0 obj\nendobj\n",
       {{8, "8 0"}, {9, "9 0"}, {10, "10 0"}, {19, "19 0"}, {20, "20 0"}, {99, "99 0"}, {100, "100 0"}}},
      {"a number that only looks like the next one",
       "%PDF-1.4\nendobj\n19 0 obj\nendobj\n1: 0 obj\nendobj\n20 0 obj\nx\n21 0 obj\nendobj\n22 0 obj\n",
       {{19, "19 0"}, {20, "20 0"}, {21, "21 0"}, {22, "22 0"}}},
      {"bytes below the digits before the first header",
       "%PDF-1.4\n" + nul + nul + nul + nul + nul + nul + nul + "\x01 0 obj\n3 0 obj\n", {{1, nullptr}, {3, "3 0"}}},
      {"the last bytes", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n2 0 obj", {{1, "1 0 obj"}, {2, "2 0 obj"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRepairScan scan = Scan(c.bytes);
    int64_t found = 0;
    for (const Header& header : c.expected) {
      const int64_t offset = header.text == nullptr ? -1 : static_cast<int64_t>(c.bytes.find(header.text));
      EXPECT_EQ(scan.OffsetOf(header.number), offset) << header.number;
      found += offset >= 0;
    }
    EXPECT_EQ(scan.HeadersFound, found);
  }
}

TEST(RepairScan, HeadersWhereverTheScansBufferEnds) {
  // The scan reads its bytes in blocks of 128 KiB, keeping the last few: headers and the
  // "endobj" before them are found wherever a block ends, also in the bytes after stream data
  // passed over by its length, close to the file's end.
  const std::string data(3000, 'x');
  for (size_t padding = (size_t{128} << 10) - 48; padding <= (size_t{128} << 10) + 8; padding += 3) {
    SCOPED_TRACE(padding);
    const std::string bytes = "%PDF-1.4\n%" + std::string(padding, '-') + "\n7 0 obj\n<< /Type /Catalog >>\nendobj\n"
                              "8 0 obj\n<< /Length 3000 >>\nstream\n" + data + "\nendstream\nendobj\n"
                              "9 0 obj\n<< /Type /Pages >>\nendobj\n10 0 obj";
    const TRepairScan scan = Scan(bytes);
    EXPECT_EQ(scan.OffsetOf(7), static_cast<int64_t>(bytes.find("7 0 obj")));
    EXPECT_EQ(scan.OffsetOf(9), static_cast<int64_t>(bytes.find("9 0 obj")));
    EXPECT_EQ(scan.OffsetOf(10), static_cast<int64_t>(bytes.find("10 0 obj")));
    EXPECT_EQ(scan.CatalogID, 7);
    EXPECT_EQ(scan.PagesRootID, 9);
    EXPECT_EQ(scan.LastHeaderStart, scan.OffsetOf(10));
  }
}

TEST(RepairScan, NumbersOutsideTheLimitsAreNoHeaders) {
  const TRepairScan scan =
      Scan("8388607 0 obj\n<< >>\nendobj\n1 65536 obj\n<< >>\nendobj\n-1 0 obj\n1.0 0 obj\n"
           "99999999999999999999 0 obj\n8388606 65535 obj\n<< >>\nendobj\n");
  EXPECT_EQ(scan.HeadersFound, 1);
  EXPECT_EQ(scan.Offsets.size(), 8388607u);
  EXPECT_EQ(scan.OffsetOf(1), -1);
}

TEST(RepairScan, HostileInputEndsWithAnAnswer) {
  // A million headers of one number: one entry, at the last of them.
  std::string repeated;
  for (int i = 0; i < 1000000; ++i) repeated += "1 0 obj\n";
  TRepairScan scan = Scan(repeated);
  EXPECT_EQ(scan.HeadersFound, 1000000);
  EXPECT_EQ(scan.Offsets.size(), 2u);
  EXPECT_EQ(scan.OffsetOf(1), static_cast<int64_t>(repeated.size() - 8));

  // Bytes of no structure at all: nothing is found, and the scan still reaches the end.
  std::mt19937 random(12);
  std::string garbage(4 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  TMemoryStream stream(garbage);
  scan = RepairScan(stream);
  EXPECT_EQ(scan.HeadersFound, 0);
  EXPECT_EQ(scan.RootID, -1);
  EXPECT_EQ(stream.Position(), stream.Size());

  // Open dictionaries, strings, hexadecimal strings and stream data at the file's end.
  for (const std::string_view tail : {"<< /Root 1 0 R", "(abc\\", "<a1b2", "stream\r", "stream\nendst",
                                 "trailer <<", "/Length 5 0", "<< /Length 3 >> stream\nab"}) {
    SCOPED_TRACE(tail);
    scan = Scan("%PDF-1.4\n1 0 obj\n" + std::string(tail));
    EXPECT_EQ(scan.OffsetOf(1), 9);
    EXPECT_EQ(scan.RootID, -1);
  }
}

}  // namespace
}  // namespace folioscope
