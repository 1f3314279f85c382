// folioscope-cli under faults: standard output that cannot be written, an output file that is
// the input, a full file system, files that are not regular files, a folder the user may not
// read, a file beyond 4 GiB, and the batch run on several threads.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "base/CodePage932.h"
#include "PdfBuilder.h"

namespace folioscope::test {
namespace {

namespace fs = std::filesystem;

// A one-page file with an outline of `items` titles.
std::string OutlinePdf(int items) {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, "<< /Type /Outlines /First 5 0 R >>");
  for (int i = 0; i < items; ++i) {
    const std::string next = i + 1 < items ? " /Next " + std::to_string(6 + i) + " 0 R" : "";
    pdf.Object(5 + i, "<< /Title (Bookmark number " + std::to_string(i) + ") /Parent 4 0 R" +
                          next + " >>");
  }
  pdf.Finish("/Size " + std::to_string(5 + items) + " /Root 1 0 R");
  return pdf.Bytes();
}

TEST(CliFaults, StandardOutputThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  const std::string pdf = dir.Write("doc.pdf", OutlinePdf(3)).string();
  for (const std::string command : {"structure", "report", "bookmarks"}) {
    SCOPED_TRACE(command);
    const CliResult result = RunCliWithStdout({command, pdf}, "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "標準出力に書き込めません。\n");
  }
}

TEST(CliFaults, AnOutputFileThatIsTheInputIsRefused) {
  TempDir dir;
  const std::string bytes = OutlinePdf(3);
  const std::string pdf = dir.Write("x.pdf", bytes).string();
  fs::create_symlink(pdf, dir / "alias.txt");
  for (const std::string command : {"report", "bookmarks"}) {
    for (const std::string& output : {pdf, (dir / "alias.txt").string()}) {
      SCOPED_TRACE(command + " " + output);
      const CliResult result = RunCli({command, "-o", output, pdf});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err,
                "ファイル " + output + " は読み込むPDFファイルなので書き込めません\n");
      EXPECT_EQ(ReadFileBytes(pdf), bytes);
      EXPECT_TRUE(fs::is_symlink(dir / "alias.txt"));
    }
  }
}

// A file system of 16 KiB: a listing that does not fit fails with the file's message, and the
// previous file stays whole, with no temporary file left beside it.
TEST(CliFaults, AFullFileSystemKeepsThePreviousOutput) {
  TempDir dir;
  const fs::path small = dir / "small";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (not root, or no mount rights)";
  }
  struct Unmount {
    fs::path path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  const std::string pdf = dir.Write("big.pdf", OutlinePdf(2000)).string();
  const std::string output = (small / "list.txt").string();
  std::ofstream(output, std::ios::binary) << "previous listing";
  const CliResult result = RunCli({"bookmarks", "-o", output, pdf});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ファイル " + output + " を作成できません\n");
  EXPECT_EQ(ReadFileBytes(output), "previous listing");
  EXPECT_EQ(std::distance(fs::directory_iterator(small), fs::directory_iterator()), 1);
  // The same listing where it fits replaces the file whole.
  const std::string roomy = (dir / "list.txt").string();
  std::ofstream(roomy, std::ios::binary) << "previous listing";
  ASSERT_EQ(RunCli({"bookmarks", "-o", roomy, pdf}).status, 0);
  EXPECT_TRUE(ReadFileBytes(roomy).starts_with("Bookmark number 0\r\n"));
}

// A FIFO named like a PDF file once held every command for ever; now it is refused at once.
TEST(CliFaults, AFifoIsRefusedByEveryCommand) {
  TempDir dir;
  const std::string fifo = (dir / "x.pdf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string command : {"structure", "report", "bookmarks"}) {
    SCOPED_TRACE(command);
    const CliResult result = RunCli({command, fifo});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ファイル " + fifo + " を開けません\n");
  }
  const std::string csv = (dir / "out.csv").string();
  const CliResult batch = RunCli({"csv", dir.Path().string(), csv});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(ReadFileBytes(csv), "");
  EXPECT_TRUE(ReadFileBytes((dir / "out.log").string()).ends_with(fifo + "\r\n"));
}

// Run as a user who may not read one folder: the folder is listed with the failures and
// counted, so the log does not report a complete run.
TEST(CliFaults, AFolderTheUserMayNotReadIsLogged) {
  std::vector<std::string> prefix;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv";
    prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms::all);
  fs::create_directories(dir / "in/locked");
  dir.Write("in/a.pdf", SimplePdf());
  dir.Write("in/locked/b.pdf", SimplePdf());
  fs::permissions(dir / "in/locked", fs::perms::none);
  const std::string csv = (dir / "out.csv").string();
  const CliResult result = RunCliAs(prefix, {"csv", (dir / "in").string(), csv});
  fs::permissions(dir / "in/locked", fs::perms::owner_all);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string log = ReadFileBytes((dir / "out.log").string());
  EXPECT_NE(log.find(Utf8ToCp932("%  PDFファイル数    : 1\r\n")), std::string::npos) << log;
  EXPECT_NE(log.find(Utf8ToCp932("%  エラーファイル数 : 1\r\n")), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with((dir / "in/locked/").string() + "\r\n")) << log;
}

// A sparse file of 4.5 GiB whose table sits at its start: the size line shows every byte.
TEST(CliFaults, TheReportShowsSizesBeyondFourGibibytes) {
  TempDir dir;
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  const int64_t xref = pdf.Xref("/Size 4 /Root 1 0 R");
  pdf.End(xref);  // the trailer's scan ends here, not in the gigabytes of zero bytes after it
  const std::string tail = "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  const int64_t size = 4'831'838'208;  // 4.5 GiB
  const fs::path path = dir / "huge.pdf";
  {
    std::ofstream out(path, std::ios::binary);
    out << pdf.Bytes();
    out.seekp(size - static_cast<int64_t>(tail.size()));
    out << tail;
  }
  ASSERT_EQ(fs::file_size(path), static_cast<uintmax_t>(size));
  const CliResult result = RunCli({"report", path.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("ファイルサイズ        : 4,831,838,208 バイト\n"), std::string::npos)
      << result.out;
}

TEST(CliFaults, JobsGiveTheSameFilesAndMustBePositive) {
  TempDir input;
  TempDir output;
  for (int i = 0; i < 30; ++i) {
    input.Write("f" + std::to_string(i) + ".pdf", i % 4 == 0 ? "damaged" : OutlinePdf(i % 3));
  }
  std::string first;
  for (const std::string jobs : {"1", "3"}) {
    const std::string csv = (output / ("out" + jobs + ".csv")).string();
    ASSERT_EQ(RunCli({"csv", "--jobs", jobs, input.Path().string(), csv}).status, 0);
    if (first.empty()) first = ReadFileBytes(csv);
    EXPECT_EQ(ReadFileBytes(csv), first);
  }
  EXPECT_EQ(RunCli({"csv", "--jobs", "0", input.Path().string(), (output / "x.csv").string()})
                .status,
            2);
}

}  // namespace
}  // namespace folioscope::test
