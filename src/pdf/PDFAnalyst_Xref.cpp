// The cross-reference reader: classic sections and their trailers, newest first, following
// each trailer's /Prev. The newest section decides each entry, free or in use, because an
// entry is filled only while no newer section has listed it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/Convert.h"
#include "base/Errors.h"
#include "base/FixedText.h"
#include "base/LargeMemory.h"
#include "base/Messages.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFDirectValue.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFStreamObject.h"
#include "pdf/PDFXrefDigits.h"
#include "pdf/PDFXrefLimits.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {


// The section that begins at this byte offset marks a file optimized for web view.
constexpr int32_t kWebOptimizedOffset = 173;

// The bytes that begin a line end of two bytes (CR, space) and those that end one (LF, CR),
// as tables: every entry's width is told by one look at each.
constexpr std::array<uint8_t, 256> kFirstOfTwo = [] {
  std::array<uint8_t, 256> table{};
  table['\r'] = table[' '] = 1;
  return table;
}();
constexpr std::array<uint8_t, 256> kSecondOfTwo = [] {
  std::array<uint8_t, 256> table{};
  table['\n'] = table['\r'] = 1;
  return table;
}();

// The width of the entry at `entry`, of which 20 bytes are held: 20 when its line end is
// two bytes (CR or space, then LF or CR), 19 when it is one.
size_t EntryWidth(const char* entry) {
  return 19 + (kFirstOfTwo[static_cast<uint8_t>(entry[18])] &
               kSecondOfTwo[static_cast<uint8_t>(entry[19])]);
}

}  // namespace

void TPDFAnalyst::ReadXrefSection(int64_t offset) {
  // A loop rather than a call per /Prev, so that no chain can exhaust the stack; a /Prev that
  // leads back to a section already read ends the chain, and what was read so far stands.
  ForgetObjectPlaces();
  // The first place is kept apart, so that the set (its nodes and buckets) is made only for a
  // file with more than one section: most files have one.
  const int64_t first = offset;
  std::unordered_set<int64_t> visited;  // the places read after the first
  for (;;) {
    const int64_t prev = ReadOneXrefSection(offset);
    if (prev == -1) return;
    // In a file whose offsets count from a late header, so does /Prev.
    offset = prev < 0 || prev > INT64_MAX - FOrigin ? prev : prev + FOrigin;
    if (offset == first || !visited.insert(offset).second) return;
  }
}

int64_t TPDFAnalyst::ReadOneXrefSection(int64_t offset) {
  FXrefPositions.Add(std::to_string(offset));
  if (offset == kWebOptimizedOffset) FWebOptimized = true;

  TStream& stream = *FStream;
  if (offset < 0) RaiseAnalysisError(TMessage::BadSectionPosition);
  stream.SetPosition(offset);
  if (ReadFixedText(stream, 4) != "xref") {
    // Today's files may write the section as a cross-reference stream object.
    if (FModern) return ReadXrefStream(offset, false);
    // Without the modern reading such a section is refused, as one that reading reads.
    RaiseAnalysisError(TMessage::BadSectionPosition, IsXrefStreamAt(offset));
  }
  if (FModern) FModernState->sectionFreed.clear();

  std::string token;
  for (;;) {
    const int32_t first = StrToIntDef(ReadToken(stream), -1);
    if (first < 0 || first > kMaxObjects) RaiseAnalysisError(TMessage::BadFirstNumber);
    const int32_t count = StrToIntDef(ReadToken(stream), -1);
    if (count < 0 || int64_t{first} + count > kMaxObjects) {
      RaiseAnalysisError(TMessage::BadEntryCount);
    }
    SizeObjectTable(first, count);
    SkipWhitespace(stream);
    ReadXrefEntries(first, count);

    // Either the trailer or the next subsection follows.
    const int64_t position = stream.Position();
    ReadToken(stream, token);
    if (token == "trailer"sv) break;
    stream.SetPosition(position);
  }
  const int64_t trailerPosition = stream.Position();
  const int64_t prev = ReadTrailer();
  if (FModern) ReadTrailerDictionary(trailerPosition);
  return prev;
}

void TPDFAnalyst::SizeObjectTable(int32_t first, int32_t count) {
  const int32_t needed = first + count;
  if (FObjectCount == -1) {
    FTable.Reset(static_cast<size_t>(needed));
    FObjectCount = needed;
  } else if (needed > FObjectCount) {
    FTable.Grow(static_cast<size_t>(needed));
    FObjectCount = needed;
  }
}

void TPDFAnalyst::ReadXrefEntries(int32_t first, int32_t count) {
  TStream& stream = *FStream;
  // One entry: the offset (10 bytes); a space, the generation, a space and the type (8 bytes);
  // the first byte of the line end (1 byte), and a second one when the first is CR or space.
  // The stream is left just after the last entry, as reading them one by one leaves it.
  const auto take = [&](int32_t i, const char* entry) {
    const size_t k = static_cast<size_t>(first) + static_cast<size_t>(i);
    if (FTable.IsListed(k)) return;  // a newer section already listed this object
    // Ten digits reach beyond 4 GiB: the offset is a 64-bit number. Ten plain digits, what
    // every writer puts there, are added up here; anything else goes to the checked reading.
    int64_t value = TenDigits(entry);
    if (value < 0) value = StrToInt64Def(std::string_view(entry, 10), -1);
    if (value == -1) RaiseAnalysisError(TMessage::BadEntryCount);
    // The offsets of a file whose header some bytes precede may count from the header.
    if (entry[17] == 'f') {
      FTable.SetFree(k, value);
      if (FModern) FModernState->sectionFreed.push_back(static_cast<int32_t>(k));
    } else {
      FTable.SetUnlistedInFile(k, value < 0 ? value : value + FOrigin);
    }
  };

  // The entries the stream holds already (a small file's whole table, most often) are read
  // where they stand, each with 20 bytes held.
  int32_t i = 0;
  const std::string_view held = stream.Buffered();
  size_t heldAt = 0;
  for (; i < count && held.size() - heldAt >= 20; ++i) {
    const char* entry = held.data() + heldAt;
    heldAt += EntryWidth(entry);
    take(i, entry);
  }
  stream.Skip(heldAt);
  if (i == count) return;

  // The rest are taken from blocks of the table copied at once, so that a table costs a copy
  // per block instead of a few calls per entry; no more is copied than the entries left fill.
  char block[4096];
  size_t have = 0;                               // bytes held in block
  size_t at = 0;                                 // the next entry's first byte in block
  int64_t blockStart = stream.Position();        // where block[0] stands in the file
  // Makes `n` bytes from `at` on available; at the end of the data raises EReadError as an
  // exact read does, with the position after the last byte there was.
  const auto need = [&](size_t n) {
    if (have - at >= n) return;
    std::memmove(block, block + at, have - at);
    blockStart += static_cast<int64_t>(at);
    have -= at;
    at = 0;
    // Entries of 19 bytes leave a little more held than 20 bytes an entry would.
    const size_t wanted = std::min(sizeof block, static_cast<size_t>(count - i) * 20);
    if (have < wanted) have += stream.Read(block + have, wanted - have);
    if (have < n) throw EReadError();
  };
  for (; i < count; ++i) {
    size_t width = 19;
    if (have - at >= 20) [[likely]] {
      width = EntryWidth(block + at);
    } else {
      // The last bytes of the data: a line end that may be two bytes needs its second byte
      // there, or the read fails as an exact read of it would.
      need(19);
      if (block[at + 18] == '\r' || block[at + 18] == ' ') {
        need(20);
        width = EntryWidth(block + at);
      }
    }
    const char* entry = block + at;
    at += width;
    take(i, entry);
  }
  stream.SetPosition(blockStart + static_cast<int64_t>(at));
}

int64_t TPDFAnalyst::ReadTrailer() {
  TStream& stream = *FStream;
  SkipWhitespace(stream);
  if (ReadFixedText(stream, 2) != "<<") RaiseAnalysisError(TMessage::BadTrailer);

  // Every token up to "startxref" is looked at; the dictionary's end is not searched for, and
  // comments and strings are scanned as tokens too.
  int64_t prev = -1;
  std::string token;
  for (;;) {
    // Only the keys below and "startxref" matter; the rest is passed over where the stream
    // holds it.
    PassHeldTokens(stream, [](std::string_view text) {
      if (text[0] != '/') return text != "startxref"sv;
      return text != "/Root"sv && text != "/Prev"sv && text != "/Info"sv &&
             text != "/Encrypt"sv && text != "/XRefStm"sv;
    });
    ReadToken(stream, token);
    if (token == "startxref"sv) return prev;
    if (token == "/Root"sv) {
      ReadToken(stream, token);
      if (FRootID == -1) {
        FRootID = StrToIntDef(token, -1);
        if (FRootID == -1) RaiseAnalysisError(TMessage::BadRoot);
      }
    } else if (token == "/Prev"sv) {
      ReadToken(stream, token);
      prev = StrToInt64Def(token, -1);
      if (prev == -1) RaiseAnalysisError(TMessage::BadPrev);
    } else if (token == "/Info"sv) {
      const int64_t valueStart = stream.Position();
      ReadToken(stream, token);
      if (FModern && token == "<"sv) {
        // A dictionary written in the trailer itself: read whole, so that its strings are not
        // taken for the trailer's tokens.
        stream.SetPosition(valueStart);
        TDirectValue info;
        if (!ReadDirectValue(stream, info) || !info.Is(TDirectType::Dictionary)) {
          RaiseAnalysisError(TMessage::BadInfo);
        }
        TakeDirectInfo(valueStart, stream.Position());
      } else if (!InfoTaken()) {
        FInfoID = StrToIntDef(token, -1);
        if (FInfoID == -1) RaiseAnalysisError(TMessage::BadInfo);
      }
    } else if (token == "/Encrypt"sv) {
      FEncrypted = true;
    } else if (token == "/XRefStm"sv) {
      // A hybrid file: objects the table lists free may sit in object streams, which only the
      // modern reading reads; a refusal from here on says so.
      FModernStructure = true;
    }
  }
}

void TPDFAnalyst::TakeDirectInfo(int64_t start, int64_t end) {
  if (InfoTaken()) return;
  FModernState->directInfoStart = start;
  FModernState->directInfoEnd = end;
}

bool TPDFAnalyst::InfoTaken() const { return FInfoID != -1 || FModernState->HasDirectInfo(); }

bool TPDFAnalyst::IsXrefStreamAt(int64_t offset) {
  TStream& stream = *FStream;
  if (offset < 0 || offset >= stream.Size()) return false;
  stream.SetPosition(offset);
  int64_t number = 0;
  int64_t generation = 0;
  TDirectValue dictionary;
  if (!ReadIndirectHeader(stream, number, generation) || !ReadDirectValue(stream, dictionary)) {
    return false;
  }
  const TDirectValue* type = dictionary.Find("/Type");
  return type != nullptr && type->IsName("/XRef");
}

}  // namespace folioscope
