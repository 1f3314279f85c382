/*
 * Runs FindFilesRecursive and FindPdfFiles over real trees of files, folders and symbolic links
 * built in a temporary folder. The helpers create the entries and reduce each found path to its
 * part below the root. The tests fix the visiting order and case-insensitive extension matching.
 * They also cover how linked folders are searched only once, where a cancel or Escape stops the
 * walk, how often events are pumped, and how folders that cannot be opened are reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/CsvReport.h"
#include "PdfBuilder.h"
#include "RecordingProgress.h"

namespace folioscope {
namespace {

namespace fs = std::filesystem;
using test::RecordingProgress;

class FolderSearch : public ::testing::Test {
 protected:
  std::string Root() const { return dir_.Path().string(); }
  // Parent folders are created first so nested names work; the single byte makes each file
  // non-empty.
  void File(const std::string& name) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name) << "x";
  }
  void Folder(const std::string& name) const { fs::create_directories(dir_ / name); }
  // A relative target is resolved from the link's own folder, so "d/up" pointing at ".." leads
  // back to the root.
  void Link(const std::string& name, const fs::path& target) const {
    fs::create_symlink(target, dir_ / name);
  }
  // The found paths with the root and its "/" taken off.
  std::vector<std::string> Relative(const TStringList& files) const {
    std::vector<std::string> names;
    for (const std::string& path : files) {
      // Also checks that a folder text ending in "/" does not give paths with "//" after the root.
      EXPECT_EQ(path.substr(0, Root().size() + 1), Root() + "/") << path;
      names.push_back(path.substr(Root().size() + 1));
    }
    return names;
  }
  std::vector<std::string> Recursive(const std::string& folder) {
    TStringList files;
    bool cancel = false;
    RecordingProgress progress(cancel);
    FindFilesRecursive(".pdf", folder, files, cancel, progress);
    // No stop is configured, so the flag must still be false after a full search.
    EXPECT_FALSE(cancel);
    return Relative(files);
  }
  std::vector<std::string> Flat(const std::string& folder) {
    TStringList files;
    // The flat search takes no extension and no progress; it lists only the folder's own entries.
    FindPdfFiles(folder, files);
    return Relative(files);
  }

  test::TempDir dir_;
};

TEST_F(FolderSearch, VisitsEntriesInNameOrderDepthFirstAndMatchesAnyCase) {
  for (const char* name :
       {"b.pdf", "A/z.pdf", "A/x.PDF", "A/y.txt", "c.Pdf", "a.pdf", "sub.pdf/inner.pdf",
        "notes.txt", ".hidden.pdf", "B.PDF", "a.pdf.txt", "_x.pdf", "pdf", "empty/.keep"}) {
    File(name);
  }
  // Names are compared ignoring case, with an uppercase name first on a tie and "_" after every
  // letter. A folder whose name matches, such as sub.pdf, is listed after its contents. "pdf",
  // "a.pdf.txt" and the .txt files do not match.
  const std::vector<std::string> recursive = {
      ".hidden.pdf", "A/x.PDF", "A/z.pdf",           "a.pdf",   "B.PDF",
      "b.pdf",       "c.Pdf",   "sub.pdf/inner.pdf", "sub.pdf", "_x.pdf"};
  const std::vector<std::string> flat = {".hidden.pdf", "a.pdf",   "B.PDF", "b.pdf",
                                         "c.Pdf",       "sub.pdf", "_x.pdf"};
  // The folder text gets one "/" whether or not it ends with one.
  for (const std::string& folder : {Root(), Root() + "/"}) {
    EXPECT_EQ(Recursive(folder), recursive);
    EXPECT_EQ(Flat(folder), flat);
  }
}

TEST_F(FolderSearch, FollowsLinksButSearchesEachRealFolderOnce) {
  File("a.pdf");
  File("d/b.pdf");
  File("m/c.pdf");
  Link("d/up", "..");
  Link("d/self", ".");
  Link("loop", dir_.Path());
  Link("cycle.pdf", ".");           // listed for its name, not searched again
  Link("twin", "d");                // another way into d, met after d itself: not searched
  Link("gone.pdf", "missing.pdf");  // a dangling link is an entry like any other
  Link("b-first", "m");             // met before m: m's file keeps this first path
  // Root entries are met in the order a.pdf, b-first, cycle.pdf, d, gone.pdf, loop, m, twin. By
  // the time loop, d/up, d/self and twin are reached, their real folders were already searched, so
  // they add nothing. m was reached through b-first first.
  const std::vector<std::string> expected = {"a.pdf", "b-first/c.pdf", "cycle.pdf", "d/b.pdf",
                                             "gone.pdf"};
  EXPECT_EQ(Recursive(Root()), expected);
  // The flat search does not enter folders, so only the root's three matching names appear.
  EXPECT_EQ(Flat(Root()), (std::vector<std::string>{"a.pdf", "cycle.pdf", "gone.pdf"}));
}

TEST_F(FolderSearch, AStopEndsEveryLevelAfterItsCurrentEntry) {
  File("x.pdf/1.pdf");
  File("x.pdf/2.pdf");
  File("y.pdf");
  const struct {
    int cancelOnEvents;
    int escapeOnQuery;
    std::vector<std::string> files;
  } cases[] = {
      {0, 1, {"x.pdf/1.pdf", "x.pdf"}},
      {2, 0, {"x.pdf/1.pdf", "x.pdf"}},  // set while entering x.pdf
      {0, 3, {"x.pdf/1.pdf", "x.pdf/2.pdf", "x.pdf"}},
      {0, 4, {"x.pdf/1.pdf", "x.pdf/2.pdf", "x.pdf", "y.pdf"}},
  };
  // Each entry is followed by one Escape query. With the third query answered, the walk stops
  // after x.pdf's own entry, before y.pdf. The event stop set while entering x.pdf still lets
  // 1.pdf through, so the flag is checked only after an entry.
  for (const auto& c : cases) {
    // Labels a case by both numbers, for example 20 for a cancel at the second event.
    SCOPED_TRACE(c.cancelOnEvents * 10 + c.escapeOnQuery);
    TStringList files;
    bool cancel = false;
    RecordingProgress progress(cancel);
    progress.cancelOnEvents = c.cancelOnEvents;
    progress.escapeOnQuery = c.escapeOnQuery;
    FindFilesRecursive(".pdf", Root(), files, cancel, progress);
    EXPECT_EQ(Relative(files), c.files);
    // Every case ends with the flag set, including those stopped by an Escape answer.
    EXPECT_TRUE(cancel);
  }
}

TEST_F(FolderSearch, LetsEventsRunOncePerFolderAndOnlyWithSubfolders) {
  File("a/b/c.pdf");
  File("a/d.txt");
  File("e/f.pdf");
  TStringList files;
  bool cancel = false;
  RecordingProgress progress(cancel);
  FindFilesRecursive(".pdf", Root(), files, cancel, progress);
  // Only c.pdf and f.pdf match; d.txt does not.
  EXPECT_EQ(progress.eventCount, 4);  // the root, a, a/b, e
  EXPECT_EQ(files.Count(), 2);
}

TEST_F(FolderSearch, AnEmptyOrUnreadableFolderGivesNothing) {
  // An empty folder text and a missing folder both give no paths. The one event comes from the
  // recursive call, since FindPdfFiles takes no progress.
  for (const std::string& folder : {std::string(), Root() + "/missing"}) {
    TStringList files;
    bool cancel = false;
    RecordingProgress progress(cancel);
    FindFilesRecursive(".pdf", folder, files, cancel, progress);
    FindPdfFiles(folder, files);
    EXPECT_EQ(files.Count(), 0) << folder;
    EXPECT_EQ(progress.eventCount, 1) << folder;
  }
}

// Two links per level over many levels once made one file into 2^levels lines.
TEST_F(FolderSearch, LinksThatDoubleEveryLevelStillGiveEachFileOnce) {
  // Each level holds links a and b to the next level, and "a" sorts before both "b" and the real
  // subfolder. The walk therefore reaches the deepest y.pdf through eleven "a" links before it
  // lists l0's own x.pdf.
  constexpr int kLevels = 12;
  std::string level = "l0";
  File(level + "/x.pdf");
  for (int i = 1; i < kLevels; ++i) {
    const std::string next = level + "/l" + std::to_string(i);
    Folder(next);
    Link(level + "/a", fs::path("l" + std::to_string(i)));
    Link(level + "/b", fs::path("l" + std::to_string(i)));
    level = next;
  }
  File(level + "/y.pdf");
  const auto found = Recursive(Root());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1], "l0/x.pdf");
  EXPECT_TRUE(found[0].ends_with("/y.pdf"));
  EXPECT_TRUE(found[0].starts_with("l0/a/a/")) << found[0];
}

TEST_F(FolderSearch, FoldersThatCannotBeOpenedAreReported) {
  File("a/1.pdf");
  File("b/2.pdf");
  Link("c", "missing-folder");  // a dangling link is a file entry, never a failed folder
  const std::string longName(300, 'n');
  TStringList files;
  TStringList failed;
  bool cancel = false;
  RecordingProgress progress(cancel);
  // A folder whose path is longer than the system allows cannot be opened; neither can a
  // folder that is gone.
  FindFilesRecursive(".pdf", Root() + "/" + longName, files, cancel, progress, &failed);
  FindPdfFiles(Root() + "/gone", files, &failed);
  ASSERT_EQ(failed.Count(), 2);
  // A folder that fails is recorded with a "/" appended and yields no paths.
  EXPECT_EQ(failed[0], Root() + "/" + longName + "/");
  EXPECT_EQ(failed[1], Root() + "/gone/");
  EXPECT_EQ(files.Count(), 0);
}

TEST_F(FolderSearch, MatchesTheExtensionGivenIgnoringLetterCase) {
  File("a.txt");
  File("b.TXT");
  File("c.pdf");
  File("d.txt.bak");
  File("e");
  TStringList files;
  bool cancel = false;
  RecordingProgress progress(cancel);
  // ".Txt" matches "a.txt" and "b.TXT", but not "d.txt.bak", which has a different last extension,
  // nor "e", which has no extension.
  FindFilesRecursive(".Txt", Root(), files, cancel, progress);
  EXPECT_EQ(Relative(files), (std::vector<std::string>{"a.txt", "b.TXT"}));
}

}  // namespace
}  // namespace folioscope
