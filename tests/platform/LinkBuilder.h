// Builds small Windows shell-link (.lnk) files in memory for the tests and the fuzz seeds:
// the 76-byte header, an optional LinkInfo holding a local base path, and an optional
// relative path string stored as UTF-16LE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace folioscope::test {

struct LinkFields {
  // ANSI bytes (code page 932) of the LinkInfo's local base path, e.g. "C:\\docs\\a.pdf".
  std::optional<std::string> localPath;
  // The StringData's relative path, e.g. u"..\\docs\\a.pdf".
  std::optional<std::u16string> relativePath;
};

class LinkBuilder {
 public:
  static constexpr uint32_t kHeaderSize = 0x4C;
  static constexpr uint32_t kHasLinkInfo = 0x02;
  static constexpr uint32_t kHasRelativePath = 0x08;
  static constexpr uint32_t kIsUnicode = 0x80;
  static constexpr uint32_t kLinkInfoHeaderSize = 0x1C;

  static std::string Build(const LinkFields& fields) {
    uint32_t flags = kIsUnicode;
    if (fields.localPath) flags |= kHasLinkInfo;
    if (fields.relativePath) flags |= kHasRelativePath;
    std::string out = Header(flags);
    if (fields.localPath) out += LinkInfo(*fields.localPath);
    if (fields.relativePath) out += CountedString(*fields.relativePath);
    U32(out, 0);  // terminal block of the extra data
    return out;
  }

  static std::string Header(uint32_t flags) {
    std::string out;
    U32(out, kHeaderSize);
    // LinkCLSID 00021401-0000-0000-C000-000000000046 in its stored byte order.
    out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    U32(out, flags);
    U32(out, 0x20);                   // file attributes: archive
    out += std::string(24, '\0');     // creation, access and write times
    U32(out, 0);                      // file size
    U32(out, 0);                      // icon index
    U32(out, 1);                      // show command: normal
    out += std::string(2 + 2 + 4 + 4, '\0');  // hot key and reserved fields
    return out;
  }

  // A LinkInfo with a VolumeID (fixed drive, empty label), the local base path and an empty
  // common path suffix.
  static std::string LinkInfo(const std::string& localPath) {
    std::string volume;
    U32(volume, 0x11);  // VolumeIDSize: 16 bytes of fields and the label's NUL
    U32(volume, 3);     // DRIVE_FIXED
    U32(volume, 0x12345678);
    U32(volume, 0x10);  // label offset
    volume += '\0';
    const uint32_t volumeOffset = kLinkInfoHeaderSize;
    const uint32_t baseOffset = volumeOffset + static_cast<uint32_t>(volume.size());
    const uint32_t suffixOffset = baseOffset + static_cast<uint32_t>(localPath.size()) + 1;
    const uint32_t size = suffixOffset + 1;
    std::string out;
    U32(out, size);
    U32(out, kLinkInfoHeaderSize);
    U32(out, 1);  // VolumeIDAndLocalBasePath
    U32(out, volumeOffset);
    U32(out, baseOffset);
    U32(out, 0);  // no network link
    U32(out, suffixOffset);
    out += volume;
    out += localPath;
    out += '\0';
    out += '\0';  // empty common path suffix
    return out;
  }

  static std::string CountedString(const std::u16string& text) {
    std::string out;
    U16(out, static_cast<uint16_t>(text.size()));
    for (char16_t c : text) U16(out, static_cast<uint16_t>(c));
    return out;
  }

  static void U16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  }
  static void U32(std::string& out, uint32_t value) {
    U16(out, static_cast<uint16_t>(value & 0xFFFF));
    U16(out, static_cast<uint16_t>(value >> 16));
  }
};

}  // namespace folioscope::test
