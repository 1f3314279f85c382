/*
 * Checks the path helpers on the text after the last slash (its file name, its extension and the
 * swapping of that extension), then the case folding that matches only the ASCII letters, as in
 * .PDF against .pdf.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/PathText.h"

namespace folioscope {
namespace {

TEST(PathText, ExtensionBelongsToTheLastPathElementOnly) {
  struct Case {
    const char* path;
    const char* name;
    const char* extension;
    const char* asLog;
  } cases[] = {
      {"/a/b/report.csv", "report.csv", ".csv", "/a/b/report.log"},
      {"/a/x.lnk/doc", "doc", "", "/a/x.lnk/doc.log"},
      {"name", "name", "", "name.log"},
      {"a.tar.gz", "a.tar.gz", ".gz", "a.tar.log"},
      {"/dir/.hidden", ".hidden", ".hidden", "/dir/.log"},
      {"/dir/", "", "", "/dir/.log"},
  };
  // A dot in a folder name (x.lnk) gives no extension, only the last dot counts (a.tar.gz), and a
  // name that is all extension, .hidden, leaves /dir/.log when it is changed.
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.extension) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".log"), c.asLog) << c.path;
  }
}

TEST(PathText, SameTextFoldsAsciiLettersOnly) {
  EXPECT_TRUE(SameTextAscii(".PDF", ".pdf"));
  EXPECT_TRUE(SameTextAscii(".LnK", ".lnk"));
  EXPECT_FALSE(SameTextAscii(".pdf", ".pd"));
  EXPECT_FALSE(SameTextAscii(".pdf ", ".pdf"));
  // Bytes outside ASCII letters compare exactly: "@" and "`" are not the case pair of anything.
  EXPECT_FALSE(SameTextAscii("@", "`"));
  EXPECT_FALSE(SameTextAscii("\xC0", "\xE0"));
}

}  // namespace
}  // namespace folioscope
