// Where the program's own files are found: the settings file of a portable and of an installed
// copy, in a folder the process may and may not write, and the documents beside the executable
// or in the installed documentation folder.
#include "platform/AppPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/IniFile.h"
#include "PdfBuilder.h"

namespace folioscope {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

constexpr char kConfigHome[] = "/home/user/.config";
constexpr char kXdgSettings[] = "/home/user/.config/folioscope/folioscope.ini";

// A copy of the program at <root>/<layout>: "portable" is bin/folioscope alone, "installed"
// has share/doc/folioscope beside bin/.
std::string MakeCopy(const fs::path& root, bool installed) {
  fs::create_directories(root / "bin");
  if (installed) fs::create_directories(root / "share/doc/folioscope");
  return (root / "bin/folioscope").string();
}

TEST(AppPathsTest, SettingsFollowTheCopyKindWhereTheFolderIsWritable) {
  TempDir dir;
  const std::string portable = MakeCopy(dir / "portable", false);
  const std::string installed = MakeCopy(dir / "installed", true);
  EXPECT_EQ(SettingsIniPathFor(portable, kConfigHome), (dir / "portable/bin/folioscope.ini").string());
  EXPECT_EQ(SettingsIniPathFor(installed, kConfigHome), kXdgSettings);
  // With no home for settings the file beside the executable is the only candidate left.
  EXPECT_EQ(SettingsIniPathFor(installed, ""), (dir / "installed/bin/folioscope.ini").string());
  EXPECT_EQ(SettingsIniPathFor("", kConfigHome), kXdgSettings);
  EXPECT_EQ(SettingsIniPathFor("", ""), "");
}

// The answer of SettingsIniPathFor for a portable copy whose bin/ folder has `mode`, asked by a
// process without the right to override file permissions: this one when it is not root, else a
// child that has become the unprivileged user "nobody". Empty with `skip` set when the test
// cannot get such a process.
std::string AskUnprivileged(const fs::path& root, mode_t mode, std::string& skip) {
  const std::string exe = MakeCopy(root, false);
  ::chmod(root.parent_path().c_str(), 0755);
  ::chmod(root.c_str(), 0755);
  ::chmod((root / "bin").c_str(), mode);
  if (::geteuid() != 0) return SettingsIniPathFor(exe, kConfigHome);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    skip = "no pipe";
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    const std::string answer = SettingsIniPathFor(exe, kConfigHome);
    const bool written = ::write(pipeEnds[1], answer.data(), answer.size()) ==
                         static_cast<ssize_t>(answer.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(pipeEnds[1]);
  std::string answer;
  char buffer[512];
  ssize_t count;
  while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, count);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) {
    skip = "running as root without the right to become the user nobody (setuid refused)";
    return {};
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return answer;
}

TEST(AppPathsTest, AnUnwritableExecutableFolderSendsSettingsToTheConfigHome) {
  TempDir dir;
  std::string skip;
  const std::string readOnly = AskUnprivileged(dir / "ro", 0555, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(readOnly, kXdgSettings);
  // The same user in a folder open to all keeps the portable rule, so the answer above came
  // from the folder's rights and not from the user.
  const std::string open = AskUnprivileged(dir / "rw", 0777, skip);
  EXPECT_EQ(open, (dir / "rw/bin/folioscope.ini").string());
}

TEST(AppPathsTest, ConfigHomeFromTheEnvironment) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/conf", "/home/u", "/srv/conf"},
      {"relative/conf", "/home/u", "/home/u/.config"},  // a relative value is ignored
      {"", "/home/u", "/home/u/.config"},
      {nullptr, "/home/u", "/home/u/.config"},
      {nullptr, nullptr, ""},
  };
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string xdgBefore = savedXdg ? savedXdg : "";
  const std::string homeBefore = savedHome ? savedHome : "";
  for (const Case& c : cases) {
    if (c.xdg) ::setenv("XDG_CONFIG_HOME", c.xdg, 1); else ::unsetenv("XDG_CONFIG_HOME");
    if (c.home) ::setenv("HOME", c.home, 1); else ::unsetenv("HOME");
    EXPECT_EQ(UserConfigHome(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  if (savedXdg) ::setenv("XDG_CONFIG_HOME", xdgBefore.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
  if (savedHome) ::setenv("HOME", homeBefore.c_str(), 1); else ::unsetenv("HOME");
}

TEST(AppPathsTest, SettingsFolderIsMadeWhenMissing) {
  TempDir dir;
  const std::string ini = (dir / "config/folioscope/folioscope.ini").string();
  ASSERT_TRUE(MakeSettingsFolder(ini));
  TIniFile file(ini);
  ASSERT_TRUE(file.WriteString("frmMain", "Left", "12"));
  EXPECT_EQ(file.ReadInteger("frmMain", "Left", 0), 12);
  EXPECT_TRUE(MakeSettingsFolder(ini));  // there already
  // A folder that cannot be made (its parent is a file): the write then fails too.
  dir.Write("file", "x");
  const std::string blocked = (dir / "file/folioscope/folioscope.ini").string();
  EXPECT_FALSE(MakeSettingsFolder(blocked));
  EXPECT_FALSE(TIniFile(blocked).WriteString("frmMain", "Left", "12"));
}

TEST(AppPathsTest, DocumentsBesideTheExecutableComeBeforeTheInstalledOnes) {
  TempDir dir;
  const std::string exe = MakeCopy(dir.Path(), true);
  const std::string beside = (dir / "bin/readme.txt").string();
  // Found nowhere: the path beside the executable, as before.
  EXPECT_EQ(ProgramDocumentPath(exe, "readme.txt"), beside);
  dir.Write("share/doc/folioscope/readme.txt", "installed");
  EXPECT_EQ(ProgramDocumentPath(exe, "readme.txt"),
            fs::canonical(dir / "share/doc/folioscope/readme.txt").string());
  dir.Write("bin/readme.txt", "portable");
  EXPECT_EQ(ProgramDocumentPath(exe, "readme.txt"), beside);
}

TEST(AppPathsTest, HomePageIsTheBuildsAddressOrTheReadmeAsAFileAddress) {
  EXPECT_EQ(HomePageUrl("https://example.net/x"), "https://example.net/x");
  const std::string url = HomePageUrl("");
  // This test program's folder holds no README: the address names the one beside it.
  EXPECT_EQ(url, "file://" + ExecutableDir() + "/README.md");
}

}  // namespace
}  // namespace folioscope
