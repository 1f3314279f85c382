// The list of a list run read from a descriptor: separators, empty entries, entries cut short,
// entries split across reads, and a pipe that stays open without data.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "report/PathList.h"

namespace folioscope {
namespace {

using namespace std::chrono_literals;

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    CloseWriter();
    ::close(fds_[0]);
  }
  int Reader() const { return fds_[0]; }
  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Every path of a list whose writer has closed it.
std::vector<std::string> ReadAllPaths(TFileList& list) {
  std::vector<std::string> paths;
  std::string path;
  for (;;) {
    const TPathList::TRead read = list.Next(path, 1000ms);
    if (read == TPathList::TRead::End) break;
    if (read == TPathList::TRead::Path) paths.push_back(path);
  }
  return paths;
}

struct ListCase {
  const char* name;
  std::string bytes;
  bool nul;
  std::vector<std::string> paths;
};

class PathListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(PathListCases, GivesThePathsInOrder) {
  const ListCase& c = GetParam();
  Pipe pipe;
  // Written a byte at a time from another thread, so that every entry is split across reads.
  std::thread writer([&] {
    for (const char byte : c.bytes) pipe.Write(std::string(1, byte));
    pipe.CloseWriter();
  });
  TFileList list(pipe.Reader(), c.nul, false);
  const std::vector<std::string> paths = ReadAllPaths(list);
  writer.join();
  EXPECT_EQ(paths, c.paths);
  EXPECT_FALSE(list.Failed());
  std::string path;
  EXPECT_EQ(list.Next(path, 0ms), TPathList::TRead::End) << "the end is said again";
}

const std::string kLong(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lists, PathListCases,
    ::testing::Values(
        ListCase{"Lines", "a.pdf\nb c.pdf\n", false, {"a.pdf", "b c.pdf"}},
        ListCase{"LastLineWithoutEnd", "a.pdf\nb.pdf", false, {"a.pdf", "b.pdf"}},
        ListCase{"EmptyLinesSkipped", "\n\na.pdf\n\n\nb.pdf\n\n", false, {"a.pdf", "b.pdf"}},
        ListCase{"CrKeptAsPartOfTheName", "a.pdf\r\n", false, {"a.pdf\r"}},
        ListCase{"NulSeparatedCarriesALineBreak",
                 std::string("two\nlines.pdf\0b.pdf\0\0", 22), true, {"two\nlines.pdf", "b.pdf"}},
        ListCase{"NulSeparatedKeepsLinesWhole", std::string("a\nb\0", 4), true, {"a\nb"}},
        ListCase{"NothingAtAll", "", false, {}},
        ListCase{"NonUtf8BytesKept", "\xff\xfe.pdf\n", false, {"\xff\xfe.pdf"}},
        // An entry no system can open is cut, never held whole.
        ListCase{"TooLongCutAndSkipped", kLong + "\na.pdf\n", false,
                 {std::string(TFileList::kMaxPathBytes, 'x'), "a.pdf"}},
        ListCase{"TooLongLastEntry", "a.pdf\n" + kLong, false,
                 {"a.pdf", std::string(TFileList::kMaxPathBytes, 'x')}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// A writer that keeps the list open: the reader waits no longer than it asked and takes each
// path as it comes.
TEST(PathList, AnOpenPipeWithoutDataIsWaitedOnOnlyAsLongAsAsked) {
  Pipe pipe;
  TFileList list(pipe.Reader(), false, false);
  std::string path;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(list.Next(path, 50ms), TPathList::TRead::Waiting);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  pipe.Write("a.pdf\nb.p");
  EXPECT_EQ(list.Next(path, 0ms), TPathList::TRead::Path);
  EXPECT_EQ(path, "a.pdf");
  EXPECT_EQ(list.Next(path, 0ms), TPathList::TRead::Waiting) << "b.p is not yet a whole entry";
  pipe.Write("df\n");
  EXPECT_EQ(list.Next(path, 0ms), TPathList::TRead::Path);
  EXPECT_EQ(path, "b.pdf");
  pipe.CloseWriter();
  EXPECT_EQ(list.Next(path, 1000ms), TPathList::TRead::End);
}

TEST(PathList, AListThatCannotBeReadEndsAsFailed) {
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  TFileList list(fd, false, true);
  std::string path;
  EXPECT_EQ(list.Next(path, 0ms), TPathList::TRead::End);
  EXPECT_TRUE(list.Failed());
  ::close(fd);
}

}  // namespace
}  // namespace folioscope
