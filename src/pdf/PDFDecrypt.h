// Decryption of stream data in files encrypted by the standard security handler (revisions 2
// to 6: RC4 with 40- to 128-bit keys, AES-128, AES-256) when the user password is empty, which
// is how most encrypted files are written: anyone may open them, and only permissions are
// restricted. Opening needs no password from the user; a file whose user password is not empty
// stays encrypted and unread.
//
// The caller reads the /Encrypt dictionary and the trailer's /ID; this code works on bytes in
// memory only. Which streams and strings are encrypted is the caller's rule to apply: every
// stream except cross-reference streams (and, with /EncryptMetadata false, the metadata
// stream); every string of an object in the file, but none of an object held in an object
// stream (the stream was decrypted whole) nor of the trailer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/PDFDirectValue.h"

namespace folioscope {

// The /Encrypt dictionary's values the standard security handler reads.
struct TEncryptDictionary {
  std::string Filter;    // "/Standard"
  int64_t V = 0;         // the algorithm (1, 2, 4 or 5 are read)
  int64_t R = 0;         // the revision of the handler (2 to 6 are read)
  int64_t Length = 0;    // key length in bits; 0 when absent
  std::string O, U;      // owner and user password checks (bytes)
  std::string OE, UE;    // revisions 5 and 6: the file key encrypted with each password
  int64_t P = 0;         // permission bits (as written, signed or unsigned)
  std::string StmF;      // V 4 and 5: the crypt filter of streams ("/StdCF"); empty when absent
  std::string StmCFM;    // the /CFM of that filter in /CF ("/V2", "/AESV2", "/AESV3", "/None");
                         // empty when /CF has no such filter or it has no /CFM
  std::string StrF;      // V 4 and 5: the crypt filter of strings; empty when absent
  std::string StrCFM;    // the /CFM of that filter in /CF, as StmCFM
  bool StringFilterRead = true;  // false when /StrF or its entry in /CF has the wrong type
  bool EncryptMetadata = true;
};

// Fills `out` from an /Encrypt dictionary read by ReadDirectValue. False when `dict` is no
// dictionary or one of these values has the wrong type (references are not followed: the
// caller resolves them first when it wants to).
bool ReadEncryptDictionary(const TDirectValue& dict, TEncryptDictionary& out);

class TStandardDecryptor {
 public:
  enum class TCipher { None, RC4, AES128, AES256 };

  // Computes the file key with the empty user password from the dictionary and the first
  // string of the trailer's /ID (revisions 2 to 4 mix it into the key; 5 and 6 ignore it).
  // True when the empty password is the user password. False (the decryptor stays closed)
  // when the password is not empty, or the handler, revision, algorithm or crypt filter is
  // not one read here, or a string is too short: the file then stays encrypted, unknown.
  // Raises (Exception TMessage::BadStream) only when libcrypto itself fails.
  bool Open(const TEncryptDictionary& dict, std::string_view firstId);
  bool IsOpen() const { return open_; }
  // True when the dictionary leaves streams unencrypted (V 4 or 5 whose /StmF is /Identity,
  // absent, or a crypt filter with /CFM /None): they are read as they are, whatever the
  // password.
  static bool StreamsAreClear(const TEncryptDictionary& dict);
  // The stream cipher Open found; None when streams are not encrypted (/StmF /Identity, or a
  // crypt filter with /CFM /None).
  TCipher Cipher() const { return cipher_; }
  // True when Open opened the file and knows the cipher of strings (for V 4 and 5, the crypt
  // filter /StrF names); StringCipher is then None when strings are not encrypted.
  bool StringsOpen() const { return open_ && stringsKnown_; }
  TCipher StringCipher() const { return stringCipher_; }

  // The data of one stream of object `number`, generation `generation`, decrypted (as is for
  // TCipher::None). AES data is its 16-byte initialization vector and whole blocks with
  // PKCS#5 padding; anything else raises Exception TMessage::BadStream. Raises
  // the same when the decryptor is not open.
  std::string DecryptStream(std::string_view data, int32_t number, int32_t generation) const;
  // DecryptStream for the data of a stream that the file's end cut short: AES data gives the
  // blocks it holds whole after its initialization vector, with no padding to remove (that
  // was in the bytes lost); the other ciphers as DecryptStream.
  std::string DecryptCutStream(std::string_view data, int32_t number, int32_t generation) const;
  // The bytes of one string of object `number`, generation `generation`, decrypted with the
  // string cipher, under the same rules as DecryptStream. Raises the same also when
  // StringsOpen is false.
  std::string DecryptString(std::string_view data, int32_t number, int32_t generation) const;

 private:
  std::string ObjectKey(TCipher cipher, int32_t number, int32_t generation) const;
  std::string Decrypt(TCipher cipher, std::string_view data, int32_t number, int32_t generation,
                      bool cut = false) const;

  bool open_ = false;
  TCipher cipher_ = TCipher::None;
  bool stringsKnown_ = false;
  TCipher stringCipher_ = TCipher::None;
  std::string key_;  // the file key
};

}  // namespace folioscope
