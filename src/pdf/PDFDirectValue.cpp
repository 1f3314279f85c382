// The direct value reader: a small lexer over the stream and an explicit stack of the arrays
// and dictionaries still open, so that no nesting depth can exhaust the call stack.
#include "pdf/PDFDirectValue.h"

#include "base/ByteClass.h"

namespace folioscope {

namespace {

int HexDigit(int b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return -1;
}

enum class TTokenKind { End, Error, DictOpen, DictClose, ArrayOpen, ArrayClose, Value, Keyword };

struct TToken {
  TTokenKind Kind = TTokenKind::End;
  TDirectValue Value;   // Value
  std::string Keyword;  // Keyword ("R", or any other bare word)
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
        return ValueOrError(token, ReadHexString(token.Value));
      case '>':
        token.Kind = s_.ReadByte() == '>' ? TTokenKind::DictClose : TTokenKind::Error;
        return token;
      case '(': return ValueOrError(token, ReadLiteralString(token.Value));
      case '/': ReadName(token.Value); token.Kind = TTokenKind::Value; return token;
      case ')': case '{': case '}': token.Kind = TTokenKind::Error; return token;
      default: break;
    }
    std::string word(1, static_cast<char>(b));
    ReadRegular(word);
    if (ParseNumber(word, token.Value) || ParseConstant(word, token.Value)) {
      token.Kind = TTokenKind::Value;
    } else {
      token.Kind = TTokenKind::Keyword;
      token.Keyword = std::move(word);
    }
    return token;
  }

 private:
  static TToken& ValueOrError(TToken& token, bool ok) {
    token.Kind = ok ? TTokenKind::Value : TTokenKind::Error;
    return token;
  }

  void Unread(int b) {
    if (b >= 0) s_.Seek(-1);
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

  // Appends regular bytes up to a blank, a delimiter (not consumed) or the end.
  void ReadRegular(std::string& word) {
    for (int b = s_.ReadByte(); b >= 0; b = s_.ReadByte()) {
      if (IsPdfWhiteSpace(b) || IsPdfDelimiter(b)) {
        Unread(b);
        return;
      }
      word += static_cast<char>(b);
    }
  }

  // After "/": the name's bytes with every #xx escape decoded in place.
  void ReadName(TDirectValue& value) {
    std::string text(1, '/');
    ReadRegular(text);
    size_t out = 1;
    for (size_t i = 1; i < text.size(); ++i, ++out) {
      if (text[i] == '#' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
          HexDigit(text[i + 2]) >= 0) {
        text[out] = static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
        i += 2;
      } else {
        text[out] = text[i];
      }
    }
    text.resize(out);
    value.Type = TDirectType::Name;
    value.Text = std::move(text);
  }

  // After "(": the bytes up to the ")" that balances it. False at the end of the stream.
  bool ReadLiteralString(TDirectValue& value) {
    value.Type = TDirectType::String;
    std::string& out = value.Text;
    int depth = 1;
    for (;;) {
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
  bool ReadHexString(TDirectValue& value) {
    value.Type = TDirectType::String;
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
        value.Text += static_cast<char>(high * 16 + digit);
        high = -1;
      }
    }
    if (high >= 0) value.Text += static_cast<char>(high * 16);
    return true;
  }

  // [+-]digits, or a real with one ".". An integer beyond 64 bits is kept as a real.
  static bool ParseNumber(const std::string& word, TDirectValue& value) {
    size_t i = (word[0] == '+' || word[0] == '-') ? 1 : 0;
    bool dot = false;
    bool digits = false;
    for (size_t j = i; j < word.size(); ++j) {
      if (word[j] == '.' && !dot) dot = true;
      else if (word[j] >= '0' && word[j] <= '9') digits = true;
      else return false;
    }
    if (!digits) return false;
    value.Text = word;
    value.Type = TDirectType::Real;
    if (dot) return true;
    const bool negative = word[0] == '-';
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < word.size(); ++i) {
      const uint64_t digit = static_cast<uint64_t>(word[i] - '0');
      if (magnitude > (limit - digit) / 10) return true;
      magnitude = magnitude * 10 + digit;
    }
    value.Type = TDirectType::Integer;
    value.Integer = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    value.Text.clear();
    return true;
  }

  static bool ParseConstant(const std::string& word, TDirectValue& value) {
    if (word == "null") {
      value.Type = TDirectType::Null;
    } else if (word == "true" || word == "false") {
      value.Type = TDirectType::Boolean;
      value.Integer = word == "true" ? 1 : 0;
    } else {
      return false;
    }
    return true;
  }

  TStream& s_;
};

// One array or dictionary still open, with a dictionary's key waiting for its value.
struct TOpen {
  TDirectValue Value;
  bool HasKey = false;
  std::string Key;
};

// After a non-negative integer: the rest of "G R" when it follows (consumed), otherwise the
// stream is set back after the integer.
bool ReadReferenceTail(TStream& stream, TLexer& lexer, int64_t& generation) {
  const int64_t back = stream.Position();
  TToken second = lexer.Next();
  if (second.Kind == TTokenKind::Value && second.Value.Is(TDirectType::Integer) &&
      second.Value.Integer >= 0) {
    const TToken third = lexer.Next();
    if (third.Kind == TTokenKind::Keyword && third.Keyword == "R") {
      generation = second.Value.Integer;
      return true;
    }
  }
  stream.SetPosition(back);
  return false;
}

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
  TLexer lexer(stream);
  std::vector<TOpen> open;
  size_t count = 0;
  for (;;) {
    TToken token = lexer.Next();
    if (++count > limit) return false;
    TDirectValue done;
    switch (token.Kind) {
      case TTokenKind::End:
      case TTokenKind::Error:
      case TTokenKind::Keyword:
        return false;
      case TTokenKind::ArrayOpen:
      case TTokenKind::DictOpen:
        if (open.size() == kDirectValueDepth) return false;
        open.emplace_back();
        open.back().Value.Type = token.Kind == TTokenKind::ArrayOpen ? TDirectType::Array
                                                                      : TDirectType::Dictionary;
        continue;
      case TTokenKind::ArrayClose:
      case TTokenKind::DictClose: {
        const TDirectType want = token.Kind == TTokenKind::ArrayClose ? TDirectType::Array
                                                                       : TDirectType::Dictionary;
        if (open.empty() || !open.back().Value.Is(want) || open.back().HasKey) return false;
        done = std::move(open.back().Value);
        open.pop_back();
        break;
      }
      case TTokenKind::Value:
        done = std::move(token.Value);
        break;
    }
    // A dictionary's key is a name and is never the start of a reference.
    const bool isKey = !open.empty() && open.back().Value.Is(TDirectType::Dictionary) &&
                       !open.back().HasKey;
    if (isKey) {
      if (!done.Is(TDirectType::Name)) return false;
      open.back().HasKey = true;
      open.back().Key = std::move(done.Text);
      continue;
    }
    if (done.Is(TDirectType::Integer) && done.Integer >= 0 &&
        ReadReferenceTail(stream, lexer, done.Generation)) {
      done.Type = TDirectType::Reference;
    }
    if (open.empty()) {
      value = std::move(done);
      return true;
    }
    TOpen& top = open.back();
    if (top.Value.Is(TDirectType::Array)) {
      top.Value.Items.push_back(std::move(done));
    } else {
      top.Value.Entries.push_back({std::move(top.Key), std::move(done)});
      top.HasKey = false;
    }
  }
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
    TToken token = lexer.Next();
    if (token.Kind == close) return true;
    if (count == limit) return false;
    std::string key;
    if (dictionary) {
      if (token.Kind != TTokenKind::Value || !token.Value.Is(TDirectType::Name)) return false;
      key = std::move(token.Value.Text);
    } else {
      stream.SetPosition(start);  // the item's first token belongs to the value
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
  TDirectValue ignored;
  return ReadDirectValue(stream, ignored);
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
