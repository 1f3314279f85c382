/*
 * Tests ResolveShortcut against .lnk files that LinkBuilder writes into a temporary folder. A name
 * without a .lnk extension comes back as given, and a link resolves to a path on this file system.
 * The local base path is used when its target exists, and otherwise the relative path, taken from
 * the link's folder. When neither exists, the path the link names is returned anyway. Unreadable
 * or malformed links, folders and missing files give an empty string.
 */
#include "platform/m_Link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/CodePage932.h"
#include "LinkBuilder.h"
#include "PdfBuilder.h"

using namespace std::string_literals;

namespace folioscope {
namespace {

using test::LinkBuilder;
using test::LinkFields;
using test::TempDir;

// The Windows spelling of a native absolute path on drive C:, in code page 932 as a Japanese
// Windows stores it in a link.
std::string WindowsPath(const std::filesystem::path& path) {
  // For example, /tmp/d/文書 becomes C:\tmp\d\文書 before the conversion from UTF-8.
  std::string text = "C:" + path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return Utf8ToCp932(text);
}

TEST(LinkTest, NamesThatAreNotLinksComeBackUnchanged) {
  // None of these exist: a name that is not a link is not even looked at.
  const std::string names[] = {
      "/nowhere/doc.pdf", "/nowhere/x.lnk/doc.pdf", "/nowhere/noextension",
      "/nowhere/a.lnkx",  "/nowhere/a.ln",          "",
      "/nowhere/日本語.pdf",
  };
  // The empty name, the near-miss extensions and a ".lnk" that only appears in a folder part are
  // all returned as given.
  for (const std::string& name : names) EXPECT_EQ(ResolveShortcut(name), name) << name;
}

TEST(LinkTest, LocalPathOfAnExistingTargetIsMappedToThisFileSystem) {
  TempDir dir;
  std::filesystem::create_directory(dir / "文書");
  const auto target = dir.Write("文書/報告.pdf", "%PDF-1.4\n");
  const std::string link = LinkBuilder::Build({WindowsPath(target), std::nullopt});
  // The stored C:\...\文書\報告.pdf maps back to the native path: the drive letter is dropped and
  // backslashes become slashes.
  EXPECT_EQ(ResolveShortcut(dir.Write("to.lnk", link).string()), target.string());
  // The extension's letter case does not matter.
  EXPECT_EQ(ResolveShortcut(dir.Write("TO.LNK", link).string()), target.string());
}

TEST(LinkTest, RelativePathIsResolvedBesideTheLinkWhenTheLocalPathIsMissing) {
  TempDir dir;
  std::filesystem::create_directories(dir / "docs");
  std::filesystem::create_directories(dir / "links");
  const auto target = dir.Write("docs/a.pdf", "%PDF-1.4\n");
  // The local path does not exist here, so ..\docs\a.pdf is taken from links/ and gives
  // dir/docs/a.pdf.
  const std::string link =
      LinkBuilder::Build({"C:\\Users\\someone\\docs\\a.pdf", u"..\\docs\\a.pdf"});
  EXPECT_EQ(ResolveShortcut(dir.Write("links/a.pdf.lnk", link).string()), target.string());
}

TEST(LinkTest, UnfoundTargetGivesThePathTheLinkNames) {
  struct Case {
    LinkFields fields;
    std::string expected;  // relative to the link's folder when it does not start with "/"
  };
  // In the first case both targets are missing and the local path wins. In the second, a
  // lower-case drive letter is dropped too. In the third, only a relative path exists, and its
  // ".\" is dropped before joining.
  const Case cases[] = {
      {{"C:\\no\\such\\folder\\a.pdf", u"..\\gone\\a.pdf"}, "/no/such/folder/a.pdf"},
      {{"d:\\x.pdf", std::nullopt}, "/x.pdf"},
      {{std::nullopt, u".\\sub\\a.pdf"}, "sub/a.pdf"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Each case overwrites the same link file.
    const auto link = dir.Write("gone.lnk", LinkBuilder::Build(c.fields));
    const std::string expected =
        c.expected[0] == '/' ? c.expected : (dir.Path() / c.expected).string();
    EXPECT_EQ(ResolveShortcut(link.string()), expected);
  }
}

TEST(LinkTest, LinkToAFolderGivesTheFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const std::string link = LinkBuilder::Build({WindowsPath(dir / "folder"), std::nullopt});
  EXPECT_EQ(ResolveShortcut(dir.Write("folder.lnk", link).string()), (dir / "folder").string());
}

TEST(LinkTest, LinkWithoutAnyPathGivesEmptyText) {
  TempDir dir;
  // The header carries only the Unicode flag, followed by a zero terminal block, so there is
  // neither a LinkInfo nor any string.
  const auto link = dir.Write("empty.lnk", LinkBuilder::Header(LinkBuilder::kIsUnicode) +
                                               std::string(4, '\0'));
  EXPECT_EQ(ResolveShortcut(link.string()), "");
}

// The offsets the cases pass past the header match LinkBuilder's LinkInfo layout: +0 is its size,
// +4 its header size, +16 the local base path offset.
std::string WithU32(std::string bytes, size_t offset, uint32_t value) {
  std::string field;
  LinkBuilder::U32(field, value);
  return bytes.replace(offset, 4, field);
}

TEST(LinkTest, DamagedLinksGiveEmptyText) {
  TempDir dir;
  const auto target = dir.Write("t.pdf", "%PDF-1.4\n");
  const std::string good = LinkBuilder::Build({WindowsPath(target), std::nullopt});
  const size_t info = LinkBuilder::kHeaderSize;
  std::string badClsid = good;
  // Byte 4 is the first byte of the CLSID.
  badClsid[4] = '\x02';
  const std::string cases[] = {
      "",
      "garbage, not a shell link at all",
      std::string(200, '\xFF'),
      good.substr(0, 20),                                     // header cut short
      good.substr(0, info + 10),                              // LinkInfo cut short
      badClsid,
      WithU32(good, 0, 0x4D),                                 // wrong header size
      WithU32(good, info, 0x7FFFFFF0),                        // LinkInfo larger than the file
      WithU32(good, info + 16, 0x7FFFFFF0),                   // local path far outside
      WithU32(good, info + 4, 0xFFFFFFFF),                    // absurd LinkInfo header size
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto link = dir.Write("bad" + std::to_string(i) + ".lnk", cases[i]);
    EXPECT_EQ(ResolveShortcut(link.string()), "") << "case " << i;
  }
  std::filesystem::create_directory(dir / "y.lnk");
  EXPECT_EQ(ResolveShortcut((dir / "y.lnk").string()), "");
  EXPECT_EQ(ResolveShortcut((dir / "missing.lnk").string()), "");
}

TEST(LinkTest, RelativePathLongerThanTheFileGivesEmptyText) {
  TempDir dir;
  // With no LinkInfo flag, the counted string starts right after the header. Its count of 0x7FFF
  // UTF-16 units (65534 bytes) is followed by only 4 bytes.
  std::string link = LinkBuilder::Header(LinkBuilder::kIsUnicode | LinkBuilder::kHasRelativePath);
  LinkBuilder::U16(link, 0x7FFF);
  link += "a\0b\0"s;
  EXPECT_EQ(ResolveShortcut(dir.Write("long.lnk", link).string()), "");
}

}  // namespace
}  // namespace folioscope
