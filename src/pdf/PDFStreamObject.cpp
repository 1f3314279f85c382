// Reading one indirect stream object: header, dictionary, raw data.
#include "pdf/PDFStreamObject.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/ByteClass.h"
#include "base/SavedPosition.h"

namespace folioscope {

namespace {

// Skips white space and comments; returns the first other byte, consumed (-1 at the end).
int NextNonBlank(TStream& stream) {
  for (;;) {
    int b = stream.ReadByte();
    if (b == '%') {
      while (b != -1 && b != '\n' && b != '\r') b = stream.ReadByte();
    }
    if (b == -1 || !IsPdfWhiteSpace(b)) return b;
  }
}

// A run of decimal digits (the first one given); false when it does not fit 64 bits.
bool ReadDigits(TStream& stream, int first, int64_t& value) {
  value = 0;
  for (int b = first;; b = stream.ReadByte()) {
    if (b < '0' || b > '9') {
      if (b != -1) stream.Seek(-1);
      return true;
    }
    if (value > (INT64_MAX - (b - '0')) / 10) return false;
    value = value * 10 + (b - '0');
  }
}

bool ReadWord(TStream& stream, std::string_view word) {
  char bytes[16];
  if (stream.Read(bytes, word.size()) != word.size()) return false;
  return std::string_view(bytes, word.size()) == word;
}

// The position of the next "endstream" from the stream's position, or -1. Reads in blocks.
int64_t FindEndstream(TStream& stream) {
  constexpr std::string_view kEnd = "endstream";
  constexpr size_t kBlock = 64 * 1024;
  std::string block(kBlock + kEnd.size(), '\0');
  size_t kept = 0;  // bytes carried over from the previous block, so a word across blocks is seen
  int64_t keptStart = stream.Position();
  for (;;) {
    const size_t got = stream.Read(block.data() + kept, kBlock);
    if (got == 0) return -1;
    const std::string_view text(block.data(), kept + got);
    const size_t at = text.find(kEnd);
    if (at != std::string_view::npos) return keptStart + static_cast<int64_t>(at);
    const size_t carry = std::min(text.size(), kEnd.size() - 1);
    std::memmove(block.data(), block.data() + text.size() - carry, carry);
    keptStart += static_cast<int64_t>(text.size() - carry);
    kept = carry;
  }
}

// True when, from `position`, white space and then "endstream" follow.
bool EndstreamAt(TStream& stream, int64_t position) {
  stream.SetPosition(position);
  int b = stream.ReadByte();
  while (b != -1 && IsPdfWhiteSpace(b)) b = stream.ReadByte();
  if (b != 'e') return false;
  return ReadWord(stream, "ndstream");
}

}  // namespace

bool ReadIndirectHeader(TStream& stream, int64_t& number, int64_t& generation) {
  int b = NextNonBlank(stream);
  if (b < '0' || b > '9' || !ReadDigits(stream, b, number)) return false;
  b = NextNonBlank(stream);
  if (b < '0' || b > '9' || !ReadDigits(stream, b, generation)) return false;
  return NextNonBlank(stream) == 'o' && ReadWord(stream, "bj");
}

bool ReadStreamObject(TStream& stream, int64_t offset, const TLengthResolver& resolveLength,
                      TStreamObject& object, int64_t maxSize, bool mayRunToEnd) {
  SavedPlace guard(stream);
  if (offset < 0 || offset >= stream.Size()) return false;
  stream.SetPosition(offset);
  if (!ReadIndirectHeader(stream, object.Number, object.Generation)) return false;
  if (!ReadDirectValue(stream, object.Dictionary) ||
      !object.Dictionary.Is(TDirectType::Dictionary)) {
    return false;
  }
  if (NextNonBlank(stream) != 's' || !ReadWord(stream, "tream")) return false;
  // The keyword's line end: CR LF or LF (a lone CR is taken too, as writers have it).
  int b = stream.ReadByte();
  if (b == '\r') {
    b = stream.ReadByte();
    if (b != '\n' && b != -1) stream.Seek(-1);
  } else if (b != '\n' && b != -1) {
    stream.Seek(-1);
  }
  const int64_t start = stream.Position();

  std::optional<int64_t> length;
  if (const TDirectValue* value = object.Dictionary.Find("/Length")) length = resolveLength(*value);
  int64_t end = -1;
  if (length && *length >= 0 && *length <= stream.Size() - start &&
      EndstreamAt(stream, start + *length)) {
    end = start + *length;
  } else {
    stream.SetPosition(start);
    end = FindEndstream(stream);
    if (end < 0) {
      if (!mayRunToEnd) return false;
      // Cut short: every byte up to the file's end may be data.
      object.Cut = true;
      end = stream.Size();
    } else {
      // The line end before "endstream" belongs to neither the data nor the keyword's line.
      stream.SetPosition(std::max(start, end - 2));
      char tail[2] = {0, 0};
      const size_t got = stream.Read(tail, static_cast<size_t>(end - stream.Position()));
      if (got == 2 && tail[0] == '\r' && tail[1] == '\n') {
        end -= 2;
      } else if (got >= 1 && (tail[got - 1] == '\n' || tail[got - 1] == '\r')) {
        end -= 1;
      }
    }
  }
  if (end - start > maxSize) return false;
  object.Raw.resize(static_cast<size_t>(end - start));
  stream.SetPosition(start);
  stream.ReadBuffer(object.Raw.data(), object.Raw.size());
  return true;
}

}  // namespace folioscope
