// folioscope-cli bookmarks --pages: the page and label of each bookmark in the indented
// listing, the CSV lines and the JSON tree, in both readings; -o writes the same lines as the
// window saves them; an encrypted file is refused as without --pages, unless the modern reading
// opens it with the empty user password: its destination names and label prefixes are
// encrypted strings like its titles.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "CliRunner.h"
#include "PdfBuilder.h"

namespace folioscope::test {
namespace {

using nlohmann::json;

// Three pages (objects 10 to 12) labelled i, ii and "付録-1"; bookmarks to page 2 (a named
// destination), page 3 (a /GoTo action) and a web address.
std::string LabelledDocument() {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /Names << /Dests 20 0 R >> "
                "/PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P <FEFF4ED89332002D> >>] >> >>");
  pdf.Object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 >>");
  for (int n = 10; n <= 12; ++n) pdf.Object(n, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Object(20, "<< /Names [(intro) [11 0 R /Fit]] >>");
  pdf.Object(4, "<< /First 5 0 R >>");
  pdf.Object(5, "<< /Title (Intro) /Dest (intro) /First 6 0 R /Next 7 0 R >>");
  pdf.Object(6, "<< /Title (Appendix, \"A\") /A << /S /GoTo /D [12 0 R /Fit] >> >>");
  pdf.Object(7, "<< /Title (Web) /A << /S /URI /URI (https://example.org/) >> >>");
  pdf.Finish("/Root 1 0 R");
  return pdf.Bytes();
}

TEST(CliPages, TextCsvAndSavedFile) {
  TempDir dir;
  const std::string pdf = dir.Write("doc.pdf", LabelledDocument()).string();
  struct Case {
    std::vector<std::string> mode;
    std::string plain;
    std::string paged;
  } cases[] = {
      {{}, "Intro\n    Appendix, \"A\"\nWeb\n",
       "Intro\t2\tii\n    Appendix, \"A\"\t3\t付録-1\nWeb\t\t\n"},
      {{"--csv"}, "\"Intro\",\n,\"Appendix, \"\"A\"\"\",\n\"Web\",\n",
       "\"Intro\",2,\"ii\"\n,\"Appendix, \"\"A\"\"\",3,\"付録-1\"\n\"Web\",,\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paged);
    for (const bool modern : {false, true}) {
      std::vector<std::string> args = {"bookmarks"};
      args.insert(args.end(), c.mode.begin(), c.mode.end());
      if (modern) args.push_back("--modern");
      args.push_back(pdf);
      const CliResult plain = RunCli(args);
      EXPECT_EQ(plain.out, c.plain);  // without --pages nothing changes
      args.insert(args.begin() + 1, "--pages");
      const CliResult paged = RunCli(args);
      EXPECT_EQ(paged.status, 0) << paged.err;
      EXPECT_EQ(paged.out, c.paged);
    }
    // -o: code page 932 with CR LF, as the window saves what it shows.
    const std::string saved = (dir / "bookmarks.txt").string();
    std::vector<std::string> args = {"bookmarks", "--pages", "-o", saved};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    args.push_back(pdf);
    ASSERT_EQ(RunCli(args).status, 0);
    std::string expected;
    for (const char ch : c.paged) expected += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(ReadFileBytes(saved), Utf8ToCp932(expected));
  }
}

TEST(CliPages, JsonGivesPageAndLabelOnEveryItem) {
  TempDir dir;
  const std::string pdf = dir.Write("doc.pdf", LabelledDocument()).string();
  const CliResult paged = RunCli({"bookmarks", "--json", "--pages", pdf});
  ASSERT_EQ(paged.status, 0) << paged.err;
  const json expected = {
      {"schemaVersion", 1},
      {"file", pdf},
      {"bookmarks",
       {{{"title", "Intro"}, {"page", 2}, {"pageLabel", "ii"},
         {"children", {{{"title", "Appendix, \"A\""}, {"page", 3}, {"pageLabel", "付録-1"},
                        {"children", json::array()}}}}},
        {{"title", "Web"}, {"page", nullptr}, {"pageLabel", nullptr}, {"children", json::array()}}}},
  };
  EXPECT_EQ(json::parse(paged.out), expected);
  // Without --pages the items keep their two fields.
  const json plain = json::parse(RunCli({"bookmarks", "--json", pdf}).out);
  EXPECT_EQ(plain["bookmarks"][0].size(), 2u);
}

TEST(CliPages, EncryptedFileIsStillRefused) {
  TempDir dir;
  const std::string pdf =
      dir.Write("enc.pdf", SimplePdf("1.4", "/Outlines 9 0 R", "/Encrypt 9 0 R")).string();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"bookmarks", "--pages", pdf},
        std::vector<std::string>{"bookmarks", "--pages", "--json", pdf}}) {
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "暗号化されているファイルには対応していません。\n");
  }
}

TEST(CliPages, ModernReadingDecryptsDestinationNamesAndLabelPrefixes) {
  // qpdf's AES-128 copy (tests/fixtures/make-encrypted.sh) of a document whose bookmarks lead
  // through string keys of the /Names /Dests tree and whose labels carry the prefix (A-).
  const std::string pdf = std::string(FOLIOSCOPE_SOURCE_DIR) +
                          "/tests/fixtures/encrypted-named-destinations-aes128-r4.pdf";
  const CliResult result = RunCli({"bookmarks", "--pages", "--modern", pdf});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Named\t2\tA-2\nAction\t1\tA-1\n");
  EXPECT_EQ(RunCli({"bookmarks", "--pages", pdf}).status, 1);  // refused without the option
}

}  // namespace
}  // namespace folioscope::test
