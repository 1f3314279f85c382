#include "platform/LinkLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "LinkBuilder.h"

namespace folioscope {
namespace {

using test::LinkBuilder;

// A link with every kind of part: ID list, LinkInfo, two strings (the name in the chosen width
// and the relative path) and one extra data block, without the terminal block, so that it ends
// exactly where its last part ends.
std::string FullLink(bool unicode) {
  const uint32_t flags = 0x01 | LinkBuilder::kHasLinkInfo | 0x04 | LinkBuilder::kHasRelativePath |
                         (unicode ? LinkBuilder::kIsUnicode : 0);
  std::string link = LinkBuilder::Header(flags);
  LinkBuilder::U16(link, 6);
  link += std::string("\x04\x00\xAA\xBB\x00\x00", 6);  // one tiny item, then the list's end
  link += LinkBuilder::LinkInfo("C:\\a.pdf");
  LinkBuilder::U16(link, 3);
  link += unicode ? std::string("n\0a\0m\0", 6) : std::string("nam");
  LinkBuilder::U16(link, 1);
  link += unicode ? std::string("x\0", 2) : std::string("x");
  LinkBuilder::U32(link, 10);
  link += "ABCDEF";
  return link;
}

TEST(LinkLayoutTest, WellFormedLinksFit) {
  EXPECT_TRUE(LinkSizesFit(FullLink(true)));
  EXPECT_TRUE(LinkSizesFit(FullLink(false)));
  EXPECT_TRUE(LinkSizesFit(FullLink(true) + std::string(4, '\0')));
  EXPECT_TRUE(LinkSizesFit(LinkBuilder::Build({"C:\\x.pdf", u"x.pdf"})));
  // A block size below 4 ends the extra data; what follows is not examined.
  EXPECT_TRUE(LinkSizesFit(FullLink(true) + std::string("\x02\0\0\0\xFF\xFF\xFF\x7F", 8)));
}

TEST(LinkLayoutTest, EveryCutIntoAPartIsRefused) {
  for (const bool unicode : {true, false}) {
    const std::string link = FullLink(unicode);
    // A link may end after its strings, where fewer than 4 bytes cannot start a block.
    const size_t stringsEnd = link.size() - 10;
    for (size_t length = 0; length < link.size(); ++length) {
      const bool endsAfterStrings = length >= stringsEnd && length < stringsEnd + 4;
      EXPECT_EQ(LinkSizesFit(link.substr(0, length)), endsAfterStrings)
          << "unicode " << unicode << " length " << length;
    }
  }
}

TEST(LinkLayoutTest, SizesReachingPastTheEndAreRefused) {
  const std::string link = LinkBuilder::Build({"C:\\x.pdf", std::nullopt});
  std::string wrongHeader = link;
  wrongHeader[0] = 0x4D;
  std::string hugeLinkInfo = link;
  hugeLinkInfo.replace(LinkBuilder::kHeaderSize, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  std::string tinyLinkInfo = link;
  tinyLinkInfo.replace(LinkBuilder::kHeaderSize, 4, std::string("\x03\0\0\0", 4));
  const std::string hugeBlock = FullLink(true) + std::string("\x00\x00\x00\x80", 4);
  EXPECT_FALSE(LinkSizesFit(wrongHeader));
  EXPECT_FALSE(LinkSizesFit(hugeLinkInfo));
  EXPECT_FALSE(LinkSizesFit(tinyLinkInfo));
  EXPECT_FALSE(LinkSizesFit(hugeBlock));
  EXPECT_FALSE(LinkSizesFit(link + std::string(kMaxLinkFileSize, '\0')));
}

}  // namespace
}  // namespace folioscope
