// The application's top-level handler: the box it shows for a failure no window caught.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "ui/ErrorHandler.h"
#include "frm_MainTestSupport.h"

namespace folioscope {
namespace {

// Compares bytes rather than characters: "!" sorts before "." and keeps the text as is, "/" sorts
// after it and gains one. A code page 932 message ending in a full-width stop still gets ".",
// because only its last byte is compared.
TEST(TopLevelHandler, AppendsAFullStopAfterAMessageWhoseLastByteSortsAfterIt) {
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"abc", "abc."},
      {"abc.", "abc."},
      {"a!", "a!"},    // "!" sorts before "."
      {"a/", "a/."},   // "/" sorts after it
      {"", ""},
      {Utf8ToCp932("失敗しました。"), Utf8ToCp932("失敗しました。") + "."},
      {Utf8ToCp932("ファイル"), Utf8ToCp932("ファイル") + "."},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplicationErrorText(c.message), c.shown) << c.message;
}

TEST(TopLevelHandler, RunGuardedShowsOursAndOtherFailuresInOneErrorBox) {
  test::App();
  // Boxes are recorded rather than shown, so nothing waits for a click.
  test::RecordingBoxes boxes;
  bool ranAfter = false;
  RunGuarded([] { throw Exception(Utf8ToCp932("読めません")); });
  RunGuarded([] { throw std::runtime_error("plain failure"); });
  RunGuarded([&] { ranAfter = true; });
  // The third call throws nothing and adds no box; the two failures before it did not stop it from
  // running.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, Utf8ToCp932("読めません") + ".");
  EXPECT_EQ(boxes.boxes[1].text, "plain failure.");
  for (const auto& box : boxes.boxes) {
    EXPECT_EQ(box.caption, "Folioscope");
    EXPECT_EQ(box.icon, TMsgIcon::Error);
  }
  EXPECT_TRUE(ranAfter);
}

}  // namespace
}  // namespace folioscope
