#include <gtest/gtest.h>

#include <string>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "base/Messages.h"

namespace folioscope {
namespace {

// The user reads every message through code page 932: a character the code page does not hold
// (a letter with an accent, a sign of another script) would show as "?", and one it holds only
// under another Unicode form would come back changed. Each text must come back whole.
TEST(Messages, EveryTextSurvivesCodePage932) {
  for (const TMessageText& entry : kMessageTexts) {
    // "%s" for the argument, so that a message that takes one reads as written.
    const std::string cp932 = MessageText(entry.message, "%s");
    EXPECT_FALSE(cp932.empty()) << static_cast<int>(entry.message);
    EXPECT_EQ(Cp932ToUtf8(cp932), entry.utf8) << static_cast<int>(entry.message);
  }
}

// A path goes into its message as the user's text, once: a "%s" in the path itself stays, a
// character outside the code page becomes "?" as in every other path the program shows.
TEST(Messages, PathTakenAsItIs) {
  const std::string path = "/tmp/%s/%d/ü.pdf";
  EXPECT_EQ(EFOpenError(path).Message(), Utf8ToCp932("ファイル /tmp/%s/%d/?.pdf を開けません"));
  EXPECT_EQ(EOutputIsInput(path).Message(),
            Utf8ToCp932("ファイル /tmp/%s/%d/?.pdf は読み込むPDFファイルなので書き込めません"));
  EXPECT_EQ(EListError(-7).Message(), Utf8ToCp932("Indexの指定が不正です。(-7)"));
}

}  // namespace
}  // namespace folioscope
