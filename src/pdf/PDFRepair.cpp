// The repair scan: one pass over the file's bytes with a small lexer of its own. Unlike the
// analyzer's token scanner it treats every PDF white-space byte as blank and never raises,
// because it reads files that are known to be damaged. Each byte is read once, apart from the
// few bytes looked at again after a keyword, so the time is linear in the file's size.
#include "PDFRepair.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "CodePage932.h"
#include "PDFAnalyst.h"
#include "SavedPosition.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

// The PDF Reference's limits on object numbers and generations (appendix C).
constexpr int64_t kMaxObjectNumber = 8388606;
constexpr int64_t kMaxGeneration = 65535;
// Names and keywords longer than this are none the scan looks for; they are read to their end
// but not kept.
constexpr size_t kWordLimit = 16;
// Integers of more digits are no object number, generation or length the scan could use.
constexpr int kMaxDigits = 12;

enum class ByteClass : uint8_t { Regular, Blank, Delimiter };

constexpr std::array<ByteClass, 256> MakeClasses() {
  std::array<ByteClass, 256> classes{};
  // NUL, TAB, LF, FF, CR and space: the PDF Reference's white space.
  for (const int b : {0, 9, 10, 12, 13, 32}) classes[static_cast<size_t>(b)] = ByteClass::Blank;
  for (const char b : std::string_view("()<>[]{}/%")) {
    classes[static_cast<uint8_t>(b)] = ByteClass::Delimiter;
  }
  return classes;
}
constexpr std::array<ByteClass, 256> kClasses = MakeClasses();

bool IsRegular(int b) { return b >= 0 && kClasses[static_cast<size_t>(b)] == ByteClass::Regular; }
bool IsBlank(int b) { return b >= 0 && kClasses[static_cast<size_t>(b)] == ByteClass::Blank; }
bool IsHexOrBlank(int b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F') || IsBlank(b);
}

enum class TokenKind : uint8_t { Integer, Name, Keyword, DictOpen, DictClose, Other };

struct Token {
  TokenKind kind = TokenKind::Other;
  int64_t value = 0;  // an Integer's value
  int64_t start = 0;  // where the token begins
};

// The keys of a dictionary that the scan reads.
enum class Key : uint8_t { None, Type, Root, Info, Encrypt, Length, Other };

// The values of /Type that the scan reads; one byte per object number remembers them.
enum ObjectMark : uint8_t { kMarkNone = 0, kMarkCatalog = 1, kMarkObjectStream = 2 };
enum class TypeName : uint8_t { None, Catalog, ObjectStream, XRef, Other };

// What the outermost dictionary of an object or trailer said.
struct DictionaryFacts {
  Key pending = Key::None;  // the key whose value is being read
  int valueTokens = 0;      // tokens of that value read so far
  TypeName type = TypeName::None;
  int32_t root = -1;
  int32_t info = -1;
  int32_t encryptID = -1;
  bool encrypted = false;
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
  explicit RepairScanner(TStream& stream) : stream_(stream) {}
  TRepairScan Run();

 private:
  enum class Context : uint8_t { None, Object, TrailerKeyword, Trailer };

  // Lexing. Each Skip/Read function is called after the byte that begins its item.
  void SkipComment();
  void SkipLiteralString();
  void SkipHexString();
  // Reads the rest of a name or word into word_ (kept only up to kWordLimit bytes).
  void ReadWord(int first);
  bool WordIs(std::string_view text) const { return !wordTooLong_ && word_ == text; }

  // Tokens.
  void Push(TokenKind kind, int64_t start, int64_t value = 0);
  void OnWord(int64_t start);
  void OnName(int64_t start);
  void OnKeyword(int64_t start);
  void OnDictionaryOpen(int64_t start);
  void OnDictionaryClose(int64_t start);
  void OnValueToken();

  // Structure.
  void OnHeader(int64_t number, int64_t start);
  void EndObject();
  void AbandonTrailer();
  void KeepTrailer(const DictionaryFacts& facts, int64_t position, int32_t streamID);
  // After "stream": passes over the data, by the dictionary's /Length when "endstream"
  // stands there, otherwise up to the first "endstream" (the stream is left after it) or
  // "endobj" (the stream is left at it, so that it ends the object), or the file's end.
  void SkipStreamData();
  // True, with the stream after the keyword, when `keyword` stands at the stream's position;
  // otherwise the position is unchanged.
  bool Match(std::string_view keyword);
  // True when the byte at the stream's position ends a word (or there is none); not consumed.
  bool EndsWord();

  TStream& stream_;
  TRepairScan result_;
  std::vector<uint8_t> marks_;  // ObjectMark by object number, of the definition that wins

  std::string word_;
  bool wordTooLong_ = false;
  Token last_;    // the token before the current one
  Token before_;  // the token before last_

  Context context_ = Context::None;
  int depth_ = 0;  // dictionary nesting inside the current object or trailer
  DictionaryFacts facts_;
  int32_t objectNumber_ = -1;
  int64_t objectStart_ = -1;
  int64_t trailerStart_ = -1;

  TrailerFacts lastReadable_;
  TrailerFacts lastWithRoot_;
};

// ---- lexing ----

void RepairScanner::SkipComment() {
  for (;;) {
    const int b = stream_.ReadByte();
    if (b < 0 || b == '\n' || b == '\r') return;
  }
}

void RepairScanner::SkipLiteralString() {
  // Balanced parentheses nest; a backslash escapes the byte after it. A string left open by
  // damage would swallow the rest of the file, so a line that begins with "endobj" ends it:
  // no sound string has one, and the object it belongs to ends there anyway.
  int depth = 1;
  for (;;) {
    const int b = stream_.ReadByte();
    if (b < 0) return;
    if (b == '\\') {
      if (stream_.ReadByte() < 0) return;
    } else if (b == '(') {
      ++depth;
    } else if (b == ')') {
      if (--depth == 0) return;
    } else if (b == '\n' || b == '\r') {
      const int64_t lineStart = stream_.Position();
      if (Match("endobj")) {
        stream_.SetPosition(lineStart);
        return;
      }
    }
  }
}

void RepairScanner::SkipHexString() {
  // Only hexadecimal digits and blanks belong to it; any other byte ends it unconsumed.
  for (;;) {
    const int b = stream_.ReadByte();
    if (b < 0 || b == '>') return;
    if (!IsHexOrBlank(b)) {
      stream_.Seek(-1);
      return;
    }
  }
}

void RepairScanner::ReadWord(int first) {
  word_.clear();
  wordTooLong_ = false;
  if (first >= 0) word_.push_back(static_cast<char>(first));
  for (;;) {
    const int b = stream_.ReadByte();
    if (!IsRegular(b)) {
      if (b >= 0) stream_.Seek(-1);
      return;
    }
    if (word_.size() < kWordLimit) {
      word_.push_back(static_cast<char>(b));
    } else {
      wordTooLong_ = true;
    }
  }
}

bool RepairScanner::Match(std::string_view keyword) {
  const int64_t start = stream_.Position();
  for (const char c : keyword) {
    if (stream_.ReadByte() != static_cast<uint8_t>(c)) {
      stream_.SetPosition(start);
      return false;
    }
  }
  return true;
}

bool RepairScanner::EndsWord() {
  const int b = stream_.ReadByte();
  if (b < 0) return true;
  stream_.Seek(-1);
  return !IsRegular(b);
}

// ---- tokens ----

void RepairScanner::Push(TokenKind kind, int64_t start, int64_t value) {
  // "trailer" must be followed at once by its dictionary.
  if (context_ == Context::TrailerKeyword && kind != TokenKind::DictOpen) {
    context_ = Context::None;
  }
  before_ = last_;
  last_ = Token{kind, value, start};
}

void RepairScanner::OnValueToken() {
  if (depth_ == 1 && facts_.pending != Key::None) ++facts_.valueTokens;
}

void RepairScanner::OnWord(int64_t start) {
  // An unsigned integer of a few digits, or a keyword; signed and real numbers are neither.
  const bool digits = !wordTooLong_ && !word_.empty() && word_.size() <= kMaxDigits &&
                      std::all_of(word_.begin(), word_.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    OnKeyword(start);
    return;
  }
  int64_t value = 0;
  for (const char c : word_) value = value * 10 + (c - '0');
  OnValueToken();
  if (depth_ == 1 && facts_.pending == Key::Length && facts_.valueTokens == 1) {
    facts_.length = value;
  }
  Push(TokenKind::Integer, start, value);
}

void RepairScanner::OnName(int64_t start) {
  // A name at the outermost level is a key, except the value of /Type.
  if (depth_ == 1 && (context_ == Context::Object || context_ == Context::Trailer)) {
    if (facts_.pending == Key::Type && facts_.valueTokens == 0) {
      if (WordIs("Catalog")) {
        facts_.type = TypeName::Catalog;
      } else if (WordIs("ObjStm")) {
        facts_.type = TypeName::ObjectStream;
      } else if (WordIs("XRef")) {
        facts_.type = TypeName::XRef;
      } else {
        facts_.type = TypeName::Other;
      }
      facts_.pending = Key::None;
    } else {
      facts_.valueTokens = 0;
      if (WordIs("Type")) {
        facts_.pending = Key::Type;
      } else if (WordIs("Root")) {
        facts_.pending = Key::Root;
      } else if (WordIs("Info")) {
        facts_.pending = Key::Info;
      } else if (WordIs("Encrypt")) {
        facts_.pending = Key::Encrypt;
        facts_.encrypted = true;
      } else if (WordIs("Length")) {
        facts_.pending = Key::Length;
        facts_.length = -1;
      } else {
        facts_.pending = Key::Other;
      }
    }
  }
  Push(TokenKind::Name, start);
}

void RepairScanner::OnKeyword(int64_t start) {
  const bool afterTwoIntegers =
      last_.kind == TokenKind::Integer && before_.kind == TokenKind::Integer;
  bool startsTrailer = false;
  if (WordIs("obj")) {
    if (afterTwoIntegers && before_.value <= kMaxObjectNumber && last_.value <= kMaxGeneration) {
      OnHeader(before_.value, before_.start);
    }
  } else if (WordIs("R")) {
    if (afterTwoIntegers && depth_ == 1) {
      const auto number = static_cast<int32_t>(std::min(before_.value, kMaxObjectNumber + 1));
      switch (facts_.pending) {
        case Key::Root: facts_.root = number; break;
        case Key::Info: facts_.info = number; break;
        case Key::Encrypt: facts_.encryptID = number; break;
        case Key::Length: facts_.length = -1; break;
        default: break;
      }
      facts_.pending = Key::None;
    }
  } else if (WordIs("endobj")) {
    EndObject();
  } else if (WordIs("stream")) {
    if (context_ == Context::Object) SkipStreamData();
  } else if (WordIs("trailer")) {
    EndObject();
    AbandonTrailer();
    startsTrailer = true;
  } else if (WordIs("xref") || WordIs("startxref")) {
    EndObject();
    AbandonTrailer();
  } else {
    OnValueToken();
  }
  Push(TokenKind::Keyword, start);
  if (startsTrailer) context_ = Context::TrailerKeyword;
}

void RepairScanner::OnDictionaryOpen(int64_t start) {
  if (context_ == Context::TrailerKeyword) {
    context_ = Context::Trailer;
    trailerStart_ = start;
    facts_ = DictionaryFacts{};
    depth_ = 0;
  }
  if (context_ == Context::Object || context_ == Context::Trailer) {
    OnValueToken();
    ++depth_;
  }
  Push(TokenKind::DictOpen, start);
}

void RepairScanner::OnDictionaryClose(int64_t start) {
  if ((context_ == Context::Object || context_ == Context::Trailer) && depth_ > 0) {
    --depth_;
    if (depth_ == 1) facts_.pending = Key::None;  // a nested dictionary was the value
    if (depth_ == 0) {
      facts_.closed = true;
      if (context_ == Context::Trailer) {
        KeepTrailer(facts_, trailerStart_, -1);
        context_ = Context::None;
      }
    }
  }
  Push(TokenKind::DictClose, start);
}

// ---- structure ----

void RepairScanner::OnHeader(int64_t number, int64_t start) {
  EndObject();
  AbandonTrailer();
  const auto n = static_cast<size_t>(number);
  if (n >= result_.Offsets.size()) {
    result_.Offsets.resize(n + 1, -1);
    marks_.resize(n + 1, kMarkNone);
  }
  result_.Offsets[n] = start;
  marks_[n] = kMarkNone;
  ++result_.HeadersFound;
  context_ = Context::Object;
  objectNumber_ = static_cast<int32_t>(number);
  objectStart_ = start;
  facts_ = DictionaryFacts{};
  depth_ = 0;
}

void RepairScanner::EndObject() {
  if (context_ != Context::Object) return;
  const auto n = static_cast<size_t>(objectNumber_);
  switch (facts_.type) {
    case TypeName::Catalog: marks_[n] = kMarkCatalog; break;
    case TypeName::ObjectStream: marks_[n] = kMarkObjectStream; break;
    case TypeName::XRef:
      // A cross-reference stream's dictionary is its file's trailer.
      if (facts_.closed) KeepTrailer(facts_, objectStart_, objectNumber_);
      break;
    default: break;
  }
  context_ = Context::None;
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
}

void RepairScanner::SkipStreamData() {
  // The keyword's line end: CR LF or LF, also a lone CR or none, as damaged files have them.
  const int first = stream_.ReadByte();
  if (first == '\r') {
    if (stream_.ReadByte() != '\n') stream_.Seek(-1);
  } else if (first >= 0 && first != '\n') {
    stream_.Seek(-1);
  }
  const int64_t dataStart = stream_.Position();

  if (facts_.length >= 0 && facts_.length <= stream_.Size() - dataStart) {
    stream_.SetPosition(dataStart + facts_.length);
    int b = stream_.ReadByte();
    while (IsBlank(b)) b = stream_.ReadByte();
    if (b == 'e' && Match("ndstream") && EndsWord()) return;
    stream_.SetPosition(dataStart);
  }

  // /Length is missing, indirect or wrong: look for the keyword that ends the data (a whole
  // word: "endstreams" is not it).
  for (;;) {
    const int b = stream_.ReadByte();
    if (b < 0) return;
    if (b != 'e') continue;
    const int64_t keywordStart = stream_.Position() - 1;
    if (Match("nd") && (Match("stream") || Match("obj")) && EndsWord()) {
      if (stream_.Position() - keywordStart == 6) stream_.SetPosition(keywordStart);  // endobj
      return;
    }
    stream_.SetPosition(keywordStart + 1);
  }
}

TRepairScan RepairScanner::Run() {
  stream_.SetPosition(0);
  for (;;) {
    const int b = stream_.ReadByte();
    if (b < 0) break;
    const int64_t start = stream_.Position() - 1;
    switch (kClasses[static_cast<size_t>(b)]) {
      case ByteClass::Blank:
        break;
      case ByteClass::Regular:
        ReadWord(b);
        OnWord(start);
        break;
      case ByteClass::Delimiter:
        if (b == '%') {
          SkipComment();
        } else if (b == '(') {
          SkipLiteralString();
          OnValueToken();
          Push(TokenKind::Other, start);
        } else if (b == '/') {
          ReadWord(-1);
          OnName(start);
        } else if (b == '<') {
          if (stream_.ReadByte() == '<') {
            OnDictionaryOpen(start);
          } else {
            stream_.SetPosition(start + 1);
            SkipHexString();
            OnValueToken();
            Push(TokenKind::Other, start);
          }
        } else if (b == '>') {
          if (stream_.ReadByte() == '>') {
            OnDictionaryClose(start);
          } else {
            stream_.SetPosition(start + 1);
            Push(TokenKind::Other, start);
          }
        } else {
          // Brackets and braces, and a stray ")".
          if (b == '[' || b == '{') OnValueToken();
          Push(TokenKind::Other, start);
        }
        break;
    }
  }
  EndObject();
  AbandonTrailer();

  const TrailerFacts& trailer = lastWithRoot_.position != -1 ? lastWithRoot_ : lastReadable_;
  result_.RootID = trailer.facts.root;
  result_.InfoID = trailer.facts.info;
  result_.EncryptID = trailer.facts.encryptID;
  result_.Encrypted = trailer.facts.encrypted;
  result_.TrailerPosition = trailer.position;
  result_.TrailerStreamID = trailer.streamID;

  // The marks belong to the definitions that won, so a catalog replaced by an object of
  // another kind is no catalog any more. The last in the file is taken.
  std::vector<std::pair<int64_t, int32_t>> streams;
  int64_t catalogStart = -1;
  for (size_t n = 0; n < marks_.size(); ++n) {
    const int64_t offset = result_.Offsets[n];
    if (marks_[n] == kMarkCatalog && offset > catalogStart) {
      catalogStart = offset;
      result_.CatalogID = static_cast<int32_t>(n);
    } else if (marks_[n] == kMarkObjectStream) {
      streams.emplace_back(offset, static_cast<int32_t>(n));
    }
  }
  std::sort(streams.begin(), streams.end());
  for (const auto& [offset, n] : streams) result_.ObjectStreams.push_back(n);
  return std::move(result_);
}

}  // namespace

TRepairScan RepairScan(TStream& stream) { return RepairScanner(stream).Run(); }

// ---- the analyzer's use of the scan ----

void TPDFAnalyst::CheckObjectPlaces() {
  SavedPosition saved(*FStream);
  for (const int32_t n : {FInfoID, FOutlinesID}) {
    if (IsObjectInUse(n)) OpenCheckedObject(n);
  }
}

void TPDFAnalyst::RepairDocument() {
  // What the failed reading found is forgotten; the header's version stays.
  FOffsets.clear();
  FFreeObjects.clear();
  FXrefPositions.Clear();
  FEncrypted = FWebOptimized = FTagged = false;
  FRootID = FInfoID = FMetadataID = FObjectCount = FPageCount = -1;
  FFirstPageID = FFirstPagesID = FOutlinesID = -1;
  FMediaBox = TPDFRect{};

  const TRepairScan scan = RepairScan(*FStream);
  // The table keeps 32-bit offsets: an object beyond them is as good as not found.
  FOffsets.reserve(scan.Offsets.size());
  for (const int64_t offset : scan.Offsets) {
    FOffsets.push_back(offset <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(offset)
                                                                      : -1);
  }
  FFreeObjects.assign(FOffsets.size(), false);
  FObjectCount = static_cast<int32_t>(FOffsets.size());
  FRepaired = true;

  // The trailer's /Root when it names an object that was found, otherwise the last catalog;
  // with neither, the file gets the broken-file message of the header checks.
  FRootID = IsObjectInUse(scan.RootID) ? scan.RootID : scan.CatalogID;
  if (!IsObjectInUse(FRootID)) RaiseAnalysisError(Utf8ToCp932("このファイルは壊れています"));
  FInfoID = scan.InfoID;
  FEncrypted = scan.Encrypted;
  ReadDocumentStructure();
}

}  // namespace folioscope
