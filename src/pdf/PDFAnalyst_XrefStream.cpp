// The modern reading's cross-reference streams: a section of the chain written as a stream
// object (/Type /XRef), and the /XRefStm of a hybrid file's classic trailer. The newest section
// decides each entry, as for tables: an entry is filled only while no newer section listed it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/Errors.h"
#include "base/Messages.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFStreamData.h"
#include "pdf/PDFStreamObject.h"
#include "pdf/PDFXrefLimits.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

// One run of /Index: the first object number and how many entries follow.
struct TRun {
  int64_t first;
  int64_t count;
};

// A field of `width` big-endian bytes at `bytes`.
uint64_t Field(const unsigned char* bytes, int64_t width) {
  uint64_t value = 0;
  for (int64_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

// The fields of rows of any /W, a byte at a time: the type (1 when /W gives it no bytes) and
// the two others.
struct TAnyWidths {
  std::array<int64_t, 3> widths;
  size_t RowSize() const { return static_cast<size_t>(widths[0] + widths[1] + widths[2]); }
  void Read(const unsigned char* row, uint64_t& type, uint64_t& second, uint64_t& third) const {
    type = widths[0] == 0 ? 1 : Field(row, widths[0]);
    second = Field(row + widths[0], widths[1]);
    third = Field(row + widths[0] + widths[1], widths[2]);
  }
};

constexpr uint64_t MaskOf(int64_t width) { return width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1; }

// The fields of rows of /W [1 W1 W2] of at most 8 bytes, what writers use ([1 3 1], [1 2 1],
// [1 3 2], [1 4 2] and the like): a row is read as one big-endian number and its fields are
// cut out by constant shifts. Only for rows with 8 bytes of data from their first one: the
// last rows are left to TAnyWidths.
template <int64_t W1, int64_t W2>
struct TFixedWidths {
  static constexpr int64_t kRowSize = 1 + W1 + W2;
  static_assert(W1 >= 1 && W2 >= 0 && kRowSize <= 8);
  static constexpr size_t RowSize() { return kRowSize; }
  static void Read(const unsigned char* row, uint64_t& type, uint64_t& second, uint64_t& third) {
    uint64_t value = 0;
    std::memcpy(&value, row, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    value >>= 64 - 8 * kRowSize;
    type = value >> (8 * (W1 + W2));
    second = (value >> (8 * W2)) & MaskOf(W1);
    third = value & MaskOf(W2);
  }
};

// What the table keeps of a row's fields.
struct TRowMeaning {
  int64_t origin;      // the file's origin, added to every offset
  uint64_t maxOffset;  // the largest offset that stays a number once the origin is added
  TObjectTable::TEntry operator()(uint64_t type, uint64_t second, uint64_t third) const {
    if (type == 1 && second <= maxOffset) return {static_cast<int64_t>(second) + origin, -1, false};
    if (type == 2 && second <= static_cast<uint64_t>(kMaxObjects) && third <= static_cast<uint64_t>(kMaxObjects)) {
      return {static_cast<int64_t>(third), static_cast<int32_t>(second), false};
    }
    // Free, or a type no reader knows: the object is null, as a free one is.
    return {0, -1, true};
  }
};

// The entries [first, end) no newer section listed, from `rows` (one row per entry), each row
// read by `reader`.
template <class TReader>
void FillRun(TObjectTable& table, size_t first, size_t end, const unsigned char* rows, const TReader& reader,
             const TRowMeaning& meaning) {
  table.FillUnlisted(first, end, [&](size_t k) {
    uint64_t type = 0;
    uint64_t second = 0;
    uint64_t third = 0;
    reader.Read(rows + (k - first) * reader.RowSize(), type, second, third);
    return meaning(type, second, third);
  });
}

// FillRun with the reader for the widths of /W: one made for them when writers use them, for
// every row but the last ones, which have not 8 bytes of data (`dataEnd`) from their first.
void FillRunOfWidths(TObjectTable& table, size_t first, size_t end, const unsigned char* rows,
                     const unsigned char* dataEnd, const std::array<int64_t, 3>& widths,
                     const TRowMeaning& meaning) {
  const auto rowSize = static_cast<size_t>(widths[0] + widths[1] + widths[2]);
  const auto whole = static_cast<size_t>(dataEnd - rows) >= 8 ? (static_cast<size_t>(dataEnd - rows) - 8) / rowSize + 1 : 0;
  const size_t split = first + std::min(whole, end - first);
  const auto fill = [&](const auto& reader) {
    FillRun(table, first, split, rows, reader, meaning);
    FillRun(table, split, end, rows + (split - first) * rowSize, TAnyWidths{widths}, meaning);
  };
  if (widths[0] == 1) {
    switch (widths[1] * 10 + widths[2]) {
      case 20: return fill(TFixedWidths<2, 0>());
      case 21: return fill(TFixedWidths<2, 1>());
      case 22: return fill(TFixedWidths<2, 2>());
      case 30: return fill(TFixedWidths<3, 0>());
      case 31: return fill(TFixedWidths<3, 1>());
      case 32: return fill(TFixedWidths<3, 2>());
      case 41: return fill(TFixedWidths<4, 1>());
      case 42: return fill(TFixedWidths<4, 2>());
      default: break;
    }
  }
  FillRun(table, first, end, rows, TAnyWidths{widths}, meaning);
}

}  // namespace

int64_t TPDFAnalyst::ReadXrefStream(int64_t offset, bool hybrid) {
  constexpr TMessage badPosition = TMessage::BadSectionPosition;
  constexpr TMessage badCount = TMessage::BadEntryCount;
  TStreamObject xref;
  // A cross-reference stream's /Length is direct; a reference cannot be followed before the
  // table exists, so the data then runs to "endstream".
  const auto directLength = [](const TDirectValue& length) -> std::optional<int64_t> {
    if (length.Is(TDirectType::Integer)) return length.Integer;
    return std::nullopt;
  };
  if (!ReadStreamObject(*FStream, offset, directLength, xref)) RaiseAnalysisError(badPosition);
  const TDirectValue& dict = xref.Dictionary;
  if (!dict.Find("/Type") || !dict.Find("/Type")->IsName("/XRef")) RaiseAnalysisError(badPosition);

  // /W: three field widths of at most 8 bytes each (a 64-bit number).
  const TDirectValue* w = dict.Find("/W");
  if (w == nullptr || !w->Is(TDirectType::Array) || w->Items.size() < 3) {
    RaiseAnalysisError(badCount);
  }
  std::array<int64_t, 3> widths{};
  for (size_t i = 0; i < 3; ++i) {
    const TDirectValue& item = w->Items[i];
    if (!item.Is(TDirectType::Integer) || item.Integer < 0 || item.Integer > 8) {
      RaiseAnalysisError(badCount);
    }
    widths[i] = item.Integer;
  }
  const int64_t rowSize = widths[0] + widths[1] + widths[2];
  if (rowSize == 0) RaiseAnalysisError(badCount);

  int64_t size = 0;
  if (!dict.FindInteger("/Size", 0, kMaxObjects, size)) RaiseAnalysisError(badCount);
  std::vector<TRun> runs;
  if (const TDirectValue* index = dict.Find("/Index")) {
    if (!index->Is(TDirectType::Array) || index->Items.size() % 2 != 0) {
      RaiseAnalysisError(badCount);
    }
    for (size_t i = 0; i < index->Items.size(); i += 2) {
      const TDirectValue& first = index->Items[i];
      const TDirectValue& count = index->Items[i + 1];
      if (!first.Is(TDirectType::Integer) || first.Integer < 0 || first.Integer > kMaxObjects) {
        RaiseAnalysisError(TMessage::BadFirstNumber);
      }
      if (!count.Is(TDirectType::Integer) || count.Integer < 0 ||
          first.Integer + count.Integer > kMaxObjects) {
        RaiseAnalysisError(badCount);
      }
      runs.push_back({first.Integer, count.Integer});
    }
  } else {
    runs.push_back({0, size});
  }
  int64_t entries = 0;
  for (const TRun& run : runs) entries += run.count;
  // What /W and /Index allow is all the data may decode to: a bomb stops there.
  // The file's allowance for inflating counts them too, so that a chain of such streams cannot
  // inflate far beyond the file.
  const size_t allowed =
      InflateAllowance(static_cast<size_t>(std::min<int64_t>(entries * rowSize, int64_t{1} << 30)));
  std::string data;
  try {
    data = DecodeStreamData(xref.Raw,
                            ReadStreamFilters(dict.Find("/Filter"), dict.Find("/DecodeParms")),
                            allowed, allowed);
  } catch (const Exception&) {
    // Flate data inflates to at most about 1,032 times its size before its failure shows.
    CountInflated(static_cast<size_t>(std::min<uint64_t>(allowed, uint64_t{xref.Raw.size()} * 1032)));
    throw;
  }
  CountInflated(data.size());

  // Entries the data holds (a short stream gives the entries it has).
  TModernState& modern = *FModernState;
  std::vector<int32_t> freedBySection;
  if (hybrid) {
    freedBySection = modern.sectionFreed;
    std::sort(freedBySection.begin(), freedBySection.end());
  }
  const auto* row = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned char* const dataEnd = row + data.size();
  // The table is sized once for every run the data reaches.
  int64_t rowsLeft = static_cast<int64_t>(data.size()) / rowSize;
  int64_t needed = 0;
  for (TRun& run : runs) {
    run.count = std::min(run.count, rowsLeft);
    rowsLeft -= run.count;
    if (run.count > 0) needed = std::max(needed, run.first + run.count);
  }
  if (needed > 0) SizeObjectTable(0, static_cast<int32_t>(needed));
  const TRowMeaning meaning{FOrigin, static_cast<uint64_t>(INT64_MAX - FOrigin)};
  const TAnyWidths anyWidths{widths};
  for (const TRun& run : runs) {
    const auto first = static_cast<size_t>(run.first);
    const auto end = first + static_cast<size_t>(run.count);
    if (!hybrid) {
      // Entries listed by a newer section stay as it listed them.
      FillRunOfWidths(FTable, first, end, row, dataEnd, widths, meaning);
      row += run.count * rowSize;
      continue;
    }
    for (size_t k = first; k < end; ++k, row += rowSize) {
      uint64_t type = 0;
      uint64_t second = 0;
      uint64_t third = 0;
      anyWidths.Read(row, type, second, third);
      // Listed by a newer section; a hybrid stream still fills what its own table marked
      // free, because the table cannot place compressed objects.
      if (FTable.IsListed(k) &&
          (type == 0 || !FTable.IsListedFree(k) ||
           !std::binary_search(freedBySection.begin(), freedBySection.end(), static_cast<int32_t>(k)))) {
        continue;
      }
      FTable.SetEntry(k, meaning(type, second, third));
    }
  }
  if (hybrid) return -1;

  // The trailer's keys, as a classic trailer gives them: the newest section's count.
  if (const TDirectValue* root = dict.Find("/Root"); root != nullptr && FRootID == -1) {
    if (!root->Is(TDirectType::Reference) || root->Integer > kMaxObjects) {
      RaiseAnalysisError(TMessage::BadRoot);
    }
    FRootID = static_cast<int32_t>(root->Integer);
  }
  if (const TDirectValue* info = dict.Find("/Info"); info != nullptr && !InfoTaken()) {
    if (info->Is(TDirectType::Dictionary)) {
      // Written in the stream's dictionary itself: its bytes are found there again.
      int64_t number = 0;
      int64_t generation = 0;
      int64_t start = 0;
      int64_t end = 0;
      FStream->SetPosition(offset);
      if (!ReadIndirectHeader(*FStream, number, generation) ||
          !FindDirectEntry(*FStream, "/Info", start, end)) {
        RaiseAnalysisError(TMessage::BadInfo);
      }
      TakeDirectInfo(start, end);
    } else {
      if (!info->Is(TDirectType::Reference) || info->Integer > kMaxObjects) {
        RaiseAnalysisError(TMessage::BadInfo);
      }
      FInfoID = static_cast<int32_t>(info->Integer);
    }
  }
  if (dict.Find("/Encrypt") != nullptr) {
    FEncrypted = true;
    modern.TakeEncryption(dict);
  }
  int64_t prev = -1;
  if (dict.Find("/Prev") != nullptr && !dict.FindInteger("/Prev", 0, INT64_MAX, prev)) {
    RaiseAnalysisError(TMessage::BadPrev);
  }
  return prev;
}

void TPDFAnalyst::ReadTrailerDictionary(int64_t position) {
  TDirectValue dict;
  TStream& stream = *FStream;
  stream.SetPosition(position);
  // The token scan has taken what it reads; a dictionary it read but this reader cannot is
  // left at that.
  if (!ReadDirectValue(stream, dict) || !dict.Is(TDirectType::Dictionary)) return;
  FModernState->TakeEncryption(dict);
  int64_t xrefStm = -1;
  if (dict.FindInteger("/XRefStm", 0, INT64_MAX - FOrigin, xrefStm)) {
    xrefStm += FOrigin;
    FXrefPositions.Add(std::to_string(xrefStm));
    ReadXrefStream(xrefStm, true);
  }
}

}  // namespace folioscope
