// folioscope-cli structure, the failure path shared by every command, and the usage rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "PdfBuilder.h"

namespace folioscope::test {
namespace {

// The file has two cross-reference sections: the second rewrites object 4 and points back to the
// first through /Prev, so the expected output names the newer information dictionary and lists the
// newer section's position first.
TEST(CliStructure, PrintsEveryPropertyInOrder) {
  PdfBuilder pdf("1.4");
  pdf.Object(1,
             "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /Metadata 6 0 R "
             "/StructTreeRoot 7 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, "<< /Title (Old) >>");
  pdf.Object(5, "<< /Type /Outlines >>");
  pdf.Object(6, "<< /Type /Metadata >>");
  pdf.Object(7, "<< /Type /StructTreeRoot >>");
  // Xref returns the offset of the section it writes, which serves both as the later /Prev and in
  // the expected XrefPositions line.
  const int64_t first = pdf.Xref("/Size 8 /Root 1 0 R /Info 4 0 R");
  pdf.Object(4, "<< /Title (New) >>");
  const int64_t second =
      pdf.Xref("/Size 8 /Root 1 0 R /Info 4 0 R /Prev " + std::to_string(first));
  pdf.End(second);
  TempDir dir;
  const auto path = dir.Write("doc.pdf", pdf.Bytes());

  const CliResult result = RunCli({"structure", path.string()});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Each property is on its own line, in a fixed order; ObjectCount matches /Size 8, and Tagged is
  // true for a catalog that holds /StructTreeRoot.
  EXPECT_EQ(result.out,
            "Version: 1.4\n"
            "ObjectCount: 8\n"
            "RootID: 1\n"
            "InfoID: 4\n"
            "MetadataID: 6\n"
            "FirstPagesID: 2\n"
            "FirstPageID: 3\n"
            "OutlinesID: 5\n"
            "PageCount: 1\n"
            "MediaBox: 0 0 595 842\n"
            "Encrypted: false\n"
            "Broken: false\n"
            "WebOptimized: false\n"
            "Tagged: true\n"
            "XrefPositions: " +
                std::to_string(second) + "," + std::to_string(first) + "\n");
}

struct FailureCase {
  const char* name;
  std::string bytes;
  // Compared byte for byte with standard error, trailing newline included.
  const char* message;  // UTF-8, as the terminal shows it
};

// A file the analyzer refuses gives its own message on standard error and status 1, for the
// commands that load one file alike.
TEST(CliModern, EveryDocumentCommandTakesTheModernReading) {
  // The startxref points nowhere: only the modern reading rebuilds the table and reads it.
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Xref("/Size 4 /Root 1 0 R");
  // The startxref offset of 7 falls inside the header, where no table lies.
  pdf.End(7);
  TempDir dir;
  const auto path = dir.Write("damaged.pdf", pdf.Bytes()).string();

  // Each of the three commands fails with status 1 and prints nothing on standard output without
  // the option, and succeeds with an empty standard error when it is given.
  for (const std::string command : {"structure", "report", "bookmarks"}) {
    SCOPED_TRACE(command);
    const CliResult plain = RunCli({command, path});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, "");
    const CliResult modern = RunCli({command, "--modern", path});
    EXPECT_EQ(modern.status, 0);
    EXPECT_EQ(modern.err, "");
  }
  const std::string out = RunCli({"structure", "--modern", path}).out;
  EXPECT_NE(out.find("PageCount: 1\n"), std::string::npos) << out;
  // ends_with requires the Repaired line to be the very last line of the structure output.
  EXPECT_TRUE(out.ends_with("Repaired: true\n")) << out;
}

// A 1.4 header over a cross-reference stream: a structure only the modern reading reads. Its
// catalog may be missing, and then that reading refuses it too.
std::string XrefStreamUnderAnOlderHeader(bool withCatalog = true) {
  PdfBuilder pdf("1.4");
  // Without a catalog, /Root still names object 1, but that object is not of /Type /Catalog.
  pdf.Object(1, withCatalog ? "<< /Type /Catalog /Pages 2 0 R >>" : "<< /Kind /Other >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.End(pdf.XrefStream(4, "/Size 5 /Root 1 0 R"));
  return pdf.Bytes();
}

TEST(CliFailure, AnalyzerMessageOnStandardErrorAndStatusOne) {
  const std::vector<FailureCase> cases = {
      // A version or structure the modern reading reads: a second line names the option.
      {"version 1.5", SimplePdf("1.5"),
       "このファイルは未対応の形式です。\nPDF 1.5 以降のファイルは --modern を付けると読み込めます。\n"},
      {"a cross-reference stream under 1.4", XrefStreamUnderAnOlderHeader(),
       "相互参照テーブルの位置が不正です。\nPDF 1.5 以降のファイルは --modern を付けると読み込めます。\n"},
      // The same structure damaged beyond what --modern repairs: the option is not offered.
      {"a cross-reference stream without a catalog", XrefStreamUnderAnOlderHeader(false),
       "相互参照テーブルの位置が不正です。\n"},
      {"version 1.8", SimplePdf("1.8"),
       "このファイルは未対応の形式です。\nPDF 1.5 以降のファイルは --modern を付けると読み込めます。\n"},
      {"version 3.0", SimplePdf("3.0"), "このファイルは未対応の形式です。\n"},
      {"not a PDF file", "Hello, world\n", "このファイルはPDFファイルではありません。\n"},
      {"four bytes", "%PDF", "このファイルは壊れています\n"},
  };
  // Each case rewrites the same bad.pdf in one directory, so a case only ever sees its own bytes.
  TempDir dir;
  for (const auto& c : cases) {
    const auto path = dir.Write("bad.pdf", c.bytes);
    for (const char* command : {"structure", "report", "bookmarks"}) {
      SCOPED_TRACE(std::string(c.name) + " / " + command);
      const CliResult result = RunCli({command, path.string()});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, c.message);
    }
  }
}

// A path that does not exist counts as a failure with status 1 rather than as a usage error with
// status 2; only the fact that standard error is not empty is checked, not its wording.
TEST(CliFailure, MissingFileIsAFailureNotAUsageError) {
  TempDir dir;
  const CliResult result = RunCli({"structure", (dir / "missing.pdf").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");
}

TEST(CliUsage, ErrorsGiveTheUsageAndStatusTwo) {
  // The cases, in order: no arguments, an unknown command, no file, two files, an unknown option,
  // -o with no value, and csv with only one of its two paths.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"inspect", "a.pdf"},
      {"structure"},
      {"structure", "a.pdf", "b.pdf"},
      {"report", "--frobnicate", "a.pdf"},
      {"bookmarks", "-o"},
      {"csv", "."},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Usage: folioscope-cli"), std::string::npos) << result.err;
  }
}

// Both --version and --help write to standard output with status 0; the version line must match
// exactly, while the help text need only name each of the four commands.
TEST(CliUsage, HelpAndVersionOnStandardOutput) {
  const CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "folioscope-cli 1.20\n");

  const CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* command : {"structure", "report", "bookmarks", "csv"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace folioscope::test
