#include "DocumentInformation.h"

#include <ctime>
#include <memory>
#include <new>

#include "CodePage932.h"
#include "Errors.h"
#include "PDFCode.h"
#include "PDFValue.h"

namespace folioscope {

namespace {

constexpr std::string_view kNoAnalystMessage = "nilは代入できません。";
constexpr std::string_view kBrokenMessage =
    "このPDFファイルは破損しているか対応できない形式です。";

// A stored date is empty or at least this long: year, month, day, hour, minute, second.
constexpr size_t kDateDigits = 14;

// The only bytes a raw date keeps.
bool IsDateChar(uint8_t b) {
  return b == '\'' || b == '+' || b == '-' || (b >= '0' && b <= '9') || b == 'Z' || b == 'z';
}

// ASCII comparison ignoring letter case (names are compared byte by byte, not by locale).
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The value after /Trapped: a name for true or false; any other token changes nothing.
void ReadTrapped(TStream& stream, bool& trapped) {
  const std::string value = ReadToken(stream);
  if (SameIgnoringCase(value, "/True")) {
    trapped = true;
  } else if (SameIgnoringCase(value, "/False") || SameIgnoringCase(value, "/Unknown")) {
    trapped = false;
  }
}

}  // namespace

struct TFolioscope::TInfoValues {
  std::string title, subject, author, keywords, creator, producer, creationDate, modDate;
  bool trapped = false;
};

void TFolioscope::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TFolioscope*>(source);
  if (other == nullptr) return;
  SetValues(other->FTitle, other->FSubject, other->FAuthor, other->FKeywords, other->FCreator,
            other->FProducer, other->FCreationDate, other->FModDate, other->FTrapped);
}

void TFolioscope::SetValues(const std::string& title, const std::string& subject,
                            const std::string& author, const std::string& keywords,
                            const std::string& creator, const std::string& producer,
                            const std::string& creationDate, const std::string& modDate,
                            bool trapped) {
  FTitle = title;
  FSubject = subject;
  FAuthor = author;
  FKeywords = keywords;
  FCreator = creator;
  FProducer = producer;
  SetCreationDate(creationDate);
  SetModDate(modDate);
  FTrapped = trapped;
}

namespace {
// "-" stands for now; a value too short to hold a whole date leaves the old one in place.
void ApplyDateRule(std::string& field, const std::string& value) {
  if (value == "-") {
    field = NowAsPDFDate();
  } else if (value.size() >= kDateDigits) {
    field = value;
  }
}
}  // namespace

void TFolioscope::SetCreationDate(const std::string& value) { ApplyDateRule(FCreationDate, value); }

void TFolioscope::SetModDate(const std::string& value) { ApplyDateRule(FModDate, value); }

void TFolioscope::LoadFromAnalyst(TPDFAnalyst* analyst, bool keepNonAscii) {
  if (analyst == nullptr) throw Exception(Utf8ToCp932(kNoAnalystMessage));
  if (analyst->Broken()) throw Exception(Utf8ToCp932(kBrokenMessage));
  if (!analyst->IsValidID(analyst->InfoID()) || analyst->Encrypted()) return;

  TInfoValues values;
  try {
    const std::unique_ptr<TMemoryStream> stream = analyst->GetObjectStream(analyst->InfoID());
    SkipObjectHeader(*stream);
    ReadInfoDictionary(*stream, *analyst, keepNonAscii, values);
  } catch (const ETokenTooLong&) {
    throw;  // a damaged file, not a damaged value
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  } catch (const std::exception&) {
    // A dictionary that cannot be read to its end still gives what was read before the failure.
  }
  SetValues(values.title, values.subject, values.author, values.keywords, values.creator,
            values.producer, values.creationDate, values.modDate, values.trapped);
}

void TFolioscope::ReadInfoDictionary(TStream& stream, TPDFAnalyst& analyst, bool keepNonAscii,
                                     TInfoValues& values) {
  std::string* const textKeys[] = {&values.title,    &values.subject, &values.author,
                                   &values.keywords, &values.creator, &values.producer};
  static constexpr std::string_view kTextKeyNames[] = {"/Title",   "/Subject", "/Author",
                                                       "/Keywords", "/Creator", "/Producer"};
  std::string token;
  for (;;) {
    ReadToken(stream, token);
    if (token == "endobj") return;
    if (token == "/CreationDate") {
      ReadDateEntry(stream, analyst, values.creationDate);
    } else if (token == "/ModDate") {
      ReadDateEntry(stream, analyst, values.modDate);
    } else if (token == "/Trapped") {
      ReadTrapped(stream, values.trapped);
    } else if (token == "(") {
      SkipLiteralString(stream);
    } else if (token == "%") {
      SkipLine(stream);
    } else {
      for (size_t i = 0; i < std::size(kTextKeyNames); ++i) {
        if (token == kTextKeyNames[i]) *textKeys[i] = ReadTextValue(stream, analyst, keepNonAscii);
      }
    }
  }
}

void TFolioscope::ReadDateEntry(TStream& stream, TPDFAnalyst& analyst, std::string& date) {
  int32_t number = -1;
  if (PeekValue(stream, number) != TValueKind::Reference) {
    ReadDateValue(stream, date);
    return;
  }
  // Read once per analysis: many date keys may name one object.
  analyst.ResolveText(
      TPDFAnalyst::TTextKind::Date, number,
      [](TStream& file, std::string& value) {
        SkipObjectHeader(file);
        ReadDateValue(file, value);
      },
      date);
}

void TFolioscope::ReadDateValue(TStream& stream, std::string& date) {
  // No search for "(": the bytes "(", "D" and ":" of D:... are dropped like any other.
  date.clear();
  for (;;) {
    const uint8_t b = stream.ReadByteExact();
    if (b == ')') return;
    if (IsDateChar(b) && date.size() < kMaxStringBytes) date += static_cast<char>(b);
  }
}

std::string NowAsPDFDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char digits[32];
  const size_t length = std::strftime(digits, sizeof digits, "%Y%m%d%H%M%S", &local);
  return std::string(digits, length) + std::string(kPDFDateZone);
}

std::string FormatPDFDate(std::string_view date) {
  if (date.size() < kDateDigits) return {};
  std::string text;
  text.reserve(19);
  text.append(date.substr(0, 4)).append(".").append(date.substr(4, 2)).append(".");
  text.append(date.substr(6, 2)).append(" ").append(date.substr(8, 2)).append(":");
  text.append(date.substr(10, 2)).append(":").append(date.substr(12, 2));
  return text;
}

}  // namespace folioscope
