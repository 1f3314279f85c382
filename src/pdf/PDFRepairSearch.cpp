// Each byte's kind is looked up by its two halves: one table for the low four bits, one for the
// high four, and the kind is what both agree on. Sixteen-entry tables are what a vector shuffle
// looks up 32 bytes at once, so the search and its byte-at-a-time twin read the same tables.
#include "pdf/PDFRepairSearch.h"

#include <array>
#include <cstddef>

#include "base/ByteClass.h"

// FOLIOSCOPE_REPAIR_SEARCH_BYTES builds the byte-at-a-time search alone, as processors without
// AVX2 run it (for measuring that path).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(FOLIOSCOPE_REPAIR_SEARCH_BYTES)
#include <immintrin.h>
#define FOLIOSCOPE_REPAIR_SEARCH_AVX2 1
#endif

namespace folioscope {

namespace {

using TNibbleTable = std::array<uint8_t, 16>;

// The kinds of stop by the byte's low and high four bits. "%" 0x25, "(" 0x28, "/" 0x2F,
// "<" 0x3C, ">" 0x3E, "e" 0x65, "o" 0x6F, "s" 0x73, "t" 0x74, "x" 0x78: every row of the high
// table meets the low table's entry only at the bytes of its kinds.
constexpr TNibbleTable MakeStopLow() {
  TNibbleTable t{};
  t[0x3] = kStopStream;
  t[0x4] = kStopTrailerOrXref;
  t[0x5] = kStopCommentOrString | kStopEndobj;
  t[0x8] = kStopCommentOrString | kStopTrailerOrXref;
  t[0xC] = kStopOpen;
  t[0xE] = kStopClose;
  t[0xF] = kStopName | kStopObj;
  return t;
}
constexpr TNibbleTable MakeStopHigh() {
  TNibbleTable t{};
  t[0x2] = kStopCommentOrString | kStopName;
  t[0x3] = kStopOpen | kStopClose;
  t[0x6] = kStopObj | kStopEndobj;
  t[0x7] = kStopTrailerOrXref | kStopStream;
  return t;
}

// What the scan asks of a stop's neighbours: whether a word begins after the byte before it
// (the six white-space bytes and the delimiters but "/"), and whether the byte after a "/"
// can begin a key. One bit per row of high bits for the first: 0x0_ (NUL, tab, line feed, form
// feed, carriage return), 0x2_ (space, "%", "(", ")"), 0x3_ ("<", ">"), 0x5_ and 0x7_ ("[",
// "]", "{", "}"); two for the second: 0x4_ ("E", "I", "L") and 0x5_ ("P", "R", "T").
constexpr uint8_t kRow0 = 1, kRow2 = 2, kRow3 = 4, kRow57 = 8, kBoundaryBits = 0x0F;
constexpr uint8_t kKeyRow4 = 0x10, kKeyRow5 = 0x20, kKeyBits = 0x30;
constexpr TNibbleTable MakeNeighbourLow() {
  TNibbleTable t{};
  t[0x0] = kRow0 | kRow2 | kKeyRow5;
  t[0x2] = kKeyRow5;
  t[0x4] = kKeyRow5;
  t[0x5] = kRow2 | kKeyRow4;
  t[0x8] = kRow2;
  t[0x9] = kRow0 | kRow2 | kKeyRow4;
  t[0xA] = kRow0;
  t[0xB] = kRow57;
  t[0xC] = kRow0 | kRow3 | kKeyRow4;
  t[0xD] = kRow0 | kRow57;
  t[0xE] = kRow3;
  return t;
}
constexpr TNibbleTable MakeNeighbourHigh() {
  TNibbleTable t{};
  t[0x0] = kRow0;
  t[0x2] = kRow2;
  t[0x3] = kRow3;
  t[0x4] = kKeyRow4;
  t[0x5] = kRow57 | kKeyRow5;
  t[0x7] = kRow57;
  return t;
}

// The second letter of a key by the low four bits of its initial: "P" 0x50, "R" 0x52, "T"
// 0x54, "E" 0x45, "I" 0x49, "L" 0x4C differ there. Only read where the initial is one.
constexpr TNibbleTable MakeKeySecondLetters() {
  TNibbleTable t{};
  for (const int initial : {'T', 'R', 'I', 'P', 'E', 'L'}) {
    t[static_cast<size_t>(initial & 0x0F)] = RepairKeySecondLetter(initial);
  }
  return t;
}

constexpr TNibbleTable kStopLow = MakeStopLow();
constexpr TNibbleTable kStopHigh = MakeStopHigh();
constexpr TNibbleTable kNeighbourLow = MakeNeighbourLow();
constexpr TNibbleTable kNeighbourHigh = MakeNeighbourHigh();
constexpr TNibbleTable kKeySecondLetters = MakeKeySecondLetters();

constexpr uint8_t Lookup(const TNibbleTable& low, const TNibbleTable& high, int b) {
  return low[static_cast<size_t>(b & 0x0F)] & high[static_cast<size_t>(b >> 4)];
}

// The tables give what the header says, byte for byte.
constexpr bool TablesAgree() {
  for (int b = 0; b < 256; ++b) {
    const uint8_t neighbour = Lookup(kNeighbourLow, kNeighbourHigh, b);
    if (Lookup(kStopLow, kStopHigh, b) != RepairStopKindOf(b)) return false;
    if (((neighbour & kBoundaryBits) != 0) != IsRepairWordBoundary(b)) return false;
    if (((neighbour & kKeyBits) != 0) != IsRepairKeyInitial(b)) return false;
    if (IsRepairKeyInitial(b) && kKeySecondLetters[static_cast<size_t>(b & 0x0F)] != RepairKeySecondLetter(b)) {
      return false;
    }
  }
  return true;
}
static_assert(TablesAgree());

constexpr std::array<uint8_t, 256> kNeighbours = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = Lookup(kNeighbourLow, kNeighbourHigh, b);
  return t;
}();

#ifdef FOLIOSCOPE_REPAIR_SEARCH_AVX2

// Asked once, when the program starts, so that no search pays for the question.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

#define FOLIOSCOPE_AVX2 __attribute__((target("avx2"), always_inline)) inline

FOLIOSCOPE_AVX2 __m256i LoadTable(const TNibbleTable& table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

// The low and the high four bits of each of 32 bytes.
struct TNibbles {
  __m256i low;
  __m256i high;
};
FOLIOSCOPE_AVX2 TNibbles NibblesAvx2(__m256i bytes) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  return {_mm256_and_si256(bytes, nibble), _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)};
}

// What the tables `low` and `high` (already loaded) give each of 32 bytes.
FOLIOSCOPE_AVX2 __m256i LookupAvx2(const TNibbles& nibbles, __m256i low, __m256i high) {
  return _mm256_and_si256(_mm256_shuffle_epi8(low, nibbles.low), _mm256_shuffle_epi8(high, nibbles.high));
}

// The tables as loaded, the stops' low table already narrowed to the selection.
struct TTablesAvx2 {
  __m256i stopLow;
  __m256i stopHigh;
  __m256i neighbourLow;
  __m256i neighbourHigh;
  __m256i keySecond;
};

// The stops among the 32 bytes at `at`, as FindRepairStops gives them; at[-1], at[32] and
// at[33] are readable.
FOLIOSCOPE_AVX2 uint32_t StopsAvx2(const uint8_t* at, const TTablesAvx2& t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
  // Inside a word the letters are no stops, and a name is none unless the first two letters
  // of a key follow its "/".
  const __m256i inside = _mm256_cmpeq_epi8(
      _mm256_and_si256(LookupAvx2(NibblesAvx2(before), t.neighbourLow, t.neighbourHigh),
                       _mm256_set1_epi8(kBoundaryBits)),
      zero);
  const TNibbles afterNibbles = NibblesAvx2(after);
  const __m256i noInitial = _mm256_cmpeq_epi8(
      _mm256_and_si256(LookupAvx2(afterNibbles, t.neighbourLow, t.neighbourHigh), _mm256_set1_epi8(kKeyBits)),
      zero);
  const __m256i keyPair = _mm256_andnot_si256(
      noInitial, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(t.keySecond, afterNibbles.low), second));
  const __m256i dropped = _mm256_or_si256(_mm256_and_si256(inside, _mm256_set1_epi8(kStopLetters)),
                                          _mm256_andnot_si256(keyPair, _mm256_set1_epi8(kStopName)));
  const __m256i hits = _mm256_andnot_si256(dropped, LookupAvx2(NibblesAvx2(bytes), t.stopLow, t.stopHigh));
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hits, zero)));
}

__attribute__((target("avx2"))) void FindStopsAvx2(const uint8_t* at, uint8_t select, uint64_t* stops,
                                                   size_t blocks) {
  const TTablesAvx2 tables{
      _mm256_and_si256(LoadTable(kStopLow), _mm256_set1_epi8(static_cast<char>(select))),
      LoadTable(kStopHigh), LoadTable(kNeighbourLow), LoadTable(kNeighbourHigh), LoadTable(kKeySecondLetters)};
  for (size_t block = 0; block < blocks; ++block, at += 64) {
    const uint64_t low = StopsAvx2(at, tables);
    const uint64_t high = StopsAvx2(at + 32, tables);
    stops[block] = low | (high << 32);
  }
}

#undef FOLIOSCOPE_AVX2

#endif

}  // namespace

uint64_t FindRepairStopsByBytes(const uint8_t* begin, const uint8_t* at, uint8_t select) {
  uint64_t stops = 0;
  for (int i = 0; i < 64; ++i) {
    uint8_t kind = kRepairStopKinds[at[i]] & select;
    if (kind == 0) continue;
    const bool wordStart = (i == 0 && at == begin) || (kNeighbours[at[i - 1]] & kBoundaryBits) != 0;
    if (!wordStart) kind &= ~kStopLetters;
    const uint8_t letter = RepairKeySecondLetter(at[i + 1]);
    if (letter == 0 || letter != at[i + 2]) kind &= ~kStopName;
    if (kind != 0) stops |= uint64_t{1} << i;
  }
  return stops;
}

void FindRepairStops(const uint8_t* begin, const uint8_t* at, uint8_t select, uint64_t* stops,
                     size_t blocks) {
#ifdef FOLIOSCOPE_REPAIR_SEARCH_AVX2
  if (kHasAvx2) {
    // The vector search reads the byte before its bytes: the first block of all is marked one
    // byte at a time.
    if (at == begin && blocks > 0) {
      *stops++ = FindRepairStopsByBytes(begin, at, select);
      at += 64;
      --blocks;
    }
    FindStopsAvx2(at, select, stops, blocks);
    return;
  }
#endif
  for (size_t block = 0; block < blocks; ++block, at += 64) {
    stops[block] = FindRepairStopsByBytes(begin, at, select);
  }
}

uint64_t FindRepairStops(const uint8_t* begin, const uint8_t* at, uint8_t select) {
  uint64_t stops = 0;
  FindRepairStops(begin, at, select, &stops, 1);
  return stops;
}

}  // namespace folioscope
