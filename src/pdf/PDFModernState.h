// The analyzer's state that only the modern reading uses: where the objects held in object
// streams are, the decoded object streams kept for reuse, and the decryption of an encrypted
// file's streams. Private to the analyzer's files.
#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/LargeMemory.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFDecrypt.h"
#include "pdf/PDFDirectValue.h"

namespace folioscope {

// One object stream, decoded: its data and, in the stream's order, the object number and the
// offset of each object it holds (from the data's first byte, /First added).
struct TDecodedObjectStream {
  // The number of a place whose object the file's end cut (the stream's data was cut short):
  // no object is read there.
  static constexpr int32_t kCutPlace = -1;
  std::string data;
  std::vector<std::pair<int32_t, int64_t>> places;
  // The offsets of `places`, sorted: where each object's bytes end.
  std::vector<int64_t> starts;
};

// The first `count` numbers of an object stream's head (its pairs of object number and
// offset), when the head is written as writers write it: digits and white space alone, the
// head's last byte white space, no number longer than 18 digits. Such a head gives, number by
// number, what ReadDirectValue gives (integers, never a reference: there is no "R"), without a
// value tree for each; false for any other head (numbers unspecified), which is then read
// value by value.
bool ReadPlainStreamHead(std::string_view head, size_t count, std::vector<int64_t>& numbers);

struct TPDFAnalyst::TModernState {
  // The entries the classic section being read marked free, in the order read: a hybrid
  // file's /XRefStm may fill exactly these (and those no section listed).
  std::vector<int32_t> sectionFreed;

  // The information dictionary a trailer gives directly (/Info << ... >>) rather than by
  // reference: where its bytes stand in the file, from just after /Info to just after its
  // ">>"; -1 when no trailer gave one. The newest trailer with /Info decides, as for InfoID.
  int64_t directInfoStart = -1;
  int64_t directInfoEnd = -1;
  bool HasDirectInfo() const { return directInfoStart >= 0; }

  // The catalog writes its outline root as a dictionary of its own (/Outlines << ... >>).
  bool outlinesInCatalog = false;

  // The newest trailer's /Encrypt value and the first string of its /ID, taken when first met.
  bool encryptionSeen = false;
  TDirectValue encrypt;
  std::string firstId;
  // Takes /Encrypt and /ID from a trailer dictionary that has /Encrypt, unless a newer one
  // gave them already.
  void TakeEncryption(const TDirectValue& trailer) {
    const TDirectValue* value = trailer.Find("/Encrypt");
    if (encryptionSeen || value == nullptr) return;
    encryptionSeen = true;
    encrypt = *value;
    const TDirectValue* id = trailer.Find("/ID");
    if (id != nullptr && id->Is(TDirectType::Array) && !id->Items.empty() &&
        id->Items[0].Is(TDirectType::String)) {
      firstId = id->Items[0].Text;
    }
  }
  // Whether the decryptor was set up yet, whether it opened with the empty password, and
  // whether streams can be read (it opened, or streams are not encrypted).
  bool decryptorTried = false;
  TStandardDecryptor decryptor;
  bool streamsReadable = false;
  // The dictionary leaves the metadata stream unencrypted (/EncryptMetadata false, V 4 and 5).
  bool metadataInClear = false;
  // The metadata stream's data as read for `metadataMaxSize`, once per analysis: the record
  // and the JSON report of one file both ask for it.
  bool metadataRead = false;
  size_t metadataMaxSize = 0;
  std::optional<std::string> metadata;

  // Decoded object streams, the most recently used first; at most kKeptStreams of them and,
  // beyond the newest, at most kKeptBytes of data together.
  static constexpr size_t kKeptStreams = 8;
  static constexpr size_t kKeptBytes = size_t{32} << 20;
  std::list<std::pair<int32_t, std::shared_ptr<const TDecodedObjectStream>>> decoded;
  // Object streams that could not be decoded: the failure, raised again at every use, so a
  // damaged stream that many objects name is read once.
  std::unordered_map<int32_t, std::exception_ptr> failed;
  // The object streams being decoded now: a stream whose /Length leads back into itself fails
  // instead of recursing.
  std::unordered_set<int32_t> decoding;

  // A repaired file: where the last object header the scan found begins (-1 when none); the
  // file's end may have cut that object short.
  int64_t lastHeaderOffset = -1;
  // A repaired file's last object, copied with an "endobj" after it, and where it begins.
  std::shared_ptr<TMemoryStream> lastObject;
  int64_t lastObjectOffset = -1;

  // Whether every field above still holds its first value, so that a new analysis may use
  // this state as it is instead of a new one: a batch run clears once or twice for every
  // file, and the classic reading sets none of it. The encryption, the decryptor and the
  // metadata are set only after their flags (encryptionSeen, decryptorTried, metadataRead).
  // A field added above belongs here too.
  bool Untouched() const {
    return sectionFreed.empty() && directInfoStart == -1 && directInfoEnd == -1 &&
           !outlinesInCatalog && !encryptionSeen && !decryptorTried && !metadataRead &&
           decoded.empty() && failed.empty() && decoding.empty() && lastHeaderOffset == -1 &&
           lastObject == nullptr && lastObjectOffset == -1;
  }
};

}  // namespace folioscope
