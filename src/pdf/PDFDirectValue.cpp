// The direct value reader: a small lexer over the stream and an explicit stack of the arrays
// and dictionaries still open, so that no nesting depth can exhaust the call stack.
#include "pdf/PDFDirectValue.h"

#include <array>

#include "base/ByteClass.h"

namespace folioscope {

namespace {

int HexDigit(int b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return -1;
}

// The nesting both readings of a value keep: what each container still open is, and whether a
// dictionary's key waits for its value (a key is a name, never the start of a reference).
template <size_t kDepth>
class TNesting {
 public:
  bool AwaitsKey() const {
    return depth_ > 0 && marks_[depth_ - 1].dictionary && !marks_[depth_ - 1].hasKey;
  }
  // An array or a dictionary opens; false where none may (too deep, or where a key is due).
  bool Open(bool dictionary) {
    if (depth_ == kDepth || AwaitsKey()) return false;
    marks_[depth_++] = {dictionary, false};
    return true;
  }
  // The innermost container closes; false when none is open, it is of the other kind, or its
  // last key has no value.
  bool Close(bool dictionary) {
    if (depth_ == 0 || marks_[depth_ - 1].dictionary != dictionary || marks_[depth_ - 1].hasKey) {
      return false;
    }
    --depth_;
    return true;
  }
  // The name just read is the key AwaitsKey asked for.
  void TakeKey() { marks_[depth_ - 1].hasKey = true; }
  // After a whole value (a scalar, or a container just closed): true when it was the outermost
  // one; inside a dictionary the next key is then due.
  bool ValueEnds() {
    if (depth_ == 0) return true;
    if (marks_[depth_ - 1].dictionary) marks_[depth_ - 1].hasKey = false;
    return false;
  }

 private:
  struct TMark {
    bool dictionary;
    bool hasKey;
  };
  std::array<TMark, kDepth> marks_;
  size_t depth_ = 0;
};

enum class TTokenKind { End, Error, DictOpen, DictClose, ArrayOpen, ArrayClose, Value, Keyword };

// One token. The text of a value (a name with its "/", a string's bytes, a real number's
// digits) and the word of a keyword are held by the lexer and stay valid until its next token,
// so that a token costs no allocation of its own.
struct TToken {
  TTokenKind Kind = TTokenKind::End;
  TDirectType Type = TDirectType::Null;  // of a Value
  int64_t Integer = 0;                   // Integer; Boolean as 1 or 0
  std::string_view Text;                 // Name, String, Real; a Keyword's word

  bool IsValue(TDirectType type) const { return Kind == TTokenKind::Value && Type == type; }
};

class TLexer {
 public:
  explicit TLexer(TStream& stream) : s_(stream) {}

  TToken Next() {
    TToken token;
    int b = SkipBlanks();
    switch (b) {
      case -1: token.Kind = TTokenKind::End; return token;
      case '[': token.Kind = TTokenKind::ArrayOpen; return token;
      case ']': token.Kind = TTokenKind::ArrayClose; return token;
      case '<':
        b = s_.ReadByte();
        if (b == '<') {
          token.Kind = TTokenKind::DictOpen;
          return token;
        }
        Unread(b);
        return TextOrError(token, TDirectType::String, ReadHexString());
      case '>':
        token.Kind = s_.ReadByte() == '>' ? TTokenKind::DictClose : TTokenKind::Error;
        return token;
      case '(': return TextOrError(token, TDirectType::String, ReadLiteralString());
      case '/': ReadName(); return TextOrError(token, TDirectType::Name, true);
      case ')': case '{': case '}': token.Kind = TTokenKind::Error; return token;
      default: break;
    }
    // A word: a number, a constant or a keyword. One that ends inside the bytes the stream
    // holds is read where it stands; only a real number's or a keyword's text is kept.
    s_.Seek(-1);
    const std::string_view run = s_.Buffered();
    size_t n = 1;
    while (n < run.size() && !kDirectEndsWord[static_cast<uint8_t>(run[n])]) ++n;
    if (n < run.size()) {
      s_.Skip(n);
      WordToken(token, run.substr(0, n));
      if (!token.Text.empty()) {
        text_.assign(token.Text);
        token.Text = text_;
      }
      return token;
    }
    text_.clear();
    ReadRegular();
    WordToken(token, text_);
    return token;
  }

  // Called just after a non-negative integer: when the integer's "G R" follows (G a
  // non-negative integer), consumes it and gives G; otherwise sets the stream back after the
  // first integer.
  bool ReadReferenceTail(int64_t& generation) {
    switch (QuickReferenceTail(generation)) {
      case TQuick::Yes: return true;
      case TQuick::No: return false;
      case TQuick::Unsure: break;
    }
    const int64_t back = s_.Position();
    // Most integers (in arrays of numbers above all) are followed by no second integer, which
    // the first byte after the blanks already shows: only a digit or a sign can begin one.
    const int b = SkipBlanks();
    if (IsDigit(b) || b == '+' || b == '-') {
      s_.Seek(-1);
      const TToken second = Next();
      if (second.IsValue(TDirectType::Integer) && second.Integer >= 0) {
        const int64_t number = second.Integer;
        const TToken third = Next();
        if (third.Kind == TTokenKind::Keyword && third.Text == "R") {
          generation = number;
          return true;
        }
      }
    }
    s_.SetPosition(back);
    return false;
  }

  // ReadReferenceTail in the common cases, from the bytes the stream holds without reading:
  // blanks, a second integer of digits alone, blanks and a word "R" (Yes, consumed); or a
  // first byte after the blanks that begins no integer, or a word after the second integer
  // that is not "R" (No, nothing consumed). Comments, signs, very long integers and words that
  // reach the end of the held bytes are left to the token reading (Unsure).
  enum class TQuick { Yes, No, Unsure };
  TQuick QuickReferenceTail(int64_t& generation) {
    size_t used = 0;
    switch (HeldReferenceTail(s_.Buffered(), used, generation)) {
      case THeldTail::Reference:
        s_.Skip(used);
        return TQuick::Yes;
      case THeldTail::None:
        return TQuick::No;
      case THeldTail::Unsure:
        break;
    }
    return TQuick::Unsure;
  }

  // The first byte that is neither blank nor inside a comment (consumed), or -1 at the end.
  int SkipBlanks() {
    for (;;) {
      int b = s_.ReadByte();
      while (IsPdfWhiteSpace(b)) b = s_.ReadByte();
      if (b != '%') return b;
      while (b >= 0 && b != '\r' && b != '\n') b = s_.ReadByte();
    }
  }

 private:
  TToken& TextOrError(TToken& token, TDirectType type, bool ok) {
    token.Kind = ok ? TTokenKind::Value : TTokenKind::Error;
    token.Type = type;
    token.Text = text_;
    return token;
  }

  void Unread(int b) {
    if (b >= 0) s_.Seek(-1);
  }

  // Appends regular bytes to the text up to a blank, a delimiter (not consumed) or the end.
  // The bytes the stream holds are scanned as one run, so that a word costs one append.
  void ReadRegular() {
    for (;;) {
      const std::string_view run = s_.Buffered();
      size_t n = 0;
      while (n < run.size() && !kDirectEndsWord[static_cast<uint8_t>(run[n])]) ++n;
      text_.append(run.data(), n);
      s_.Skip(n);
      if (n < run.size()) return;
      // The held bytes are used up: the next one comes through a refill, or the end.
      const int b = s_.ReadByte();
      if (b < 0) return;
      if (kDirectEndsWord[static_cast<size_t>(b)]) {
        s_.Seek(-1);
        return;
      }
      text_ += static_cast<char>(b);
    }
  }

  // After "/": the name's bytes with every #xx escape decoded in place.
  void ReadName() {
    text_.clear();
    text_ += '/';
    ReadRegular();
    if (text_.find('#') == std::string::npos) return;
    size_t out = 1;
    for (size_t i = 1; i < text_.size(); ++i, ++out) {
      if (text_[i] == '#' && i + 2 < text_.size() && HexDigit(text_[i + 1]) >= 0 &&
          HexDigit(text_[i + 2]) >= 0) {
        text_[out] = static_cast<char>(HexDigit(text_[i + 1]) * 16 + HexDigit(text_[i + 2]));
        i += 2;
      } else {
        text_[out] = text_[i];
      }
    }
    text_.resize(out);
  }

  // After "(": the bytes up to the ")" that balances it. False at the end of the stream.
  bool ReadLiteralString() {
    std::string& out = text_;
    out.clear();
    int depth = 1;
    for (;;) {
      // The bytes that mean nothing special are taken as one run.
      const std::string_view run = s_.Buffered();
      size_t n = 0;
      while (n < run.size() && !IsStringSpecial(run[n])) ++n;
      out.append(run.data(), n);
      s_.Skip(n);
      int b = s_.ReadByte();
      switch (b) {
        case -1: return false;
        case '(': ++depth; break;
        case ')':
          if (--depth == 0) return true;
          break;
        case '\r':
          // Every line end inside a string reads as one LF.
          b = s_.ReadByte();
          if (b != '\n') Unread(b);
          b = '\n';
          break;
        case '\\':
          if (!ReadEscape(out)) return false;
          continue;
        default: break;
      }
      out += static_cast<char>(b);
    }
  }

  static bool IsStringSpecial(char c) { return c == '(' || c == ')' || c == '\\' || c == '\r'; }

  // After a backslash inside a literal string. False at the end of the stream.
  bool ReadEscape(std::string& out) {
    int b = s_.ReadByte();
    switch (b) {
      case -1: return false;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case '\r':
        b = s_.ReadByte();
        if (b != '\n') Unread(b);
        return true;
      case '\n': return true;
      default: break;
    }
    if (b >= '0' && b <= '7') {
      int code = b - '0';
      for (int i = 0; i < 2; ++i) {
        const int next = s_.ReadByte();
        if (next < '0' || next > '7') {
          Unread(next);
          break;
        }
        code = code * 8 + (next - '0');
      }
      out += static_cast<char>(code & 0xFF);
      return true;
    }
    out += static_cast<char>(b);  // "\(", "\)", "\\", and a backslash before any other byte
    return true;
  }

  // After "<": hex digits up to ">", blanks ignored, an odd last digit padded with 0. False on
  // any other byte or at the end.
  bool ReadHexString() {
    text_.clear();
    int high = -1;
    for (;;) {
      const int b = s_.ReadByte();
      if (b == '>') break;
      if (IsPdfWhiteSpace(b)) continue;
      const int digit = HexDigit(b);
      if (digit < 0) return false;
      if (high < 0) {
        high = digit;
      } else {
        text_ += static_cast<char>(high * 16 + digit);
        high = -1;
      }
    }
    if (high >= 0) text_ += static_cast<char>(high * 16);
    return true;
  }

 public:
  // The token of a word: a number ([+-]digits, or a real with one "."; an integer beyond 64
  // bits is kept as a real), null, true, false, or else a keyword. The text of a real or a
  // keyword is `word`.
  static void WordToken(TToken& token, std::string_view word) {
    token.Kind = TTokenKind::Value;
    if (ParseNumber(token, word)) return;
    if (word == "null") {
      token.Type = TDirectType::Null;
    } else if (word == "true" || word == "false") {
      token.Type = TDirectType::Boolean;
      token.Integer = word == "true" ? 1 : 0;
    } else {
      token.Kind = TTokenKind::Keyword;
      token.Text = word;
    }
  }

  static bool ParseNumber(TToken& token, std::string_view word) {
    size_t i = (word[0] == '+' || word[0] == '-') ? 1 : 0;
    bool dot = false;
    bool digits = false;
    for (size_t j = i; j < word.size(); ++j) {
      if (word[j] == '.' && !dot) dot = true;
      else if (word[j] >= '0' && word[j] <= '9') digits = true;
      else return false;
    }
    if (!digits) return false;
    token.Type = TDirectType::Real;
    token.Text = word;
    if (dot) return true;
    const bool negative = word[0] == '-';
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < word.size(); ++i) {
      const uint64_t digit = static_cast<uint64_t>(word[i] - '0');
      if (magnitude > (limit - digit) / 10) return true;
      magnitude = magnitude * 10 + digit;
    }
    token.Type = TDirectType::Integer;
    token.Integer = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    token.Text = {};
    return true;
  }

 private:
  TStream& s_;
  std::string text_;
};

}  // namespace

bool THeldDirectTokens::OtherWord(std::string_view word, TDirectScalar& scalar) {
  TToken token;
  TLexer::WordToken(token, word);
  if (token.Kind != TTokenKind::Value) return false;
  scalar = TDirectScalar{token.Type, token.Integer, 0, token.Text};
  return true;
}

namespace {

// A value that stands whole in the bytes the stream holds, read there in one pass and handed
// to the sink only once it has been read through: the small, plain values that outlines and
// name trees are made of (a destination array, an action dictionary, a name tree's key) cost
// no lexer. Only what the lexer reads the same way without reading on is taken here; a
// comment, a hex string, a name with #, a literal string with a backslash or a CR, a word or
// a string that the held bytes end inside, a reference ReadReferenceTail would read token by
// token, a value of many parts, and every value ReadValue refuses are left to ReadValue, which
// then reads from the value's first byte as if this had not looked.
class THeldValue {
 public:
  explicit THeldValue(const TStream& stream) : tokens_(stream.Buffered()) {}

  // Reads one value as ReadValue does; false when ReadValue is to read it.
  bool Read(size_t limit) {
    TNesting<kMaxParts> nesting;
    size_t count = 0;
    for (;;) {
      THeldDirectTokens::TKind kind;
      TDirectScalar scalar;
      if (!tokens_.Next(kind, scalar) || ++count > limit || count > kMaxParts) return false;
      TPart& part = parts_[count - 1];
      switch (kind) {
        case THeldDirectTokens::TKind::ArrayOpen:
        case THeldDirectTokens::TKind::DictOpen:
          part.kind = TPartKind::Open;
          part.dictionary = kind == THeldDirectTokens::TKind::DictOpen;
          if (!nesting.Open(part.dictionary)) return false;
          continue;
        case THeldDirectTokens::TKind::ArrayClose:
        case THeldDirectTokens::TKind::DictClose:
          if (!nesting.Close(kind == THeldDirectTokens::TKind::DictClose)) return false;
          part.kind = TPartKind::Close;
          break;
        case THeldDirectTokens::TKind::Scalar:
          part.type = scalar.Type;
          part.integer = scalar.Integer;
          part.generation = scalar.Generation;
          part.text = scalar.Text.data();
          part.length = scalar.Text.size();
          if (nesting.AwaitsKey()) {
            if (scalar.Type != TDirectType::Name) return false;
            nesting.TakeKey();
            part.kind = TPartKind::Key;
            continue;
          }
          part.kind = TPartKind::Scalar;
          break;
      }
      if (nesting.ValueEnds()) {
        parts_used_ = count;
        return true;
      }
    }
  }

  // Hands what Read read to the sink, in the order ReadValue would.
  template <class TSink>
  void Replay(TSink& sink) const {
    for (size_t i = 0; i < parts_used_; ++i) {
      const TPart& part = parts_[i];
      switch (part.kind) {
        case TPartKind::Open: sink.Open(part.dictionary); break;
        case TPartKind::Close: sink.Close(); break;
        case TPartKind::Key: sink.Key(part.Text()); break;
        case TPartKind::Scalar: sink.Scalar(TDirectScalar{part.type, part.integer, part.generation, part.Text()}); break;
      }
    }
  }

  // The bytes of the value Read read, blanks before it included.
  size_t Used() const { return tokens_.Used(); }

 private:
  static constexpr size_t kMaxParts = 48;
  enum class TPartKind : uint8_t { Open, Close, Key, Scalar };
  // Plain fields without initializers, so that the parts not used cost nothing.
  struct TPart {
    TPartKind kind;
    bool dictionary;
    TDirectType type;
    int64_t integer;
    int64_t generation;
    const char* text;
    size_t length;

    std::string_view Text() const { return {text, length}; }
  };

  THeldDirectTokens tokens_;
  TPart parts_[kMaxParts];  // parts_used_ of them are read; the rest are never looked at
  size_t parts_used_ = 0;
};

// The reading of one value, shared by ReadDirectValue (whose sink builds the tree),
// SkipDirectValue (whose sink keeps nothing) and ReadDirectParts, so that all three accept and
// refuse exactly the same bytes and leave the stream at the same place. The sink receives
// Open(dictionary), Close(), Key(name) and Scalar(value) in file order.
template <class TSink>
bool ReadValue(TStream& stream, TSink& sink, size_t limit) {
  if (THeldValue held(stream); held.Read(limit)) {
    held.Replay(sink);
    stream.Skip(held.Used());
    return true;
  }
  TLexer lexer(stream);
  TNesting<kDirectValueDepth> nesting;
  size_t count = 0;
  for (;;) {
    const TToken token = lexer.Next();
    if (++count > limit) return false;
    switch (token.Kind) {
      case TTokenKind::End:
      case TTokenKind::Error:
      case TTokenKind::Keyword:
        return false;
      case TTokenKind::ArrayOpen:
      case TTokenKind::DictOpen:
        if (!nesting.Open(token.Kind == TTokenKind::DictOpen)) return false;
        sink.Open(token.Kind == TTokenKind::DictOpen);
        continue;
      case TTokenKind::ArrayClose:
      case TTokenKind::DictClose:
        if (!nesting.Close(token.Kind == TTokenKind::DictClose)) return false;
        sink.Close();
        break;
      case TTokenKind::Value: {
        if (nesting.AwaitsKey()) {
          if (!token.IsValue(TDirectType::Name)) return false;
          nesting.TakeKey();
          sink.Key(token.Text);
          continue;
        }
        TDirectScalar scalar{token.Type, token.Integer, 0, token.Text};
        if (token.IsValue(TDirectType::Integer) && token.Integer >= 0 &&
            lexer.ReadReferenceTail(scalar.Generation)) {
          scalar.Type = TDirectType::Reference;
        }
        sink.Scalar(scalar);
        break;
      }
    }
    if (nesting.ValueEnds()) return true;
  }
}

// The sink of ReadDirectValue: the tree, with the containers still open on a stack of their
// own. The root is set only when the whole value has been read.
class TTreeBuilder {
 public:
  explicit TTreeBuilder(TDirectValue& root) : root_(root) {}

  void Open(bool dictionary) {
    open_.emplace_back();
    open_.back().Value.Type = dictionary ? TDirectType::Dictionary : TDirectType::Array;
  }
  void Close() {
    TDirectValue done = std::move(open_.back().Value);
    open_.pop_back();
    Place(std::move(done));
  }
  void Key(std::string_view name) { open_.back().Key.assign(name); }
  void Scalar(const TDirectScalar& scalar) {
    TDirectValue value;
    value.Type = scalar.Type;
    value.Integer = scalar.Integer;
    value.Generation = scalar.Generation;
    value.Text.assign(scalar.Text);
    Place(std::move(value));
  }

 private:
  // One array or dictionary still open, with a dictionary's key waiting for its value.
  struct TOpen {
    TDirectValue Value;
    std::string Key;
  };

  void Place(TDirectValue&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (TOpen& top = open_.back(); top.Value.Is(TDirectType::Array)) {
      top.Value.Items.push_back(std::move(value));
    } else {
      top.Value.Entries.push_back({std::move(top.Key), std::move(value)});
    }
  }

  TDirectValue& root_;
  std::vector<TOpen> open_;
};

// The sink of SkipDirectValue.
struct TNoSink {
  void Open(bool) {}
  void Close() {}
  void Key(std::string_view) {}
  void Scalar(const TDirectScalar&) {}
};

}  // namespace

const TDirectValue* TDirectValue::Find(std::string_view key) const {
  if (Type != TDirectType::Dictionary) return nullptr;
  for (auto it = Entries.rbegin(); it != Entries.rend(); ++it) {
    if (it->Key == key) return &it->Value;
  }
  return nullptr;
}

bool TDirectValue::FindInteger(std::string_view key, int64_t low, int64_t high,
                               int64_t& value) const {
  const TDirectValue* found = Find(key);
  if (found == nullptr || !found->Is(TDirectType::Integer) || found->Integer < low ||
      found->Integer > high) {
    return false;
  }
  value = found->Integer;
  return true;
}

bool ReadDirectValue(TStream& stream, TDirectValue& value, size_t limit) {
  TTreeBuilder builder(value);
  return ReadValue(stream, builder, limit);
}

bool ReadDirectParts(TStream& stream, TDirectPartsReader& parts, size_t limit) {
  return ReadValue(stream, parts, limit);
}

namespace {

// The container reading of ReadDirectEntries and ReadDirectItems.
bool ReadContainer(TStream& stream, bool dictionary, const TDirectEntryReader& readValue,
                   size_t limit) {
  TLexer lexer(stream);
  const TTokenKind open = dictionary ? TTokenKind::DictOpen : TTokenKind::ArrayOpen;
  const TTokenKind close = dictionary ? TTokenKind::DictClose : TTokenKind::ArrayClose;
  if (lexer.Next().Kind != open) return false;
  for (size_t count = 0; count <= limit; ++count) {
    const int64_t start = stream.Position();
    std::string_view key;  // held by the lexer, which reads nothing while the value is read
    if (dictionary) {
      const TToken token = lexer.Next();
      if (token.Kind == close) return true;
      if (count == limit || !token.IsValue(TDirectType::Name)) return false;
      key = token.Text;
    } else {
      // An item's first token belongs to its value; only the closing "]" is read here, which
      // its first byte shows: where the stream holds it, that byte is looked at in place.
      const std::string_view held = stream.Buffered();
      size_t blanks = 0;
      while (blanks < held.size() && kDirectWhiteSpace[static_cast<uint8_t>(held[blanks])]) ++blanks;
      if (blanks < held.size() && held[blanks] != '%') {
        if (held[blanks] == ']') {
          stream.Skip(blanks + 1);
          return true;
        }
        if (count == limit) return false;
      } else {
        if (lexer.SkipBlanks() == ']') return true;
        if (count == limit) return false;
        stream.SetPosition(start);
      }
    }
    if (!readValue(key, stream)) return false;
  }
  return false;
}

}  // namespace

bool ReadDirectEntries(TStream& stream, const TDirectEntryReader& readValue, size_t limit) {
  return ReadContainer(stream, true, readValue, limit);
}

bool ReadDirectItems(TStream& stream, const TDirectEntryReader& readValue, size_t limit) {
  return ReadContainer(stream, false, readValue, limit);
}

bool SkipDirectValue(TStream& stream) {
  TNoSink nothing;
  return ReadValue(stream, nothing, kDirectValueLimit);
}

// One entry's place, through the entry-at-a-time reading.
bool FindDirectEntry(TStream& stream, std::string_view key, int64_t& start, int64_t& end) {
  bool found = false;
  const bool whole = ReadDirectEntries(stream, [&](std::string_view name, TStream& at) {
    const int64_t valueStart = at.Position();
    if (!SkipDirectValue(at)) return false;
    if (name == key) {
      start = valueStart;
      end = at.Position();
      found = true;
    }
    return true;
  });
  return whole && found;
}

}  // namespace folioscope
