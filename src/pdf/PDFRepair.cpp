// The repair scan: one pass over the file's bytes. Unlike the analyzer's token scanner it
// treats every PDF white-space byte as blank and never raises, because it reads files that are
// known to be damaged. Most bytes matter to it only as "not the start of anything": the bytes
// that may begin something where the scan is (PDFRepairSearch.h) are marked 64 at a time, and
// the main loop stops only there. Each byte is read once, apart from the few bytes looked at
// again around a keyword and the body of an object read a second time when a key turns up in
// it (see RepairScanner::Reread), so the time is linear in the file's size.
#include "pdf/PDFRepair.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/ByteClass.h"
#include "base/CodePage932.h"
#include "base/Errors.h"
#include "base/LargeMemory.h"
#include "pdf/PDFRepairSearch.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFXrefLimits.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace folioscope {

using namespace std::string_view_literals;

namespace {

// The PDF Reference's limits on object numbers and generations (appendix C).
constexpr int64_t kMaxObjectNumber = kMaxObjects - 1;
constexpr int64_t kMaxGeneration = 65535;
// Names longer than this are none the scan looks for; they are read to their end but not kept.
constexpr size_t kNameLimit = 16;
// Integers of more digits are no object number, generation or length the scan could use.
constexpr int kMaxDigits = 12;
// How far back from "obj" its number and generation are looked for.
constexpr size_t kHeaderLookBehind = 48;
// The bytes before "obj" that the common header "N 0 obj" with up to seven digits needs held:
// "0" between two blanks, the digits read eight bytes at once, and the byte before them.
constexpr ptrdiff_t kFixedHeaderBytes = 11;
// Where the last of eight bytes read from memory as one word stands in it, and the word that
// adds one to that byte alone.
constexpr int kLastDigitShift = std::endian::native == std::endian::little ? 56 : 0;
constexpr uint64_t kLastDigitOne = uint64_t{1} << kLastDigitShift;

// Regular bytes make up names, numbers and keywords; Start bytes are the regular bytes that
// can begin a keyword the scan looks for. The main loop stops at Delimiter and Start bytes.
// The main loop passes over the classes up to Blank, so their order counts.
enum class ByteClass : uint8_t { Regular, Blank, Delimiter, Start };

constexpr std::array<ByteClass, 256> MakeClasses() {
  std::array<ByteClass, 256> classes{};
  // NUL, TAB, LF, FF, CR and space: the PDF Reference's white space.
  for (const int b : {0, 9, 10, 12, 13, 32}) classes[static_cast<size_t>(b)] = ByteClass::Blank;
  for (const char b : std::string_view("()<>[]{}/%")) {
    classes[static_cast<uint8_t>(b)] = ByteClass::Delimiter;
  }
  // "endobj", "obj", "stream", "startxref", "trailer", "xref".
  for (const char b : std::string_view("eostx")) classes[static_cast<uint8_t>(b)] = ByteClass::Start;
  return classes;
}
constexpr std::array<ByteClass, 256> kClasses = MakeClasses();

// Whether each byte is regular, or white space, one entry per byte and one more for -1, the
// end of the bytes: looked at around every keyword and name.
constexpr std::array<bool, 257> kRegular = [] {
  std::array<bool, 257> regular{};
  for (size_t b = 0; b < 256; ++b) {
    regular[b + 1] = kClasses[b] == ByteClass::Regular || kClasses[b] == ByteClass::Start;
  }
  return regular;
}();

constexpr std::array<bool, 257> kBlank = [] {
  std::array<bool, 257> blank{};
  for (size_t b = 0; b < 256; ++b) blank[b + 1] = kClasses[b] == ByteClass::Blank;
  return blank;
}();

bool IsRegular(int b) { return kRegular[static_cast<size_t>(b + 1)]; }
bool IsWhiteSpace(int b) { return kBlank[static_cast<size_t>(b + 1)]; }
// The bytes a hexadecimal string holds: digits, the letters a to f in either case, and blanks.
constexpr std::array<bool, 256> kHexOrBlank = [] {
  std::array<bool, 256> hex{};
  for (size_t b = 0; b < 256; ++b) {
    hex[b] = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F') || kBlank[b + 1];
  }
  return hex;
}();
bool IsHexOrBlank(uint8_t b) { return kHexOrBlank[b]; }

// A forward reader over a stream in large blocks, for the scan's hot loops: bytes are taken
// from a buffer of its own through a pointer, with no call per byte. Up to kKeep bytes before
// the position stay in the buffer at every refill, for the look behind a keyword.
class ByteCursor {
 public:
  static constexpr size_t kKeep = 64;

  explicit ByteCursor(TStream& stream)
      : stream_(stream), buffer_(new uint8_t[kCapacity + kMarked]), p_(buffer_.get()), end_(p_) {}

  // The next byte, or -1 at the end.
  int Next() {
    if (p_ < end_ || Ensure(1)) return *p_++;
    return -1;
  }
  // The next byte, not consumed, or -1 at the end.
  int Peek() { return p_ < end_ || Ensure(1) ? *p_ : -1; }
  // The byte `back` bytes before the position (1 is the last byte read), or -1 when it is
  // not in the buffer any more (at most kKeep bytes back are sure to be).
  int Behind(size_t back) const {
    return static_cast<size_t>(p_ - buffer_.get()) >= back ? *(p_ - back) : -1;
  }
  int64_t Position() const { return base_ + (p_ - buffer_.get()); }
  void SetPosition(int64_t position) {
    if (position >= base_ && position <= base_ + (end_ - buffer_.get())) {
      p_ = buffer_.get() + (position - base_);
      return;
    }
    // Far away: start the buffer a little before the position, for the look behind.
    block_ = nullptr;
    base_ = std::max<int64_t>(0, position - static_cast<int64_t>(kKeep));
    p_ = end_ = buffer_.get();
    const auto lead = static_cast<size_t>(position - base_);
    if (!Ensure(lead + 1) || static_cast<size_t>(end_ - p_) < lead) {
      base_ = position;
      p_ = end_ = buffer_.get();
      return;
    }
    p_ += lead;
  }
  // True, with the position after it, when `keyword` stands at the position; otherwise the
  // position is unchanged.
  template <size_t N>
  bool Match(const char (&keyword)[N]) {
    constexpr size_t kLength = N - 1;  // the literal's bytes without its terminating NUL
    if (!Ensure(kLength) || std::memcmp(p_, keyword, kLength) != 0) return false;
    p_ += kLength;
    return true;
  }
  // Passes over the bytes for which `accept` holds, handing each to `take`.
  template <typename Accept, typename Take>
  void TakeWhile(Accept accept, Take take) {
    for (;;) {
      while (p_ < end_ && accept(*p_)) take(*p_++);
      if (p_ < end_ || !Ensure(1)) return;
    }
  }
  template <typename Accept>
  void SkipWhile(Accept accept) {
    TakeWhile(accept, [](uint8_t) {});
  }
  // Passes over the bytes whose class in `classes` is at most `highest`, four at a time
  // where it can: the scan's main loop passes over most of a file so.
  template <typename Class>
  void SkipClassesUpTo(const std::array<Class, 256>& classes, Class highest) {
    for (;;) {
      while (end_ - p_ >= 4 && std::max({classes[p_[0]], classes[p_[1]], classes[p_[2]], classes[p_[3]]}) <= highest) {
        p_ += 4;
      }
      while (p_ < end_ && classes[*p_] <= highest) ++p_;
      if (p_ < end_ || !Ensure(1)) return;
    }
  }
  // Passes over the bytes up to the next stop (PDFRepairSearch.h) of a kind in `select` that
  // `take(at, kind)` leaves to the caller. A stop that `take` dealt with, or found to be
  // nothing, it answers false for, and the search goes on after it with the selection as
  // `select` then holds: `take` may narrow it, or widen it within `usual`. The stops are
  // marked a few blocks of 64 bytes at a time, of the kinds in `select` and in `usual`, and
  // kept while the position stays among those bytes and the selection within those kinds.
  // `take` may read the kStopReach bytes from the stop on: beyond the stream's end they are
  // NUL bytes, white space that ends a word as the end does.
  template <typename Take>
  void SkipToStop(uint8_t usual, const uint8_t& select, Take take) {
    for (;;) {
      if (block_ == nullptr || p_ < block_ || p_ >= marked_ || (select & ~blockKinds_) != 0) {
        const bool onward = block_ != nullptr && p_ == marked_ && (select & ~blockKinds_) == 0;
        if (!MarkBlocks(usual | select, onward)) return;
      }
      auto index = static_cast<size_t>(p_ - block_) / kBlock;
      uint8_t* base = block_ + index * kBlock;
      uint64_t stops = blockStops_[index] & (~uint64_t{0} << (p_ - base));
      for (;;) {
        while (stops != 0) {
          uint8_t* const at = base + std::countr_zero(stops);
          stops &= stops - 1;
          const uint8_t kind = kRepairStopKinds[*at] & select;
          if (kind != 0 && take(static_cast<const uint8_t*>(at), kind)) {
            p_ = at;
            return;
          }
        }
        if (++index == blocks_) break;
        base += kBlock;
        stops = blockStops_[index];
      }
      // Blocks that reach beyond the bytes held end at the stream's end.
      if (marked_ >= end_) {
        p_ = end_;
        return;
      }
      p_ = marked_;
    }
  }
  static constexpr size_t kStopReach = 7;
  // The bytes held: from First() up to the position (Here()), and on to the end of the bytes
  // read so far. PositionOf gives the stream position of a byte held.
  const uint8_t* First() const { return buffer_.get(); }
  const uint8_t* Here() const { return p_; }
  int64_t PositionOf(const uint8_t* at) const { return base_ + (at - buffer_.get()); }
  // Passes over records of `size` bytes (size <= kKeep) for as long as `accept` holds for
  // the next one, handed as a pointer to its first byte.
  template <typename Accept>
  void SkipRecords(size_t size, Accept accept) {
    for (;;) {
      const uint8_t* p = p_;  // in a register while the records are passed over
      while (static_cast<size_t>(end_ - p) >= size && accept(p)) p += size;
      p_ = const_cast<uint8_t*>(p);
      if (static_cast<size_t>(end_ - p_) >= size || !Ensure(size) || !accept(p_)) return;
    }
  }

 private:
  // Large enough to make the calls into the stream few, small enough to cost little memory.
  static constexpr size_t kCapacity = size_t{128} << 10;
  // The bytes whose stops are marked at once: kBlocks blocks of kBlock bytes. The buffer has
  // room for as many and a few more after its capacity, so that blocks at the file's end can be
  // filled up with bytes that are no stops, and the two bytes after the last block, which the
  // marking looks at, and the bytes a stop's reader looks at are always there.
  static constexpr size_t kBlock = 64;
  static constexpr size_t kBlocks = 8;
  static constexpr size_t kAfterBlocks = std::max<size_t>(2, kStopReach);
  static constexpr size_t kMarked = kBlocks * kBlock + kAfterBlocks;

  // Marks the stops of the kinds `kinds` in the blocks from the position; false when no byte
  // is left.
  // A scan that goes on from the blocks marked last has twice as many blocks marked each
  // time, up to kBlocks; one that jumped (over stream data, back to an object's start) or
  // needs other kinds has half as many, as it may soon do so again.
  bool MarkBlocks(uint8_t kinds, bool onward) {
    run_ = onward ? std::min(2 * run_, kBlocks) : std::max<size_t>(2, run_ / 2);
    size_t blocks = run_;
    if (static_cast<size_t>(end_ - p_) < kMarked && !Ensure(kMarked)) {
      // The stream's end: as many blocks as hold a byte, the last cut short.
      const auto held = static_cast<size_t>(end_ - p_);
      if (held == 0) return false;
      blocks = std::min(blocks, (held + kBlock - 1) / kBlock);
      const size_t needed = blocks * kBlock + kAfterBlocks;
      if (held < needed) std::memset(end_, 0, needed - held);
    }
    block_ = p_;
    blocks_ = blocks;
    marked_ = p_ + blocks * kBlock;
    blockKinds_ = kinds;
    FindRepairStops(buffer_.get(), block_, kinds, blockStops_.data(), blocks);
    const auto held = static_cast<size_t>(end_ - block_);
    if (held < blocks * kBlock) blockStops_[blocks - 1] &= (uint64_t{1} << (held % kBlock)) - 1;
    return true;
  }

  // Makes `count` bytes (count <= kKeep) available at the position; false when the stream
  // ends first.
  bool Ensure(size_t count) {
    if (static_cast<size_t>(end_ - p_) >= count) return true;
    block_ = nullptr;  // the bytes move
    uint8_t* const start = buffer_.get();
    const size_t keep = std::min<size_t>(kKeep, static_cast<size_t>(p_ - start));
    uint8_t* const from = p_ - keep;
    const auto kept = static_cast<size_t>(end_ - from);
    std::memmove(start, from, kept);
    base_ += from - start;
    p_ = start + keep;
    end_ = start + kept;
    while (static_cast<size_t>(end_ - p_) < count) {
      stream_.SetPosition(base_ + (end_ - start));
      const size_t got = stream_.Read(end_, kCapacity - static_cast<size_t>(end_ - start));
      if (got == 0) return false;
      end_ += got;
    }
    return true;
  }

  TStream& stream_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint8_t* p_;
  uint8_t* end_;
  int64_t base_ = 0;  // the stream position of buffer_[0]
  // The blocks whose stops are marked, from block_ (null when none is) up to marked_, and
  // their stops, bit i of blockStops_[j] for block_[64 j + i].
  uint8_t* block_ = nullptr;
  uint8_t* marked_ = nullptr;
  size_t blocks_ = 0;
  size_t run_ = 2;  // how many blocks were marked last (fewer at the stream's end)
  std::array<uint64_t, kBlocks> blockStops_{};
  uint8_t blockKinds_ = 0;
};

// The last four bytes of a table entry in use, " n\r\n", as one word read from memory.
constexpr uint32_t kInUseTail = std::endian::native == std::endian::little ? 0x0A0D6E20u : 0x206E0D0Au;

// Whether the 20 bytes at `b` are an entry of a classic cross-reference table: ten digits, a
// space, five digits, a space, "n" or "f", and a two-byte line end. Such bytes hold nothing
// the scan looks for.
bool IsTableEntry(const uint8_t* b) {
#ifdef __SSE2__
  // The first 16 bytes at once: less the lowest byte each place allows ("0", or " " at 10), no
  // byte may exceed the place's range (9, or 0 at 10).
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i lowest = _mm_setr_epi8('0', '0', '0', '0', '0', '0', '0', '0', '0', '0', ' ', '0', '0', '0', '0', '0');
  const __m128i range = _mm_setr_epi8(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 9, 9, 9, 9, 9);
  const __m128i above = _mm_sub_epi8(bytes, lowest);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(above, range), above)) != 0xFFFF) return false;
  // Most entries end as the format writes an entry in use: " n" and CR LF.
  uint32_t tail = 0;
  std::memcpy(&tail, b + 16, 4);
  if (tail == kInUseTail) return true;
  return b[16] == ' ' && (b[17] == 'n' || b[17] == 'f') && IsWhiteSpace(b[18]) && IsWhiteSpace(b[19]);
#else
  // Eight bytes at a time: each digit becomes 0 to 9 after the exclusive or with "0", and no
  // byte of the result may then exceed 9 (the sum sets a byte's high bit exactly when it does).
  // The space at 10 is made a zero there, and checked apart.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  const auto notDigits = [](uint64_t x) {
    return (((x & ~kHigh) + (0x7F - 9) * kOnes) | x) & kHigh;
  };
  // Byte 10 of the entry is byte 2 of the second word, in the place the machine's byte order
  // gives it.
  constexpr int kSpaceShift = std::endian::native == std::endian::little ? 16 : 40;
  constexpr uint64_t kZeros = '0' * kOnes;
  constexpr uint64_t kZerosAndSpace = kZeros ^ (uint64_t{'0' ^ ' '} << kSpaceShift);
  uint64_t first = 0;
  uint64_t second = 0;
  std::memcpy(&first, b, 8);
  std::memcpy(&second, b + 8, 8);
  return b[10] == ' ' && notDigits(first ^ kZeros) == 0 && notDigits(second ^ kZerosAndSpace) == 0 &&
         b[16] == ' ' && (b[17] == 'n' || b[17] == 'f') && IsWhiteSpace(b[18]) && IsWhiteSpace(b[19]);
#endif
}

// How many of the eight bytes at `bytes` are digits counted from the last one back, and what
// number they write (in `value`), found for all eight at once: every header costs this.
int TrailingDigits(const uint8_t* bytes, int64_t& value) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  // A digit becomes 0 to 9 after the exclusive or with "0"; the sum sets a byte's high bit
  // exactly when it exceeds 9. The last byte is the word's highest.
  const uint64_t digits = word ^ ('0' * kOnes);
  const uint64_t others = (((digits & ~kHigh) + (0x7F - 9) * kOnes) | digits) & kHigh;
  const int count = std::countl_zero(others) / 8;
  if (count == 0) {
    value = 0;
    return 0;
  }
  // The digits with zeros before them, then eight digits made a number in three steps (two,
  // four, eight digits at a time).
  uint64_t number = digits & (~uint64_t{0} << (64 - 8 * count));
  number = (number * 10) + (number >> 8);
  number = (((number & 0x000000FF000000FFu) * (100 + (uint64_t{1000000} << 32))) +
            (((number >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t{10000} << 32)))) >> 32;
  value = static_cast<int64_t>(number);
  return count;
}

// What an object's own dictionary made it to the scan.
enum ObjectMark : uint8_t { kMarkCatalog, kMarkObjectStream, kMarkPagesRoot };

// An object that ended with a mark: its header's place, its number and the mark.
struct MarkedObject {
  int64_t start;
  int32_t number;
  ObjectMark mark;
};
enum class TypeName : uint8_t { None, Catalog, ObjectStream, XRef, Pages, Other };

// What the outermost dictionary of an object or trailer said.
struct DictionaryFacts {
  TypeName type = TypeName::None;
  int32_t root = -1;
  int32_t info = -1;
  int32_t encryptID = -1;
  bool encrypted = false;
  bool parent = false;  // it has /Parent
  int64_t length = -1;  // a direct /Length; -1 when none or indirect
  bool closed = false;  // its ">>" was read
};

// A trailer that could be read, and where.
struct TrailerFacts {
  DictionaryFacts facts;
  int64_t position = -1;
  int32_t streamID = -1;
};

class RepairScanner {
 public:
  explicit RepairScanner(TStream& stream) : stream_(stream), cursor_(stream) {}
  TRepairScan Run();

 private:
  enum class Context : uint8_t { None, Object, TrailerKeyword, Trailer };

  // Lexing. Each function is called after the byte that begins its item.
  void SkipComment();
  void SkipLiteralString();
  void SkipHexString();
  // Reads a name after its "/" into name_ (kept only up to kNameLimit bytes).
  void ReadName();
  bool NameIs(std::string_view text) const {
    return !nameTooLong_ && std::string_view(name_, nameLength_) == text;
  }
  // An unsigned integer after optional blanks; -1, with only the blanks consumed, when none.
  int64_t ReadInteger();
  // After a key: a reference "N G R", giving N; -1 when the value is something else.
  int32_t ReadReference();
  // True when the byte before `keywordStart` and the byte at the position end a word.
  bool IsWholeWord(size_t keywordLength) {
    return !IsRegular(cursor_.Behind(keywordLength + 1)) && EndsWord();
  }
  // Called at a Start byte (already read): handles the keyword that begins there, if any.
  void OnStartByte(int b);
  // At "obj" (`keyword`, held with the bytes before it): the number and generation before
  // it, read backwards, when they are there and within the limits.
  [[gnu::always_inline]] void OnObjKeyword(const uint8_t* keyword);
  // The number of the header whose "obj" is at `keyword`, read backwards, with `start` set to
  // its first byte; -1 when the bytes before "obj" are no header or its numbers are beyond the
  // limits.
  [[gnu::always_inline]] int64_t HeaderBefore(const uint8_t* keyword, const uint8_t*& start);
  // The same for every shape of header, by steps (kept apart from the common shape's reading,
  // whose registers it would otherwise cost).
  [[gnu::noinline]] int64_t HeaderBeforeInSteps(const uint8_t* keyword, const uint8_t*& start) const;
  // The scan's answer to a stop found by ByteCursor::SkipToStop: "obj" and "endobj" are dealt
  // with there at once; true leaves the stop to the main loop.
  bool TakeStop(const uint8_t* at, uint8_t kind);
  // Called after "xref": passes over the subsections of a classic table, 20 bytes an entry
  // (a table is often a third of a file). Stops at the first byte that is not a table's, or
  // after integers it could not use; no keyword is consumed.
  void SkipXrefTable();

  // Structure.
  // Most objects hold no key the scan reads, and for them the nesting of their dictionaries,
  // which costs a stop at every "<<" and ">>", changes nothing: an object's body is passed over
  // with only comments, strings, keywords and possible keys as stops, and read again from
  // "obj" on, this time following its dictionaries, when a possible key turns up. Every object
  // is so read at most twice.
  void Reread();
  // At "endobj" in an object passed over: whether its "e" might belong to a hexadecimal
  // string (the bytes before it back to a "<" are all hexadecimal digits and blanks), in which
  // case the object is read again to know.
  bool MayBeInHexString(const uint8_t* keyword) const;
  void OnKey();
  void OnDictionaryOpen(int64_t start);
  void OnDictionaryClose();
  // A header of object `number` from `start`, its body from `bodyStart` (after "obj").
  [[gnu::always_inline]] void OnHeader(int64_t number, int64_t start, int64_t bodyStart);
  // Makes the table hold entries up to number n.
  [[gnu::noinline]] void GrowTable(size_t n);
  void EndObject();
  // At the end of an object whose dictionary gave a /Type: the mark or trailer it makes.
  void KeepObjectFacts();
  void Mark(ObjectMark mark);
  // Whether a marked object's header is the one of its number that won so far.
  bool Counts(const MarkedObject& object) const {
    return result_.Offsets[static_cast<size_t>(object.number)] == object.start;
  }
  void AbandonTrailer();
  void KeepTrailer(const DictionaryFacts& facts, int64_t position, int32_t streamID);
  // After "stream": passes over the data, by the dictionary's /Length when "endstream"
  // stands there, otherwise up to the first "endstream" (the position is left after it) or
  // "endobj" (left at it, so that it ends the object), or the file's end.
  void SkipStreamData();
  bool EndsWord() { return !IsRegular(cursor_.Peek()); }
  bool InDictionary() const {
    return depth_ == 1 && (context_ == Context::Object || context_ == Context::Trailer);
  }
  // The bytes at which the main loop has anything to do where it is now; the others it passes
  // over as if it had read them. Comments, strings, "obj", "trailer" and "xref" always count.
  // Outside every object and trailer nothing else changes what the scan finds: a dictionary
  // there is nobody's, and a hexadecimal string can hold none of those bytes. Inside an object
  // "stream", "startxref" and "endobj" count too, and so do the keys: until one comes, the
  // dictionary's structure is not followed (see Reread). Inside a trailer, or an object whose
  // keys are read, "<" and ">" count within the dictionary, and names in the outermost one.
  // Names that cannot be keys the scan reads never count (ReadName and OnKey pass over them):
  // the search stops only at a "/" before the first two letters of a key.
  static constexpr uint8_t kOutside = kStopCommentOrString | kStopObj | kStopTrailerOrXref;
  static constexpr uint8_t kDeferred = kOutside | kStopStream | kStopEndobj | kStopName;
  uint8_t Stops() const {
    if (context_ == Context::None) return kOutside;
    if (context_ == Context::Object && deferred_) return kDeferred;
    uint8_t stops = kOutside | kStopStream | kStopOpen;
    if (context_ == Context::Object) stops |= kStopEndobj;
    if (depth_ > 0) stops |= kStopClose;
    if (depth_ == 1) stops |= kStopName;
    return stops;
  }

  // How many entries the table grows to at first, and by at most.
  static constexpr size_t kFirstTableStep = size_t{1} << 10;
  static constexpr size_t kTableStep = size_t{1} << 16;

  TStream& stream_;
  ByteCursor cursor_;
  TRepairScan result_;
  // The objects that ended with a mark, in file order. Few objects have one: the list is kept
  // apart from the table, and an entry counts while its header is the one of its number that
  // won (the last in the file); entries that no longer count are dropped now and then (see
  // Mark), so the list never holds more than twice the table's numbers.
  std::vector<MarkedObject> marked_;
  size_t compactMarkedAt_ = 1024;
  size_t tableRoom_ = 0;        // the entries the table has now (more than the scan found)

  char name_[kNameLimit] = {};
  size_t nameLength_ = 0;
  bool nameTooLong_ = false;

  Context context_ = Context::None;
  // What SkipToStop stops at: Stops() when the main loop hands over to it, then kept as the
  // stops it deals with change the context (a header begins an object, "endobj" ends one).
  uint8_t selection_ = kOutside;
  int depth_ = 0;  // dictionary nesting inside the current object or trailer
  DictionaryFacts facts_;
  int32_t objectNumber_ = -1;
  int64_t objectStart_ = -1;
  // Inside an object whose dictionary is not followed yet (see Reread), and where its bytes
  // after "obj" begin.
  bool deferred_ = false;
  int64_t bodyStart_ = -1;
  int64_t trailerStart_ = -1;

  // The last header read in the common shape: the eight bytes that end with its number, the
  // number and how many digits it has (see HeaderBefore).
  uint64_t lastHeaderWord_ = 0;
  int64_t lastHeaderNumber_ = 0;
  int lastHeaderDigits_ = 0;  // 0 until a header of that shape was read

  TrailerFacts lastReadable_;
  TrailerFacts lastWithRoot_;
  TrailerFacts lastWithInfo_;
};

// ---- lexing ----

void RepairScanner::SkipComment() {
  cursor_.SkipWhile([](uint8_t b) { return b != '\n' && b != '\r'; });
}

void RepairScanner::SkipLiteralString() {
  // Balanced parentheses nest; a backslash escapes the byte after it. A string left open by
  // damage would swallow the rest of the file, so a line that begins with "endobj" ends it:
  // no sound string has one, and the object it belongs to ends there anyway.
  int depth = 1;
  for (;;) {
    cursor_.SkipWhile(
        [](uint8_t b) { return b != '\\' && b != '(' && b != ')' && b != '\n' && b != '\r'; });
    const int b = cursor_.Next();
    if (b < 0) return;
    if (b == '\\') {
      if (cursor_.Next() < 0) return;
    } else if (b == '(') {
      ++depth;
    } else if (b == ')') {
      if (--depth == 0) return;
    } else if (cursor_.Match("endobj")) {
      cursor_.SetPosition(cursor_.Position() - 6);
      return;
    }
  }
}

void RepairScanner::SkipHexString() {
  // Only hexadecimal digits and blanks belong to it; any other byte ends it unconsumed.
  cursor_.SkipWhile([](uint8_t b) { return IsHexOrBlank(b); });
  if (cursor_.Peek() == '>') cursor_.Next();
}

void RepairScanner::ReadName() {
  nameLength_ = 0;
  nameTooLong_ = false;
  cursor_.TakeWhile([](uint8_t b) { return IsRegular(b); },
                    [this](uint8_t b) {
                      if (nameLength_ < kNameLimit) {
                        name_[nameLength_++] = static_cast<char>(b);
                      } else {
                        nameTooLong_ = true;
                      }
                    });
}

int64_t RepairScanner::ReadInteger() {
  cursor_.SkipWhile([](uint8_t b) { return IsWhiteSpace(b); });
  int digits = 0;
  int64_t value = 0;
  cursor_.TakeWhile([](uint8_t b) { return IsDigit(b); },
                    [&](uint8_t b) {
                      if (++digits <= kMaxDigits) value = value * 10 + (b - '0');
                    });
  if (digits == 0 || digits > kMaxDigits || !EndsWord()) return -1;
  return value;
}

int32_t RepairScanner::ReadReference() {
  const int64_t number = ReadInteger();
  if (number < 0 || number > kMaxObjectNumber || ReadInteger() < 0) return -1;
  cursor_.SkipWhile([](uint8_t b) { return IsWhiteSpace(b); });
  if (!cursor_.Match("R") || !EndsWord()) return -1;
  return static_cast<int32_t>(number);
}

void RepairScanner::OnStartByte(int b) {
  // The byte is read; a keyword matches when its other bytes follow and it is a whole word.
  if (b == 'o') {
    if (cursor_.Match("bj") && IsWholeWord(3)) OnObjKeyword(cursor_.Here() - 3);
  } else if (b == 'e') {
    if (cursor_.Match("ndobj") && IsWholeWord(6)) {
      if (context_ == Context::Object && deferred_ && MayBeInHexString(cursor_.Here() - 6)) {
        Reread();
        return;
      }
      EndObject();
    }
  } else if (b == 's') {
    if (cursor_.Match("tream")) {
      if (IsWholeWord(6) && context_ == Context::Object) {
        SkipStreamData();
        return;
      }
    } else if (cursor_.Match("tartxref") && IsWholeWord(9)) {
      EndObject();
      AbandonTrailer();
    }
  } else if (b == 't') {
    if (cursor_.Match("railer") && IsWholeWord(7)) {
      EndObject();
      AbandonTrailer();
      context_ = Context::TrailerKeyword;
      return;
    }
  } else if (b == 'x') {
    if (cursor_.Match("ref") && IsWholeWord(4)) {
      EndObject();
      AbandonTrailer();
      SkipXrefTable();
      return;
    }
  }
  // Whatever the word was, its remaining bytes are passed over; "trailer" must be followed at
  // once by its dictionary.
  cursor_.SkipWhile([](uint8_t c) { return IsRegular(c); });
  if (context_ == Context::TrailerKeyword) context_ = Context::None;
}

inline void RepairScanner::OnObjKeyword(const uint8_t* keyword) {
  const uint8_t* start = nullptr;
  const int64_t number = HeaderBefore(keyword, start);
  if (number >= 0) OnHeader(number, cursor_.PositionOf(start), cursor_.PositionOf(keyword + 3));
}

inline int64_t RepairScanner::HeaderBefore(const uint8_t* keyword, const uint8_t*& start) {
  // Nearly every header is "N 0 obj" with one blank on each side of the generation: its
  // number is the digits before the first blank, read at once, and no byte is looked at twice.
  // What is not of that shape, and numbers of eight digits or more, are read by the steps
  // below, which give the same answer for this shape.
  if (keyword - cursor_.First() >= kFixedHeaderBytes && IsWhiteSpace(keyword[-1]) &&
      keyword[-2] == '0' && IsWhiteSpace(keyword[-3])) {
    // The eight bytes that end with the number's last digit decide the answer. Numbers mostly
    // come in order: when those bytes are the last header's with the last digit one higher,
    // the number is the last one plus one, its digits as many.
    uint64_t word = 0;
    std::memcpy(&word, keyword - 11, 8);
    if (lastHeaderDigits_ > 0 && word == lastHeaderWord_ + kLastDigitOne &&
        (word >> kLastDigitShift & 0xFF) != '9' + 1 && lastHeaderNumber_ < kMaxObjectNumber) {
      lastHeaderWord_ = word;
      start = keyword - 3 - lastHeaderDigits_;
      return ++lastHeaderNumber_;
    }
    int64_t number = 0;
    const int count = TrailingDigits(keyword - 11, number);
    if (count > 0 && count < 8) {
      start = keyword - 3 - count;
      if (IsRegular(start[-1]) || number > kMaxObjectNumber) return -1;
      lastHeaderWord_ = word;
      lastHeaderNumber_ = number;
      lastHeaderDigits_ = count;
      return number;
    }
  }
  return HeaderBeforeInSteps(keyword, start);
}

int64_t RepairScanner::HeaderBeforeInSteps(const uint8_t* keyword, const uint8_t*& start) const {
  // Backwards from the byte before "obj": blanks, the generation, blanks, the number, and a
  // byte that ends a word (or the buffer's start, which is at the file's start). Every header
  // costs this look, so it goes by pointer over the bytes the buffer holds before "obj", up to
  // kHeaderLookBehind of them.
  const uint8_t* const first =
      keyword - cursor_.First() > static_cast<ptrdiff_t>(kHeaderLookBehind) - 3
          ? keyword - (kHeaderLookBehind - 3)
          : cursor_.First();
  const uint8_t* at = keyword;  // the bytes before `at` are looked at
  const auto skipBlanks = [&] {
    const uint8_t* const from = at;
    while (at > first && IsWhiteSpace(at[-1])) --at;
    return at != from;
  };
  const auto readDigits = [&](int64_t& value) {
    const uint8_t* const from = at;
    const uint8_t* const limit = from - first > kMaxDigits ? from - kMaxDigits : first;
    if (from - limit >= 8) {
      // Up to eight digits at once, the most a header's numbers have in practice.
      const int count = TrailingDigits(from - 8, value);
      at -= count;
      if (count < 8) return count > 0;
    }
    while (at > limit && IsDigit(at[-1])) --at;
    value = 0;
    for (const uint8_t* digit = at; digit < from; ++digit) value = value * 10 + (*digit - '0');
    return at != from;
  };
  int64_t generation = 0;
  int64_t number = 0;
  if (!skipBlanks() || !readDigits(generation) || !skipBlanks() || !readDigits(number)) return -1;
  if (at > first && IsRegular(at[-1])) return -1;
  if (number > kMaxObjectNumber || generation > kMaxGeneration) return -1;
  start = at;
  return number;
}

bool RepairScanner::TakeStop(const uint8_t* at, uint8_t kind) {
  // "obj" and "endobj" are dealt with here (their bytes and the byte after them are there to
  // read); whatever else it is (a name found begins a key's first two letters) the main loop
  // reads. A letter that begins no keyword begins a word of nothing.
  if (kind == kStopObj) {
    if (at[1] == 'b' && at[2] == 'j' && !IsRegular(at[3])) OnObjKeyword(at);
    return false;
  }
  if (kind == kStopEndobj) {
    if (std::memcmp(at + 1, "ndobj", 5) != 0 || IsRegular(at[6])) return false;
    if (context_ == Context::Object && deferred_ && MayBeInHexString(at)) return true;
    EndObject();
    return false;
  }
  return true;
}

void RepairScanner::SkipXrefTable() {
  // Each subsection: its first number and count, then its entries. What is not a table is
  // left to the main loop, which reads it as it reads any other bytes.
  for (;;) {
    if (ReadInteger() < 0 || ReadInteger() < 0) return;
    cursor_.SkipWhile([](uint8_t b) { return IsWhiteSpace(b); });
    cursor_.SkipRecords(20, [](const uint8_t* entry) { return IsTableEntry(entry); });
  }
}

// ---- structure ----

void RepairScanner::OnKey() {
  // A name in the outermost dictionary: a key, or the value of /Type, which is read here with
  // its key. Other values are passed over by the main loop. The keys read are of four, six
  // and seven bytes: every other name (most values among them) ends here at once.
  if (nameTooLong_ || nameLength_ < 4 || nameLength_ == 5 || nameLength_ > 7) return;
  if (NameIs("Type")) {
    cursor_.SkipWhile([](uint8_t b) { return IsWhiteSpace(b); });
    if (!cursor_.Match("/")) return;
    ReadName();
    if (NameIs("Catalog")) {
      facts_.type = TypeName::Catalog;
    } else if (NameIs("ObjStm")) {
      facts_.type = TypeName::ObjectStream;
    } else if (NameIs("XRef")) {
      facts_.type = TypeName::XRef;
    } else if (NameIs("Pages")) {
      facts_.type = TypeName::Pages;
    } else {
      facts_.type = TypeName::Other;
    }
  } else if (NameIs("Root")) {
    facts_.root = ReadReference();
  } else if (NameIs("Info")) {
    facts_.info = ReadReference();
  } else if (NameIs("Parent")) {
    facts_.parent = true;
  } else if (NameIs("Encrypt")) {
    facts_.encrypted = true;
    facts_.encryptID = ReadReference();
  } else if (NameIs("Length")) {
    // A direct length, unless a generation and "R" follow it.
    facts_.length = ReadInteger();
    if (facts_.length >= 0) {
      const int64_t after = cursor_.Position();
      if (ReadInteger() >= 0) {
        cursor_.SkipWhile([](uint8_t b) { return IsWhiteSpace(b); });
        if (cursor_.Match("R") && EndsWord()) {
          facts_.length = -1;
          return;
        }
      }
      cursor_.SetPosition(after);
    }
  }
}

void RepairScanner::OnDictionaryOpen(int64_t start) {
  if (context_ == Context::TrailerKeyword) {
    context_ = Context::Trailer;
    trailerStart_ = start;
    facts_ = DictionaryFacts{};
    depth_ = 0;
  }
  if (context_ == Context::Object || context_ == Context::Trailer) ++depth_;
}

void RepairScanner::OnDictionaryClose() {
  if ((context_ != Context::Object && context_ != Context::Trailer) || depth_ == 0) return;
  if (--depth_ > 0) return;
  facts_.closed = true;
  if (context_ == Context::Trailer) {
    KeepTrailer(facts_, trailerStart_, -1);
    context_ = Context::None;
  }
}

inline void RepairScanner::OnHeader(int64_t number, int64_t start, int64_t bodyStart) {
  EndObject();
  AbandonTrailer();
  const auto n = static_cast<size_t>(number);
  if (n >= tableRoom_) [[unlikely]] GrowTable(n);
  result_.Offsets[n] = start;
  ++result_.HeadersFound;
  context_ = Context::Object;
  objectNumber_ = static_cast<int32_t>(number);
  objectStart_ = start;
  depth_ = 0;
  deferred_ = true;
  bodyStart_ = bodyStart;
  selection_ = kDeferred;
}

void RepairScanner::GrowTable(size_t n) {
  // Grown in steps within the room reserved, not an entry at a time (numbers mostly rise one by
  // one): twice as large each time, from kFirstTableStep entries on, and by kTableStep entries
  // at most. The scan's end trims the table to the highest number found, looking back over no
  // more entries than the last step added.
  const size_t current = result_.Offsets.size();
  const size_t step = std::min({std::max(2 * current, kFirstTableStep), current + kTableStep,
                                result_.Offsets.capacity()});
  const size_t size = std::max(n + 1, step);
  result_.Offsets.resize(size, -1);
  tableRoom_ = size;
}

void RepairScanner::Reread() {
  cursor_.SetPosition(bodyStart_);
  deferred_ = false;
  // What the dictionary says is gathered from here on.
  facts_ = DictionaryFacts{};
}

bool RepairScanner::MayBeInHexString(const uint8_t* keyword) const {
  // Most often "endobj" follows a line end after a byte that no hexadecimal string holds.
  if (keyword - cursor_.First() >= 2 && IsHexOrBlank(keyword[-1]) && !IsHexOrBlank(keyword[-2])) {
    return keyword[-2] == '<';
  }
  const uint8_t* const first =
      keyword - cursor_.First() > static_cast<ptrdiff_t>(ByteCursor::kKeep) ? keyword - ByteCursor::kKeep : cursor_.First();
  const uint8_t* at = keyword;
  while (at > first && IsHexOrBlank(at[-1])) --at;
  return at == first || at[-1] == '<';
}

void RepairScanner::EndObject() {
  if (context_ != Context::Object) return;
  context_ = Context::None;
  selection_ = kOutside;
  // An object passed over has no facts (see Reread); most others say nothing the scan keeps.
  if (!deferred_ && facts_.type != TypeName::None) KeepObjectFacts();
}

void RepairScanner::Mark(ObjectMark mark) {
  if (marked_.size() >= compactMarkedAt_) {
    std::erase_if(marked_, [this](const MarkedObject& object) { return !Counts(object); });
    compactMarkedAt_ = std::max<size_t>(1024, 2 * marked_.size());
  }
  marked_.push_back({objectStart_, objectNumber_, mark});
}

void RepairScanner::KeepObjectFacts() {
  switch (facts_.type) {
    case TypeName::Catalog: Mark(kMarkCatalog); break;
    case TypeName::ObjectStream: Mark(kMarkObjectStream); break;
    case TypeName::Pages:
      if (!facts_.parent) Mark(kMarkPagesRoot);
      break;
    case TypeName::XRef:
      // A cross-reference stream's dictionary is its file's trailer.
      if (facts_.closed) KeepTrailer(facts_, objectStart_, objectNumber_);
      break;
    default: break;
  }
}

void RepairScanner::AbandonTrailer() {
  // A trailer dictionary not closed before the next structure keyword cannot be read.
  if (context_ == Context::Trailer || context_ == Context::TrailerKeyword) {
    context_ = Context::None;
  }
}

void RepairScanner::KeepTrailer(const DictionaryFacts& facts, int64_t position,
                                int32_t streamID) {
  lastReadable_ = TrailerFacts{facts, position, streamID};
  if (facts.root != -1) lastWithRoot_ = lastReadable_;
  if (facts.info != -1) lastWithInfo_ = lastReadable_;
}

void RepairScanner::SkipStreamData() {
  // The keyword's line end: CR LF or LF, also a lone CR or none, as damaged files have them.
  if (cursor_.Peek() == '\r') cursor_.Next();
  if (cursor_.Peek() == '\n') cursor_.Next();
  const int64_t dataStart = cursor_.Position();
  // An object passed over has no /Length: it would have been read again at the key.
  const int64_t length = deferred_ ? -1 : facts_.length;

  if (length >= 0 && length <= stream_.Size() - dataStart) {
    cursor_.SetPosition(dataStart + length);
    cursor_.SkipWhile([](uint8_t b) { return IsWhiteSpace(b); });
    if (cursor_.Match("endstream") && EndsWord()) return;
    cursor_.SetPosition(dataStart);
  }

  // /Length is missing, indirect or wrong: look for the keyword that ends the data (a whole
  // word: "endstreams" is not it).
  for (;;) {
    cursor_.SkipWhile([](uint8_t b) { return b != 'e'; });
    const int64_t keywordStart = cursor_.Position();
    if (cursor_.Peek() < 0) return;
    if (cursor_.Match("endstream") && EndsWord()) return;
    if (cursor_.Match("endobj") && EndsWord()) {
      cursor_.SetPosition(keywordStart);
      return;
    }
    cursor_.SetPosition(keywordStart + 1);
  }
}

TRepairScan RepairScanner::Run() {
  // Room for as many objects as the file could hold headers (one in every 8 bytes at most, in
  // practice far fewer): reserved memory that no header uses is never touched, and the table
  // is not copied as it grows. The room asks for huge pages, so the table that is used costs
  // few page faults.
  const auto room = static_cast<size_t>(std::min<int64_t>(stream_.Size() / 8 + 1, kMaxObjectNumber + 1));
  ReserveLarge(result_.Offsets, room);
  cursor_.SetPosition(0);
  for (;;) {
    if (context_ == Context::TrailerKeyword) {
      // Between "trailer" and its dictionary every token counts, as any but "<<" leaves the
      // trailer without one: the few bytes there are read one by one.
      cursor_.SkipClassesUpTo(kClasses, ByteClass::Blank);  // Regular and Blank bytes
    } else {
      selection_ = Stops();
      cursor_.SkipToStop(kDeferred, selection_,
                         [this](const uint8_t* at, uint8_t kind) {
                           return TakeStop(at, kind);
                         });
    }
    const int b = cursor_.Next();
    if (b < 0) break;
    if (kClasses[static_cast<size_t>(b)] == ByteClass::Start) {
      // Only at the start of a word: inside one ("true", "/Type" is read whole) it is none.
      if (!IsRegular(cursor_.Behind(2))) {
        OnStartByte(b);
      } else {
        cursor_.SkipWhile([](uint8_t c) { return IsRegular(c); });
      }
      continue;
    }
    switch (b) {
      case '%':
        SkipComment();
        break;
      case '(':
        SkipLiteralString();
        break;
      case '/':
        if (context_ == Context::Object && deferred_) {
          Reread();
          continue;
        }
        ReadName();
        if (InDictionary()) OnKey();
        break;
      case '<':
        if (cursor_.Match("<")) {
          OnDictionaryOpen(cursor_.Position() - 2);
        } else {
          SkipHexString();
        }
        break;
      case '>':
        if (cursor_.Match(">")) OnDictionaryClose();
        break;
      default:
        break;  // brackets, braces and a stray ")"
    }
    // Any token but "<<" after "trailer" leaves it without a dictionary.
    if (context_ == Context::TrailerKeyword && b != '<') context_ = Context::None;
  }
  EndObject();
  AbandonTrailer();
  // The table ends at the highest number found: every header's entry holds its offset.
  size_t tableSize = result_.Offsets.size();
  while (tableSize > 0 && result_.Offsets[tableSize - 1] == -1) --tableSize;
  result_.Offsets.resize(tableSize);
  result_.LastHeaderStart = result_.HeadersFound > 0 ? objectStart_ : -1;

  const TrailerFacts& trailer = lastWithRoot_.position != -1 ? lastWithRoot_ : lastReadable_;
  result_.RootID = trailer.facts.root;
  result_.InfoID = trailer.facts.info != -1 ? trailer.facts.info : lastWithInfo_.facts.info;
  result_.EncryptID = trailer.facts.encryptID;
  result_.Encrypted = trailer.facts.encrypted;
  result_.TrailerPosition = trailer.position;
  result_.TrailerStreamID = trailer.streamID;

  // The marks belong to the definitions that won, so a catalog replaced by an object of
  // another kind is no catalog any more. The last in the file is taken; object streams are
  // listed in file order, each number once (only its last header counts).
  for (const MarkedObject& object : marked_) {
    if (!Counts(object)) continue;
    switch (object.mark) {
      case kMarkCatalog: result_.CatalogID = object.number; break;
      case kMarkPagesRoot: result_.PagesRootID = object.number; break;
      case kMarkObjectStream: result_.ObjectStreams.push_back(object.number); break;
    }
  }
  stream_.SetPosition(stream_.Size());
  return std::move(result_);
}

}  // namespace

TRepairScan RepairScan(TStream& stream) { return RepairScanner(stream).Run(); }

}  // namespace folioscope
