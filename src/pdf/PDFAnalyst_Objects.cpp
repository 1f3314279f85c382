// Object access: finding indirect objects through the object table, measuring and copying
// them, and reading integers, arrays of references and texts from them. Every object is found
// through OpenObject, which knows where an object's bytes are; what is read from an object on
// another object's behalf is kept for the rest of the analysis (PDFValueCache.h).
#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/Cancel.h"
#include "base/Convert.h"
#include "base/Errors.h"
#include "base/LargeMemory.h"
#include "base/Messages.h"
#include "base/SavedPosition.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFValueCache.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {


bool EndsArray(const std::string& token) { return token == "]"sv || token == "endobj"sv; }

}  // namespace

bool TPDFAnalyst::IsValidID(int32_t n) const {
  return FStream != nullptr && n >= 0 && n < FObjectCount &&
         static_cast<size_t>(n) < FTable.Size();
}

bool TPDFAnalyst::IsValidIDText(std::string_view text) const {
  return IsValidID(StrToIntDef(text, -1));
}

bool TPDFAnalyst::IsObjectInUse(int32_t n) const {
  // An entry that no section listed (-1), or any other negative offset, names no place in the
  // file: such an object counts as free everywhere.
  return IsValidID(n) && FTable.IsInUse(static_cast<size_t>(n));
}

TObjectReader::TObjectReader(TStream& stream, int64_t offset, int64_t end,
                             std::shared_ptr<TStream> owner)
    : stream_(&stream),
      owner_(std::move(owner)),
      offset_(offset),
      end_(end),
      savedPosition_(stream.Position()),
      savedLimit_(stream.Limit()) {
  stream.SetLimit(end);
  stream.SetPosition(offset);
}

TObjectReader::TObjectReader(TObjectReader&& other) noexcept
    : stream_(other.stream_),
      owner_(std::move(other.owner_)),
      offset_(other.offset_),
      end_(other.end_),
      savedPosition_(other.savedPosition_),
      savedLimit_(other.savedLimit_) {
  other.stream_ = nullptr;
}

TObjectReader TObjectReader::Narrow(int64_t start, int64_t end) && {
  TObjectReader narrowed(std::move(*this));
  narrowed.offset_ = std::clamp(start, narrowed.offset_, narrowed.end_);
  narrowed.end_ = std::clamp(end, narrowed.offset_, narrowed.end_);
  narrowed.stream_->SetLimit(narrowed.end_);
  narrowed.stream_->SetPosition(narrowed.offset_);
  return narrowed;
}

TObjectReader::~TObjectReader() {
  if (stream_ == nullptr) return;
  stream_->SetLimit(savedLimit_);
  stream_->SetPosition(savedPosition_);
}

int32_t TPDFAnalyst::ContainerOf(int32_t n) const {
  return n < 0 ? -1 : FTable.StreamOf(static_cast<size_t>(n));
}

TObjectReader TPDFAnalyst::OpenObject(int32_t n) {
  // Every scan asks here for each object it visits, so a stop is seen even when the work is
  // many visits to bytes already in the window.
  CheckCancel(FCancel);
  if (!IsValidID(n)) return TObjectReader();
  const auto k = static_cast<size_t>(n);
  switch (FTable.Kind(k)) {
    case TObjectTable::TKind::Unlisted:
    case TObjectTable::TKind::Free:
      return TObjectReader();
    case TObjectTable::TKind::InStream:
      return OpenCompressedObject(n);
    case TObjectTable::TKind::InFile:
      break;
  }
  const int64_t offset = FTable.Where(k);
  const int64_t end = ObjectEnd(offset);
  if (FRepaired && end >= FStream->Size() && end - offset <= kMaxCutObjectCopy) {
    return OpenLastObjectOfRepairedFile(offset, end);
  }
  return TObjectReader(*FStream, offset, end);
}

std::string_view TPDFAnalyst::KeptObjectBytes(int32_t n) {
  if (FStream == nullptr || !FObjectStartsReady || FEncrypted || FRepaired || !IsValidID(n)) return {};
  const auto k = static_cast<size_t>(n);
  if (FTable.Kind(k) != TObjectTable::TKind::InFile) return {};
  const int64_t offset = FTable.Where(k);
  const size_t index = StartAfter(offset);
  const int64_t next = index == FObjectStarts.size() ? FStream->Size()
                                                     : std::min(FObjectStarts[index], FStream->Size());
  if (offset < 0 || next <= offset) return {};
  const std::string_view kept = FStream->KeptAt(offset);
  return kept.substr(0, static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kept.size()), next - offset)));
}

TObjectReader TPDFAnalyst::OpenLastObjectOfRepairedFile(int64_t offset, int64_t end) {
  // A repaired file may end inside its last object (a download cut short). That object is
  // handed out as a copy that ends as an object does, so every scan takes what it holds up to
  // the file's end instead of failing there; one copy serves every reader.
  TModernState& modern = *FModernState;
  if (!modern.lastObject || modern.lastObjectOffset != offset) {
    std::string bytes(static_cast<size_t>(end - offset), '\0');
    TStream& stream = *FStream;
    SavedPosition saved(stream);
    const int64_t limit = stream.Limit();
    stream.SetLimit(stream.Size());
    stream.SetPosition(offset);
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    stream.SetLimit(limit);
    bytes += "\nendobj\n";
    modern.lastObject = std::make_shared<TMemoryStream>(bytes);
    modern.lastObjectOffset = offset;
  }
  TStream& reader = *modern.lastObject;
  return TObjectReader(reader, 0, reader.Size(), modern.lastObject);
}

int64_t TPDFAnalyst::ObjectEnd(int64_t offset) {
  // Most commands open a handful of objects: for those, a pass over the table per object costs
  // less than sorting every offset. Only a reading of many objects builds the sorted index.
  if (!FObjectStartsReady && FLinearEndQueries < kLinearEndQueries) {
    ++FLinearEndQueries;
    if (FKnownEndsVersion != FTable.Version()) {
      FKnownEnds.fill(TKnownEnd{});
      FKnownEndsVersion = FTable.Version();
    }
    for (const TKnownEnd& known : FKnownEnds) {
      if (known.offset == offset) return known.end;
    }
    if (const std::optional<int64_t> end = ObjectEndByPasses(offset)) {
      FKnownEnds[FNextKnownEnd] = TKnownEnd{offset, *end};
      FNextKnownEnd = (FNextKnownEnd + 1) % FKnownEnds.size();
      return *end;
    }
  }
  if (!FObjectStartsReady) {
    FObjectStarts.clear();
    ReserveLarge(FObjectStarts, static_cast<size_t>(FObjectCount));
    for (int32_t n = 0; n < FObjectCount; ++n) {
      if (IsValidID(n) && FTable.Kind(static_cast<size_t>(n)) == TObjectTable::TKind::InFile) {
        FObjectStarts.push_back(FTable.Where(static_cast<size_t>(n)));
      }
    }
    std::sort(FObjectStarts.begin(), FObjectStarts.end());
    FObjectStarts.erase(std::unique(FObjectStarts.begin(), FObjectStarts.end()),
                        FObjectStarts.end());
    ReserveLarge(FStartKinds, FObjectStarts.size());
    ReserveLarge(FStartJumps, FObjectStarts.size());
    FStartKinds.assign(FObjectStarts.size(), kStartUnknown);
    FStartJumps.assign(FObjectStarts.size(), 0);
    FObjectStartsReady = true;
  }
  const size_t index = NextHeaderStart(StartAfter(offset));
  return index == FObjectStarts.size() ? FStream->Size()
                                       : std::min(FObjectStarts[index], FStream->Size());
}

size_t TPDFAnalyst::StartAfter(int64_t offset) {
  const size_t count = FObjectStarts.size();
  // Place j is the answer when the start before it is at or before `offset` and its own
  // start (if any) lies after it: a finger only proposes, the starts decide.
  auto answers = [&](size_t j) {
    return j <= count && (j == count || FObjectStarts[j] > offset) &&
           (j == 0 || FObjectStarts[j - 1] <= offset);
  };
  for (size_t& finger : FStartFingers) {
    for (size_t j = finger; j <= finger + 2; ++j) {
      if (answers(j)) {
        finger = j;
        return j;
      }
    }
  }
  const size_t found = static_cast<size_t>(
      std::upper_bound(FObjectStarts.begin(), FObjectStarts.end(), offset) - FObjectStarts.begin());
  FStartFingers[FNextFinger] = found;
  FNextFinger = (FNextFinger + 1) % FStartFingers.size();
  return found;
}

std::optional<int64_t> TPDFAnalyst::ObjectEndByPasses(int64_t offset) {
  // Each pass finds the nearest object start after `from`; a start without a header is passed
  // over by the next pass. A table with many such places is left to the index.
  constexpr int kMaxPasses = 4;
  const int64_t size = FStream->Size();
  int64_t from = offset;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const int64_t nearest = FTable.NearestInFileAfter(from);
    if (nearest == INT64_MAX) return size;
    if (IsObjectHeaderAt(nearest)) return std::min(nearest, size);
    from = nearest;
  }
  return std::nullopt;
}

size_t TPDFAnalyst::NextHeaderStart(size_t index) {
  // An entry of a damaged table may point into the middle of another object; only a place
  // where an object header stands ends the object before it. Each place is looked at once,
  // and runs of places without a header are jumped over from then on.
  const size_t count = FObjectStarts.size();
  size_t found = index;
  while (found < count) {
    if (FStartKinds[found] == kStartUnknown) {
      FStartKinds[found] = IsObjectHeaderAt(FObjectStarts[found]) ? kStartHeader : kStartNoHeader;
    }
    if (FStartKinds[found] == kStartHeader) break;
    found = FStartJumps[found] > found ? FStartJumps[found] : found + 1;
  }
  for (size_t k = index; k < found;) {
    const size_t next = FStartJumps[k] > k ? FStartJumps[k] : k + 1;
    FStartJumps[k] = static_cast<uint32_t>(found);
    k = next;
  }
  return found;
}

bool TPDFAnalyst::IsObjectHeaderAt(int64_t offset) {
  // Blanks, a number, blanks, a number, blanks, "obj": what a table entry points at. The bytes
  // are looked at where the stream holds them already (the next object begins right after the
  // one being opened, most often in the same window, or in a window kept from an earlier look
  // at that part of the file), and read otherwise.
  char bytes[64];
  std::string_view text = FStream->KeptAt(offset);
  if (text.size() >= sizeof bytes || (!text.empty() && offset + static_cast<int64_t>(text.size()) >= FStream->Size())) {
    text = text.substr(0, sizeof bytes);
  } else {
    SavedPosition saved(*FStream);
    const int64_t limit = FStream->Limit();
    FStream->SetLimit(FStream->Size());
    FStream->SetPosition(offset);
    const size_t got = FStream->Read(bytes, sizeof bytes);
    FStream->SetLimit(limit);
    text = std::string_view(bytes, got);
  }
  size_t i = 0;
  auto blanks = [&] {
    const size_t start = i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    return i > start;
  };
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  blanks();
  return digits() && blanks() && digits() && blanks() && text.substr(i, 3) == "obj";
}

void TPDFAnalyst::ResolveText(TTextKind kind, int32_t n, const TTextReader& read,
                              std::string& text) {
  CheckCancel(FCancel);  // a value known already is object access too
  auto& texts = FCache->texts[static_cast<size_t>(kind)];
  auto found = texts.find(n);
  if (found == texts.end()) {
    TValueCache::TText entry;
    if (TObjectReader reader = OpenTextObject(n)) {
      try {
        read(reader.Stream(), entry.text);
      } catch (const ECancelled&) {
        throw;  // a stop is no property of the object: nothing is kept
      } catch (...) {
        entry.error = std::current_exception();
      }
    }
    found = texts.emplace(n, std::move(entry)).first;
  }
  text = found->second.text;
  if (found->second.error) std::rethrow_exception(found->second.error);
}

void TPDFAnalyst::CheckIndex(int32_t n) const {
  if (FStream == nullptr) throw Exception(MessageText(TMessage::BadStream));
  if (!IsValidID(n)) {
    throw EListError(n);
  }
}

std::optional<std::string> TPDFAnalyst::ReadObjectBytes(int32_t n, int64_t size) {
  CheckIndex(n);
  TObjectReader reader = OpenObject(n);
  if (!reader || size <= 0) return std::nullopt;
  TStream& stream = reader.Stream();
  // The bytes asked for are given as the stream has them, past the object's end too.
  stream.SetLimit(stream.Size());
  // A size beyond the stream's end would fail the exact read anyway; refuse it before
  // allocating.
  if (size > stream.Size() - reader.Offset()) throw EReadError();
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

int64_t TPDFAnalyst::ObjectSize(int32_t n) {
  CheckIndex(n);
  TObjectReader reader = OpenObject(n);
  if (!reader) return 0;
  ScanObject(reader.Stream(), {}, nullptr);
  return reader.Stream().Position() - reader.Offset();
}

std::unique_ptr<TMemoryStream> TPDFAnalyst::GetObjectStream(int32_t n) {
  // ObjectSize and ReadObjectBytes in one: the object is found once and its bytes copied once,
  // as the batch run does for the information dictionary of every file.
  CheckIndex(n);
  TObjectReader reader = OpenObject(n);
  if (!reader) throw Exception(MessageText(TMessage::NoObject));
  TStream& stream = reader.Stream();
  ScanObject(stream, {}, nullptr);
  const int64_t size = stream.Position() - reader.Offset();
  if (size <= 0) throw Exception(MessageText(TMessage::NoObject));
  // The bytes are taken as the stream has them, past the object's end too.
  stream.SetLimit(stream.Size());
  if (size > stream.Size() - reader.Offset()) throw EReadError();
  // The added LF lets a scanner read the final "endobj" without meeting the end.
  std::string bytes(static_cast<size_t>(size) + 1, '\n');
  stream.SetPosition(reader.Offset());
  stream.ReadBuffer(bytes.data(), static_cast<size_t>(size));
  return std::make_unique<TMemoryStream>(bytes);
}

bool TPDFAnalyst::HasInformation() const {
  return IsValidID(FInfoID) || FModernState->HasDirectInfo();
}

std::unique_ptr<TMemoryStream> TPDFAnalyst::GetInformationStream() {
  if (IsValidID(FInfoID) || !FModernState->HasDirectInfo()) {
    if (std::optional<std::string> copy = ReadDecryptedObject(FInfoID)) {
      return std::make_unique<TMemoryStream>(*copy);
    }
    return GetObjectStream(FInfoID);
  }
  // The trailer's strings are never encrypted: a dictionary written there is read as it is.
  const int64_t start = FModernState->directInfoStart;
  std::string bytes = "0 0 obj\n";
  const size_t head = bytes.size();
  bytes.resize(head + static_cast<size_t>(FModernState->directInfoEnd - start));
  {
    SavedPosition saved(*FStream);
    const int64_t limit = FStream->Limit();
    FStream->SetLimit(FStream->Size());
    FStream->SetPosition(start);
    const size_t got = FStream->Read(bytes.data() + head, bytes.size() - head);
    FStream->SetLimit(limit);
    bytes.resize(head + got);
  }
  bytes += "\nendobj\n";
  return std::make_unique<TMemoryStream>(bytes);
}

int32_t TPDFAnalyst::ReadIntegerValue(TStream& stream) {
  SavedPosition saved(stream);
  try {
    std::string first;
    std::string second;
    std::string third;
    ReadToken(stream, first);
    ReadToken(stream, second);
    ReadToken(stream, third);
    if (StrToIntDef(second, -1) != -1 && third == "R"sv) {
      const int32_t n = StrToIntDef(first, -1);
      return IsValidID(n) ? ReadIntegerObject(n) : 0;
    }
    return StrToIntDef(first, 0);
  } catch (const ETokenTooLong&) {
    throw;  // a damaged file, not a damaged value
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // The end of the file, or anything else that stops the reading, gives 0.
    return 0;
  }
}

int32_t TPDFAnalyst::ReadIntegerObject(int32_t n) {
  CheckCancel(FCancel);
  if (!IsObjectInUse(n)) return 0;
  auto found = FCache->integers.find(n);
  if (found == FCache->integers.end()) {
    TValueCache::TInteger entry;
    try {
      entry.value = ScanIntegerObject(n);
    } catch (const ECancelled&) {
      throw;
    } catch (...) {
      entry.error = std::current_exception();
    }
    found = FCache->integers.emplace(n, entry).first;
  }
  if (found->second.error) std::rethrow_exception(found->second.error);
  return found->second.value;
}

int32_t TPDFAnalyst::ScanIntegerObject(int32_t n) {
  TObjectReader reader = OpenObject(n);
  TStream& stream = reader.Stream();
  SkipObjectHeader(stream);
  // The first token that begins with a digit other than 0 is the value; so 0, a negative
  // number or a non-integer like 12.5 give 0.
  std::string token;
  for (;;) {
    ReadToken(stream, token);
    if (token == "%"sv) {
      SkipLine(stream);
    } else if (token[0] >= '1' && token[0] <= '9') {
      return StrToIntDef(token, 0);
    } else if (token == "endobj"sv) {
      return 0;
    }
  }
}

bool TPDFAnalyst::ReadReferenceGroups(TStream& stream, TStringList& list) {
  // Only the first token of each group of three (number, generation, "R") is looked at.
  bool complete = false;
  std::string token;
  for (;;) {
    ReadToken(stream, token);
    if (EndsArray(token)) return complete;
    if (IsValidIDText(token)) list.Add(token);
    ReadToken(stream, token);
    if (EndsArray(token)) return complete;
    ReadToken(stream, token);
    if (EndsArray(token)) return complete;
    complete = true;
  }
}

bool TPDFAnalyst::ReadArrayObject(int32_t n, TStringList& list) {
  if (!IsObjectInUse(n)) return false;
  const TCachedArray& array = ResolveArray(n);
  for (const std::string& reference : array.references) list.Add(reference);
  if (array.error) std::rethrow_exception(array.error);
  return array.complete;
}

const TPDFAnalyst::TCachedArray& TPDFAnalyst::ResolveArray(int32_t n) {
  CheckCancel(FCancel);
  auto found = FCache->arrays.find(n);
  if (found != FCache->arrays.end()) return found->second;
  TCachedArray entry;
  TStringList references;
  try {
    TObjectReader reader = OpenObject(n);
    SkipObjectHeader(reader.Stream());
    if (ReadToken(reader.Stream()) == "["sv) {
      entry.complete = ReadReferenceGroups(reader.Stream(), references);
    }
  } catch (const ECancelled&) {
    throw;
  } catch (...) {
    entry.error = std::current_exception();
  }
  entry.references.assign(references.begin(), references.end());
  return FCache->arrays.emplace(n, std::move(entry)).first->second;
}

void TPDFAnalyst::ReadReferenceArray(TStream& stream, TStringList& list) {
  SavedPosition saved(stream);
  std::string token;
  ReadToken(stream, token);
  if (token == "["sv) {
    ReadReferenceGroups(stream, list);
  } else if (IsValidIDText(token)) {
    // A reference: to an array of kids, or to a single kid written without brackets.
    if (!ReadArrayObject(StrToIntDef(token, -1), list)) list.Add(token);
  }
}

void TPDFAnalyst::ScanObject(TStream& stream, std::initializer_list<std::string_view> names,
                             const std::function<bool(const std::string& name)>& onName) {
  int32_t length = 0;
  std::string token;
  const auto wanted = [&names](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // The tokens this scan does nothing with are passed over where the stream holds them.
  const auto passes = [&wanted](std::string_view text) {
    switch (text[0]) {
      case '%':
      case '(':
        return false;
      case '/':
        return text != "/Length"sv && !wanted(text);
      default:
        return text != "stream"sv && text != "endobj"sv;
    }
  };
  for (;;) {
    PassHeldTokens(stream, passes);
    ReadToken(stream, token);
    if (token == "%"sv) {
      SkipLine(stream);
    } else if (token == "("sv) {
      SkipLiteralString(stream);
    } else if (token == "/Length"sv) {
      length = ReadIntegerValue(stream);
    } else if (token == "stream"sv) {
      if (stream.ReadByteExact() == '\r') stream.ReadByteExact();
      // The data is passed over unread; a negative length would move backwards and could
      // make the scan meet the same bytes without end, so it moves nowhere.
      if (length > 0) stream.Seek(length);
    } else if (token == "endobj"sv) {
      return;
    } else if (token[0] == '/' && wanted(token) && onName(token)) {
      return;
    }
  }
}

}  // namespace folioscope
