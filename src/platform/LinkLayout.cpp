// The layout of a shell link: a 76-byte header whose flags tell which parts follow, in this
// order: the target's ID list (a 16-bit size), LinkInfo (a 32-bit size that includes itself),
// up to five strings (a 16-bit count of characters, two bytes each when the link is Unicode),
// then extra data blocks (a 32-bit size that includes itself; below 4 ends the list).
#include "platform/LinkLayout.h"

namespace folioscope {

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kHasTargetIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kIsUnicode = 0x80;
// HasName, HasRelativePath, HasWorkingDir, HasArguments, HasIconLocation, in file order.
constexpr uint32_t kStringFlags[] = {0x04, 0x08, 0x10, 0x20, 0x40};

// Little-endian fields read from a byte view; every read is checked against its end.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  bool U16(uint32_t& value) { return Read(2, value); }
  bool U32(uint32_t& value) { return Read(4, value); }
  // Steps over `count` bytes; false when fewer remain.
  bool Skip(uint64_t count) {
    if (count > bytes_.size() - pos_) return false;
    pos_ += static_cast<size_t>(count);
    return true;
  }
  size_t Remaining() const { return bytes_.size() - pos_; }

 private:
  bool Read(size_t width, uint32_t& value) {
    if (Remaining() < width) return false;
    value = 0;
    for (size_t i = 0; i < width; ++i) {
      value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    }
    pos_ += width;
    return true;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

// A part that starts with its own 32-bit size: the size counts the field itself.
bool SkipSizedPart(Cursor& cursor, uint32_t minimum) {
  uint32_t size = 0;
  return cursor.U32(size) && size >= minimum && cursor.Skip(size - 4);
}

bool ExtraDataFits(Cursor& cursor) {
  // Each block moves on by at least 4 bytes, so the walk ends within the file.
  while (cursor.Remaining() >= 4) {
    uint32_t size = 0;
    cursor.U32(size);
    if (size < 4) return true;  // the terminal block
    if (!cursor.Skip(size - 4)) return false;
  }
  return true;
}

}  // namespace

bool LinkSizesFit(std::string_view bytes) {
  if (bytes.size() > static_cast<uint64_t>(kMaxLinkFileSize)) return false;
  Cursor cursor(bytes);
  uint32_t headerSize = 0;
  if (!cursor.U32(headerSize) || headerSize != kHeaderSize) return false;
  uint32_t flags = 0;
  if (!cursor.Skip(16) || !cursor.U32(flags) || !cursor.Skip(kHeaderSize - 24)) return false;
  uint32_t size = 0;
  if ((flags & kHasTargetIdList) != 0 && (!cursor.U16(size) || !cursor.Skip(size))) return false;
  if ((flags & kHasLinkInfo) != 0 && !SkipSizedPart(cursor, 4)) return false;
  const uint64_t charWidth = (flags & kIsUnicode) != 0 ? 2 : 1;
  for (const uint32_t stringFlag : kStringFlags) {
    if ((flags & stringFlag) == 0) continue;
    if (!cursor.U16(size) || !cursor.Skip(size * charWidth)) return false;
  }
  return ExtraDataFits(cursor);
}

}  // namespace folioscope
