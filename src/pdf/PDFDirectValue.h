// A reader of one direct PDF value (null, boolean, number, name, string, array, dictionary, or
// a reference N G R) into a small tree, for the dictionaries the modern reading needs whole:
// cross-reference and object stream dictionaries, stream filters and their parameters, the
// encryption dictionary. The classic scanner's rules are not used here: blanks are every PDF
// white-space byte (NUL, TAB, LF, FF, CR, space), comments are skipped, literal strings count
// their parentheses, and names have their #xx escapes decoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteClass.h"
#include "base/Stream.h"

namespace folioscope {

enum class TDirectType { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Reference };

struct TDirectEntry;

struct TDirectValue {
  TDirectType Type = TDirectType::Null;
  // Integer: the value. Boolean: 1 or 0. Reference: the object number.
  int64_t Integer = 0;
  // Reference: the generation number.
  int64_t Generation = 0;
  // Name: "/" and the decoded name ("/FlateDecode"), as the token scanner writes keys.
  // String: the string's bytes (escapes and hex digits decoded). Real: the number's text.
  std::string Text;
  // Array: the items in order.
  std::vector<TDirectValue> Items;
  // Dictionary: the entries in file order.
  std::vector<TDirectEntry> Entries;

  bool Is(TDirectType type) const { return Type == type; }
  // The value of `key` ("/Root") in a dictionary; the last one when the key is repeated; null
  // when absent or when this is no dictionary.
  const TDirectValue* Find(std::string_view key) const;
  // The dictionary's integer value of `key` in [low, high] into `value`; false (value left
  // alone) when absent, not an integer, or out of range.
  bool FindInteger(std::string_view key, int64_t low, int64_t high, int64_t& value) const;
  // True when the value is the name `name` ("/XRef").
  bool IsName(std::string_view name) const { return Type == TDirectType::Name && Text == name; }
};

// One entry of a dictionary. (A struct of its own, not a std::pair: a pair of an incomplete
// type inside TDirectValue does not compile everywhere.)
struct TDirectEntry {
  std::string Key;  // "/" and the decoded name
  TDirectValue Value;
};

// At most this many values (each item, key and value counts) are read into one tree, so that a
// hostile dictionary cannot make the tree many times larger than the file.
inline constexpr size_t kDirectValueLimit = 1u << 20;
// Arrays and dictionaries nest at most this deep, so that whoever walks or destroys a tree by
// recursion stays within a small stack.
inline constexpr size_t kDirectValueDepth = 256;

// Reads one direct value from the stream's position (blanks and comments before it skipped).
// True with the stream just after the value's last byte (a name or number's ending delimiter
// is not consumed). False on a syntax error, at the end of the stream, or after `limit` values;
// the position is then somewhere inside the value and `value` is unspecified. Deeper nesting than kDirectValueDepth also gives false. Never raises.
bool ReadDirectValue(TStream& stream, TDirectValue& value, size_t limit = kDirectValueLimit);

// One value that is neither an array nor a dictionary, as ReadDirectParts hands it out: the
// fields TDirectValue would hold, the text valid during the call only.
struct TDirectScalar {
  TDirectType Type = TDirectType::Null;
  int64_t Integer = 0;
  int64_t Generation = 0;
  std::string_view Text;
};

// The bytes that end a name, a number or a keyword, and the six white-space bytes, as tables:
// the readers of direct values test every byte of every word against them.
inline constexpr std::array<bool, 256> kDirectEndsWord = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = IsPdfWhiteSpace(b) || IsPdfDelimiter(b);
  return table;
}();
// The bytes a name's scan stops at (its end, or a # escape) and a literal string's scan stops
// at (parentheses, a backslash, a carriage return).
inline constexpr std::array<bool, 256> kDirectNameStops = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = IsPdfWhiteSpace(b) || IsPdfDelimiter(b) || b == '#';
  return table;
}();
inline constexpr std::array<bool, 256> kDirectStringStops = [] {
  std::array<bool, 256> table{};
  for (const char c : {'(', ')', '\\', '\r'}) table[static_cast<uint8_t>(c)] = true;
  return table;
}();
inline constexpr std::array<bool, 256> kDirectWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = IsPdfWhiteSpace(b);
  return table;
}();

// What the bytes of `run` say of a reference's tail ("G R" after the object number): they hold
// it (blanks, a generation of digits alone, blanks and a word "R"; `used` and `generation` are
// then set), they hold something else (a first byte after the blanks that begins no integer, or
// a word after the integer that is not "R"), or they cannot tell (comments, signs, very long
// integers, words that reach the end of the bytes), which the token reading then decides.
enum class THeldTail { Reference, None, Unsure };
inline THeldTail HeldReferenceTail(std::string_view run, size_t& used, int64_t& generation) {
  auto blanks = [&run](size_t i) {
    while (i < run.size() && kDirectWhiteSpace[static_cast<uint8_t>(run[i])]) ++i;
    return i;
  };
  const size_t first = blanks(0);
  if (first >= run.size() || run[first] == '%') return THeldTail::Unsure;
  if (!IsDigit(run[first])) {
    return run[first] == '+' || run[first] == '-' ? THeldTail::Unsure : THeldTail::None;
  }
  size_t end = first;
  int64_t number = 0;
  for (; end < run.size() && IsDigit(run[end]) && end - first < 18; ++end) {
    number = number * 10 + (run[end] - '0');
  }
  if (end >= run.size() || !kDirectEndsWord[static_cast<uint8_t>(run[end])]) return THeldTail::Unsure;
  const size_t third = blanks(end);
  if (third + 1 >= run.size() || run[third] == '%') return THeldTail::Unsure;
  if (run[third] != 'R' || !kDirectEndsWord[static_cast<uint8_t>(run[third + 1])]) {
    return THeldTail::None;
  }
  used = third + 1;
  generation = number;
  return THeldTail::Reference;
}

// The tokens of direct values cut out of bytes a stream holds (TStream::Buffered), each as
// ReadDirectValue reads it, for readers that take small values in one pass where they stand
// whole: "[", "]", "<<", ">>", and every other value as a scalar (a reference N G R as one).
// Next gives up wherever ReadDirectValue would read past these bytes or read otherwise: a
// comment, a hexadecimal string, a name with #, a literal string with a backslash or a CR, a
// keyword, a word or a string that the bytes end inside, a reference's tail that only the
// token reading can tell. The reader then reads the value from its first byte with
// ReadDirectValue or ReadDirectParts, as if this had not looked.
class THeldDirectTokens {
 public:
  enum class TKind : uint8_t { ArrayOpen, ArrayClose, DictOpen, DictClose, Scalar };

  explicit THeldDirectTokens(std::string_view held) : held_(held) {}

  // The next token (a scalar's text points into the held bytes); false when these bytes
  // cannot tell it, the place then unspecified. Inline: its readers take every token of
  // their values through it.
  [[gnu::always_inline]] bool Next(TKind& kind, TDirectScalar& scalar) {
    return Cut<true>(kind, scalar);
  }
  // Next for a reader that passes over values: integers are not joined into references, so
  // that the "R" of one gives up as every keyword does, and the token reading decides.
  [[gnu::always_inline]] bool NextPassing(TKind& kind, TDirectScalar& scalar) {
    return Cut<false>(kind, scalar);
  }
  // The bytes of the tokens given so far, blanks before them included.
  size_t Used() const { return at_; }

 private:
  template <bool kReferences>
  [[gnu::always_inline]] bool Cut(TKind& kind, TDirectScalar& scalar) {
    const char* const bytes = held_.data();
    const size_t size = held_.size();
    size_t i = at_;
    while (i < size && kDirectWhiteSpace[static_cast<uint8_t>(bytes[i])]) ++i;
    if (i >= size) return false;
    const char first = bytes[i];
    size_t end = i + 1;
    // The bytes that begin most tokens of small values come first: names, then integers.
    if (first == '/') {
      // A name; one with a # escape is the lexer's to decode.
      while (end < size && !kDirectNameStops[static_cast<uint8_t>(bytes[end])]) ++end;
      if (end >= size || bytes[end] == '#') return false;
      kind = TKind::Scalar;
      scalar = TDirectScalar{TDirectType::Name, 0, 0, std::string_view(bytes + i, end - i)};
    } else if (IsDigit(first)) {
      // Digits alone, too few to overflow, are the integer the lexer gives (and a reference
      // when "G R" follows); any other word is read as the lexer reads it.
      uint64_t value = static_cast<uint64_t>(first - '0');
      while (end < size && IsDigit(bytes[end])) value = value * 10 + static_cast<uint64_t>(bytes[end++] - '0');
      if (end >= size) return false;
      if (kDirectEndsWord[static_cast<uint8_t>(bytes[end])] && end - i <= 18) {
        kind = TKind::Scalar;
        scalar = TDirectScalar{TDirectType::Integer, static_cast<int64_t>(value), 0, {}};
        if (kReferences && !ReferenceTail(end, scalar)) return false;
      } else if (!Word(i, end, kReferences, kind, scalar)) {
        return false;
      }
    } else {
      switch (first) {
        case '%': return false;
        case '[': kind = TKind::ArrayOpen; break;
        case ']': kind = TKind::ArrayClose; break;
        case '<':
        case '>':
          if (end >= size || bytes[end] != first) return false;
          kind = first == '<' ? TKind::DictOpen : TKind::DictClose;
          ++end;
          break;
        case '(': {
          // The bytes up to the ")" that balances the "(", taken as they are.
          int depth = 1;
          for (;; ++end) {
            while (end < size && !kDirectStringStops[static_cast<uint8_t>(bytes[end])]) ++end;
            if (end >= size) return false;
            const char c = bytes[end];
            if (c == '\\' || c == '\r') return false;
            if (c == '(') {
              ++depth;
            } else if (--depth == 0) {
              break;
            }
          }
          kind = TKind::Scalar;
          scalar = TDirectScalar{TDirectType::String, 0, 0, std::string_view(bytes + i + 1, end - i - 1)};
          ++end;
          break;
        }
        case ')': case '{': case '}': return false;
        default:
          if (!Word(i, end, kReferences, kind, scalar)) return false;
          break;
      }
    }
    at_ = end;
    return true;
  }
  // A word that is not digits alone, as the lexer reads it (a number, null, true, false);
  // false for a keyword.
  static bool OtherWord(std::string_view word, TDirectScalar& scalar);
  // The word from `start`, whose first bytes up to `end` are taken already: it must end inside
  // the held bytes; `end` is left after it. A non-negative integer may be a reference.
  bool Word(size_t start, size_t& end, bool references, TKind& kind, TDirectScalar& scalar) const {
    while (end < held_.size() && !kDirectEndsWord[static_cast<uint8_t>(held_[end])]) ++end;
    if (end >= held_.size()) return false;
    std::string_view word = held_.substr(start, end - start);
    bool digits = true;
    for (const char c : word) digits = digits && IsDigit(c);
    kind = TKind::Scalar;
    if (digits && word.size() <= 18) {
      uint64_t value = 0;
      for (const char c : word) value = value * 10 + static_cast<uint64_t>(c - '0');
      scalar = TDirectScalar{TDirectType::Integer, static_cast<int64_t>(value), 0, {}};
    } else if (word == "null") {
      scalar = TDirectScalar{TDirectType::Null, 0, 0, {}};
      return true;
    } else if (!OtherWord(word, scalar)) {
      return false;
    }
    return !references || ReferenceTail(end, scalar);
  }
  // After a non-negative integer ending at `end`: when "G R" follows, the scalar becomes the
  // reference and `end` moves past it. False when only the token reading can tell.
  bool ReferenceTail(size_t& end, TDirectScalar& scalar) const {
    if (scalar.Type != TDirectType::Integer || scalar.Integer < 0) return true;
    size_t used = 0;
    switch (HeldReferenceTail(held_.substr(end), used, scalar.Generation)) {
      case THeldTail::Reference:
        scalar.Type = TDirectType::Reference;
        end += used;
        return true;
      case THeldTail::None:
        return true;
      case THeldTail::Unsure:
        return false;
    }
    return false;
  }

  std::string_view held_;
  size_t at_ = 0;
};

// Receives the parts of one direct value in file order, for a reader that needs a few of them
// and no tree: "[" or "<<" opening (Open), their closing (Close), each dictionary key, and
// every other value (a reference N G R as one).
class TDirectPartsReader {
 public:
  virtual ~TDirectPartsReader() = default;
  virtual void Open(bool dictionary) = 0;
  virtual void Close() = 0;
  virtual void Key(std::string_view name) = 0;
  virtual void Scalar(const TDirectScalar& value) = 0;
};

// Reads one direct value as ReadDirectValue does (the same bytes accepted and refused, the
// stream left at the same place, the same limits), handing its parts to `parts` as they are
// read instead of building a tree. A value refused in the end may have handed out some parts
// first. Never raises (unless `parts` does).
bool ReadDirectParts(TStream& stream, TDirectPartsReader& parts, size_t limit = kDirectValueLimit);

// Reads the dictionary (or the array) at the stream's position one entry (one item) at a time,
// so that a long one never stands in memory whole: `readValue` is called with the key of each
// entry ("/Kids"; empty for an array item) and the stream at its value, and reads the value
// itself (with ReadDirectValue, SkipDirectValue or a nested ReadDirectEntries); it returns
// false when the value cannot be read, which ends the reading with false. True when the
// container was read through its closing delimiter; false on a syntax error, at the end of the
// stream, when the position holds no container of that kind, or after `limit` entries. Never
// raises (unless `readValue` does).
using TDirectEntryReader = std::function<bool(std::string_view key, TStream& stream)>;
bool ReadDirectEntries(TStream& stream, const TDirectEntryReader& readValue,
                       size_t limit = kDirectValueLimit);
bool ReadDirectItems(TStream& stream, const TDirectEntryReader& readValue,
                     size_t limit = kDirectValueLimit);
// Reads one value and forgets it. False as ReadDirectValue.
bool SkipDirectValue(TStream& stream);
// Called before a dictionary (blanks and comments before it skipped): where the value of its
// entry `key` stands in the stream, from just after the key to just after the value, for a
// value that is read again later from its own bytes; the last entry decides when the key is
// repeated. False when the dictionary cannot be read whole or has no such entry; the position
// is then somewhere inside it. Never raises.
bool FindDirectEntry(TStream& stream, std::string_view key, int64_t& start, int64_t& end);

}  // namespace folioscope
