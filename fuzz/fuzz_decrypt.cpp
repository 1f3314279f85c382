// Arbitrary bytes as an /Encrypt dictionary, then 16 bytes of the trailer's first /ID, then a
// stream's data: the dictionary is read, the file key computed with the empty user password,
// and when that opens the file the data is decrypted as a stream's (whole, and as a file's end
// may have cut it) and as a string's. Every
// failure must be one of the program's exceptions; a decryption never gives more bytes than it
// was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Errors.h"
#include "base/Stream.h"
#include "pdf/PDFDecrypt.h"
#include "pdf/PDFDirectValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  folioscope::TMemoryStream stream(bytes);
  folioscope::TDirectValue dict;
  folioscope::TEncryptDictionary values;
  if (!folioscope::ReadDirectValue(stream, dict) || !folioscope::ReadEncryptDictionary(dict, values)) {
    return 0;
  }
  const std::string rest = bytes.substr(static_cast<size_t>(stream.Position()));
  const std::string id = rest.substr(0, 16);
  const std::string payload = rest.size() > 16 ? rest.substr(16) : std::string();
  folioscope::TStandardDecryptor decryptor;
  if (!decryptor.Open(values, id)) return 0;
  try {
    if (decryptor.DecryptStream(payload, 2, 0).size() > payload.size()) std::abort();
  } catch (const folioscope::Exception&) {
    // Malformed AES data: the message is the program's.
  }
  if (decryptor.DecryptCutStream(payload, 2, 0).size() > payload.size()) std::abort();
  try {
    if (decryptor.DecryptString(payload, 2, 0).size() > payload.size()) std::abort();
  } catch (const folioscope::Exception&) {
    // The same, or strings of a crypt filter not read here.
  }
  return 0;
}
