// folioscope-cli with --json: each document agrees field by field with the text the same
// command prints, a file that cannot be analysed still gives JSON (and the usual status and
// message), and --json does not combine with -o.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <map>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "JsonCapture.h"
#include "PdfBuilder.h"

namespace folioscope::test {
namespace {

using nlohmann::json;

// "Name: value" lines into a map.
std::map<std::string, std::string> Fields(const std::string& text) {
  // Lines without ": " are skipped, a repeated name keeps its last value, and a final line without
  // a newline is still read: "Version: 1.3\nPageCount: 1" gives Version=1.3 and PageCount=1.
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
    // When no newline remains, start jumps to the end so the loop stops after the last line.
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return fields;
}

std::string IdText(const json& value) {
  // A null id is rendered as "-1", the text the plain output must carry for the same absent
  // object.
  return value.is_null() ? "-1" : std::to_string(value.get<int>());
}

std::string FlagText(const json& value) { return value.get<bool>() ? "true" : "false"; }

TEST(CliJson, StructureAgreesWithTheStructureLines) {
  PdfBuilder pdf("1.3");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(5, "<< /Type /Outlines >>");
  // The first table's offset is kept so that the update's /Prev can point back to it; object 3 is
  // then written again, so the later MediaBox [10 20 420 595] is the one both outputs must report.
  const int64_t first = pdf.Xref("/Size 6 /Root 1 0 R");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 420 595] >>");
  pdf.End(pdf.Xref("/Size 6 /Root 1 0 R /Prev " + std::to_string(first)));
  TempDir dir;
  const std::string path = dir.Write("doc.pdf", pdf.Bytes()).string();
  const CliResult text = RunCli({"structure", path});
  const CliResult document = RunCli({"structure", "--json", path});
  ASSERT_EQ(text.status, 0) << text.err;
  ASSERT_EQ(document.status, 0) << document.err;
  const json j = test::ParseCaptured(document.out);
  std::map<std::string, std::string> fields = Fields(text.out);
  std::string xrefs;
  // The positions are joined with commas to match the text line, so sections at offsets 100 and
  // 700 give "100,700".
  for (const json& position : j["xrefPositions"]) {
    xrefs += (xrefs.empty() ? "" : ",") + std::to_string(position.get<int64_t>());
  }
  const json& box = j["mediaBox"];
  const std::map<std::string, std::string> fromJson = {
      {"Version", j["version"].get<std::string>()},
      {"ObjectCount", std::to_string(j["objectCount"].get<int>())},
      {"RootID", IdText(j["rootId"])},
      {"InfoID", IdText(j["infoId"])},
      {"MetadataID", IdText(j["metadataId"])},
      {"FirstPagesID", IdText(j["firstPagesId"])},
      {"FirstPageID", IdText(j["firstPageId"])},
      {"OutlinesID", IdText(j["outlinesId"])},
      {"PageCount", std::to_string(j["pageCount"].get<int>())},
      {"MediaBox", std::to_string(box[0].get<int>()) + " " + std::to_string(box[1].get<int>()) +
                       " " + std::to_string(box[2].get<int>()) + " " +
                       std::to_string(box[3].get<int>())},
      {"Encrypted", FlagText(j["encrypted"])},
      {"Broken", FlagText(j["broken"])},
      {"WebOptimized", FlagText(j["webOptimized"])},
      {"Tagged", FlagText(j["tagged"])},
      {"XrefPositions", xrefs},
  };
  // The text's own extra lines (added by other reading modes) are not compared here.
  for (const auto& [name, value] : fromJson) EXPECT_EQ(value, fields[name]) << name;
  // The trailers name no /Info, so infoId is null and the text's InfoID line must read "-1".
  EXPECT_TRUE(j["infoId"].is_null());
  EXPECT_EQ(j["mediaBox"], json({10, 20, 420, 595}));
}

TEST(CliJson, AFileThatCannotBeAnalysedStillGivesJson) {
  TempDir dir;
  const std::string path = dir.Write("plain.pdf", "This is not a PDF file.\n").string();
  // Each command is run twice on the same unreadable file, so the JSON run can be held to the text
  // run's message.
  for (const char* command : {"structure", "report", "bookmarks"}) {
    SCOPED_TRACE(command);
    const CliResult text = RunCli({command, path});
    const CliResult document = RunCli({command, "--json", path});
    EXPECT_EQ(document.status, 1);
    EXPECT_EQ(document.err, text.err);
    // Without this check, two empty error streams would make the comparison above pass trivially.
    ASSERT_FALSE(text.err.empty());
    const json j = test::ParseCaptured(document.out);
    EXPECT_EQ(j["file"], path);
    // The document's error field holds the message without the newline that standard error ends it
    // with.
    EXPECT_EQ(j["error"].get<std::string>() + "\n", text.err);
  }
  // An encrypted file's bookmarks are refused as in text, with the refusal in the document.
  const std::string encrypted =
      dir.Write("enc.pdf", SimplePdf("1.4", "", "/Encrypt 4 0 R")).string();
  // Bookmarks of an encrypted file are refused with status 1, while the report below still
  // succeeds with a null title.
  const CliResult refused = RunCli({"bookmarks", "--json", encrypted});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(test::ParseCaptured(refused.out)["error"], "暗号化されているファイルには対応していません。");
  const CliResult report = RunCli({"report", "--json", encrypted});
  EXPECT_EQ(report.status, 0);
  EXPECT_TRUE(test::ParseCaptured(report.out)["title"].is_null());
}

TEST(CliJson, JsonGoesToStandardOutputOnly) {
  TempDir dir;
  const std::string path = dir.Write("doc.pdf", SimplePdf()).string();
  const std::string out = (dir / "out.txt").string();
  // Both combinations must be rejected as usage errors (status 2) before anything is written to
  // standard output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", "--json", "-o", out, path},
        std::vector<std::string>{"bookmarks", "--json", "--csv", path}}) {
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.status, 2) << args[2];
    EXPECT_EQ(result.out, "");
  }
  // The -o target must not be created even though the run was rejected.
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace folioscope::test
