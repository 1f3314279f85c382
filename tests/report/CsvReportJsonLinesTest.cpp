// The batch run writing JSON Lines: each line is the file's report object and agrees field by
// field with the CSV line of the same file, the lines come in the CSV's order from the same
// files (with several jobs and with the modern reading too), the log is the CSV run's, and
// no byte of a name or a text makes a line invalid JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "pdf/PDFUnicode.h"
#include "report/CsvReport.h"
#include "JsonTestSupport.h"
#include "JsonCapture.h"
#include "PdfBuilder.h"
#include "report/Regional.h"
#include "RecordingProgress.h"
#include "ReportFixtures.h"

namespace folioscope {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Cp;
using test::CrLfLines;
using test::ReadAll;

// The sixteen comma-terminated fields of a CSV line, each unquoted (a doubled quote is one).
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    std::string field;
    if (line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            break;
          }
        } else {
          field += line[i];
        }
      }
      ++i;  // the closing quote
    }
    EXPECT_TRUE(i < line.size() && line[i] == ',') << "field not comma-terminated: " << line;
    ++i;
    fields.push_back(field);
  }
  return fields;
}

// The lines of an LF text, none with a CR; fails the test when the last line has no LF.
std::vector<std::string> LfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(lines.back().find('\r'), std::string::npos) << lines.back();
  }
  EXPECT_EQ(start, text.size()) << "every line ends with LF";
  return lines;
}

// The log without its time of day, its output line and its elapsed time.
std::vector<std::string> LogWithoutTimesAndOutput(const fs::path& path) {
  std::vector<std::string> lines = CrLfLines(ReadAll(path));
  if (lines.size() < 9) {
    ADD_FAILURE() << "short log";
    return lines;
  }
  lines.erase(lines.begin() + 6);
  lines.erase(lines.begin() + 3);
  lines.erase(lines.begin());
  return lines;
}

// The paths of a log's error list.
std::vector<std::string> ErrorList(const std::vector<std::string>& log) {
  std::vector<std::string> paths;
  const auto heading = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.starts_with(Cp("##### エラーリスト"));
  });
  if (heading == log.end()) return paths;
  for (auto line = heading + 3; line != log.end() && !line->empty(); ++line) paths.push_back(*line);
  return paths;
}

// A text up to its first NUL, CR or LF, where the CSV line ends it.
std::string UpToBreak(const std::string& text) {
  return text.substr(0, text.find_first_of(std::string("\0\r\n", 3)));
}

// Whether a CSV text shows the JSON text: a UTF-16 string as its display text ("?" for what
// code page 932 lacks); a byte string as written, which read as code page 932 (U+FFFD for a
// byte it does not map) is the JSON text.
::testing::AssertionResult ShowsText(const std::string& csv, const std::string& utf8) {
  if (csv == UpToBreak(test::DisplayText(utf8)) || Cp932ToUtf8(csv) == UpToBreak(utf8)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "CSV \"" << Cp932ToUtf8(csv) << "\" JSON \"" << utf8
                                       << "\"";
}

std::string YesNo(const json& flag) { return Cp(flag.get<bool>() ? "はい" : "いいえ"); }

// Every field of one CSV line against the JSON object of the same file.
void ExpectSameFile(const std::string& csvLine, const json& j) {
  const std::vector<std::string> csv = CsvFields(csvLine);
  ASSERT_EQ(csv.size(), 16u) << csvLine;
  const bool encrypted = j["encrypted"].get<bool>();
  const char* const texts[] = {"title", "subject", "author", "keywords", "creator", "producer"};
  for (int i = 0; i < 6; ++i) {
    const json& value = j[texts[i]];
    if (encrypted) {
      EXPECT_TRUE(value.is_null()) << texts[i];
      EXPECT_EQ(csv[i], Cp("暗号化")) << texts[i];
    } else {
      EXPECT_TRUE(ShowsText(csv[i], value.is_null() ? "" : value.get<std::string>())) << texts[i];
    }
  }
  const char* const dates[] = {"creationDate", "modDate"};
  for (int i = 0; i < 2; ++i) {
    const json& iso = j[std::string(dates[i]) + "Iso"];
    const std::string& shown = csv[6 + i];
    if (encrypted) {
      EXPECT_EQ(shown, Cp("暗号化"));
      EXPECT_TRUE(j[dates[i]].is_null());
    } else if (j[dates[i]].is_null()) {
      EXPECT_EQ(shown, "") << dates[i];
    } else if (!shown.empty()) {
      // The CSV shows only dates written with all six parts; the ISO form also the shorter.
      ASSERT_TRUE(iso.is_string()) << dates[i];
      EXPECT_EQ(shown, test::ReportDateFromIso(iso.get<std::string>())) << dates[i];
    }
  }
  EXPECT_EQ(csv[8], FormatThousands(j["fileSize"].get<int64_t>()));
  EXPECT_EQ(csv[9], YesNo(j["encrypted"]));
  EXPECT_EQ(csv[10], Cp(j["version"].get<std::string>()));
  const json& paper = j["paperSize"];
  EXPECT_EQ(csv[11], std::to_string(paper["widthMm"].get<int>()) + "x" +
                         std::to_string(paper["heightMm"].get<int>()));
  EXPECT_EQ(csv[12], std::to_string(j["pageCount"].get<int>()));
  EXPECT_EQ(csv[13], YesNo(j["webOptimized"]));
  EXPECT_EQ(csv[14], YesNo(j["tagged"]));
  // The path in code page 932 ("?" for what it lacks, and for a byte that is not UTF-8).
  EXPECT_EQ(csv[15], Cp(j["file"].get<std::string>()));
}

// A UTF-16 title with characters code page 932 lacks, a title of bytes that are not code page
// 932 in the next file, dates written short and in full.
std::string UnicodePdf() {
  test::PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] >>");
  pdf.Object(4, "<< /Title <FEFF65E5D55CD83DDE00> /Author <FEFFD800> /CreationDate (D:19991231) "
                "/ModDate (D:20240229235959Z00'00') >>");
  pdf.Finish("/Size 5 /Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

std::string InvalidBytesPdf() {
  test::PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(4, "<< /Title (\xff\x80\xa0\x81) /Subject (A\x82) >>");
  pdf.Finish("/Size 5 /Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

class CsvReportJsonLines : public ::testing::Test {
 protected:
  CsvReportJsonLines() { fs::create_directory(Input()); }
  fs::path Input() const { return dir_ / "in"; }
  std::string Folder() const { return Input().string() + "/"; }
  void Put(const std::string& name, const std::string& bytes) const {
    const fs::path path = Input() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void Run(const std::string& output, bool modern, int jobs, TBatchFormat format) {
    cancel_ = false;
    test::RecordingProgress progress(cancel_);
    RunCsvReport(Folder(), (dir_ / output).string(), true, cancel_, progress, modern, jobs, format);
    ASSERT_FALSE(cancel_);
  }

  test::TempDir dir_;
  bool cancel_ = false;
};

TEST_F(CsvReportJsonLines, EachLineAgreesWithTheCsvLineOfTheSameFile) {
  const test::ReportFixture fixtures[] = {
      test::EncryptedPdf(),   test::FullInfoPdf(),  test::JapanesePdf(),      test::NoMediaBoxPdf(),
      test::NoPageCountPdf(), test::NoInfoWebPdf(), test::QuotesAndBreakPdf(), test::NotAPdf(),
      test::TruncatedOutlinePdf()};
  for (const auto& f : fixtures) Put("sub/" + f.name, f.bytes);
  Put("日本語.pdf", test::JapanesePdf().bytes);
  Put("unicode.pdf", UnicodePdf());
  Put("bad\xff\xfe name.pdf", InvalidBytesPdf());
  // Cut before its "startxref": refused by the default reading, repaired by the
  // modern one (and then listed in the log's repaired list).
  const std::string sound = test::FullInfoPdf().bytes;
  Put("cut.pdf", sound.substr(0, sound.rfind("startxref")));

  for (const bool modern : {false, true}) {
    SCOPED_TRACE(modern ? "modern" : "default");
    Run("out.csv", modern, 1, TBatchFormat::Csv);
    const std::vector<std::string> csv = CrLfLines(ReadAll(dir_ / "out.csv"));
    const std::vector<std::string> log = LogWithoutTimesAndOutput(dir_ / "out.log");
    ASSERT_EQ(csv.size(), modern ? 12u : 11u) << "of 13: NotAPdf fails, cut.pdf by default only";
    TStringList found;
    bool stop = false;
    test::RecordingProgress searching(stop);
    FindFilesRecursive(".pdf", Folder(), found, stop, searching);
    ASSERT_EQ(found.Count(), 13);
    for (const int jobs : {1, 3}) {
      SCOPED_TRACE(jobs);
      Run("out.jsonl", modern, jobs, TBatchFormat::JsonLines);
      const std::vector<std::string> all = LfLines(ReadAll(dir_ / "out.jsonl"));
      // One line per file found, in the search's order: a report object, or for a file that
      // failed (listed in the log) its error record.
      ASSERT_EQ(all.size(), static_cast<size_t>(found.Count()));
      std::vector<json> reports;
      std::vector<std::string> failed;
      for (size_t i = 0; i < all.size(); ++i) {
        json j;
        ASSERT_NO_THROW(j = test::ParseCaptured(all[i]));  // strict: rejects invalid UTF-8
        EXPECT_EQ(j["schemaVersion"], 1);
        EXPECT_EQ(Cp(j["file"].get<std::string>()), Cp(ToValidUtf8(found[static_cast<int>(i)])));
        if (j.contains("error")) {
          EXPECT_EQ(j.size(), 3u) << all[i];
          EXPECT_FALSE(j["error"].get<std::string>().empty());
          failed.push_back(Cp(j["file"].get<std::string>()));
        } else {
          reports.push_back(j);
        }
      }
      ASSERT_EQ(reports.size(), csv.size());
      for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(Cp932ToUtf8(csv[i]));
        ExpectSameFile(csv[i], reports[i]);
      }
      EXPECT_EQ(failed, ErrorList(log)) << "the error records name the files of the log's list";
      // The log names its own output; everything else is the CSV run's.
      EXPECT_EQ(LogWithoutTimesAndOutput(dir_ / "out.log"), log);
      EXPECT_EQ(CrLfLines(ReadAll(dir_ / "out.log"))[3],
                Cp("%  出力             : " + (dir_ / "out.jsonl").string()));
    }
  }
  // The texts in full: what the CSV shows as "?" or cuts at a line break, and bytes that are
  // not code page 932 as U+FFFD.
  Run("out.jsonl", false, 2, TBatchFormat::JsonLines);
  const std::vector<std::string> lines = LfLines(ReadAll(dir_ / "out.jsonl"));
  std::vector<json> byName;
  for (const std::string& line : lines) byName.push_back(test::ParseCaptured(line));
  const auto find = [&](const std::string& name) {
    for (const json& j : byName) {
      if (j["file"].get<std::string>().ends_with(name)) return j;
    }
    ADD_FAILURE() << "no line for " << name;
    return json();
  };
  EXPECT_EQ(find("/unicode.pdf")["title"], "日한😀");
  EXPECT_EQ(find("/unicode.pdf")["author"], "\uFFFD");  // an unpaired surrogate
  EXPECT_EQ(find("/unicode.pdf")["creationDateIso"], "1999-12-31T00:00:00");
  EXPECT_EQ(find("/sub/quotes.pdf")["title"], "Say \"hi\"\nthere");
  EXPECT_EQ(find("/日本語.pdf")["title"], "日本語");
  const json bad = find("/bad\uFFFD\uFFFD name.pdf");
  EXPECT_EQ(bad["title"], "\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(bad["subject"], "A\uFFFD");
  EXPECT_EQ(find("/sub/" + test::NotAPdf().name)["error"],
            "このファイルはPDFファイルではありません。");

}

}  // namespace
}  // namespace folioscope
