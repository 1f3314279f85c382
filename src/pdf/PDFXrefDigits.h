// The offset field of a classic cross-reference entry: ten ASCII digits, added up without a
// loop over the bytes, since every entry of every table goes through here. Private to the
// analyzer's files.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace folioscope {

// The value of the ten bytes at `text` when all of them are ASCII digits, -1 otherwise. The
// first eight are tested and added up at once as one 64-bit word (pairs, then fours, then
// eights). Reads ten bytes.
inline int64_t TenDigitsByWords(const char* text) {
  uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  // A digit byte is 0x30 to 0x39: its high half is 3, and stays 3 when 6 is added.
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
  constexpr uint64_t kZeros = 0x3030303030303030u;
  if ((word & kHigh) != kZeros || ((word + 0x0606060606060606u) & kHigh) != kZeros) return -1;
  const unsigned ninth = static_cast<unsigned char>(text[8]) - unsigned{'0'};
  const unsigned tenth = static_cast<unsigned char>(text[9]) - unsigned{'0'};
  if (ninth > 9 || tenth > 9) return -1;
  // The first byte in memory is the lowest of the word and the most significant digit.
  word -= kZeros;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFu;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFu;
  word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFu;
  return static_cast<int64_t>(word) * 100 + ninth * 10 + tenth;
}

// The same value, and -1 in the same cases, as TenDigitsByWords. Reads sixteen bytes (an
// entry is at least nineteen): where the processor has 16-byte vectors, all ten are tested in
// one comparison and added up in pairs and fours by two multiply-adds of 16-bit lanes.
inline int64_t TenDigits(const char* text) {
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  // A byte below '0' wraps to 0xD0 or more, one above '9' is 10 or more: either is left above
  // zero by an unsigned saturating subtraction of 9, and a digit is left at zero.
  const __m128i over = _mm_subs_epu8(digits, _mm_set1_epi8(9));
  const int digitMask = _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128()));
  if ((digitMask & 0x3FF) != 0x3FF) return -1;
  // Digits 0 to 7 and 8 to 15 as 16-bit lanes; pairs (digits 8 and 9 alone of the second
  // half), then fours of the first eight.
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairs =
      _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10));
  const __m128i lastPair =
      _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_set_epi16(0, 0, 0, 0, 0, 0, 1, 10));
  const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs, lastPair),
                                       _mm_set_epi16(0, 0, 0, 1, 1, 100, 1, 100));
  const uint64_t firstEight = static_cast<uint64_t>(_mm_cvtsi128_si64(fours));
  const uint64_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(fours, 8)));
  return static_cast<int64_t>((firstEight & 0xFFFFFFFFu) * 1000000 + (firstEight >> 32) * 100 +
                              last);
#else
  return TenDigitsByWords(text);
#endif
}

}  // namespace folioscope
