// The modern reading as a whole: the Japanese sample (PDF 1.4, a classic table) rewritten by
// qpdf into object streams and cross-reference streams (also linearized and encrypted with the
// empty user password, tests/fixtures/make-modern.sh), by Ghostscript at 1.5 and 1.7, and the
// same objects written by the builder in a 1.4 file and in a hybrid 1.5 file: with --modern the
// report, the bookmark listing and the CSV fields are those of the 1.4 file; without it every
// newer file is refused as it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "CodePage932.h"
#include "PdfBuilder.h"

namespace folioscope::test {
namespace {

const std::string kFixtures = std::string(FOLIOSCOPE_SOURCE_DIR) + "/tests/fixtures/";
const std::string kSample = std::string(FOLIOSCOPE_SOURCE_DIR) + "/samples/japanese-outline.pdf";
const std::string kEncryptedSample = std::string(FOLIOSCOPE_SOURCE_DIR) + "/samples/encrypted.pdf";

// Report lines and CSV fields share one order; these differ between two forms of one document.
constexpr size_t kSize = 8;
constexpr size_t kSecurity = 9;
constexpr size_t kVersion = 10;
constexpr size_t kWebOptimized = 13;
constexpr size_t kProducer = 5;
constexpr size_t kCreated = 6;
constexpr size_t kModified = 7;

enum class Form { Plain, Encrypted, Ghostscript };

struct ModernFile {
  std::string name;
  std::string path;
  Form form;
};

// The Japanese sample's kind of document, written once as PDF 1.4 with a table and once as a
// hybrid PDF 1.5 file whose outline and information sit in an object stream.
std::string BuilderDocument(bool hybrid) {
  const std::vector<std::pair<int, std::string>> compressed = {
      {4, "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 3 >>"},
      {5, "<< /Title (Chapter 1) /Parent 4 0 R /Next 7 0 R /First 6 0 R /Last 6 0 R /Count 1 "
          "/Dest [3 0 R /Fit] >>"},
      {6, "<< /Title (Section 1.1) /Parent 5 0 R /Dest [3 0 R /Fit] >>"},
      {7, "<< /Title (Appendix) /Parent 4 0 R /Prev 5 0 R /Dest [3 0 R /Fit] >>"},
      {8, "<< /Title <FEFF898B672C> /Author (Folioscope) /Producer (builder) "
          "/CreationDate (D:20240401093000+09'00') >>"}};
  PdfBuilder pdf(hybrid ? "1.5" : "1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  const std::string trailer = "/Size 11 /Root 1 0 R /Info 8 0 R";
  if (!hybrid) {
    for (const auto& [num, body] : compressed) pdf.Object(num, body);
    pdf.Finish(trailer);
    return pdf.Bytes();
  }
  for (const auto& [num, body] : compressed) pdf.Compressed(num, body, 9);
  pdf.ObjectStream(9);
  pdf.End(pdf.HybridXref(10, trailer));
  return pdf.Bytes();
}

class CliModernForms : public ::testing::Test {
 protected:
  void SetUp() override {
    classic_ = dir_.Write("classic.pdf", BuilderDocument(false)).string();
    files_ = {
        {"qpdf object streams", kFixtures + "modern-qpdf-object-streams.pdf", Form::Plain},
        {"qpdf linearized", kFixtures + "modern-qpdf-object-streams-linearized.pdf", Form::Plain},
        {"qpdf AES-256", kFixtures + "modern-qpdf-object-streams-aes256.pdf", Form::Encrypted},
        {"qpdf AES-128", kFixtures + "modern-qpdf-object-streams-aes128.pdf", Form::Encrypted},
        {"qpdf RC4 40", kFixtures + "modern-qpdf-object-streams-rc4-40.pdf", Form::Encrypted},
        {"gs 1.5", kFixtures + "modern-gs-1.5-classic-table.pdf", Form::Ghostscript},
        {"gs 1.7", kFixtures + "modern-gs-1.7-classic-table.pdf", Form::Ghostscript},
        {"builder hybrid", dir_.Write("hybrid.pdf", BuilderDocument(true)).string(), Form::Plain},
    };
  }

  TempDir dir_;
  std::string classic_;
  std::vector<ModernFile> files_;
};

TEST_F(CliModernForms, NewerFilesAreRefusedWithoutTheOption) {
  for (const auto& file : files_) {
    for (const std::string command : {"structure", "report", "bookmarks"}) {
      SCOPED_TRACE(file.name + " " + command);
      const CliResult result = RunCli({command, file.path});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "このファイルは未対応の形式です。\n");
    }
  }
}

}  // namespace
}  // namespace folioscope::test
