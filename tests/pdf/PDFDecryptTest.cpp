/*
 * Tests the standard security handler's decryptor against fixture files encrypted with RC4 and AES
 * at several revisions. Load finds in each file the encryption dictionary, the first file ID and
 * the raw object stream. EncryptOf turns the dictionary into the TEncryptDictionary that Open
 * takes together with the ID. Each test opens a TStandardDecryptor, then decrypts and inflates the
 * object stream and compares it with kObjectStream. Other tests alter one input and check how
 * Open, the string cipher or the decryption responds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "base/Stream.h"
#include "pdf/PDFDecrypt.h"
#include "pdf/PDFDirectValue.h"
#include "pdf/PDFStreamData.h"

namespace folioscope {
namespace {

using TCipher = TStandardDecryptor::TCipher;

// The object stream of every fixture (tests/fixtures/make-encrypted.sh), as qpdf shows it
// decrypted and decoded (qpdf --show-object=2 --filtered-stream-data FILE).
const std::string kObjectStream =
    "3 0 4 38 5 69 6 113\n"
    "<< /Producer (test) /Title (Codec) >>\n"
    "<< /Count 0 /Type /Outlines >>\n"
    "<< /Count 1 /Kids [ 6 0 R ] /Type /Pages >>\n"
    "<< /MediaBox [ 0 0 595 842 ] /Parent 5 0 R /Type /Page >>\n";

// What a test needs of a fixture, found by reading each "N G obj" header's dictionary.
struct TEncryptedFile {
  TDirectValue Encrypt;
  // The first string of /ID in the cross-reference stream; Open takes it as the file identifier.
  std::string FirstId;
  // Stays -1 until an /ObjStm header is found; Load expects a positive number.
  int32_t StreamNumber = -1;
  TDirectValue StreamDictionary;
  std::string StreamData;  // the raw (encrypted) bytes
};

TEncryptedFile Load(const std::string& name) {
  std::ifstream in(std::string(FOLIOSCOPE_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << name;
  TEncryptedFile file;
  const std::regex header("(\\d+) (\\d+) obj");
  // Each match gets a fresh stream over the whole file, positioned just past its header, so a
  // failed read leaves the next match unaffected.
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), header), end; it != end; ++it) {
    TMemoryStream stream(bytes);
    stream.SetPosition(it->position() + it->length());
    TDirectValue dict;
    if (!ReadDirectValue(stream, dict)) continue;
    // Dictionaries are told apart by /Type /XRef, /Filter /Standard or /Type /ObjStm; a later
    // match of the same kind replaces the earlier one.
    if (dict.Find("/Type") != nullptr && dict.Find("/Type")->IsName("/XRef")) {
      file.FirstId = dict.Find("/ID")->Items.at(0).Text;
    } else if (dict.Find("/Filter") != nullptr && dict.Find("/Filter")->IsName("/Standard")) {
      file.Encrypt = dict;
    } else if (dict.Find("/Type") != nullptr && dict.Find("/Type")->IsName("/ObjStm")) {
      // The raw data starts after the first "stream\n" (seven bytes) past the dictionary and runs
      // for /Length bytes.
      const size_t data = bytes.find("stream\n", static_cast<size_t>(stream.Position())) + 7;
      file.StreamNumber = std::stoi(it->str(1));
      file.StreamDictionary = dict;
      file.StreamData = bytes.substr(data, static_cast<size_t>(dict.Find("/Length")->Integer));
    }
  }
  // These checks are non-fatal, so the caller still gets the file as it was found.
  EXPECT_TRUE(file.Encrypt.Is(TDirectType::Dictionary)) << name;
  EXPECT_GT(file.StreamNumber, 0) << name;
  return file;
}

// A failed read of the dictionary is reported, and the dictionary filled so far is still returned.
TEncryptDictionary EncryptOf(const TEncryptedFile& file) {
  TEncryptDictionary dict;
  EXPECT_TRUE(ReadEncryptDictionary(file.Encrypt, dict));
  return dict;
}

// Decrypts under the stream's own number and generation 0, then runs the filters its dictionary
// names, with 4096 passed as the last argument.
std::string DecodeObjectStream(const TStandardDecryptor& decryptor, const TEncryptedFile& file) {
  const std::string plain = decryptor.DecryptStream(file.StreamData, file.StreamNumber, 0);
  return DecodeStreamData(plain,
                          ReadStreamFilters(file.StreamDictionary.Find("/Filter"),
                                            file.StreamDictionary.Find("/DecodeParms")),
                          4096);
}

// opens says whether Open succeeds; cipher is the stream cipher expected when it does.
struct TFileCase {
  const char* file;
  bool opens;
  TCipher cipher;
};

// Lets gtest print a case by its file name.
void PrintTo(const TFileCase& c, std::ostream* os) { *os << c.file; }

class QpdfEncryptedFiles : public ::testing::TestWithParam<TFileCase> {};

TEST_P(QpdfEncryptedFiles, OpenWithTheEmptyUserPasswordAndDecryptTheObjectStream) {
  const TFileCase& c = GetParam();
  const TEncryptedFile file = Load(c.file);
  TStandardDecryptor decryptor;
  // Fixtures whose user password is not empty are expected to fail here and stop after the IsOpen
  // check.
  ASSERT_EQ(decryptor.Open(EncryptOf(file), file.FirstId), c.opens);
  EXPECT_EQ(decryptor.IsOpen(), c.opens);
  if (!c.opens) return;
  EXPECT_EQ(decryptor.Cipher(), c.cipher);
  EXPECT_EQ(DecodeObjectStream(decryptor, file), kObjectStream);
  // Below AES-256 the key is the object's own: under another number the data does not decode.
  if (c.cipher == TCipher::AES256) return;
  // Under the wrong object number the decrypted bytes are not valid Flate data, so decoding
  // throws.
  EXPECT_THROW(DecodeStreamData(decryptor.DecryptStream(file.StreamData, file.StreamNumber + 1, 0),
                                {{"/FlateDecode", {}}}, 4096),
               Exception);
}

INSTANTIATE_TEST_SUITE_P(
    Files, QpdfEncryptedFiles,
    ::testing::Values(TFileCase{"encrypted-empty-user-rc4-40-r2.pdf", true, TCipher::RC4},
                      TFileCase{"encrypted-empty-user-rc4-128-r3.pdf", true, TCipher::RC4},
                      TFileCase{"encrypted-empty-user-rc4-128-r4.pdf", true, TCipher::RC4},
                      TFileCase{"encrypted-empty-user-aes128-r4.pdf", true, TCipher::AES128},
                      TFileCase{"encrypted-empty-user-aes128-r4-clear-metadata.pdf", true, TCipher::AES128},
                      TFileCase{"encrypted-empty-user-aes256-r5.pdf", true, TCipher::AES256},
                      TFileCase{"encrypted-empty-user-aes256-r6.pdf", true, TCipher::AES256},
                      TFileCase{"encrypted-empty-user-aes256-r6-hash-ends-at-bound.pdf", true, TCipher::AES256},
                      TFileCase{"encrypted-empty-user-aes256-r6-hash-goes-on-above-bound.pdf", true, TCipher::AES256},
                      TFileCase{"encrypted-user-password-rc4-128-r3.pdf", false, TCipher::None},
                      TFileCase{"encrypted-user-password-aes256-r6.pdf", false, TCipher::None}),
    [](const auto& info) {
      // The test name comes from the file name: drop the four characters of ".pdf", and turn
      // hyphens, which gtest names do not allow, into underscores.
      std::string name = info.param.file;
      name = name.substr(0, name.size() - 4);
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

// Each value that goes into the key, changed, makes the empty password fail its check.
TEST(Decrypt, EveryInputOfTheKeyCounts) {
  // One fixture per key scheme: RC4 revision 3, AES-128 with metadata left clear, and AES-256
  // revision 6.
  const TEncryptedFile rc4 = Load("encrypted-empty-user-rc4-128-r3.pdf");
  const TEncryptedFile aes = Load("encrypted-empty-user-aes128-r4-clear-metadata.pdf");
  const TEncryptedFile r6 = Load("encrypted-empty-user-aes256-r6.pdf");
  struct TChange {
    const char* what;
    const TEncryptedFile* file;
    void (*change)(TEncryptDictionary&, std::string& id);
    bool opens;
  };
  // 4294967292 is FFFFFFFC, the 32-bit pattern of -4, and still opens, so only P's low 32 bits
  // enter the check; -8 differs and fails. Revision 6 ignores the ID but checks the salt inside U.
  const TChange changes[] = {
      {"first ID", &rc4, [](TEncryptDictionary&, std::string& id) { id[0] ^= 1; }, false},
      {"P", &rc4, [](TEncryptDictionary& d, std::string&) { d.P = -8; }, false},
      {"P written unsigned", &rc4, [](TEncryptDictionary& d, std::string&) { d.P = 4294967292; }, true},
      {"O", &aes, [](TEncryptDictionary& d, std::string&) { d.O[31] ^= 1; }, false},
      {"EncryptMetadata", &aes, [](TEncryptDictionary& d, std::string&) { d.EncryptMetadata = true; }, false},
      {"key length", &rc4, [](TEncryptDictionary& d, std::string&) { d.Length = 120; }, false},
      {"R6 ignores the ID", &r6, [](TEncryptDictionary&, std::string& id) { id = "x"; }, true},
      {"R6 U salt", &r6, [](TEncryptDictionary& d, std::string&) { d.U[33] ^= 1; }, false},
      {"R6 as R5", &r6, [](TEncryptDictionary& d, std::string&) { d.R = 5; }, false},
  };
  for (const TChange& c : changes) {
    TEncryptDictionary dict = EncryptOf(*c.file);
    std::string id = c.file->FirstId;
    // Each change works on fresh copies of the dictionary and the ID, so changes never add up.
    c.change(dict, id);
    TStandardDecryptor decryptor;
    EXPECT_EQ(decryptor.Open(dict, id), c.opens) << c.what;
  }
}

TEST(Decrypt, HandlersAndFiltersNotReadHereLeaveTheFileClosed) {
  const TEncryptedFile aes = Load("encrypted-empty-user-aes128-r4.pdf");
  const TEncryptedFile r6 = Load("encrypted-empty-user-aes256-r6.pdf");
  struct TChange {
    const char* what;
    const TEncryptedFile* file;
    void (*change)(TEncryptDictionary&);
  };
  // Each change gives one value this decryptor does not take: a handler other than /Standard,
  // revision 1 or 7, V 3, an AES-256 method under V 4, a missing or unknown stream method, a key
  // length of 136, or an O, U or UE one byte short of 32, 48 or 32.
  const TChange changes[] = {
      {"another handler", &aes, [](TEncryptDictionary& d) { d.Filter = "/Adobe.PubSec"; }},
      {"revision 7", &r6, [](TEncryptDictionary& d) { d.R = 7; }},
      {"revision 1", &aes, [](TEncryptDictionary& d) { d.R = 1; }},
      {"algorithm 3", &aes, [](TEncryptDictionary& d) { d.V = 3; }},
      {"AES-256 under V 4", &aes, [](TEncryptDictionary& d) { d.StmCFM = "/AESV3"; }},
      {"stream filter not in /CF", &aes, [](TEncryptDictionary& d) { d.StmCFM.clear(); }},
      {"unknown method", &aes, [](TEncryptDictionary& d) { d.StmCFM = "/AESV4"; }},
      {"key length 136", &aes, [](TEncryptDictionary& d) { d.Length = 136; }},
      {"short O", &aes, [](TEncryptDictionary& d) { d.O.resize(31); }},
      {"short U", &r6, [](TEncryptDictionary& d) { d.U.resize(47); }},
      {"short UE", &r6, [](TEncryptDictionary& d) { d.UE.resize(31); }},
  };
  for (const TChange& c : changes) {
    TEncryptDictionary dict = EncryptOf(*c.file);
    c.change(dict);
    TStandardDecryptor decryptor;
    // Open must return false and also leave IsOpen false.
    EXPECT_FALSE(decryptor.Open(dict, c.file->FirstId)) << c.what;
    EXPECT_FALSE(decryptor.IsOpen()) << c.what;
  }
}

// `dict` with the keys of the dictionary text `keys` ("/StmF /Identity") appended: being later,
// they decide over the keys they repeat.
TDirectValue WithKeys(TDirectValue dict, const std::string& keys) {
  TMemoryStream text("<< " + keys + " >>");
  TDirectValue extra;
  if (!ReadDirectValue(text, extra)) throw std::runtime_error("bad keys: " + keys);
  // Entries are appended, not replaced, so the result may hold a key twice.
  for (auto& entry : extra.Entries) dict.Entries.push_back(entry);
  return dict;
}

TEST(Decrypt, IdentityStreamFilterLeavesStreamsAsTheyAre) {
  const TEncryptedFile aes = Load("encrypted-empty-user-aes128-r4.pdf");
  // There are two ways to leave streams plain: naming /Identity as /StmF, or giving StdCF the
  // method /None.
  for (const char* change : {"/StmF /Identity", "/CF << /StdCF << /CFM /None >> >>"}) {
    TEncryptDictionary values;
    ASSERT_TRUE(ReadEncryptDictionary(WithKeys(aes.Encrypt, change), values));
    TStandardDecryptor decryptor;
    ASSERT_TRUE(decryptor.Open(values, aes.FirstId)) << change;
    EXPECT_EQ(decryptor.Cipher(), TCipher::None);
    // With no cipher the data comes back unchanged, whatever the object number.
    EXPECT_EQ(decryptor.DecryptStream("plain", 5, 0), "plain");
  }
}

// Strings take the cipher of the crypt filter /StrF names, apart from that of streams; a string
// filter this code cannot read leaves the streams readable and the strings closed.
TEST(Decrypt, TheStringFilterDecidesTheStringCipher) {
  const TEncryptedFile aes = Load("encrypted-empty-user-aes128-r4.pdf");
  // An empty change keeps the fixture's AES-128 strings. /Identity or a filter with /CFM /None
  // leaves strings plain, and /V2 gives RC4. An unknown method, a filter entry that is not a
  // dictionary, or a /StrF that is not a name closes the strings.
  struct TCase {
    const char* change;
    bool stringsOpen;
    TCipher stringCipher;
  } cases[] = {
      {"", true, TCipher::AES128},
      {"/StrF /Identity", true, TCipher::None},
      {"/StrF /Plain /CF << /StdCF << /CFM /AESV2 >> /Plain << /CFM /None >> >>", true, TCipher::None},
      {"/StrF /Rc /CF << /StdCF << /CFM /AESV2 >> /Rc << /CFM /V2 >> >>", true, TCipher::RC4},
      {"/StrF /Odd /CF << /StdCF << /CFM /AESV2 >> /Odd << /CFM /AESV4 >> >>", false, TCipher::None},
      {"/StrF /Odd /CF << /StdCF << /CFM /AESV2 >> /Odd 5 >>", false, TCipher::None},
      {"/StrF (StdCF)", false, TCipher::None},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.change);
    TEncryptDictionary values;
    ASSERT_TRUE(ReadEncryptDictionary(WithKeys(aes.Encrypt, c.change), values));
    TStandardDecryptor decryptor;
    ASSERT_TRUE(decryptor.Open(values, aes.FirstId));
    // Streams decode in every case, whatever /StrF names.
    EXPECT_EQ(DecodeObjectStream(decryptor, aes), kObjectStream);
    EXPECT_EQ(decryptor.StringsOpen(), c.stringsOpen);
    if (!c.stringsOpen) {
      EXPECT_THROW(decryptor.DecryptString("data", 5, 0), Exception);
      continue;
    }
    EXPECT_EQ(decryptor.StringCipher(), c.stringCipher);
    // For None and RC4 the output keeps the input's length, and it equals the input only under
    // None.
    if (c.stringCipher != TCipher::AES128) {
      const std::string plain = decryptor.DecryptString("data", 5, 0);
      EXPECT_EQ(plain.size(), 4u);
      EXPECT_EQ(plain == "data", c.stringCipher == TCipher::None);
    }
  }
}

TEST(Decrypt, MalformedAesDataAndAClosedDecryptorRaise) {
  // The expected message is converted with Utf8ToCp932, since Message is compared with it
  // directly.
  const std::string bad = Utf8ToCp932("ストリームが不正です。");
  // Returns the exception's message, or a marker text when nothing is thrown, so one EXPECT covers
  // both outcomes.
  const auto message = [](const TStandardDecryptor& d, const std::string& data, int32_t number = 2) {
    try {
      d.DecryptStream(data, number, 0);
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("(no exception)");
  };
  TStandardDecryptor closed;
  EXPECT_EQ(message(closed, "data"), bad);

  for (const char* file : {"encrypted-empty-user-aes128-r4.pdf", "encrypted-empty-user-aes256-r6.pdf"}) {
    const TEncryptedFile aes = Load(file);
    TStandardDecryptor decryptor;
    ASSERT_TRUE(decryptor.Open(EncryptOf(aes), aes.FirstId));
    EXPECT_EQ(decryptor.DecryptStream(std::string(16, 'v'), 5, 0), "") << file;  // a vector alone
    // 15 bytes cannot hold the 16-byte vector, and 33 is the vector plus 17 bytes, which is not a
    // whole number of blocks; both must raise.
    EXPECT_EQ(message(decryptor, std::string(15, 'v')), bad) << file;
    EXPECT_EQ(message(decryptor, std::string(33, 'v')), bad) << file;
    // One bit changed in the block before the last changes the same bit of the last plain
    // block: its final byte no longer agrees with the padding before it.
    std::string changed = aes.StreamData;
    // size − 17 is the final byte of the second-to-last block, so the flip lands on the final
    // plain byte.
    changed[changed.size() - 17] ^= 1;
    EXPECT_EQ(message(decryptor, changed, aes.StreamNumber), bad) << file;
    // The unchanged data must not raise, which pins the failure above on the flipped bit.
    EXPECT_NE(message(decryptor, aes.StreamData, aes.StreamNumber), bad) << file;
  }
}

TEST(Decrypt, DataCutShortGivesTheBlocksItHoldsWhole) {
  // The object stream's data cut at every length: what decrypts is a start of the whole
  // plain data (its padding not removed), and inflates to a start of the decoded stream.
  for (const char* file : {"encrypted-empty-user-aes128-r4.pdf", "encrypted-empty-user-aes256-r6.pdf",
                           "encrypted-empty-user-rc4-128-r3.pdf"}) {
    SCOPED_TRACE(file);
    const TEncryptedFile encrypted = Load(file);
    TStandardDecryptor decryptor;
    ASSERT_TRUE(decryptor.Open(EncryptOf(encrypted), encrypted.FirstId));
    const int32_t number = encrypted.StreamNumber;
    const std::string whole = decryptor.DecryptStream(encrypted.StreamData, number, 0);
    const bool aes = decryptor.Cipher() != TCipher::RC4;
    // Every prefix length, from 0 up to the full size, is decrypted as a cut stream.
    for (size_t kept = 0; kept <= encrypted.StreamData.size(); ++kept) {
      const std::string plain = decryptor.DecryptCutStream(encrypted.StreamData.substr(0, kept), number, 0);
      // AES: the whole blocks after the 16-byte vector; RC4: every byte.
      const size_t expected = aes ? (kept < 32 ? 0 : (kept / 16 - 1) * 16) : kept;
      // For AES, kept = 47 gives (2 − 1) · 16 = 16 bytes, and anything under 32 gives none; RC4
      // keeps all kept bytes.
      ASSERT_EQ(plain.size(), expected) << kept;
      // Compared only over the shorter length, since at full length plain still carries padding
      // that whole has dropped.
      EXPECT_EQ(plain.substr(0, std::min(plain.size(), whole.size())), whole.substr(0, std::min(plain.size(), whole.size())))
          << kept;
      bool cut = false;
      // Inflating a cut prefix must give a prefix of kObjectStream; cut is not checked here.
      const std::string decoded = DecodeStreamDataUpToCut(plain, {{"/FlateDecode", {}}}, 4096, cut);
      EXPECT_EQ(decoded, kObjectStream.substr(0, decoded.size())) << kept;
    }
  }
  TStandardDecryptor closed;
  // A closed decryptor refuses cut data as it refuses whole data.
  EXPECT_THROW(closed.DecryptCutStream("data", 1, 0), Exception);
}

TEST(Decrypt, DictionaryValuesOfTheWrongTypeAreRefused) {
  // Each text parses as a direct value but has one entry of the wrong type. These are: a string
  // for a name, a name for a number, a number or array for a string, a real for /P, a number for
  // the boolean, a /CF or filter entry that is no dictionary, a string /CFM, or an array in place
  // of the dictionary.
  for (const char* text : {"<< /Filter (Standard) >>", "<< /V /Four >>", "<< /O 5 >>", "<< /U [] >>",
                           "<< /P 1.5 >>", "<< /EncryptMetadata 0 >>", "<< /StmF /StdCF /CF 5 >>",
                           "<< /StmF /StdCF /CF << /StdCF 5 >> >>",
                           "<< /StmF /StdCF /CF << /StdCF << /CFM (AESV2) >> >> >>", "[/Filter /Standard]"}) {
    TMemoryStream stream(text);
    TDirectValue dict;
    ASSERT_TRUE(ReadDirectValue(stream, dict)) << text;
    TEncryptDictionary values;
    EXPECT_FALSE(ReadEncryptDictionary(dict, values)) << text;
  }
}

}  // namespace
}  // namespace folioscope
