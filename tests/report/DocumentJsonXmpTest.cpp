// The report's JSON under the modern reading with XMP metadata: values the information
// dictionary lacks come from XMP in full Unicode, agreeing with the text report; "sources"
// says where each value present came from, "xmp" gives the packet's values; without the modern
// reading the document is what it always was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/CodePage932.h"
#include "JsonTestSupport.h"
#include "JsonCapture.h"
#include "PdfBuilder.h"
#include "report/DocumentJson.h"
#include "report/DocumentReport.h"

namespace folioscope {
namespace {

using nlohmann::json;
using test::DisplayText;
using test::PdfBuilder;
using test::Value;

const std::string kFixtures = std::string(FOLIOSCOPE_SOURCE_DIR) + "/tests/fixtures/";

// An information dictionary with a title and a creation date; XMP with an author code page 932
// lacks (an emoji), a producer, both dates and the PDF/A and PDF/UA claims.
std::string XmpPdf(const std::string& pdfaPart = "3") {
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
      "xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\" pdf:Producer=\"Xmp producer\" "
      "xmp:CreateDate=\"2024-04-01T09:30:00+09:00\" xmp:ModifyDate=\"2024-05-06T07:08:09.5Z\" "
      "pdfaid:part=\"" + pdfaPart + "\" pdfaid:conformance=\"U\" pdfuaid:part=\"1\">"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Xmp title</rdf:li></rdf:Alt></dc:title>"
      "<dc:creator><rdf:Seq><rdf:li>Ann \xF0\x9F\x98\x80</rdf:li><rdf:li>\xE6\x97\xA5</rdf:li>"
      "</rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(4, "<< /Title (Info title) /CreationDate (D:20000102030405Z) >>");
  pdf.Stream(5, "/Type /Metadata /Subtype /XML", packet, true);
  pdf.Finish("/Size 6 /Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

struct Loaded {
  json value;
  TStringList report;
};

Loaded LoadPath(const std::string& path, bool modern) {
  TPDFAnalyst analyst;
  analyst.SetModern(modern);
  analyst.LoadFromFile(path);
  Loaded loaded;
  BuildReportLines(analyst, loaded.report);
  loaded.value = test::ParseCaptured(ReportJson(analyst, path, TJsonLayout::Indented));
  return loaded;
}

Loaded Load(const std::string& bytes, bool modern) {
  test::TempDir dir;
  return LoadPath(dir.Write("xmp.pdf", bytes).string(), modern);
}

TEST(DocumentJsonXmp, ValuesTheDictionaryLacksComeFromXmpAndAgreeWithTheReport) {
  const Loaded loaded = Load(XmpPdf(), true);
  const json& j = loaded.value;
  EXPECT_EQ(j["title"], "Info title");
  EXPECT_EQ(j["author"], "Ann 😀; 日");
  EXPECT_EQ(Value(loaded.report, 2), DisplayText("Ann 😀; 日"));
  EXPECT_EQ(Value(loaded.report, 2), "Ann ??; \x93\xFA");
  EXPECT_EQ(j["producer"], "Xmp producer");
  EXPECT_EQ(j["subject"], nullptr);
  EXPECT_EQ(j["creationDate"], "D:20000102030405Z");
  EXPECT_EQ(j["creationDateIso"], "2000-01-02T03:04:05Z");
  // A date from XMP is given as XMP writes it, and read for its ISO form and the report.
  EXPECT_EQ(j["modDate"], "2024-05-06T07:08:09.5Z");
  EXPECT_EQ(j["modDateIso"], "2024-05-06T07:08:09Z");
  EXPECT_EQ(Value(loaded.report, 7), "2024.05.06 07:08:09");

  EXPECT_EQ(j["sources"], json::parse(R"({"title": "info", "author": "xmp", "producer": "xmp",
                                         "creationDate": "info", "modDate": "xmp"})"));
  EXPECT_EQ(j["xmp"], json::parse(R"({"title": "Xmp title", "subject": null,
      "author": "Ann 😀; 日", "keywords": null, "creator": null, "producer": "Xmp producer",
      "creationDate": "2024-04-01T09:30:00+09:00", "modDate": "2024-05-06T07:08:09.5Z",
      "pdfaPart": 3, "pdfaConformance": "U", "pdfuaPart": 1})"));
  // The two keys follow every field the document had before.
  auto last = j.items().begin();
  for (auto it = j.items().begin(); it != j.items().end(); ++it) last = it;
  EXPECT_EQ(last.key(), "xmp");
}

TEST(DocumentJsonXmp, KeysOnlyUnderTheModernReading) {
  const Loaded classic = Load(XmpPdf(), false);
  EXPECT_FALSE(classic.value.contains("sources"));
  EXPECT_FALSE(classic.value.contains("xmp"));
  EXPECT_EQ(classic.value["author"], nullptr);
  EXPECT_EQ(classic.value["modDate"], nullptr);

  // A file without metadata: every value present is the dictionary's, and no XMP.
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(4, "<< /Title (T) /Producer () >>");
  pdf.Finish("/Size 5 /Root 1 0 R /Info 4 0 R");
  const json none = Load(pdf.Bytes(), true).value;
  EXPECT_EQ(none["sources"], json::parse(R"({"title": "info", "producer": "info"})"));
  EXPECT_TRUE(none.contains("xmp"));
  EXPECT_EQ(none["xmp"], nullptr);

  // A part that is no number is null.
  EXPECT_EQ(Load(XmpPdf("2b"), true).value["xmp"]["pdfaPart"], nullptr);
}

// An encrypted file's information is unknown and stays null unless the empty user password
// opens it (its strings are then decrypted); its XMP, decrypted with the empty user password or
// left unencrypted, is given all the same.
TEST(DocumentJsonXmp, EncryptedFilesGiveTheirXmp) {
  for (const char* name : {"xmp-encrypted-empty-user-aes256",
                           "xmp-encrypted-user-password-aes256-clear-metadata"}) {
    SCOPED_TRACE(name);
    const bool opens = std::string_view(name).find("empty-user") != std::string_view::npos;
    const json j = LoadPath(kFixtures + name + ".pdf", true).value;
    EXPECT_EQ(j["title"], opens ? json("Untitled") : json(nullptr));
    EXPECT_EQ(j["sources"], opens ? json::parse(R"({"title": "xmp", "creator": "info",
        "producer": "info", "creationDate": "info", "modDate": "info"})")
                                  : json::object());
    EXPECT_EQ(j["xmp"]["producer"], "GPL Ghostscript 10.00.0");
    EXPECT_EQ(j["xmp"]["pdfaPart"], 2);
  }
  const json locked = LoadPath(kFixtures + "xmp-encrypted-user-password-aes256.pdf", true).value;
  EXPECT_EQ(locked["xmp"], nullptr);
}

}  // namespace
}  // namespace folioscope
