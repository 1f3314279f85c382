// The standard security handler with the empty user password. Digests and AES come from
// OpenSSL's libcrypto. RC4 is written out here: OpenSSL 3 keeps it in its legacy provider,
// which would have to be loaded from a module file at run time, and the cipher is a dozen
// lines.
//
// libcrypto is loaded the first time a file needs it, not linked: most runs never meet an
// encrypted file, and mapping and relocating the library would cost every process start a few
// milliseconds (a batch run over an empty folder took twice as long with it linked).
#include "pdf/PDFDecrypt.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <algorithm>
#include <array>
#include <memory>

#include "base/Errors.h"
#include "base/Messages.h"

namespace folioscope {

namespace {


// The 32 bytes every password is padded with (the whole of the empty password).
constexpr std::array<uint8_t, 32> kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string_view Padding() { return {reinterpret_cast<const char*>(kPadding.data()), kPadding.size()}; }

[[noreturn]] void FailStream() { throw Exception(MessageText(TMessage::BadStream)); }

// The library's file name carries its major version; the declarations compiled against must be
// of the same one.
static_assert(OPENSSL_VERSION_MAJOR == 3, "libcrypto.so.3 is loaded with the declarations of OpenSSL 3");
constexpr const char* kLibCrypto = "libcrypto.so.3";

// The functions used, typed by the library's own declarations. All are set, or `loaded` is
// false.
struct TLibCrypto {
  bool loaded = false;
  decltype(&EVP_md5) md5 = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_sha384) sha384 = nullptr;
  decltype(&EVP_sha512) sha512 = nullptr;
  decltype(&EVP_aes_128_cbc) aes128Cbc = nullptr;
  decltype(&EVP_aes_256_cbc) aes256Cbc = nullptr;
  decltype(&EVP_MD_get_size) mdSize = nullptr;
  decltype(&EVP_Digest) digest = nullptr;
  decltype(&EVP_CIPHER_CTX_new) cipherNew = nullptr;
  decltype(&EVP_CIPHER_CTX_free) cipherFree = nullptr;
  decltype(&EVP_CipherInit_ex) cipherInit = nullptr;
  decltype(&EVP_CIPHER_CTX_set_padding) cipherSetPadding = nullptr;
  decltype(&EVP_CipherUpdate) cipherUpdate = nullptr;
  decltype(&EVP_CipherFinal_ex) cipherFinal = nullptr;
};

template <typename TFunction>
bool Bind(void* library, const char* name, TFunction& function) {
  function = reinterpret_cast<TFunction>(dlsym(library, name));
  return function != nullptr;
}

TLibCrypto LoadLibCrypto() {
  TLibCrypto lib;
  // Kept loaded for the rest of the process: its functions may be called from any worker.
  void* library = dlopen(kLibCrypto, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return lib;
  lib.loaded = Bind(library, "EVP_md5", lib.md5) && Bind(library, "EVP_sha256", lib.sha256) &&
               Bind(library, "EVP_sha384", lib.sha384) && Bind(library, "EVP_sha512", lib.sha512) &&
               Bind(library, "EVP_aes_128_cbc", lib.aes128Cbc) &&
               Bind(library, "EVP_aes_256_cbc", lib.aes256Cbc) &&
               Bind(library, "EVP_MD_get_size", lib.mdSize) && Bind(library, "EVP_Digest", lib.digest) &&
               Bind(library, "EVP_CIPHER_CTX_new", lib.cipherNew) &&
               Bind(library, "EVP_CIPHER_CTX_free", lib.cipherFree) &&
               Bind(library, "EVP_CipherInit_ex", lib.cipherInit) &&
               Bind(library, "EVP_CIPHER_CTX_set_padding", lib.cipherSetPadding) &&
               Bind(library, "EVP_CipherUpdate", lib.cipherUpdate) &&
               Bind(library, "EVP_CipherFinal_ex", lib.cipherFinal);
  return lib;
}

// The library, loaded once by whichever thread asks first. A library that cannot be loaded
// fails the stream that needed it, as any other libcrypto failure does.
const TLibCrypto& Crypto() {
  static const TLibCrypto lib = LoadLibCrypto();
  if (!lib.loaded) FailStream();
  return lib;
}

// A libcrypto failure (out of memory, an algorithm missing from its providers) is no fault of
// the file, but the file cannot be read past it: it is reported as the stream's failure.
void Check(int ok) {
  if (ok != 1) FailStream();
}

std::string Digest(const EVP_MD* md, std::string_view data) {
  const TLibCrypto& crypto = Crypto();
  std::string out(static_cast<size_t>(crypto.mdSize(md)), '\0');
  unsigned int size = 0;
  Check(crypto.digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.data()), &size, md,
                   nullptr));
  out.resize(size);
  return out;
}

std::string Md5(std::string_view data) { return Digest(Crypto().md5(), data); }

struct TCipherContextFree {
  decltype(&EVP_CIPHER_CTX_free) free;
  void operator()(EVP_CIPHER_CTX* ctx) const { free(ctx); }
};

// AES in CBC mode without padding on whole blocks: `data.size()` must be a multiple of 16, and
// `iv` 16 bytes long.
std::string AesCbc(const EVP_CIPHER* cipher, bool encrypt, std::string_view key, std::string_view iv,
                   std::string_view data) {
  const TLibCrypto& crypto = Crypto();
  std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree> ctx(crypto.cipherNew(),
                                                              TCipherContextFree{crypto.cipherFree});
  if (!ctx) FailStream();
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  Check(crypto.cipherInit(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0));
  Check(crypto.cipherSetPadding(ctx.get(), 0));
  std::string out(data.size(), '\0');
  int written = 0;
  Check(crypto.cipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                         reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())));
  int last = 0;
  Check(crypto.cipherFinal(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last));
  out.resize(static_cast<size_t>(written + last));
  return out;
}

std::string Rc4(std::string_view key, std::string_view data) {
  std::array<uint8_t, 256> s;
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + s[i] + static_cast<uint8_t>(key[static_cast<size_t>(i) % key.size()]));
    std::swap(s[i], s[j]);
  }
  std::string out(data);
  uint8_t a = 0;
  uint8_t b = 0;
  for (char& c : out) {
    a = static_cast<uint8_t>(a + 1);
    b = static_cast<uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    c = static_cast<char>(static_cast<uint8_t>(c) ^ s[static_cast<uint8_t>(s[a] + s[b])]);
  }
  return out;
}

std::string LittleEndian(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// Revisions 2 to 4: the file key of `length` bytes from the padded empty password.
std::string KeyRevision2To4(const TEncryptDictionary& d, std::string_view id, size_t length) {
  std::string input(Padding());
  input += d.O.substr(0, 32);
  input += LittleEndian(static_cast<uint64_t>(d.P), 4);  // the low 32 bits, signed or not
  input += id;
  if (d.R >= 4 && !d.EncryptMetadata) input += "\xFF\xFF\xFF\xFF";
  std::string hash = Md5(input);
  if (d.R >= 3) {
    for (int i = 0; i < 50; ++i) hash = Md5(std::string_view(hash).substr(0, length));
  }
  return hash.substr(0, length);
}

// Revisions 2 to 4: whether `key` is the key of the empty user password, by recomputing /U.
bool UserCheckMatches(const TEncryptDictionary& d, std::string_view id, const std::string& key) {
  if (d.R == 2) return Rc4(key, Padding()) == std::string_view(d.U).substr(0, 32);
  std::string check = Rc4(key, Md5(std::string(Padding()) + std::string(id)));
  for (int i = 1; i <= 19; ++i) {
    std::string round = key;
    for (char& c : round) c = static_cast<char>(c ^ i);
    check = Rc4(round, check);
  }
  return check == std::string_view(d.U).substr(0, 16);
}

// Revision 6's hash of the (empty) password with a salt: rounds of AES-128 and SHA-2 until
// the rule on the last byte ends them.
std::string HashRevision6(std::string_view salt) {
  std::string k = Digest(Crypto().sha256(), salt);
  for (int round = 0;; ++round) {
    std::string k1;
    for (int i = 0; i < 64; ++i) k1 += k;  // the password and the user data are empty
    const std::string e = AesCbc(Crypto().aes128Cbc(), true, k.substr(0, 16), k.substr(16, 16), k1);
    int sum = 0;
    for (int i = 0; i < 16; ++i) sum += static_cast<uint8_t>(e[static_cast<size_t>(i)]);
    // The first 16 bytes as one big-endian number modulo 3: 256 leaves 1 modulo 3.
    const EVP_MD* md = sum % 3 == 0 ? Crypto().sha256() : sum % 3 == 1 ? Crypto().sha384() : Crypto().sha512();
    k = Digest(md, e);
    // At least 64 rounds; then on until the last byte of E is at most the rounds done - 32.
    if (round + 1 >= 64 && static_cast<uint8_t>(e.back()) <= round + 1 - 32) break;
  }
  return k.substr(0, 32);
}

// Revisions 5 and 6: the file key, decrypted from /UE, when the empty password checks.
bool KeyRevision5Or6(const TEncryptDictionary& d, std::string& key) {
  if (d.U.size() < 48 || d.UE.size() < 32) return false;
  const std::string_view u(d.U);
  const auto hash = [&](std::string_view salt) {
    return d.R == 5 ? Digest(Crypto().sha256(), salt) : HashRevision6(salt);
  };
  if (hash(u.substr(32, 8)) != u.substr(0, 32)) return false;
  const std::string zeroIv(16, '\0');
  key = AesCbc(Crypto().aes256Cbc(), false, hash(u.substr(40, 8)), zeroIv, std::string_view(d.UE).substr(0, 32));
  return true;
}

// The cipher of a crypt filter under V 4 and 5: the filter's name and the /CFM of its entry in
// /CF. False for a method not read here.
bool FilterCipher(const TEncryptDictionary& d, const std::string& filter, const std::string& cfm,
                  TStandardDecryptor::TCipher& cipher) {
  using TCipher = TStandardDecryptor::TCipher;
  if (filter.empty() || filter == "/Identity" || cfm == "/None") {
    cipher = TCipher::None;
  } else if (cfm == "/V2" && d.V == 4) {
    cipher = TCipher::RC4;
  } else if (cfm == "/AESV2" && d.V == 4) {
    cipher = TCipher::AES128;
  } else if (cfm == "/AESV3" && d.V == 5) {
    cipher = TCipher::AES256;
  } else {
    return false;
  }
  return true;
}

bool StreamCipher(const TEncryptDictionary& d, TStandardDecryptor::TCipher& cipher) {
  return FilterCipher(d, d.StmF, d.StmCFM, cipher);
}

bool StringFilterCipher(const TEncryptDictionary& d, TStandardDecryptor::TCipher& cipher) {
  return d.StringFilterRead && FilterCipher(d, d.StrF, d.StrCFM, cipher);
}

bool ReadString(const TDirectValue& dict, std::string_view key, std::string& out) {
  const TDirectValue* v = dict.Find(key);
  if (v == nullptr) return true;
  if (!v->Is(TDirectType::String)) return false;
  out = v->Text;
  return true;
}

bool ReadName(const TDirectValue& dict, std::string_view key, std::string& out) {
  const TDirectValue* v = dict.Find(key);
  if (v == nullptr) return true;
  if (!v->Is(TDirectType::Name)) return false;
  out = v->Text;
  return true;
}

// The /CFM of crypt filter `filter` in the dictionary's /CF into `cfm`; false when /CF or the
// filter's entry has the wrong type.
bool ReadFilterMethod(const TDirectValue& dict, const std::string& filter, std::string& cfm) {
  const TDirectValue* filters = dict.Find("/CF");
  if (filters == nullptr || filter.empty()) return true;
  if (!filters->Is(TDirectType::Dictionary)) return false;
  const TDirectValue* entry = filters->Find(filter);
  if (entry == nullptr) return true;
  return entry->Is(TDirectType::Dictionary) && ReadName(*entry, "/CFM", cfm);
}

bool ReadInteger(const TDirectValue& dict, std::string_view key, int64_t& out) {
  return dict.Find(key) == nullptr || dict.FindInteger(key, INT64_MIN, INT64_MAX, out);
}

}  // namespace

bool ReadEncryptDictionary(const TDirectValue& dict, TEncryptDictionary& out) {
  if (!dict.Is(TDirectType::Dictionary)) return false;
  out = TEncryptDictionary();
  if (!ReadName(dict, "/Filter", out.Filter) || !ReadInteger(dict, "/V", out.V) ||
      !ReadInteger(dict, "/R", out.R) || !ReadInteger(dict, "/Length", out.Length) ||
      !ReadInteger(dict, "/P", out.P) || !ReadString(dict, "/O", out.O) ||
      !ReadString(dict, "/U", out.U) || !ReadString(dict, "/OE", out.OE) ||
      !ReadString(dict, "/UE", out.UE) || !ReadName(dict, "/StmF", out.StmF)) {
    return false;
  }
  if (const TDirectValue* meta = dict.Find("/EncryptMetadata")) {
    if (!meta->Is(TDirectType::Boolean)) return false;
    out.EncryptMetadata = meta->Integer != 0;
  }
  // The string filter decides only whether strings can be read: a damaged one leaves the
  // streams readable.
  out.StringFilterRead =
      ReadName(dict, "/StrF", out.StrF) && ReadFilterMethod(dict, out.StrF, out.StrCFM);
  return ReadFilterMethod(dict, out.StmF, out.StmCFM);
}

bool TStandardDecryptor::Open(const TEncryptDictionary& d, std::string_view firstId) {
  open_ = false;
  key_.clear();
  cipher_ = TCipher::None;
  stringCipher_ = TCipher::None;
  stringsKnown_ = false;
  if (d.Filter != "/Standard" || d.R < 2 || d.R > 6) return false;
  if (d.R >= 5) {
    if (d.V != 5 || !StreamCipher(d, cipher_) || !KeyRevision5Or6(d, key_)) return false;
    stringsKnown_ = StringFilterCipher(d, stringCipher_);
    open_ = true;
    return true;
  }
  if (d.O.size() < 32 || d.U.size() < (d.R == 2 ? 32u : 16u)) return false;
  size_t length = 5;
  if (d.V == 1) {
    cipher_ = stringCipher_ = TCipher::RC4;
    stringsKnown_ = true;
  } else if (d.V == 2 || d.V == 4) {
    const int64_t bits = d.Length == 0 ? (d.V == 2 ? 40 : 128) : d.Length;
    if (bits < 40 || bits > 128 || bits % 8 != 0) return false;
    length = static_cast<size_t>(bits / 8);
    if (d.V == 2) {
      cipher_ = stringCipher_ = TCipher::RC4;
      stringsKnown_ = true;
    } else {
      if (!StreamCipher(d, cipher_)) return false;
      stringsKnown_ = StringFilterCipher(d, stringCipher_);
    }
    if (cipher_ == TCipher::AES128 || (stringsKnown_ && stringCipher_ == TCipher::AES128)) {
      length = 16;
    }
  } else {
    return false;
  }
  if (d.R == 2) length = 5;
  std::string key = KeyRevision2To4(d, firstId, length);
  if (!UserCheckMatches(d, firstId, key)) return false;
  key_ = std::move(key);
  open_ = true;
  return true;
}

bool TStandardDecryptor::StreamsAreClear(const TEncryptDictionary& dict) {
  TCipher cipher = TCipher::None;
  return (dict.V == 4 || dict.V == 5) && StreamCipher(dict, cipher) && cipher == TCipher::None;
}

std::string TStandardDecryptor::ObjectKey(TCipher cipher, int32_t number, int32_t generation) const {
  if (cipher == TCipher::AES256) return key_;
  std::string input = key_;
  input += LittleEndian(static_cast<uint32_t>(number), 3);
  input += LittleEndian(static_cast<uint32_t>(generation), 2);
  if (cipher == TCipher::AES128) input += "sAlT";
  return Md5(input).substr(0, std::min<size_t>(key_.size() + 5, 16));
}

std::string TStandardDecryptor::DecryptStream(std::string_view data, int32_t number,
                                              int32_t generation) const {
  if (!open_) FailStream();
  return Decrypt(cipher_, data, number, generation);
}

std::string TStandardDecryptor::DecryptCutStream(std::string_view data, int32_t number,
                                                 int32_t generation) const {
  if (!open_) FailStream();
  return Decrypt(cipher_, data, number, generation, true);
}

std::string TStandardDecryptor::DecryptString(std::string_view data, int32_t number,
                                              int32_t generation) const {
  if (!StringsOpen()) FailStream();
  return Decrypt(stringCipher_, data, number, generation);
}

std::string TStandardDecryptor::Decrypt(TCipher cipher, std::string_view data, int32_t number,
                                        int32_t generation, bool cut) const {
  switch (cipher) {
    case TCipher::None: return std::string(data);
    case TCipher::RC4: return Rc4(ObjectKey(cipher, number, generation), data);
    case TCipher::AES128:
    case TCipher::AES256: break;
  }
  if (cut) {
    if (data.size() < 16) return {};
    data = data.substr(0, data.size() - data.size() % 16);
    if (data.size() == 16) return {};
    const EVP_CIPHER* aes = cipher == TCipher::AES128 ? Crypto().aes128Cbc() : Crypto().aes256Cbc();
    return AesCbc(aes, false, ObjectKey(cipher, number, generation), data.substr(0, 16), data.substr(16));
  }
  if (data.size() < 16 || data.size() % 16 != 0) FailStream();
  if (data.size() == 16) return {};  // an initialization vector alone: no data at all
  const EVP_CIPHER* aes = cipher == TCipher::AES128 ? Crypto().aes128Cbc() : Crypto().aes256Cbc();
  std::string plain =
      AesCbc(aes, false, ObjectKey(cipher, number, generation), data.substr(0, 16), data.substr(16));
  const size_t pad = static_cast<uint8_t>(plain.back());
  if (pad < 1 || pad > 16) FailStream();
  for (size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (static_cast<uint8_t>(plain[i]) != pad) FailStream();
  }
  plain.resize(plain.size() - pad);
  return plain;
}

}  // namespace folioscope
