// The modern reading: versions 1.5 to 2.0, cross-reference streams, hybrid files, object
// streams, chains that mix tables and streams, the linearization rule, and damaged or hostile
// streams, each built in a few lines with the test builder.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnalystTestSupport.h"
#include "pdf/PDFRect.h"
#include "PdfBuilder.h"

namespace folioscope {
namespace {

using test::AnalystFiles;
using test::Cp932;
using test::Deflate;
using test::ObjectStreamOptions;
using test::PdfBuilder;
using test::SimplePdfWithStreams;
using test::XrefStreamOptions;

using test::kBroken;
using test::kUnsupported;

constexpr std::string_view kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
constexpr std::string_view kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
std::string Page(int width) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " 792] >>";
}

struct FormCase {
  std::string name;
  std::string bytes;
  int32_t mediaBoxWidth = 612;
};

std::vector<FormCase> FormCases() {
  std::vector<FormCase> cases;
  for (const char* version : {"1.5", "1.6", "1.7", "2.0"}) {
    cases.push_back({std::string("object streams ") + version, SimplePdfWithStreams(version)});
  }
  {
    // Objects in the file behind a stream without /Index, raw data, no predictor.
    PdfBuilder pdf("1.5");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    XrefStreamOptions options;
    options.writeIndex = false;
    options.compress = false;
    options.predictor = false;
    pdf.End(pdf.XrefStream(4, "/Size 5 /Root 1 0 R", options));
    cases.push_back({"stream without /Index, uncompressed", pdf.Bytes()});
  }
  {
    // A zero-width type field: every entry is an object in the file.
    PdfBuilder pdf("1.5");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    XrefStreamOptions options;
    options.widths = {0, 4, 2};
    options.withObjectZero = false;
    pdf.End(pdf.XrefStream(4, "/Size 5 /Root 1 0 R", options));
    cases.push_back({"zero-width type field", pdf.Bytes()});
  }
  {
    // Object streams with predictor rows, and an /Index of several runs.
    PdfBuilder pdf("1.6");
    pdf.Compressed(1, kCatalog, 9);
    pdf.Compressed(2, kPages, 9);
    pdf.Compressed(3, Page(612), 9);
    ObjectStreamOptions stream;
    stream.columns = 7;
    pdf.ObjectStream(9, stream);
    pdf.End(pdf.XrefStream(10, "/Size 11 /Root 1 0 R"));
    cases.push_back({"several /Index runs", pdf.Bytes()});
  }
  {
    // A hybrid file: the table lists the stream's objects free; /XRefStm places them.
    PdfBuilder pdf("1.5");
    pdf.Object(1, kCatalog);
    pdf.Compressed(2, kPages, 4);
    pdf.Compressed(3, Page(612), 4);
    pdf.ObjectStream(4);
    pdf.End(pdf.HybridXref(5, "/Size 6 /Root 1 0 R"));
    cases.push_back({"hybrid", pdf.Bytes()});
  }
  {
    // A table updated by a stream: the stream, newer, decides the page.
    PdfBuilder pdf("1.5");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(300));
    const int64_t table = pdf.Xref("/Size 4 /Root 1 0 R");
    pdf.End(table);
    pdf.Compressed(3, Page(612), 4);
    pdf.ObjectStream(4);
    pdf.End(pdf.XrefStream(5, "/Size 6 /Root 1 0 R /Prev " + std::to_string(table)));
    cases.push_back({"table then stream", pdf.Bytes()});
  }
  {
    // A stream updated by a table: the table, newer, decides the page.
    PdfBuilder pdf("1.5");
    pdf.Compressed(1, kCatalog, 4);
    pdf.Compressed(2, kPages, 4);
    pdf.Compressed(3, Page(300), 4);
    pdf.ObjectStream(4);
    const int64_t stream = pdf.XrefStream(5, "/Size 6 /Root 1 0 R");
    pdf.End(stream);
    pdf.Object(3, Page(612));
    pdf.End(pdf.Xref("/Size 6 /Root 1 0 R /Prev " + std::to_string(stream)));
    cases.push_back({"stream then table", pdf.Bytes()});
  }
  return cases;
}

TEST(AnalystModern, EveryFormOfOneDocumentReadsAlike) {
  AnalystFiles files;
  for (const FormCase& form : FormCases()) {
    SCOPED_TRACE(form.name);
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    ASSERT_NO_THROW(files.Load(analyst, form.bytes));
    EXPECT_FALSE(analyst.Repaired());
    EXPECT_EQ(analyst.RootID(), 1);
    EXPECT_EQ(analyst.FirstPagesID(), 2);
    EXPECT_EQ(analyst.PageCount(), 1);
    EXPECT_EQ(analyst.FirstPageID(), 3);
    EXPECT_EQ(RectWidth(analyst.MediaBox()), form.mediaBoxWidth);
    EXPECT_EQ(analyst.Version(), std::string(1, form.bytes[5]) + "." + form.bytes[7]);

    // Without the option the same file is refused for its version, and says how to read it.
    TPDFAnalyst classic;
    try {
      files.Load(classic, form.bytes);
      ADD_FAILURE() << "read without the option";
    } catch (const ENeedsModernReading& e) {
      EXPECT_EQ(e.Message(), kUnsupported);
    }
  }
}

// Every entry of a cross-reference stream is what the file put there, whatever /W its rows are
// written in: the widths writers use, each read as one number per row, and others read a byte
// at a time (a two-byte type, wider fields, a row of 11 bytes), with and without predictor
// rows. Twenty-odd entries, so that rows far from the data's end and the last ones, read a
// byte at a time whatever the widths, are both there, in two /Index runs.
class XrefStreamWidths : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(XrefStreamWidths, EveryEntryIsWhatTheFilePutThere) {
  const std::vector<int>& widths = GetParam();
  // A third field of no bytes holds 0 alone: then each object stream holds one object.
  const bool indexes = widths[2] > 0;
  for (const bool predictor : {true, false}) {
    SCOPED_TRACE(predictor ? "predictor rows" : "plain rows");
    PdfBuilder pdf("1.5");
    std::vector<int64_t> offsets(33, -1);
    std::vector<int32_t> containers(33, -1);
    offsets[0] = 0;
    std::vector<int> held(32, 0);  // objects given to each object stream so far
    const auto compressed = [&](int n, std::string_view body, int stream) {
      pdf.Compressed(n, body, stream);
      offsets[n] = held[stream]++;
      containers[n] = stream;
    };
    compressed(1, kCatalog, 30);
    compressed(2, kPages, indexes ? 30 : 31);
    offsets[3] = pdf.Object(3, Page(612));
    for (int n = 4; n < 24; ++n) {
      const std::string body = "<< /N " + std::to_string(n) + " >>";
      if (n % 5 == 0) {
        pdf.Free(n, n + 1);
        offsets[n] = 0;
      } else if (n % 5 == 1 && indexes) {
        compressed(n, body, 30);
      } else {
        offsets[n] = pdf.Object(n, body);
      }
    }
    if (widths[1] >= 3) {
      // In an object stream numbered past the object limit: read as free.
      pdf.CompressedEntry(24, 9000000, 0);
      offsets[24] = 0;
    }
    offsets[30] = pdf.ObjectStream(30);
    if (!indexes) offsets[31] = pdf.ObjectStream(31);
    XrefStreamOptions options;
    options.widths = widths;
    options.predictor = predictor;
    offsets[32] = pdf.Offset();
    pdf.End(pdf.XrefStream(32, "/Size 33 /Root 1 0 R", options));

    AnalystFiles files;
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    ASSERT_NO_THROW(files.Load(analyst, pdf.Bytes()));
    EXPECT_FALSE(analyst.Repaired());
    EXPECT_EQ(analyst.Offsets(), offsets);
    for (int32_t n = 0; n < 33; ++n) {
      EXPECT_EQ(analyst.ContainerOf(n), containers[n]) << n;
      EXPECT_EQ(analyst.IsObjectInUse(n), offsets[n] != -1 && (containers[n] != -1 || offsets[n] > 0)) << n;
    }
    EXPECT_EQ(analyst.PageCount(), 1);
    EXPECT_EQ(RectWidth(analyst.MediaBox()), 612);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, XrefStreamWidths,
                         ::testing::Values(std::vector<int>{1, 2, 1}, std::vector<int>{1, 3, 1},
                                           std::vector<int>{1, 4, 1}, std::vector<int>{1, 2, 2},
                                           std::vector<int>{1, 3, 2}, std::vector<int>{1, 4, 2},
                                           std::vector<int>{1, 2, 0}, std::vector<int>{1, 3, 0},
                                           std::vector<int>{1, 7, 0}, std::vector<int>{2, 3, 1},
                                           std::vector<int>{1, 8, 2}),
                         [](const auto& info) {
                           std::string name = "W";
                           for (const int w : info.param) name += std::to_string(w);
                           return name;
                         });

// What makes a file one of today's is its structure as much as its header: under a 1.4 header
// every form above is read with the option, and refused without it as a file the option reads.
TEST(AnalystModern, TodaysStructuresUnderAnOlderHeaderAreRefusedAsTheOptionsToo) {
  AnalystFiles files;
  for (const FormCase& form : FormCases()) {
    SCOPED_TRACE(form.name);
    std::string bytes = form.bytes;
    bytes.replace(5, 3, "1.4");  // same length: every offset stays right
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    ASSERT_NO_THROW(files.Load(analyst, bytes));
    EXPECT_EQ(analyst.PageCount(), 1);

    TPDFAnalyst classic;
    EXPECT_THROW(files.Load(classic, bytes), ENeedsModernReading);
    EXPECT_TRUE(ModernReadingReads(files.Write(bytes)));
  }
}

// Only what the option reads is refused as such: a version no reading knows, a section
// position that holds some other object, or a damaged classic file is refused plainly.
TEST(AnalystModern, OtherRefusalsDoNotNameTheOption) {
  std::vector<std::pair<std::string, std::string>> cases;
  for (const char* version : {"3.0", "9.9"}) {
    cases.push_back({std::string("version ") + version, SimplePdfWithStreams(version)});
  }
  {
    PdfBuilder pdf("1.4");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    pdf.Xref("/Size 4 /Root 1 0 R");
    pdf.End(pdf.OffsetOf(2));
    cases.push_back({"a section position at a page tree node", pdf.Bytes()});
  }
  {
    PdfBuilder pdf("1.4");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    pdf.Finish("/Size 4 /Root 1 0 R");
    const std::string sound = pdf.Bytes();
    cases.push_back({"cut before its section position", sound.substr(0, sound.rfind("startxref"))});
  }
  AnalystFiles files;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TPDFAnalyst classic;
    try {
      files.Load(classic, bytes);
      ADD_FAILURE() << "read";
    } catch (const ENeedsModernReading&) {
      ADD_FAILURE() << "refused as a file the option reads";
    } catch (const Exception&) {
    }
  }
  // Today's structure whose catalog is missing: refused as such, and yet the modern reading
  // refuses it too, which only a load with it tells.
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Kind /Other >>");
  pdf.Object(2, kPages);
  pdf.Object(3, Page(612));
  pdf.End(pdf.XrefStream(4, "/Size 5 /Root 1 0 R"));
  TPDFAnalyst classic;
  EXPECT_THROW(files.Load(classic, pdf.Bytes()), ENeedsModernReading);
  EXPECT_FALSE(ModernReadingReads(files.Write(pdf.Bytes())));
  EXPECT_FALSE(ModernReadingReads(files.Write(SimplePdfWithStreams("3.0"))));
}

TEST(AnalystModern, ObjectsOfAnObjectStreamReadAsObjectsOfTheFile) {
  // The information dictionary, a title through a reference, and a stream's own /Length kept
  // as an object of another stream.
  PdfBuilder pdf("1.5");
  pdf.Compressed(1, kCatalog, 5);
  pdf.Compressed(2, kPages, 5);
  pdf.Compressed(3, Page(612), 5);
  pdf.Compressed(4, "<< /Title 6 0 R /Count 3 >>", 5);
  pdf.Compressed(6, "(Hello)", 9);
  pdf.Compressed(7, "42", 9);
  pdf.ObjectStream(5);
  pdf.ObjectStream(9);
  pdf.End(pdf.XrefStream(10, "/Size 11 /Root 1 0 R /Info 4 0 R"));
  AnalystFiles files;
  TPDFAnalyst analyst;
  analyst.SetModern(true);
  files.Load(analyst, pdf.Bytes());
  EXPECT_EQ(analyst.InfoID(), 4);
  EXPECT_EQ(analyst.ContainerOf(4), 5);
  EXPECT_EQ(analyst.ContainerOf(5), -1);
  // Each reads as "N 0 obj", its bytes in the stream, and "endobj".
  const auto bytesOf = [&](int32_t n) { return *analyst.ReadObjectBytes(n, analyst.ObjectSize(n)); };
  EXPECT_TRUE(bytesOf(4).starts_with("4 0 obj\n<< /Title 6 0 R /Count 3 >>\n")) << bytesOf(4);
  EXPECT_TRUE(bytesOf(4).ends_with("\nendobj"));
  EXPECT_TRUE(bytesOf(6).starts_with("6 0 obj\n(Hello)\n")) << bytesOf(6);
  EXPECT_EQ(analyst.ReadIntegerObject(7), 42);
}

TEST(AnalystModern, LinearizationDictionaryOfTheFilesSizeMarksWebOptimized) {
  AnalystFiles files;
  for (const bool rightSize : {true, false}) {
    SCOPED_TRACE(rightSize);
    PdfBuilder pdf("1.4");
    pdf.Raw("%\xE2\xE3\xCF\xD3\n");
    pdf.Object(4, "<< /Linearized 1 /L 0000000000 /N 1 >>");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    pdf.Finish("/Size 5 /Root 1 0 R");
    std::string bytes = pdf.Bytes();
    const std::string size = std::to_string(bytes.size() + (rightSize ? 0 : 1));
    bytes.replace(bytes.find("0000000000"), 10, std::string(10 - size.size(), '0') + size);
    TPDFAnalyst analyst;
    files.Load(analyst, bytes);
    EXPECT_FALSE(analyst.WebOptimized());  // the rule of today's tools needs the option
    analyst.SetModern(true);
    files.Load(analyst, bytes);
    EXPECT_EQ(analyst.WebOptimized(), rightSize);
  }
}

TEST(AnalystModern, VersionsOfAnotherMajorNumberAreRefusedWithTheOptionToo) {
  AnalystFiles files;
  for (const char* version : {"3.0", "9.9"}) {
    SCOPED_TRACE(version);
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    try {
      files.Load(analyst, SimplePdfWithStreams(version));
      ADD_FAILURE() << "read";
    } catch (const ENeedsModernReading&) {
      ADD_FAILURE() << "the option does not read it";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), kUnsupported);
    }
  }
}

TEST(AnalystModern, NewerVersionsOfOneAndTwoAreReadAsWrittenWithTheOptionOnly) {
  AnalystFiles files;
  for (const char* version : {"1.8", "1.9", "2.1", "2.9"}) {
    SCOPED_TRACE(version);
    TPDFAnalyst analyst;
    const std::string bytes = SimplePdfWithStreams(version);
    // Without it the file is refused as one the option reads, with the message of old.
    try {
      files.Load(analyst, bytes);
      ADD_FAILURE() << "read without the option";
    } catch (const ENeedsModernReading& e) {
      EXPECT_EQ(e.Message(), kUnsupported);
    }
    analyst.SetModern(true);
    files.Load(analyst, bytes);
    EXPECT_EQ(analyst.Version(), version);
    EXPECT_FALSE(analyst.Repaired());
    EXPECT_EQ(analyst.PageCount(), 1);
  }
}

TEST(AnalystModern, EncryptedObjectStreamsOpenWithTheEmptyUserPasswordOnly) {
  // Files of every revision whose page tree sits in encrypted object streams; those with a
  // user password stay encrypted and unread (page count and paper size unknown).
  const std::string fixtures = std::string(FOLIOSCOPE_SOURCE_DIR) + "/tests/fixtures/";
  for (const char* name :
       {"encrypted-empty-user-rc4-40-r2", "encrypted-empty-user-rc4-128-r3",
        "encrypted-empty-user-rc4-128-r4", "encrypted-empty-user-aes128-r4",
        "encrypted-empty-user-aes128-r4-clear-metadata", "encrypted-empty-user-aes256-r5",
        "encrypted-empty-user-aes256-r6", "encrypted-user-password-rc4-128-r3",
        "encrypted-user-password-aes256-r6"}) {
    SCOPED_TRACE(name);
    const bool locked = std::string_view(name).find("user-password") != std::string_view::npos;
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    analyst.LoadFromFile(fixtures + name + ".pdf");
    EXPECT_TRUE(analyst.Encrypted());
    EXPECT_FALSE(analyst.Repaired());
    EXPECT_EQ(analyst.PageCount(), locked ? -1 : 1);
    EXPECT_EQ(RectWidth(analyst.MediaBox()) == 0, locked);
  }
}

TEST(AnalystModern, StreamsLeftUnencryptedAreReadWhateverThePassword) {
  // A user password this reading does not have (the checks are not those of the empty one):
  // streams that the dictionary leaves clear are read, encrypted ones stay locked.
  const std::string junk = "<" + std::string(96, 'A') + ">";
  AnalystFiles files;
  for (const char* streamFilter : {"/Identity", "/StdCF"}) {
    SCOPED_TRACE(streamFilter);
    const bool clear = std::string_view(streamFilter) == "/Identity";
    const std::string encrypt =
        "/Encrypt << /Filter /Standard /V 5 /R 6 /Length 256 /P -4 /O " + junk + " /U " + junk +
        " /OE " + junk + " /UE " + junk + " /StmF " + streamFilter +
        " /StrF /StdCF /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> >> /ID [<00> <00>]";
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    files.Load(analyst, SimplePdfWithStreams("1.7", "", encrypt));
    EXPECT_TRUE(analyst.Encrypted());
    EXPECT_FALSE(analyst.Repaired());
    EXPECT_EQ(analyst.PageCount(), clear ? 1 : -1);
  }
}

TEST(AnalystModern, StreamsLeftUnencryptedAreReadFromEveryObjectStreamAlsoWhenRepaired) {
  // The catalog in one object stream, the page tree in another; the encryption dictionary, in
  // the cross-reference stream's dictionary, leaves streams clear under a user password this
  // reading does not have. Every stream is read, in the sound file and in its damaged copies,
  // also when the file's end cut the cross-reference stream's data, which holds /Encrypt.
  // Encrypted streams stay locked: the sound file's page count is unknown, and no catalog is
  // found in its damaged copies.
  const std::string junk = "<" + std::string(96, 'A') + ">";
  AnalystFiles files;
  for (const char* streamFilter : {"/Identity", "/StdCF"}) {
    const bool clear = std::string_view(streamFilter) == "/Identity";
    PdfBuilder pdf("1.7");
    pdf.Compressed(1, kCatalog, 4);
    pdf.ObjectStream(4);
    pdf.Compressed(2, kPages, 5);
    pdf.Compressed(3, Page(595), 5);
    pdf.ObjectStream(5);
    const int64_t xref = pdf.XrefStream(
        6, "/Size 7 /Root 1 0 R /Encrypt << /Filter /Standard /V 5 /R 6 /Length 256 /P -4 /O " + junk +
               " /U " + junk + " /OE " + junk + " /UE " + junk + " /StmF " + streamFilter +
               " /StrF /StdCF /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> >> /ID [<00> <00>]");
    pdf.End(xref);
    const std::string sound = pdf.Bytes();
    std::string startxrefDestroyed = sound;
    startxrefDestroyed.replace(sound.rfind(std::to_string(xref)), std::to_string(xref).size(),
                               std::string(std::to_string(xref).size(), 'x'));
    const std::string xrefDataCut = sound.substr(0, sound.find("stream\n", static_cast<size_t>(xref)) + 9);
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{"sound", sound},
                                      {"startxref destroyed", startxrefDestroyed},
                                      {"cross-reference data cut", xrefDataCut}}) {
      SCOPED_TRACE(std::string(streamFilter) + ", " + name);
      TPDFAnalyst analyst;
      analyst.SetModern(true);
      if (!clear && bytes != sound) {
        EXPECT_EQ(files.LoadError(analyst, bytes), kBroken);
        continue;
      }
      files.Load(analyst, bytes);
      EXPECT_TRUE(analyst.Encrypted());
      EXPECT_EQ(analyst.Repaired(), bytes != sound);
      EXPECT_EQ(analyst.RootID(), 1);
      EXPECT_EQ(analyst.PageCount(), clear ? 1 : -1);
      EXPECT_EQ(RectWidth(analyst.MediaBox()), clear ? 595 : 0);
    }
  }
}

// Hostile and damaged streams: each gives an answer or one of the program's messages.
struct HostileCase {
  std::string name;
  std::string bytes;
  std::string message;  // empty: the file is read (repaired where `repaired`)
  bool repaired = false;
};

std::string ObjectStreamOf(std::string_view head, std::string_view objects, int first) {
  return "<< /Type /ObjStm /N 2 /First " + std::to_string(first) + " /Length " +
         std::to_string(head.size() + objects.size()) + " >>\nstream\n" + std::string(head) +
         std::string(objects) + "\nendstream";
}

std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  {
    // Two streams whose /Prev lead to each other: the chain ends at the first one met again.
    PdfBuilder pdf("1.5");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    const int64_t first = pdf.XrefStream(4, "/Size 6 /Root 1 0 R /Prev 0000000000");
    const int64_t second = pdf.XrefStream(5, "/Size 6 /Root 1 0 R /Prev " + std::to_string(first));
    pdf.End(second);
    std::string bytes = pdf.Bytes();
    // The first stream's /Prev points at the second (same length, so its data stays right).
    const std::string target = std::to_string(second);
    bytes.replace(bytes.find("/Prev 0000000000"), 16,
                  "/Prev " + std::string(10 - target.size(), '0') + target);
    cases.push_back({"/Prev loop through streams", bytes, ""});
  }
  {
    // An object stream that holds itself and the catalog: the catalog is read, the stream is
    // still the object of the file.
    PdfBuilder pdf("1.5");
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    pdf.Object(4, ObjectStreamOf("4 0 1 5 ", std::string(kCatalog), 8));
    pdf.CompressedEntry(1, 4, 1);
    pdf.End(pdf.XrefStream(5, "/Size 6 /Root 1 0 R"));
    cases.push_back({"object stream that lists itself", pdf.Bytes(), ""});
  }
  {
    // The catalog and the page tree's root in stream 4, itself held in stream 6: no object
    // stream is nested, and no scan finds either in the file.
    PdfBuilder pdf("1.5");
    pdf.Object(3, Page(612));
    pdf.Compressed(4, ObjectStreamOf("1 0 2 34 ", std::string(kCatalog) + std::string(kPages), 9), 6);
    pdf.ObjectStream(6);
    pdf.CompressedEntry(1, 4, 0);
    pdf.End(pdf.XrefStream(7, "/Size 8 /Root 1 0 R"));
    cases.push_back({"object stream inside an object stream", pdf.Bytes(), kBroken});
  }
  {
    // Widths of more than 8 bytes: no 64-bit number holds a field; the scan rebuilds the table.
    PdfBuilder pdf("1.5");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    XrefStreamOptions options;
    options.widths = {1, 9, 1};
    pdf.End(pdf.XrefStream(4, "/Size 5 /Root 1 0 R", options));
    cases.push_back({"widths over 8 bytes", pdf.Bytes(), "", true});
  }
  {
    // /Index runs past /Size: the entries are taken as they stand.
    PdfBuilder pdf("1.5");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    pdf.End(pdf.XrefStream(4, "/Size 2 /Root 1 0 R"));
    cases.push_back({"entries past /Size", pdf.Bytes(), ""});
  }
  {
    // Corrupt zlib data in the cross-reference stream: the scan rebuilds the table, objects
    // of object streams included.
    std::string bytes = SimplePdfWithStreams();
    const size_t data = bytes.find("stream\n", bytes.find("/Type /XRef")) + 7;
    bytes[data + 4] = static_cast<char>(bytes[data + 4] ^ 0x55);
    bytes[data + 5] = static_cast<char>(bytes[data + 5] ^ 0x55);
    cases.push_back({"corrupt cross-reference stream data", bytes, "", true});
  }
  {
    // Corrupt zlib data in the only object stream: nothing finds the catalog.
    std::string bytes = SimplePdfWithStreams();
    const size_t data = bytes.find("stream\n", bytes.find("/Type /ObjStm")) + 7;
    bytes[data + 3] = static_cast<char>(bytes[data + 3] ^ 0x55);
    bytes[data + 4] = static_cast<char>(bytes[data + 4] ^ 0x55);
    cases.push_back({"corrupt object stream data", bytes, kBroken});
  }
  {
    // A decompression bomb in the object stream: 40 MiB of blanks in a few hundred kilobytes.
    PdfBuilder pdf("1.5");
    const std::string blanks(size_t{40} << 20, ' ');
    const std::string body = "1 0 " + std::string(kCatalog) + blanks;
    pdf.Stream(4, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", Deflate(body, 1));
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    pdf.CompressedEntry(1, 4, 0);
    pdf.End(pdf.XrefStream(5, "/Size 6 /Root 1 0 R"));
    cases.push_back({"decompression bomb", pdf.Bytes(), Cp932("ストリームが大きすぎます。")});
  }
  {
    // The objects in a stream of a filter this reading does not decode.
    std::string bytes = SimplePdfWithStreams();
    bytes.replace(bytes.find("/Filter /FlateDecode", bytes.find("/Type /ObjStm")), 20,
                  "/Filter /LZWDecode  ");
    cases.push_back({"object stream of another filter", bytes,
                     Cp932("ストリームの圧縮形式に対応していません。")});
  }
  {
    // An object stream whose head claims more objects than it has bytes.
    PdfBuilder pdf("1.5");
    pdf.Object(4, "<< /Type /ObjStm /N 100000000 /First 4 /Length 9 >>\nstream\n1 0 <<>>\nendstream");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, Page(612));
    pdf.CompressedEntry(5, 4, 0);
    pdf.End(pdf.XrefStream(6, "/Size 7 /Root 1 0 R"));
    cases.push_back({"object stream count beyond its bytes", pdf.Bytes(), ""});
  }
  return cases;
}

TEST(AnalystModern, HostileStreamsGiveAnAnswerOrAMessage) {
  AnalystFiles files;
  for (const HostileCase& hostile : HostileCases()) {
    SCOPED_TRACE(hostile.name);
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    std::string message;
    try {
      files.Load(analyst, hostile.bytes);
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, hostile.message);
    if (hostile.message.empty()) {
      EXPECT_EQ(analyst.Repaired(), hostile.repaired);
      EXPECT_EQ(analyst.PageCount(), 1);
      EXPECT_EQ(RectWidth(analyst.MediaBox()), 612);
    }
  }
}

}  // namespace
}  // namespace folioscope
