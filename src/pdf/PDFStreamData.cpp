// Stream data decoding: libdeflate's inflate of the whole data in one call when room for its
// decoded size can be taken at once, else zlib's inflate into a buffer that grows only as far
// as the data really goes and never past the caller's limit; then the predictor undone in place.
#include "pdf/PDFStreamData.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "base/Errors.h"
#include "base/LargeMemory.h"
#include "base/Messages.h"

namespace folioscope {

namespace {

constexpr std::string_view kFlateDecode = "/FlateDecode";
// The short name meant for inline images; writers put it on ordinary streams too, and the
// common readers take it there.
constexpr std::string_view kFlateShort = "/Fl";

// Output is produced in pieces of this size, so a small stream costs a small buffer.
constexpr size_t kInflateChunk = 64 * 1024;
constexpr size_t kReservedAtOnce = size_t{8} << 20;  // of data: 64 MiB of room at most

[[noreturn]] void Fail(TMessage message) { throw Exception(MessageText(message)); }
[[noreturn]] void FailNotDecoded(TMessage message) {
  throw EStreamNotDecoded(MessageText(message));
}

// Releases zlib's state on every way out.
class TInflater {
 public:
  TInflater() {
    if (inflateInit(&z_) != Z_OK) Fail(TMessage::BadStream);
  }
  ~TInflater() { inflateEnd(&z_); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  z_stream& operator*() { return z_; }

 private:
  z_stream z_{};
};

// The most room the one-call inflater takes for data whose decoded size is not given: data
// that goes beyond it is left to zlib's inflate, whose buffer grows as the data needs.
constexpr size_t kWholeInflateRoom = size_t{4} << 20;

struct TDecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// What each thread keeps for the one-call inflater: a batch run inflates many small streams.
struct TWholeInflater {
  std::unique_ptr<libdeflate_decompressor, TDecompressorFree> decompressor{
      libdeflate_alloc_decompressor()};
  // Where data is inflated before it is copied out at its size: never zero-filled, so that
  // room claimed for a size the data does not reach costs no memory.
  std::unique_ptr<char[]> scratch;
  size_t scratchSize = 0;
};

TWholeInflater& ThreadInflater() {
  thread_local TWholeInflater inflater;
  return inflater;
}

// The whole zlib data inflated in one call into at most `room` bytes; `sized`: about that
// many are expected, so they are inflated in place, else into the thread's scratch room and
// copied out at their size. Nothing when the data does not fit or is not sound: zlib's
// streaming inflate then decides about it exactly as before (its messages, its limit). Raises
// only for memory.
std::optional<std::string> InflateWhole(std::string_view data, size_t room, bool sized) {
  TWholeInflater& inflater = ThreadInflater();
  if (!inflater.decompressor) return std::nullopt;
  std::string out;
  char* target = nullptr;
  if (sized) {
    ReserveLarge(out, room);
    out.resize(room);
    target = out.data();
  } else {
    if (inflater.scratchSize < room) {
      inflater.scratch.reset();
      inflater.scratch.reset(new char[room]);
      inflater.scratchSize = room;
      AdviseHugePages(inflater.scratch.get(), room);
    }
    target = inflater.scratch.get();
  }
  size_t got = 0;
  if (libdeflate_zlib_decompress(inflater.decompressor.get(), data.data(), data.size(), target,
                                 room, &got) != LIBDEFLATE_SUCCESS) {
    return std::nullopt;
  }
  if (sized) {
    out.resize(got);
  } else {
    ReserveLarge(out, got);
    out.assign(target, got);
  }
  return out;
}

// A predictor's row geometry: bytes per whole row and per whole sample (at least 1).
struct TRowShape {
  size_t RowBytes = 0;
  size_t SampleBytes = 0;
};

bool IsPng(int32_t predictor) { return predictor >= 10 && predictor <= 15; }

// The row shape of valid parameters; raises for parameters out of range or a row whose size
// does not fit in memory's numbers at all.
TRowShape ShapeOf(const TDecodeParms& p) {
  const int32_t bpc = p.BitsPerComponent;
  if (p.Colors < 1 || p.Columns < 1 || !(bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16)) {
    Fail(TMessage::BadStream);
  }
  uint64_t sampleBits = 0;
  uint64_t rowBits = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(p.Colors), static_cast<uint64_t>(bpc), &sampleBits) ||
      __builtin_mul_overflow(sampleBits, static_cast<uint64_t>(p.Columns), &rowBits) ||
      rowBits / 8 >= std::numeric_limits<size_t>::max() / 2) {
    Fail(TMessage::BadStream);
  }
  return {static_cast<size_t>((rowBits + 7) / 8), static_cast<size_t>(std::max<uint64_t>(1, (sampleBits + 7) / 8))};
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// One PNG row undone: `in` holds its `width` encoded bytes, `out` receives them decoded, `up`
// is the row above decoded (nullptr for the first row, which has a row of zeros above it).
// `out` may overlap `in` when it starts no later. Raises for a tag other than 0 to 4.
void UndoPngRow(uint8_t tag, const uint8_t* in, uint8_t* out, const uint8_t* up, size_t width,
                size_t bpp) {
  switch (tag) {
    case 0:  // none
      std::memmove(out, in, width);
      break;
    case 1:  // sub: the byte one sample to the left
      std::memmove(out, in, bpp);
      for (size_t i = bpp; i < width; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
      break;
    case 2:  // up: the byte above
      if (up == nullptr) {
        std::memmove(out, in, width);
      } else {
        for (size_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(in[i] + up[i]);
      }
      break;
    case 3:  // average of left and above
      for (size_t i = 0; i < width; ++i) {
        const int a = i >= bpp ? out[i - bpp] : 0;
        const int b = up != nullptr ? up[i] : 0;
        out[i] = static_cast<uint8_t>(in[i] + (a + b) / 2);
      }
      break;
    case 4:  // Paeth
      for (size_t i = 0; i < width; ++i) {
        const int a = i >= bpp ? out[i - bpp] : 0;
        const int b = up != nullptr ? up[i] : 0;
        const int c = (up != nullptr && i >= bpp) ? up[i - bpp] : 0;
        out[i] = static_cast<uint8_t>(in[i] + Paeth(a, b, c));
      }
      break;
    default:
      Fail(TMessage::BadStream);
  }
}

// Eight bytes as one value whose + adds them lane by lane, each modulo 256 (one vector
// instruction where there is one).
typedef uint8_t TLanes __attribute__((vector_size(8)));

// The eight bytes from `bytes` on.
TLanes Load8(const uint8_t* bytes) {
  TLanes lanes;
  std::memcpy(&lanes, bytes, sizeof lanes);
  return lanes;
}

// Rows first to end - 1 of at most 8 bytes each, undone a whole row at a time as eight byte
// lanes: a row of "none" or "up" costs a load, a lane-wise add and a store instead of a loop
// over its bytes. A row is read as the 8 bytes from its first one and written as 8 bytes: the
// bytes past its end are the next rows' encoded bytes (read, never used) and, once written,
// the next rows' decoded places or encoded bytes already read. So the caller keeps to rows
// whose 8 bytes stay within the data, and whose 8 written bytes stop before the next row's
// tag (first + width >= 7).
void UndoShortPngRows(uint8_t* bytes, size_t first, size_t end, size_t width, size_t bpp) {
  const size_t stride = width + 1;
  const uint8_t* in = bytes + first * stride;  // the row's tag
  uint8_t* out = bytes + first * width;
  TLanes above = first > 0 ? Load8(out - width) : TLanes{};
  for (size_t r = first; r < end; ++r, in += stride, out += width) {
    TLanes row = Load8(in + 1);
    if (*in == 2) {
      row += above;
    } else if (*in != 0) [[unlikely]] {
      UndoPngRow(*in, in + 1, out, r > 0 ? out - width : nullptr, width, bpp);
      row = Load8(out);
    }
    std::memcpy(out, &row, sizeof row);
    above = row;
  }
}

// PNG rows: a tag byte, then RowBytes bytes. Decoded in place: row r's result starts at
// r * RowBytes, never after its encoded bytes, and the row above stays intact just before it.
// Rows of at most 8 bytes (a cross-reference stream's entries) are the common case and go
// through UndoShortPngRows, but for the few first and last rows it must leave alone.
void UndoPng(std::string& data, const TRowShape& shape) {
  const size_t stride = shape.RowBytes + 1;
  if (data.size() % stride != 0) Fail(TMessage::BadStream);
  auto* bytes = reinterpret_cast<uint8_t*>(data.data());
  const size_t rows = data.size() / stride;
  const size_t width = shape.RowBytes;
  const size_t bpp = std::min(shape.SampleBytes, width);
  const auto undoRows = [&](size_t first, size_t end) {
    for (size_t r = first; r < end; ++r) {
      uint8_t* out = bytes + r * width;
      UndoPngRow(bytes[r * stride], bytes + r * stride + 1, out, r > 0 ? out - width : nullptr, width, bpp);
    }
  };
  size_t done = 0;
  if (width <= 8) {
    const size_t firstWhole = std::min(rows, width >= 7 ? 0 : 7 - width);
    const size_t endWhole = data.size() >= 9 ? (data.size() - 9) / stride + 1 : 0;
    if (firstWhole < endWhole) {
      undoRows(0, firstWhole);
      UndoShortPngRows(bytes, firstWhole, endWhole, width, bpp);
      done = endWhole;
    }
  }
  undoRows(done, rows);
  data.resize(rows * width);
}

// Component k of width `bits` (1, 2, 4) in a packed row, most significant bits first.
unsigned GetBits(const uint8_t* row, size_t k, int bits) {
  const size_t bit = k * static_cast<size_t>(bits);
  const int shift = 8 - bits - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

void SetBits(uint8_t* row, size_t k, int bits, unsigned value) {
  const size_t bit = k * static_cast<size_t>(bits);
  const int shift = 8 - bits - static_cast<int>(bit % 8);
  const unsigned mask = ((1u << bits) - 1) << shift;
  row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

// TIFF predictor 2: each component is the difference from the same component of the sample
// to its left, modulo its width.
void UndoTiff(std::string& data, const TDecodeParms& p, const TRowShape& shape) {
  if (shape.RowBytes == 0 || data.size() % shape.RowBytes != 0) Fail(TMessage::BadStream);
  const size_t colors = static_cast<size_t>(p.Colors);
  const size_t components = colors * static_cast<size_t>(p.Columns);
  for (size_t start = 0; start < data.size(); start += shape.RowBytes) {
    auto* row = reinterpret_cast<uint8_t*>(data.data() + start);
    for (size_t k = colors; k < components; ++k) {
      switch (p.BitsPerComponent) {
        case 8: row[k] = static_cast<uint8_t>(row[k] + row[k - colors]); break;
        case 16: {
          const unsigned left = row[2 * (k - colors)] << 8 | row[2 * (k - colors) + 1];
          const unsigned sum = (row[2 * k] << 8 | row[2 * k + 1]) + left;
          row[2 * k] = static_cast<uint8_t>(sum >> 8);
          row[2 * k + 1] = static_cast<uint8_t>(sum);
          break;
        }
        default: {
          const int bits = p.BitsPerComponent;
          SetBits(row, k, bits, GetBits(row, k, bits) + GetBits(row, k - colors, bits));
          break;
        }
      }
    }
  }
}

// The integer entry `key` of a /DecodeParms dictionary into `field` (left alone when absent).
void ReadParm(const TDirectValue& dict, std::string_view key, int32_t& field) {
  if (dict.Find(key) == nullptr) return;
  int64_t value = 0;
  if (!dict.FindInteger(key, INT32_MIN, INT32_MAX, value)) Fail(TMessage::BadStream);
  field = static_cast<int32_t>(value);
}

TDecodeParms ReadDecodeParms(const TDirectValue* dict) {
  TDecodeParms parms;
  if (dict == nullptr || dict->Is(TDirectType::Null)) return parms;
  if (!dict->Is(TDirectType::Dictionary)) Fail(TMessage::BadStream);
  ReadParm(*dict, "/Predictor", parms.Predictor);
  ReadParm(*dict, "/Colors", parms.Colors);
  ReadParm(*dict, "/BitsPerComponent", parms.BitsPerComponent);
  ReadParm(*dict, "/Columns", parms.Columns);
  return parms;
}

size_t SaturatingAdd(size_t a, size_t b) {
  size_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<size_t>::max() : sum;
}

// The most bytes zlib's deflate writes for `size` bytes of input (its compressBound),
// saturated instead of wrapping.
size_t DeflateBound(size_t size) {
  size_t bound = SaturatingAdd(size, (size >> 12) + (size >> 14) + (size >> 25));
  return SaturatingAdd(bound, 13);
}

}  // namespace

std::vector<TStreamFilter> ReadStreamFilters(const TDirectValue* filter,
                                             const TDirectValue* decodeParms) {
  std::vector<TStreamFilter> filters;
  if (filter == nullptr || filter->Is(TDirectType::Null)) return filters;
  if (filter->Is(TDirectType::Name)) {
    filters.push_back({filter->Text, ReadDecodeParms(decodeParms)});
    return filters;
  }
  if (!filter->Is(TDirectType::Array)) Fail(TMessage::BadStream);
  const bool parmsArray = decodeParms != nullptr && decodeParms->Is(TDirectType::Array);
  if (decodeParms != nullptr && !parmsArray && !decodeParms->Is(TDirectType::Null)) {
    // One dictionary for a list of filters belongs to a list of one.
    if (filter->Items.size() != 1) Fail(TMessage::BadStream);
  }
  for (size_t i = 0; i < filter->Items.size(); ++i) {
    const TDirectValue& name = filter->Items[i];
    if (!name.Is(TDirectType::Name)) Fail(TMessage::BadStream);
    const TDirectValue* parms = decodeParms;
    if (parmsArray) parms = i < decodeParms->Items.size() ? &decodeParms->Items[i] : nullptr;
    filters.push_back({name.Text, ReadDecodeParms(parms)});
  }
  return filters;
}

namespace {

// FlateDecode; with `cut`, data that ends before zlib's end marker gives what inflated up to
// its end, and *cut says whether it did.
std::string Inflate(std::string_view data, size_t maxSize, size_t expectedSize, bool* cut) {
  if (cut != nullptr) *cut = false;
  // Room for the size expected, or else for any structure stream of a real file, within the
  // limit: a stream that fits is inflated in one call, several times faster than zlib's (and
  // is whole: the one-call inflater takes only data that reaches its end marker). Data that
  // inflates to more, damaged data and data cut short go on to zlib, whose answer stands.
  if (expectedSize <= kReservedAtOnce * 8) {
    const bool sized = expectedSize != 0;
    // Flate data inflates to at most about 1,032 times its size: a size expected beyond that
    // takes no more room than sound data can fill.
    const size_t most = SaturatingAdd(data.size() < (SIZE_MAX >> 11) ? data.size() * 1032 : SIZE_MAX, 64);
    const size_t room = std::min({maxSize, sized ? expectedSize : kWholeInflateRoom, most});
    if (std::optional<std::string> whole = InflateWhole(data, room, sized)) return std::move(*whole);
  }
  TInflater inflater;
  z_stream& z = *inflater;
  std::string out;
  // Room for the size the caller expects, or else for what such data usually inflates to, so
  // that most streams are never moved as they grow; more is taken only as the data needs it.
  const size_t usual = std::max(kInflateChunk, std::min(data.size(), kReservedAtOnce) * 8);
  const size_t expected = std::min(expectedSize, kReservedAtOnce * 8);
  ReserveLarge(out, std::min(SaturatingAdd(maxSize, 1), expected != 0 ? expected + 1 : usual));
  const auto* next = reinterpret_cast<const Bytef*>(data.data());
  size_t left = data.size();
  for (;;) {
    if (z.avail_in == 0 && left > 0) {
      const size_t piece = std::min<size_t>(left, UINT_MAX);
      z.next_in = const_cast<Bytef*>(next);
      z.avail_in = static_cast<uInt>(piece);
      next += piece;
      left -= piece;
    }
    // Room grows with what was inflated so far, so a large stream costs few rounds and few
    // moves; one byte past the limit is room enough to see that the data goes beyond it. The
    // first round of a small stream takes room for what such data usually inflates to, not a
    // whole chunk: a file of many small object streams would otherwise clear a chunk for each.
    const size_t first = std::min(kInflateChunk, expected != 0 ? expected + 1 : data.size() * 8 + 256);
    const size_t room = std::min(out.empty() ? first : std::max(kInflateChunk, out.size()),
                                 SaturatingAdd(maxSize - out.size(), 1));
    const size_t before = out.size();
    ReserveLarge(out, before + room);
    out.resize(before + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = static_cast<uInt>(room);
    const int status = inflate(&z, Z_NO_FLUSH);
    out.resize(before + room - z.avail_out);
    if (out.size() > maxSize) FailNotDecoded(TMessage::StreamTooLarge);
    if (status == Z_STREAM_END) break;
    // Z_BUF_ERROR with input still to come only means zlib wants more room or bytes.
    const bool stalled = status == Z_BUF_ERROR && z.avail_in == 0 && left == 0;
    if (stalled && cut != nullptr) {
      *cut = true;
      break;
    }
    if ((status != Z_OK && status != Z_BUF_ERROR) || stalled) Fail(TMessage::BadStream);
  }
  return out;
}

// The rows of `parms`'s predictor that `data` holds whole; the bytes of a row the cut left
// short are dropped.
void KeepWholeRows(std::string& data, const TDecodeParms& parms) {
  if (parms.Predictor == 1) return;
  if (parms.Predictor != 2 && !IsPng(parms.Predictor)) Fail(TMessage::BadStream);
  const TRowShape shape = ShapeOf(parms);
  const size_t stride = parms.Predictor == 2 ? shape.RowBytes : shape.RowBytes + 1;
  if (stride != 0) data.resize(data.size() - data.size() % stride);
}

// DecodeStreamData, and with `cut` DecodeStreamDataUpToCut.
std::string Decode(std::string_view raw, const std::vector<TStreamFilter>& filters, size_t maxSize,
                   size_t expectedSize, bool* cut) {
  if (cut != nullptr) *cut = false;
  for (const TStreamFilter& f : filters) {
    if (f.Name != kFlateDecode && f.Name != kFlateShort) FailNotDecoded(TMessage::UnsupportedFilter);
  }
  // The limit of each stage's output: the last stage gives at most maxSize bytes before its
  // predictor; an earlier stage gives the compressed input of the next one, which zlib's own
  // bound relates to that stage's limit.
  std::vector<size_t> limits(filters.size());
  size_t limit = maxSize;
  for (size_t i = filters.size(); i-- > 0;) {
    limits[i] = EncodedSizeLimit(limit, filters[i].Parms);
    limit = DeflateBound(limits[i]);
  }
  if (filters.empty()) {
    if (raw.size() > maxSize) FailNotDecoded(TMessage::StreamTooLarge);
    return std::string(raw);
  }
  std::string data;
  for (size_t i = 0; i < filters.size(); ++i) {
    // Only the last stage's size follows from the expected one.
    const size_t expected =
        i + 1 == filters.size() && expectedSize != 0 ? EncodedSizeLimit(expectedSize, filters[i].Parms) : 0;
    // Data cut at one stage leaves every later stage's input cut too.
    bool stageCut = false;
    data = Inflate(i == 0 ? raw : std::string_view(data), limits[i], expected,
                   cut != nullptr ? &stageCut : nullptr);
    if (stageCut) {
      *cut = true;
      KeepWholeRows(data, filters[i].Parms);
    }
    UndoPredictor(data, filters[i].Parms);
  }
  if (data.size() > maxSize) FailNotDecoded(TMessage::StreamTooLarge);
  return data;
}

}  // namespace

void UndoPredictor(std::string& data, const TDecodeParms& parms) {
  if (parms.Predictor == 1) return;
  if (parms.Predictor != 2 && !IsPng(parms.Predictor)) Fail(TMessage::BadStream);
  const TRowShape shape = ShapeOf(parms);
  if (parms.Predictor == 2) UndoTiff(data, parms, shape);
  else UndoPng(data, shape);
}

size_t EncodedSizeLimit(size_t maxSize, const TDecodeParms& parms) {
  if (!IsPng(parms.Predictor)) return maxSize;
  TRowShape shape;
  try {
    shape = ShapeOf(parms);
  } catch (const Exception&) {
    return maxSize;  // UndoPredictor refuses these parameters anyway
  }
  const size_t rows = maxSize / shape.RowBytes + (maxSize % shape.RowBytes != 0 ? 1 : 0);
  return SaturatingAdd(maxSize, rows);
}

std::string FlateDecode(std::string_view data, size_t maxSize, size_t expectedSize) {
  return Inflate(data, maxSize, expectedSize, nullptr);
}

std::string DecodeStreamData(std::string_view raw, const std::vector<TStreamFilter>& filters,
                             size_t maxSize, size_t expectedSize) {
  return Decode(raw, filters, maxSize, expectedSize, nullptr);
}

std::string DecodeStreamDataUpToCut(std::string_view raw, const std::vector<TStreamFilter>& filters,
                                    size_t maxSize, bool& cut) {
  return Decode(raw, filters, maxSize, 0, &cut);
}

}  // namespace folioscope
