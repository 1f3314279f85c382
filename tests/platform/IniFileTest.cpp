/*
 * Checks TIniFile against real files in a fresh TempDir per test: defaults for missing files, how
 * values turn into integers, case-insensitive matching, the exact bytes written to new and
 * existing files, duplicate keys, multibyte text and unwritable paths. It also checks the helpers
 * that derive the settings path from the running executable. Writes are checked through FileBytes,
 * which compares whole files byte for byte, so line endings and blank lines count.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PdfBuilder.h"

namespace folioscope {
namespace {

using test::TempDir;

// Binary mode keeps any carriage returns in the bytes, so the expected strings below can check
// line endings exactly.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The main window's closing writes, in their order.
void WritePlacement(TIniFile& ini, const std::string& zoom, int left, int top, int width,
                    int height) {
  EXPECT_TRUE(ini.WriteString("frmMain", "Zoom", zoom));
  EXPECT_TRUE(ini.WriteString("frmMain", "Left", std::to_string(left)));
  EXPECT_TRUE(ini.WriteString("frmMain", "Top", std::to_string(top)));
  EXPECT_TRUE(ini.WriteString("frmMain", "Width", std::to_string(width)));
  EXPECT_TRUE(ini.WriteString("frmMain", "height", std::to_string(height)));
}

// The last check shows that reading alone never creates the file on disk.
TEST(IniFileTest, MissingFileGivesDefaultsAndIsNotCreated) {
  TempDir dir;
  const TIniFile ini((dir / "none.ini").string());
  EXPECT_EQ(ini.ReadInteger("frmMain", "Left", 50), 50);
  EXPECT_EQ(ini.ReadInteger("frmMain", "Width", 670), 670);
  EXPECT_EQ(ini.ReadInteger("frmMain", "Zoom", 0), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(IniFileTest, ReadsLeadingSignAndDigits) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  // Worked examples: "12px" gives 12 because the digits stop at 'p'. "2147483648" is one past
  // INT32_MAX and gives 0, not the default, as does "99999999999px". Quotes and surrounding spaces
  // are stripped. An empty value, or empty quotes, gives the default 77.
  const Case cases[] = {
      {"12px", 12},      {"-5", -5},           {"+7", 7},          {"abc", 0},
      {"-", 0},          {"0x10", 0},          {"  8  ", 8},       {"\"42\"", 42},
      {"'-3'", -3},      {"2147483647", 2147483647},                {"-2147483648", INT32_MIN},
      {"2147483648", 0}, {"99999999999px", 0}, {"1 2", 1},         {"", 77},
      {"\"\"", 77},
  };
  TempDir dir;
  // The file uses CRLF line endings, so every case also checks that the carriage return is not
  // taken into the value. Keys k0, k1, … follow the order of cases so a failure names its value.
  std::string text = "[frmMain]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    text += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
  }
  const TIniFile ini(dir.Write("values.ini", text).string());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ini.ReadInteger("frmMain", "k" + std::to_string(i), 77), cases[i].expected)
        << "value \"" << cases[i].value << "\"";
  }
  // A missing key and a missing section both fall back to the default.
  EXPECT_EQ(ini.ReadInteger("frmMain", "absent", 77), 77);
  EXPECT_EQ(ini.ReadInteger("other", "k0", 77), 77);
}

TEST(IniFileTest, SectionsAndKeysMatchIgnoringCase) {
  TempDir dir;
  TIniFile ini((dir / "case.ini").string());
  ASSERT_TRUE(ini.WriteString("frmMain", "height", "480"));
  EXPECT_EQ(ini.ReadInteger("frmMain", "Height", 0), 480);
  EXPECT_EQ(ini.ReadInteger("FRMMAIN", "HEIGHT", 0), 480);
}

TEST(IniFileTest, PlacementWrittenToNewFileKeepsWritingOrder) {
  TempDir dir;
  TIniFile ini((dir / "folioscope.ini").string());
  WritePlacement(ini, "0", 50, 50, 670, 477);
  // A new file gets LF endings, keys in the order they were written, and "height" spelled as it
  // was passed.
  EXPECT_EQ(FileBytes(dir / "folioscope.ini"),
            "[frmMain]\nZoom=0\nLeft=50\nTop=50\nWidth=670\nheight=477\n");
  EXPECT_EQ(ini.ReadInteger("frmMain", "Height", 0), 477);
}

TEST(IniFileTest, RewritingReplacesValuesInPlaceKeepingSpellingAndOrder) {
  TempDir dir;
  TIniFile ini((dir / "folioscope.ini").string());
  WritePlacement(ini, "0", 50, 50, 670, 477);
  // A key written in another letter case replaces the stored one under its stored spelling.
  WritePlacement(ini, "1", -8, 12, 800, 600);
  // The upper-case section and key match the stored ones. The expected bytes show that both keep
  // their stored spelling.
  ASSERT_TRUE(ini.WriteString("FRMMAIN", "HEIGHT", "601"));
  EXPECT_EQ(FileBytes(dir / "folioscope.ini"),
            "[frmMain]\nZoom=1\nLeft=-8\nTop=12\nWidth=800\nheight=601\n");
}

TEST(IniFileTest, ExistingFileKeepsItsOtherContent) {
  TempDir dir;
  // The input uses CRLF, but the expected bytes after the writes contain only LF: the whole file
  // is written out again.
  const auto path = dir.Write("keep.ini",
                              "[frmMain]\r\nWidth=1\r\nLeft=2\r\n\r\n[Other]\r\nname=value\r\n");
  TIniFile ini(path.string());
  ASSERT_TRUE(ini.WriteString("frmMain", "Top", "3"));    // new key: end of its section
  ASSERT_TRUE(ini.WriteString("frmMain", "left", "4"));   // existing key: in place
  ASSERT_TRUE(ini.WriteString("Added", "Zoom", "0"));     // new section: end of the file
  EXPECT_EQ(FileBytes(path),
            "[frmMain]\nWidth=1\nLeft=4\nTop=3\n\n\n[Other]\nname=value\n\n\n[Added]\nZoom=0\n");
}

TEST(IniFileTest, FirstOfDuplicateKeysIsRead) {
  TempDir dir;
  // "Left" and "left" are the same key under case-insensitive matching. The first one in the file
  // wins.
  const TIniFile ini(dir.Write("dup.ini", "[frmMain]\nLeft=1\nleft=2\n").string());
  EXPECT_EQ(ini.ReadInteger("frmMain", "Left", 0), 1);
}

TEST(IniFileTest, CodePage932BytesPassThroughUnchanged) {
  // 0x5C as a trail byte ("表" is 0x95 0x5C) must not be taken for anything but text.
  const std::string section = "\x95\x5C\x8E\xA6";
  const std::string key = "\x83\x5C";
  const std::string value = "12\x95\x5C";
  TempDir dir;
  TIniFile ini((dir / "sjis.ini").string());
  ASSERT_TRUE(ini.WriteString(section, key, value));
  // The bytes come back unchanged. The value reads as 12 because parsing stops at the first
  // non-digit byte.
  EXPECT_EQ(FileBytes(dir / "sjis.ini"), "[" + section + "]\n" + key + "=" + value + "\n");
  EXPECT_EQ(ini.ReadInteger(section, key, 0), 12);
}

TEST(IniFileTest, UnwritablePlacesReturnFalse) {
  TempDir dir;
  // A folder named folder.ini makes the path exist, but not as a file, so writing to it must fail.
  std::filesystem::create_directory(dir / "folder.ini");
  const std::string paths[] = {
      (dir / "missing" / "x.ini").string(),  // folder does not exist
      (dir / "folder.ini").string(),         // a folder, not a file
  };
  for (const std::string& path : paths) {
    TIniFile ini(path);
    EXPECT_FALSE(ini.WriteString("frmMain", "Zoom", "0")) << path;
    // After a failed write the value is not readable either; the default 9 comes back.
    EXPECT_EQ(ini.ReadInteger("frmMain", "Zoom", 9), 9) << path;
  }
  // A failed write must not create the missing parent folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(IniFileTest, IniPathReplacesTheLastElementsExtension) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Only the last element's extension changes: "app.d" stays untouched, "a.b.c" loses only ".c",
  // and a trailing dot is replaced.
  const Case cases[] = {
      {"/opt/app/folioscope", "/opt/app/folioscope.ini"},
      {"/opt/app/folioscope.exe", "/opt/app/folioscope.ini"},
      {"/opt/app.d/folioscope", "/opt/app.d/folioscope.ini"},
      {"/opt/a.b.c", "/opt/a.b.ini"},
      {"/opt/trail.", "/opt/trail.ini"},
      {"folioscope", "folioscope.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangeExtensionToIni(c.path), c.expected) << c.path;
}

// The test binary is expected to be named test_platform. Its ini path is its folder plus that name
// with ".ini".
TEST(IniFileTest, ExecutablePathsNameThisTestProgram) {
  const std::string exe = ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(std::filesystem::path(exe).is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(exe));
  EXPECT_EQ(std::filesystem::path(exe).filename(), "test_platform");
  EXPECT_EQ(ExecutableDir(), std::filesystem::path(exe).parent_path().string());
  EXPECT_EQ(IniPathForExecutable(), ExecutableDir() + "/test_platform.ini");
}

}  // namespace
}  // namespace folioscope
