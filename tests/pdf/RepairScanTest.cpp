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
