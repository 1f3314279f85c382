// The texts of encrypted files under the modern reading: in a file that opens with the empty
// user password, the strings of the objects the readers of texts open (the information
// dictionary, the outline items, the strings they refer to) are decrypted, each with the key of
// the object it stands in, before any reader sees them; so the information record, the outline
// listing and their Unicode readings need to know nothing of encryption.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Errors.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFObjectStrings.h"
#include "pdf/PDFStreamObject.h"

namespace folioscope {

namespace {
// The largest generation number a cross-reference table can give.
constexpr int64_t kMaxGeneration = 65535;
}  // namespace

bool TPDFAnalyst::TextsReadable() {
  if (!FEncrypted) return true;
  if (!FModern || FStream == nullptr) return false;
  try {
    OpenDecryptor();
  } catch (const Exception&) {
    return false;  // libcrypto itself failed: the strings stay as they are, unread
  }
  return FModernState->decryptor.StringsOpen();
}

std::optional<std::string> TPDFAnalyst::ReadDecryptedObject(int32_t n) {
  if (!FEncrypted || ContainerOf(n) != -1 || !TextsReadable()) return std::nullopt;
  const TStandardDecryptor& decryptor = FModernState->decryptor;
  if (decryptor.StringCipher() == TStandardDecryptor::TCipher::None) return std::nullopt;
  TObjectReader reader = OpenObject(n);
  if (!reader) return std::nullopt;
  TStream& stream = reader.Stream();
  // The key is that of the object's number in the table and the generation of its header.
  int64_t number = 0;
  int64_t generation = 0;
  if (!ReadIndirectHeader(stream, number, generation) || generation > kMaxGeneration) {
    return std::nullopt;
  }
  stream.SetPosition(reader.Offset());
  return CopyObjectConvertingStrings(stream, [&](std::string_view bytes) {
    try {
      return decryptor.DecryptString(bytes, n, static_cast<int32_t>(generation));
    } catch (const Exception&) {
      return std::string();  // a string that does not decrypt (AES data cut short) shows empty
    }
  });
}

TObjectReader TPDFAnalyst::OpenTextObject(int32_t n) {
  std::optional<std::string> copy = ReadDecryptedObject(n);
  if (!copy) return OpenObject(n);
  auto memory = std::make_shared<TMemoryStream>(*copy);
  return TObjectReader(*memory, 0, memory->Size(), memory);
}

}  // namespace folioscope
