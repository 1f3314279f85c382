// The modern reading as a whole: the Japanese sample (PDF 1.4, a classic table) rewritten by
// qpdf into object streams and cross-reference streams (also linearized and encrypted with the
// empty user password, tests/fixtures/make-modern.sh), by Ghostscript at 1.5 and 1.7, and the
// same objects written by the builder in a 1.4 file and in a hybrid 1.5 file: with --modern the
// report, the bookmark listing and the CSV fields are those of the 1.4 file (an encrypted one
// differing only in its security line); without it every newer file is refused as it always
// was. Then what the modern reading takes from what a file really says: the catalog's version,
// and the texts of files encrypted with the empty user password.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "base/CodePage932.h"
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
constexpr size_t kTagged = 14;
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
      EXPECT_EQ(result.err,
                "このファイルは未対応の形式です。\n"
                "PDF 1.5 以降のファイルは --modern を付けると読み込めます。\n");
    }
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The fields of the one CSV line the batch run writes for a folder holding one file.
std::vector<std::string> CsvFields(const std::string& pdfPath, bool modern) {
  TempDir dir;
  const std::string folder = (dir / "in").string();
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(pdfPath, folder + "/doc.pdf");
  const std::string csv = (dir / "out.csv").string();
  std::vector<std::string> args = {"csv"};
  if (modern) args.push_back("--modern");
  args.push_back(folder);
  args.push_back(csv);
  EXPECT_EQ(RunCli(args).status, 0);
  const std::string line = Cp932ToUtf8(ReadFileBytes(csv));
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ',') {
      fields.emplace_back();
    } else if (!quoted && (c == '\r' || c == '\n')) {
      break;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST_F(CliModernForms, TheModernReadingGivesWhatTheClassicFileGives) {
  const auto encryptedReport = Lines(RunCli({"report", kEncryptedSample}).out);
  const auto encryptedCsv = CsvFields(kEncryptedSample, false);
  ASSERT_EQ(encryptedReport.size(), 15u);

  for (const auto& file : files_) {
    SCOPED_TRACE(file.name);
    const std::string& source = file.name == "builder hybrid" ? classic_ : kSample;
    auto report = Lines(RunCli({"report", source}).out);
    auto csv = CsvFields(source, false);
    const CliResult bookmarks = RunCli({"bookmarks", source});
    const CliResult bookmarksCsv = RunCli({"bookmarks", "--csv", source});
    ASSERT_EQ(report.size(), 15u);
    ASSERT_EQ(csv.size(), 17u);  // the line ends with a comma
    ASSERT_EQ(bookmarks.status, 0);
    ASSERT_NE(bookmarks.out, "");

    // What differs between two forms of one document, or is written by the other program.
    std::vector<size_t> ignored = {kSize, kVersion, kWebOptimized};
    if (file.form == Form::Ghostscript) {
      // Ghostscript also drops the structure tree, so its file is not tagged.
      ignored.insert(ignored.end(), {kProducer, kCreated, kModified, kTagged});
    }
    if (file.form == Form::Encrypted) {
      // The texts, held in encrypted object streams, are read as those of any other file.
      report[kSecurity] = encryptedReport[kSecurity];
      csv[kSecurity] = encryptedCsv[kSecurity];
    }

    const CliResult modernReport = RunCli({"report", "--modern", file.path});
    ASSERT_EQ(modernReport.status, 0) << modernReport.err;
    const auto modernLines = Lines(modernReport.out);
    ASSERT_EQ(modernLines.size(), 15u);
    auto modernCsv = CsvFields(file.path, true);
    ASSERT_EQ(modernCsv.size(), 17u);
    for (size_t i = 0; i < 15; ++i) {
      const bool skip = std::find(ignored.begin(), ignored.end(), i) != ignored.end();
      if (skip) continue;
      EXPECT_EQ(modernLines[i], report[i]) << "report line " << i + 1;
      EXPECT_EQ(modernCsv[i], csv[i]) << "CSV field " << i + 1;
    }
    EXPECT_EQ(modernLines[kVersion].substr(modernLines[kVersion].rfind(' ') + 1),
              modernCsv[kVersion]);

    const CliResult modernBookmarks = RunCli({"bookmarks", "--modern", file.path});
    if (file.form == Form::Ghostscript) {
      // Ghostscript writes the outline flat: the titles in their order are what stays.
      std::string titles;
      for (const auto& line : Lines(bookmarks.out)) {
        titles += line.substr(line.find_first_not_of(' ')) + "\n";
      }
      EXPECT_EQ(modernBookmarks.status, 0);
      EXPECT_EQ(modernBookmarks.out, titles);
    } else {
      EXPECT_EQ(modernBookmarks.out, bookmarks.out);
      const CliResult modernCsvListing = RunCli({"bookmarks", "--csv", "--modern", file.path});
      EXPECT_EQ(modernCsvListing.out, bookmarksCsv.out);
    }
  }
}

// The arguments of one command on `path`, with --modern after the command when asked.
std::vector<std::string> Command(std::vector<std::string> args, bool modern, const std::string& path) {
  if (modern) args.insert(args.begin() + 1, "--modern");
  args.push_back(path);
  return args;
}

// An incremental update that raised the version in the catalog only: the modern reading shows
// the catalog's version in every output that shows a version; the classic one the header's.
TEST(CliModernValues, TheCatalogsNewerVersionIsShownEverywhere) {
  TempDir dir;
  const std::string path = dir.Write("updated.pdf", SimplePdf("1.4", "/Version /1.6")).string();
  for (const bool modern : {false, true}) {
    SCOPED_TRACE(modern ? "modern" : "classic");
    const std::string version = modern ? "1.6" : "1.4";
    const auto report = Lines(RunCli(Command({"report"}, modern, path)).out);
    ASSERT_EQ(report.size(), 15u);
    EXPECT_EQ(report[kVersion], "PDFバージョン         : " + version);
    EXPECT_EQ(CsvFields(path, modern)[kVersion], version);
    EXPECT_EQ(Lines(RunCli(Command({"structure"}, modern, path)).out)[0], "Version: " + version);
    for (const std::string command : {"structure", "report"}) {
      const CliResult result = RunCli(Command({command, "--json"}, modern, path));
      EXPECT_EQ(nlohmann::json::parse(result.out)["version"], version) << command;
    }
  }
}

// The value of a report line, after its label.
std::string Value(const std::string& line) { return line.substr(line.find(": ") + 2); }

// Files encrypted by qpdf with each algorithm, whose information and outline objects stand in
// the file, each string encrypted with its own object's key (tests/fixtures/make-encrypted.sh).
// With the empty user password the modern reading shows their texts and bookmarks as for any
// other file, the security line still saying yes; with a user password, or without the option,
// they stay what they were.
TEST(CliModernValues, TextsOfFilesThatOpenWithTheEmptyUserPassword) {
  const std::vector<std::string> texts = {
      "暗号化文書", "Shift 上", "Clea F. Rees", "a, b (c)", "make-encrypted.sh (qpdf)", "qpdf",
      "2024.04.01 09:30:00", "2024.04.15 17:30:45"};
  const std::string bookmarks = "第1章\n    Section 1.1\nAppendix (A)\n";
  const std::string refusal = "暗号化されているファイルには対応していません。\n";
  struct Case {
    const char* name;
    bool opens;            // the empty user password opens it
    bool classicReadsIt;   // its header is 1.4 or older
  } cases[] = {
      {"encrypted-texts-rc4-40-r2", true, true},
      {"encrypted-texts-rc4-128-r3", true, true},
      {"encrypted-texts-aes128-r4", true, false},
      {"encrypted-texts-aes256-r6", true, false},
      {"encrypted-texts-user-password-aes256-r6", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = kFixtures + c.name + ".pdf";
    for (const bool modern : {true, false}) {
      SCOPED_TRACE(modern ? "modern" : "classic");
      const CliResult report = RunCli(Command({"report"}, modern, path));
      if (!modern && !c.classicReadsIt) {
        EXPECT_EQ(report.status, 1);
        continue;
      }
      const bool shown = modern && c.opens;
      const auto lines = Lines(report.out);
      const auto csv = CsvFields(path, modern);
      ASSERT_EQ(lines.size(), 15u);
      ASSERT_EQ(csv.size(), 17u);
      for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(Value(lines[i]), shown ? texts[i] : "暗号化") << "line " << i + 1;
        EXPECT_EQ(csv[i], shown ? texts[i] : "暗号化") << "field " << i + 1;
      }
      EXPECT_EQ(Value(lines[kSecurity]), "はい");
      EXPECT_EQ(csv[kSecurity], "はい");
      const CliResult listing = RunCli(Command({"bookmarks"}, modern, path));
      EXPECT_EQ(listing.status, shown ? 0 : 1);
      EXPECT_EQ(listing.out, shown ? bookmarks : "");
      EXPECT_EQ(listing.err, shown ? "" : refusal);
      const auto json = nlohmann::json::parse(RunCli(Command({"report", "--json"}, modern, path)).out);
      EXPECT_EQ(json["title"], shown ? nlohmann::json(texts[0]) : nlohmann::json(nullptr));
      EXPECT_EQ(json["creationDateIso"],
                shown ? nlohmann::json("2024-04-01T09:30:00+09:00") : nlohmann::json(nullptr));
      EXPECT_EQ(json["encrypted"], true);
    }
  }
}

}  // namespace
}  // namespace folioscope::test
