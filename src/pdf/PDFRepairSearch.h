// The repair scan's search for the bytes it has to look at. Most of a damaged file's bytes are
// nothing to the scan (numbers, names it does not read, letters inside words, table entries):
// the search marks, 64 bytes at a time, the few that may begin something, by a table lookup
// that a vector shuffle does for 32 bytes at once where the processor has one, so the scan
// passes over the rest at about the speed of a memchr.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/ByteClass.h"

namespace folioscope {

// The kinds of byte the scan may stop at, one bit each; a selection is their union.
enum TRepairStop : uint8_t {
  kStopCommentOrString = 1 << 0,  // "%" and "("
  kStopName = 1 << 1,             // "/"
  kStopOpen = 1 << 2,             // "<"
  kStopClose = 1 << 3,            // ">"
  kStopObj = 1 << 4,              // "o", the start of "obj"
  kStopEndobj = 1 << 5,           // "e", the start of "endobj"
  kStopTrailerOrXref = 1 << 6,    // "t" and "x", the starts of "trailer" and "xref"
  kStopStream = 1 << 7,           // "s", the start of "stream" and "startxref"
  // The letters count only where a word begins: after white space or a delimiter other than
  // "/" (a letter after "/" begins a name), or at the first byte of the bytes searched; and a
  // name only where the two bytes after "/" begin a key the scan reads (RepairKeySecondLetter).
  kStopLetters = kStopObj | kStopEndobj | kStopTrailerOrXref | kStopStream,
};

constexpr uint8_t RepairStopKindOf(int b) {
  switch (b) {
    case '%': case '(': return kStopCommentOrString;
    case '/': return kStopName;
    case '<': return kStopOpen;
    case '>': return kStopClose;
    case 'o': return kStopObj;
    case 'e': return kStopEndobj;
    case 't': case 'x': return kStopTrailerOrXref;
    case 's': return kStopStream;
    default: return 0;
  }
}

// Whether a word begins after byte `b`: white space or a delimiter other than "/".
constexpr bool IsRepairWordBoundary(int b) {
  return IsPdfWhiteSpace(b) || (IsPdfDelimiter(b) && b != '/');
}

// Whether a key the scan reads may begin with byte `b`: /Type, /Root, /Info, /Parent,
// /Encrypt, /Length.
constexpr bool IsRepairKeyInitial(int b) {
  return b == 'T' || b == 'R' || b == 'I' || b == 'P' || b == 'E' || b == 'L';
}

// The second letter of the key that begins with byte `b`, 0 when no key the scan reads does.
constexpr uint8_t RepairKeySecondLetter(int b) {
  switch (b) {
    case 'T': return 'y';
    case 'R': return 'o';
    case 'I': case 'E': return 'n';
    case 'P': return 'a';
    case 'L': return 'e';
    default: return 0;
  }
}

inline constexpr std::array<uint8_t, 256> kRepairStopKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (int b = 0; b < 256; ++b) kinds[static_cast<size_t>(b)] = RepairStopKindOf(b);
  return kinds;
}();

// The bytes of [at, at + 64) that have a kind of stop in `select`, bit i standing for at[i]: a
// letter only where a word begins, and a "/" only before the first two letters of a key. The
// 64 bytes and the two after them must be readable, and the byte before `at` too unless `at`
// is `begin`, where the bytes searched begin (a letter there begins a word).
uint64_t FindRepairStops(const uint8_t* begin, const uint8_t* at, uint8_t select);

// The same for `blocks` blocks of 64 bytes one after another from `at`, stops[j] for the block
// at at + 64 j: what a scan marks at once. The bytes up to two after the last block must be
// readable.
void FindRepairStops(const uint8_t* begin, const uint8_t* at, uint8_t select, uint64_t* stops,
                     size_t blocks);

// The same answer, found one byte at a time: what FindRepairStops gives on every processor.
uint64_t FindRepairStopsByBytes(const uint8_t* begin, const uint8_t* at, uint8_t select);

}  // namespace folioscope
