// The catalog's metadata stream read through the analyzer under the modern reading, and the
// information record filled from it: where the information dictionary lacks a value, and only
// there; what damaged or hostile metadata streams give (nothing, and the dictionary stands);
// and real files from Ghostscript and qpdf, plain and encrypted.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/DocumentInformation.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/XmpMetadata.h"
#include "PdfBuilder.h"

namespace folioscope {
namespace {

using test::PdfBuilder;

const std::string kFixtures = std::string(FOLIOSCOPE_SOURCE_DIR) + "/tests/fixtures/";

// A packet with all eight report values and a PDF/A claim.
const std::string kFullPacket =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">\xE6\x97\xA5\xE6\x9C\xAC X</rdf:li>"
    "</rdf:Alt></dc:title>"
    "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Xmp subject</rdf:li></rdf:Alt>"
    "</dc:description>"
    "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>"
    "</rdf:Description>"
    "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
    "pdf:Keywords=\"k1, k2\" pdf:Producer=\"Xmp producer\" xmp:CreatorTool=\"Xmp tool\" "
    "xmp:CreateDate=\"2024-04-01T09:30:00+09:00\" xmp:ModifyDate=\"2024-05-06T07:08:09Z\" "
    "pdfaid:part=\"4\"/>"
    "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// Catalog 1 naming metadata 5, the one-page tree (2, 3), information dictionary 4 when `info`
// is not empty, and metadata stream 5 with `dictionary` and `data` (deflated with `compress`).
std::string MetadataPdf(const std::string& info, const std::string& data,
                        const std::string& dictionary = "/Type /Metadata /Subtype /XML",
                        bool compress = false, const std::string& version = "1.4") {
  PdfBuilder pdf(version);
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  if (!info.empty()) pdf.Object(4, info);
  pdf.Stream(5, dictionary, data, compress);
  pdf.Finish(info.empty() ? "/Size 6 /Root 1 0 R" : "/Size 6 /Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

class XmpRead : public ::testing::Test {
 protected:
  TPDFAnalyst& Load(const std::string& bytes, bool modern = true) {
    analyst_.SetModern(modern);
    analyst_.LoadFromFile(dir_.Write("xmp.pdf", bytes).string());
    return analyst_;
  }
  TPDFAnalyst& LoadFixture(const std::string& name) {
    analyst_.SetModern(true);
    analyst_.LoadFromFile(kFixtures + name + ".pdf");
    return analyst_;
  }

  test::TempDir dir_;
  TPDFAnalyst analyst_;
};

TEST_F(XmpRead, FillsWhatTheDictionaryLacksAndOnlyThat) {
  // The title and producer are the dictionary's; the subject is empty there and the author a
  // name (no text), so they come from XMP as everything else the dictionary does not have.
  Load(MetadataPdf("<< /Title (Info title) /Subject () /Author /Nobody /Producer (Info producer) "
                   "/CreationDate (D:20000102030405Z) >>",
                   kFullPacket));
  TFolioscope record;
  record.LoadFromAnalyst(&analyst_, true);
  EXPECT_EQ(record.Title(), "Info title");
  EXPECT_EQ(record.Subject(), "Xmp subject");
  EXPECT_EQ(record.Author(), "Ann; Bob");
  EXPECT_EQ(record.Keywords(), "k1, k2");
  EXPECT_EQ(record.Creator(), "Xmp tool");
  EXPECT_EQ(record.Producer(), "Info producer");
  EXPECT_EQ(record.CreationDate(), "20000102030405Z");
  EXPECT_EQ(record.ModDate(), "20240506070809Z");
  EXPECT_EQ(FormatPDFDate(record.ModDate()), "2024.05.06 07:08:09");

  // The same file without the modern reading: the dictionary alone, as always.
  Load(MetadataPdf("<< /Title (Info title) /Producer (Info producer) >>", kFullPacket), false);
  TFolioscope classic;
  classic.LoadFromAnalyst(&analyst_, true);
  EXPECT_EQ(classic.Title(), "Info title");
  EXPECT_EQ(classic.Subject(), "");
  EXPECT_EQ(classic.ModDate(), "");
  EXPECT_FALSE(ReadXmpMetadata(analyst_).has_value());
}

TEST_F(XmpRead, AFileWithoutInformationDictionaryTakesEverythingFromXmp) {
  // PDF 2.0 deprecates the dictionary; the packet is deflated here.
  Load(MetadataPdf("", kFullPacket, "/Type /Metadata /Subtype /XML", true, "2.0"));
  TFolioscope record;
  record.LoadFromAnalyst(&analyst_, true);
  EXPECT_EQ(record.Title(), "\x93\xFA\x96{ X");  // code page 932, as every text
  EXPECT_EQ(record.Subject(), "Xmp subject");
  EXPECT_EQ(record.Author(), "Ann; Bob");
  EXPECT_EQ(record.Keywords(), "k1, k2");
  EXPECT_EQ(record.Creator(), "Xmp tool");
  EXPECT_EQ(record.Producer(), "Xmp producer");
  EXPECT_EQ(record.CreationDate(), "20240401093000+09'00'");
  EXPECT_EQ(FormatPDFDate(record.CreationDate()), "2024.04.01 09:30:00");
  EXPECT_EQ(record.ModDate(), "20240506070809Z");

  const auto xmp = ReadXmpMetadata(analyst_);
  ASSERT_TRUE(xmp);
  EXPECT_EQ(xmp->pdfaPart, "4");
  EXPECT_FALSE(xmp->pdfaConformance);
}

// Damaged and hostile metadata: no XMP, and the dictionary's values stand. A record reused
// from an earlier file keeps its dates, as for any file that gives none.
TEST_F(XmpRead, MetadataThatGivesNothing) {
  const std::string info = "<< /Title (Info) >>";
  std::string laughs = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += i == 1 ? "&a;" : "&a" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>" + kFullPacket.substr(kFullPacket.find("<x:xmpmeta"));
  laughs.insert(laughs.find("Xmp producer"), "&a9;");
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";

  // The catalog names object stream 5 itself, or object 6 held in it: no metadata stream
  // either way.
  const auto objectStreamFile = [&](int metadata) {
    PdfBuilder pdf("1.5");
    pdf.Compressed(1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + std::to_string(metadata) +
                          " 0 R >>", 5);
    pdf.Compressed(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", 5);
    pdf.Compressed(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", 5);
    pdf.Compressed(4, info, 5);
    pdf.Compressed(6, "<< /Length 3 >>", 5);
    pdf.ObjectStream(5);
    pdf.XrefStream(7, "/Size 8 /Root 1 0 R /Info 4 0 R");
    return pdf.Bytes();
  };

  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"not well-formed", MetadataPdf(info, kFullPacket.substr(0, kFullPacket.size() - 40))},
      {"invalid UTF-8", MetadataPdf(info, "<x>\xFF</x>")},
      {"a billion laughs", MetadataPdf(info, laughs)},
      {"an external entity",
       MetadataPdf(info, "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>" +
                             kFullPacket.substr(kFullPacket.find("<x:xmpmeta")))},
      {"100,000 nested elements", MetadataPdf(info, deep)},
      {"32 MiB of stored data",
       MetadataPdf(info, kFullPacket + std::string(size_t{32} << 20, ' '))},
      {"32 MiB once inflated",
       MetadataPdf(info, kFullPacket + std::string(size_t{32} << 20, ' '),
                   "/Type /Metadata /Subtype /XML", true)},
      {"a filter the reading does not decode",
       MetadataPdf(info, kFullPacket, "/Type /Metadata /Filter /ASCIIHexDecode")},
      {"a cross-reference stream", MetadataPdf(info, kFullPacket, "/Type /XRef")},
      {"the object stream itself", objectStreamFile(5)},
      {"an object held in an object stream", objectStreamFile(6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.file);
    EXPECT_FALSE(ReadXmpMetadata(analyst_).has_value());
    TFolioscope record;
    record.SetValues("", "", "", "", "", "", "19990101000000", "", false);
    record.LoadFromAnalyst(&analyst_, true);
    EXPECT_EQ(record.Title(), "Info");
    EXPECT_EQ(record.Producer(), "");
    EXPECT_EQ(record.CreationDate(), "19990101000000");
  }
}

// Streams that refer to themselves are read for what they hold, in bounded time.
TEST_F(XmpRead, MetadataThatRefersToItself) {
  const char* dictionaries[] = {
      "/Type /Metadata /Length 5 0 R",     // its length is itself
      "/Type /Metadata /Metadata 5 0 R",   // its own metadata is itself
  };
  for (const char* dictionary : dictionaries) {
    SCOPED_TRACE(dictionary);
    Load(MetadataPdf("<< /Title (Info) >>", kFullPacket, dictionary));
    const auto xmp = ReadXmpMetadata(analyst_);
    ASSERT_TRUE(xmp);
    EXPECT_EQ(xmp->producer, "Xmp producer");
  }
}

// A stream's own crypt filter stands first in its filter list; the identity filter changes
// nothing, whether named or left to its default.
TEST_F(XmpRead, IdentityCryptFilterBeforeTheOthers) {
  const char* dictionaries[] = {
      "/Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /Identity >> null]",
      "/Filter [/Crypt /FlateDecode]",
  };
  for (const char* dictionary : dictionaries) {
    SCOPED_TRACE(dictionary);
    Load(MetadataPdf("", test::Deflate(kFullPacket), dictionary));
    const auto xmp = ReadXmpMetadata(analyst_);
    ASSERT_TRUE(xmp);
    EXPECT_EQ(xmp->producer, "Xmp producer");
  }
}

TEST_F(XmpRead, RecordWithoutAnyReadableSourceIsUntouched) {
  // No dictionary, and a packet that is not XML: nothing replaces what the record held.
  Load(MetadataPdf("", "not xml", "/Type /Metadata", false, "2.0"));
  TFolioscope record;
  record.SetValues("T", "S", "A", "K", "C", "P", "20040101120000", "20040101120000", true);
  record.LoadFromAnalyst(&analyst_, true);
  EXPECT_EQ(record.Title(), "T");
  EXPECT_EQ(record.Producer(), "P");
  EXPECT_TRUE(record.Trapped());
}

// Real files. Ghostscript's PDF/A-2b drops the Japanese title of its input from the dictionary
// and writes "Untitled" in XMP; exiftool -XMP:all and pdfinfo -meta show the same packet.
TEST_F(XmpRead, GhostscriptPdfAAndItsPdf20FormWithoutDictionary) {
  for (const char* name : {"xmp-gs-pdfa2", "xmp-pdf20-no-info"}) {
    SCOPED_TRACE(name);
    LoadFixture(name);
    const auto xmp = ReadXmpMetadata(analyst_);
    ASSERT_TRUE(xmp);
    EXPECT_EQ(xmp->title, "Untitled");
    EXPECT_EQ(xmp->creator, "make_samples");
    EXPECT_EQ(xmp->producer, "GPL Ghostscript 10.00.0");
    EXPECT_EQ(xmp->creationDate, "2026-12-13T13:55:26Z");
    EXPECT_EQ(xmp->modDate, "2026-12-13T13:55:26Z");
    EXPECT_EQ(xmp->pdfaPart, "2");
    EXPECT_EQ(xmp->pdfaConformance, "B");
    EXPECT_FALSE(xmp->author);
    TFolioscope record;
    record.LoadFromAnalyst(&analyst_, true);
    EXPECT_EQ(record.Title(), "Untitled");
    EXPECT_EQ(record.Producer(), "GPL Ghostscript 10.00.0");
    EXPECT_EQ(FormatPDFDate(record.CreationDate()), "2026.12.13 13:55:26");
  }
  EXPECT_EQ(analyst_.InfoID(), -1);
  EXPECT_EQ(analyst_.Version(), "2.0");
}

// Encrypted by qpdf: the packet is decrypted with the empty user password, read as it is where
// the file leaves metadata unencrypted or the stream's own identity crypt filter keeps it so,
// and not read otherwise. The record of an encrypted file is filled only where the empty user
// password opens it.
TEST_F(XmpRead, EncryptedFiles) {
  struct Case {
    const char* name;
    bool readable;
  } cases[] = {
      {"xmp-encrypted-empty-user-aes256", true},
      {"xmp-encrypted-empty-user-rc4-40", true},
      {"xmp-encrypted-empty-user-aes128-clear-metadata", true},
      {"xmp-encrypted-user-password-aes256-clear-metadata", true},
      {"xmp-encrypted-user-password-aes256", false},
      {"xmp-encrypted-empty-user-aes256-identity-crypt-filter", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadFixture(c.name);
    ASSERT_TRUE(analyst_.Encrypted());
    const auto xmp = ReadXmpMetadata(analyst_);
    ASSERT_EQ(xmp.has_value(), c.readable);
    if (xmp) {
      EXPECT_EQ(xmp->producer, "GPL Ghostscript 10.00.0");
    }
    // The record's texts are read where the empty user password opens the file (the title,
    // which the information dictionary lacks, is then XMP's), and stay unread otherwise.
    const bool opens = std::string_view(c.name).find("empty-user") != std::string_view::npos;
    TFolioscope record;
    record.LoadFromAnalyst(&analyst_, true);
    EXPECT_EQ(record.Title(), opens ? "Untitled" : "");
  }
}

TEST_F(XmpRead, InformationTextFilledForJson) {
  TInformationText info;
  info.title = "Info";
  info.subject = "";
  info.creationDate = "D:";  // no date character: no date
  info.modDate = "D:2004";   // a date, though too short for the report
  TXmpValues xmp;
  xmp.title = "X";
  xmp.subject = "Xs";
  xmp.author = "Xa";
  xmp.creationDate = "2024-04-01T09:30:00Z";
  xmp.modDate = "2024-04-01";
  const auto filled = FillInformationFromXmp(info, xmp);
  EXPECT_EQ(info.title, "Info");
  EXPECT_EQ(info.subject, "Xs");
  EXPECT_EQ(info.author, "Xa");
  EXPECT_FALSE(info.keywords);
  EXPECT_EQ(info.creationDate, "2024-04-01T09:30:00Z");
  EXPECT_EQ(info.modDate, "D:2004");
  const std::array<bool, kXmpFilledValues> expected{false, true, true, false,
                                                    false, false, true, false};
  EXPECT_EQ(filled, expected);

  // An XMP date the report cannot show fills nothing.
  TInformationText empty;
  TXmpValues yearOnly;
  yearOnly.creationDate = "2024";
  EXPECT_FALSE(FillInformationFromXmp(empty, yearOnly)[6]);
  EXPECT_FALSE(empty.creationDate);
}

}  // namespace
}  // namespace folioscope
