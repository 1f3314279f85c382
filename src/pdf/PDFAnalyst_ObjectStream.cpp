// The modern reading's object streams: objects held in a compressed stream (/Type /ObjStm)
// handed out as if they stood in the file, the decryption of those streams in encrypted files,
// and the linearization dictionary at the file's start.
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteClass.h"
#include "base/Cancel.h"
#include "base/Errors.h"
#include "base/Messages.h"
#include "base/SavedPosition.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFStreamData.h"
#include "pdf/PDFStreamObject.h"
#include "pdf/PDFXrefLimits.h"

namespace folioscope {

namespace {

// No decoded object stream is larger: real ones hold a few hundred small objects, and a small
// file must not make the program allocate gigabytes.
constexpr size_t kMaxObjectStreamSize = size_t{32} << 20;

// What the structure streams of one file may inflate to together: a floor that no real file's
// streams come near, read a few times over, and more for a larger file. Flate data inflates
// to at most about 1,032 times its size, which is what a failed decoding is counted for.
constexpr uint64_t kInflateFloor = uint64_t{256} << 20;
constexpr uint64_t kInflatePerFileByte = 64;
constexpr uint64_t kMaxFlateRatio = 1032;

[[noreturn]] void FailStream() { throw Exception(MessageText(TMessage::BadStream)); }

// Raw data of a stream cut by the file's end beyond this is not read: no object stream whose
// data is whole comes near it (its data inflates to kMaxObjectStreamSize at most).
constexpr int64_t kMaxCutObjectStreamData = int64_t{2} * kMaxObjectStreamSize;

}  // namespace

bool ReadPlainStreamHead(std::string_view head, size_t count, std::vector<int64_t>& numbers) {
  numbers.clear();
  if (head.empty() || !IsPdfWhiteSpace(static_cast<uint8_t>(head.back()))) return false;
  numbers.reserve(count);
  size_t i = 0;
  while (i < head.size()) {
    const auto b = static_cast<uint8_t>(head[i]);
    if (IsPdfWhiteSpace(b)) {
      ++i;
      continue;
    }
    if (!IsDigit(b)) return false;
    // At most 18 digits: no overflow, and the same integer ReadDirectValue makes of them.
    const size_t start = i;
    int64_t value = 0;
    for (; i < head.size() && IsDigit(static_cast<uint8_t>(head[i])); ++i) {
      if (i - start == 18) return false;
      value = value * 10 + (head[i] - '0');
    }
    // The number ends at white space (the last byte is white space): its value is taken when
    // asked for, but every byte of the head is looked at, as the reader may look past it.
    if (numbers.size() < count) numbers.push_back(value);
  }
  return numbers.size() == count;
}

namespace {

// The object numbers and offsets at the head of a decoded object stream: /N pairs of integers
// before /First. Raises TMessage::BadStream when they are not there. Data cut short by the
// file's end (`cut`) holds the objects whose bytes it holds whole: those that end where the
// next one the head names begins, within the data; every other place is kept with the number
// kCutPlace, so the indexes of the others stay as the head gives them.
void ReadObjectStreamHead(TDecodedObjectStream& decoded, int64_t count, int64_t first, bool cut) {
  const auto size = static_cast<int64_t>(decoded.data.size());
  if (first > size) FailStream();
  // Each pair takes four bytes at least: a count beyond that is not believed.
  if (count > first / 4 + 1) FailStream();
  const std::string_view headBytes(decoded.data.data(), static_cast<size_t>(first));
  decoded.places.reserve(static_cast<size_t>(count));
  // Checks one pair and keeps it.
  const auto place = [&](int64_t number, int64_t offset) {
    if (number < 0 || number > INT32_MAX || offset < 0 || (!cut && offset > size - first) ||
        offset > INT64_MAX - first) {
      FailStream();
    }
    decoded.places.emplace_back(static_cast<int32_t>(number), first + offset);
  };
  if (std::vector<int64_t> numbers;
      ReadPlainStreamHead(headBytes, static_cast<size_t>(count) * 2, numbers)) {
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) place(numbers[i], numbers[i + 1]);
  } else {
    TMemoryStream head(headBytes);
    for (int64_t i = 0; i < count; ++i) {
      TDirectValue number;
      TDirectValue offset;
      if (!ReadDirectValue(head, number, 1) || !ReadDirectValue(head, offset, 1) ||
          !number.Is(TDirectType::Integer) || !offset.Is(TDirectType::Integer)) {
        FailStream();
      }
      place(number.Integer, offset.Integer);
    }
  }
  decoded.starts.reserve(decoded.places.size());
  for (const auto& place : decoded.places) decoded.starts.push_back(place.second);
  std::sort(decoded.starts.begin(), decoded.starts.end());
  if (!cut) return;
  for (auto& place : decoded.places) {
    const auto next = std::upper_bound(decoded.starts.begin(), decoded.starts.end(), place.second);
    if (next == decoded.starts.end() || *next > size) place.first = TDecodedObjectStream::kCutPlace;
  }
  // The starts beyond the data end no object that is kept.
  decoded.starts.erase(std::upper_bound(decoded.starts.begin(), decoded.starts.end(), size),
                       decoded.starts.end());
}

}  // namespace

TObjectReader TPDFAnalyst::OpenCompressedObject(int32_t n) {
  TModernState& modern = *FModernState;
  const int32_t container = FTable.StreamOf(static_cast<size_t>(n));
  const int64_t index = FTable.Where(static_cast<size_t>(n));

  // The decoded stream: kept from an earlier use, or decoded now and kept.
  std::shared_ptr<const TDecodedObjectStream> decoded;
  auto kept = std::find_if(modern.decoded.begin(), modern.decoded.end(),
                           [&](const auto& entry) { return entry.first == container; });
  if (kept != modern.decoded.end()) {
    modern.decoded.splice(modern.decoded.begin(), modern.decoded, kept);
    decoded = kept->second;
  } else if (auto failed = modern.failed.find(container); failed != modern.failed.end()) {
    std::rethrow_exception(failed->second);
  } else {
    try {
      decoded = DecodeObjectStream(container);
    } catch (const ECancelled&) {
      throw;
    } catch (const Exception&) {
      modern.failed.emplace(container, std::current_exception());
      throw;
    }
    modern.decoded.emplace_front(container, decoded);
    // The oldest go beyond the count or the bytes kept; the newest always stays.
    size_t bytes = decoded->data.size();
    size_t position = 1;
    for (auto it = std::next(modern.decoded.begin()); it != modern.decoded.end(); ++position) {
      bytes += it->second->data.size();
      if (position >= TModernState::kKeptStreams || bytes > TModernState::kKeptBytes) {
        it = modern.decoded.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The object at its index, or, when the index is wrong, wherever the stream lists it.
  const auto& places = decoded->places;
  size_t at = static_cast<size_t>(index);
  if (at >= places.size() || places[at].first != n) {
    at = static_cast<size_t>(
        std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == n; }) -
        places.begin());
    if (at == places.size()) throw Exception(MessageText(TMessage::BadObjectID));
  }
  const int64_t start = places[at].second;
  const auto next = std::upper_bound(decoded->starts.begin(), decoded->starts.end(), start);
  const int64_t end =
      next == decoded->starts.end() ? static_cast<int64_t>(decoded->data.size()) : *next;

  // The object as it would stand in the file, so that every scan reads it the same way.
  std::string bytes = std::to_string(n) + " 0 obj\n";
  bytes.append(decoded->data, static_cast<size_t>(start), static_cast<size_t>(end - start));
  bytes += "\nendobj\n";
  auto stream = std::make_shared<TMemoryStream>(bytes);
  TStream& reader = *stream;
  return TObjectReader(reader, 0, reader.Size(), std::move(stream));
}

std::shared_ptr<const TDecodedObjectStream> TPDFAnalyst::DecodeObjectStream(int32_t s) {
  TModernState& modern = *FModernState;
  // An object stream is itself an object in the file: one held in another stream, or one that
  // is not there, is no object stream.
  if (!IsValidID(s) || ContainerOf(s) != -1 || !IsObjectInUse(s)) FailStream();
  if (!modern.decoding.insert(s).second) FailStream();
  struct TDone {
    TModernState& modern;
    int32_t s;
    ~TDone() { modern.decoding.erase(s); }
  } done{modern, s};

  // In a repaired file, the last object may be an object stream the file's end cut short: its
  // data runs to the end, and the objects it holds whole are read (as a reader that inflates
  // what it has would show them).
  const int64_t offset = FTable.Where(static_cast<size_t>(s));
  const bool mayBeCut = FRepaired && offset == modern.lastHeaderOffset;
  TStreamObject object;
  if (!ReadStreamObject(*FStream, offset,
                        [this](const TDirectValue& length) { return ResolveStreamLength(length); },
                        object, mayBeCut ? kMaxCutObjectStreamData : INT64_MAX, mayBeCut)) {
    FailStream();
  }
  if (object.Number != s) throw Exception(MessageText(TMessage::BadObjectID));
  const TDirectValue& dict = object.Dictionary;
  int64_t count = 0;
  int64_t first = 0;
  if (!dict.FindInteger("/N", 0, INT32_MAX, count) || !dict.FindInteger("/First", 0, INT64_MAX, first)) {
    FailStream();
  }
  // A stream that a cross-reference stream names as a container is read as one whatever its
  // /Type says (writers have left it out or misspelt it), as long as it holds objects.
  const TDirectValue* type = dict.Find("/Type");
  if ((type == nullptr || !type->IsName("/ObjStm")) && (count == 0 || first == 0)) FailStream();
  if (FEncrypted) {
    if (!OpenDecryptor()) throw EObjectLocked();
    if (modern.decryptor.IsOpen()) {
      const auto generation = static_cast<int32_t>(object.Generation);
      object.Raw = object.Cut ? modern.decryptor.DecryptCutStream(object.Raw, s, generation)
                              : modern.decryptor.DecryptStream(object.Raw, s, generation);
    }
  }
  auto decoded = std::make_shared<TDecodedObjectStream>();
  const size_t limit = InflateAllowance(kMaxObjectStreamSize);
  bool cut = false;
  try {
    const auto filters = ReadStreamFilters(dict.Find("/Filter"), dict.Find("/DecodeParms"));
    decoded->data = object.Cut ? DecodeStreamDataUpToCut(object.Raw, filters, limit, cut)
                               : DecodeStreamData(object.Raw, filters, limit);
  } catch (const Exception&) {
    CountInflated(static_cast<size_t>(std::min<uint64_t>(limit, object.Raw.size() * kMaxFlateRatio)));
    throw;
  }
  CountInflated(decoded->data.size());
  // Data without a filter that the file's end cut is cut all the same.
  ReadObjectStreamHead(*decoded, count, first, object.Cut && (cut || dict.Find("/Filter") == nullptr));
  return decoded;
}

std::optional<int64_t> TPDFAnalyst::ResolveStreamLength(const TDirectValue& length) {
  if (length.Is(TDirectType::Integer)) return length.Integer;
  if (length.Is(TDirectType::Reference) && length.Integer <= INT32_MAX) {
    try {
      return ReadIntegerObject(static_cast<int32_t>(length.Integer));
    } catch (const ECancelled&) {
      throw;
    } catch (const Exception&) {
      return std::nullopt;  // the data then ends at "endstream"
    }
  }
  return std::nullopt;
}

size_t TPDFAnalyst::InflateAllowance(size_t streamLimit) const {
  const uint64_t total = kInflateFloor + kInflatePerFileByte * static_cast<uint64_t>(FStream->Size());
  const uint64_t left = FInflated < total ? total - FInflated : 0;
  return static_cast<size_t>(std::min<uint64_t>(streamLimit, left));
}

bool TPDFAnalyst::OpenDecryptor() {
  TModernState& modern = *FModernState;
  // The first answer holds for the whole analysis (a file whose streams are clear has no open
  // decryptor, yet its streams are readable every time).
  if (modern.decryptorTried) return modern.streamsReadable;
  modern.decryptorTried = true;
  // The dictionary is written in the trailer, or as an object in the file (never compressed,
  // nor encrypted).
  TDirectValue dict = modern.encrypt;
  if (dict.Is(TDirectType::Reference)) {
    const int64_t n = dict.Integer;
    if (n > INT32_MAX || !IsObjectInUse(static_cast<int32_t>(n)) ||
        ContainerOf(static_cast<int32_t>(n)) != -1) {
      return false;
    }
    TStream& stream = *FStream;
    SavedPosition saved(stream);
    const int64_t limit = stream.Limit();
    stream.SetLimit(stream.Size());
    stream.SetPosition(FTable.Where(static_cast<size_t>(n)));
    int64_t number = 0;
    int64_t generation = 0;
    const bool read = ReadIndirectHeader(stream, number, generation) && number == n &&
                      ReadDirectValue(stream, dict);
    stream.SetLimit(limit);
    if (!read) return false;
  }
  TEncryptDictionary values;
  if (!ReadEncryptDictionary(dict, values)) return false;
  modern.metadataInClear = values.V >= 4 && !values.EncryptMetadata;
  // Streams left unencrypted need no key: such files restrict only strings or attachments.
  modern.streamsReadable = modern.decryptor.Open(values, modern.firstId) ||
                           TStandardDecryptor::StreamsAreClear(values);
  return modern.streamsReadable;
}

bool TPDFAnalyst::IsInLockedObjectStream(int32_t n) {
  return ContainerOf(n) != -1 && FEncrypted && !OpenDecryptor();
}

bool TPDFAnalyst::HasLinearizationOfFileSize() {
  try {
    TStream& stream = *FStream;
    SavedPosition saved(stream);
    // The first object follows the header line and the comment lines after it.
    stream.SetPosition(0);
    char head[1024];
    const std::string_view text(head, stream.Read(head, sizeof head));
    size_t at = text.find("%PDF-");
    if (at == std::string_view::npos) return false;
    stream.SetPosition(static_cast<int64_t>(at));
    int64_t number = 0;
    int64_t generation = 0;
    TDirectValue dict;
    // ReadIndirectHeader passes over the header line and the comments as comments.
    if (!ReadIndirectHeader(stream, number, generation) || !ReadDirectValue(stream, dict)) {
      return false;
    }
    int64_t length = 0;
    return dict.Find("/Linearized") != nullptr &&
           dict.FindInteger("/L", 0, INT64_MAX, length) && length == stream.Size();
  } catch (const ECancelled&) {
    throw;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace folioscope
