#include "pdf/DocumentInformation.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>

#include "base/Errors.h"
#include "base/Messages.h"
#include "base/PathText.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFUnicode.h"
#include "pdf/PDFValue.h"
#include "pdf/XmpMetadata.h"

namespace folioscope {

namespace {

// A stored date is empty or at least this long: year, month, day, hour, minute, second.
constexpr size_t kDateDigits = 14;

// The only bytes a raw date keeps.
bool IsDateChar(uint8_t b) {
  return b == '\'' || b == '+' || b == '-' || (b >= '0' && b <= '9') || b == 'Z' || b == 'z';
}

// The value after /Trapped: a name for true or false; any other token changes nothing.
void ReadTrapped(TStream& stream, bool& trapped) {
  const std::string value = ReadToken(stream);
  if (SameTextAscii(value, "/True")) {
    trapped = true;
  } else if (SameTextAscii(value, "/False") || SameTextAscii(value, "/Unknown")) {
    trapped = false;
  }
}

constexpr size_t kTextKeyCount = 6;
constexpr std::string_view kTextKeyNames[kTextKeyCount] = {"/Title",   "/Subject", "/Author",
                                                            "/Keywords", "/Creator", "/Producer"};
enum class TDateKey { Creation, Modification };

// The scan of an information dictionary copy (from just after its header) up to "endobj": each
// text key's index goes to onText, each date key to onDate, /Trapped to onTrapped, each with the
// stream just after the key; whatever they leave unread is scanned over as tokens. Raises when
// the stream ends first.
template <typename OnText, typename OnDate, typename OnTrapped>
void ScanInfoDictionary(TStream& stream, OnText&& onText, OnDate&& onDate, OnTrapped&& onTrapped) {
  std::string token;
  for (;;) {
    // Names, strings, comments and "endobj" matter; the rest is passed over where it is held.
    PassHeldTokens(stream, [](std::string_view text) {
      const char first = text[0];
      return first != '/' && first != '(' && first != '%' && text != "endobj";
    });
    ReadToken(stream, token);
    if (token == "endobj") return;
    if (token == "/CreationDate") {
      onDate(TDateKey::Creation);
    } else if (token == "/ModDate") {
      onDate(TDateKey::Modification);
    } else if (token == "/Trapped") {
      onTrapped();
    } else if (token == "(") {
      SkipLiteralString(stream);
    } else if (token == "%") {
      SkipLine(stream);
    } else {
      for (size_t i = 0; i < kTextKeyCount; ++i) {
        if (token == kTextKeyNames[i]) onText(i);
      }
    }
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
  if (analyst == nullptr) throw Exception(MessageText(TMessage::NoAnalyst));
  if (analyst->Broken()) throw Exception(MessageText(TMessage::BrokenDocument));
  if (!analyst->TextsReadable()) return;
  const bool hasInfo = analyst->HasInformation();

  TInfoValues values;
  if (hasInfo) {
    try {
      const std::unique_ptr<TMemoryStream> stream = analyst->GetInformationStream();
      SkipObjectHeader(*stream);
      ReadInfoDictionary(*stream, *analyst, keepNonAscii, values);
    } catch (const ETokenTooLong&) {
      throw;  // a damaged file, not a damaged value
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory();
    } catch (const std::exception&) {
      // A dictionary that cannot be read to its end still gives what was read before the failure.
    }
  }
  if (!FillFromXmp(*analyst, values) && !hasInfo) return;
  SetValues(values.title, values.subject, values.author, values.keywords, values.creator,
            values.producer, values.creationDate, values.modDate, values.trapped);
}

bool TFolioscope::FillFromXmp(TPDFAnalyst& analyst, TInfoValues& values) {
  std::string* const texts[] = {&values.title,   &values.subject, &values.author,
                                &values.keywords, &values.creator, &values.producer};
  std::string* const dates[] = {&values.creationDate, &values.modDate};
  const auto empty = [](const std::string* value) { return value->empty(); };
  // The packet is read only when the dictionary leaves something to fill.
  if (std::none_of(std::begin(texts), std::end(texts), empty) &&
      std::none_of(std::begin(dates), std::end(dates), empty)) {
    return false;
  }
  const std::optional<TXmpValues> xmp = ReadXmpMetadata(analyst);
  if (!xmp) return false;
  const std::optional<std::string>* const xmpTexts[] = {&xmp->title,    &xmp->subject,
                                                         &xmp->author,   &xmp->keywords,
                                                         &xmp->creator,  &xmp->producer};
  const std::optional<std::string>* const xmpDates[] = {&xmp->creationDate, &xmp->modDate};
  bool filled = false;
  for (size_t i = 0; i < std::size(texts); ++i) {
    if (texts[i]->empty() && *xmpTexts[i]) {
      *texts[i] = Utf8ToDisplayText(**xmpTexts[i]);
      filled = true;
    }
  }
  for (size_t i = 0; i < std::size(dates); ++i) {
    if (dates[i]->empty() && *xmpDates[i]) {
      *dates[i] = XmpDateToPDFDate(**xmpDates[i]);
      filled = filled || !dates[i]->empty();
    }
  }
  return filled;
}

void TFolioscope::ReadInfoDictionary(TStream& stream, TPDFAnalyst& analyst, bool keepNonAscii,
                                     TInfoValues& values) {
  std::string* const textKeys[kTextKeyCount] = {&values.title,    &values.subject,
                                                &values.author,   &values.keywords,
                                                &values.creator,  &values.producer};
  ScanInfoDictionary(
      stream,
      [&](size_t i) { *textKeys[i] = ReadTextValue(stream, analyst, keepNonAscii); },
      [&](TDateKey key) {
        ReadDateEntry(stream, analyst,
                      key == TDateKey::Creation ? values.creationDate : values.modDate);
      },
      [&] { ReadTrapped(stream, values.trapped); });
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
    // The bytes the stream holds are looked at in one loop, each run of date bytes appended
    // at once; a byte read comes only after them.
    const std::string_view held = stream.Buffered();
    size_t i = 0;
    while (i < held.size()) {
      const auto b = static_cast<uint8_t>(held[i]);
      if (b == ')') {
        stream.Skip(i + 1);
        return;
      }
      if (!IsDateChar(b)) {
        ++i;
        continue;
      }
      size_t end = i + 1;
      while (end < held.size() && IsDateChar(static_cast<uint8_t>(held[end]))) ++end;
      const size_t room = kMaxStringBytes - std::min(date.size(), kMaxStringBytes);
      date.append(held.substr(i, std::min(end - i, room)));
      i = end;
    }
    stream.Skip(held.size());
    const uint8_t b = stream.ReadByteExact();
    if (b == ')') return;
    if (IsDateChar(b) && date.size() < kMaxStringBytes) date += static_cast<char>(b);
  }
}

TInformationText ReadInformationText(TPDFAnalyst* analyst) {
  if (analyst == nullptr) throw Exception(MessageText(TMessage::NoAnalyst));
  if (analyst->Broken()) throw Exception(MessageText(TMessage::BrokenDocument));
  TInformationText info;
  if (!analyst->HasInformation() || !analyst->TextsReadable()) return info;
  std::optional<std::string>* const textKeys[kTextKeyCount] = {
      &info.title, &info.subject, &info.author, &info.keywords, &info.creator, &info.producer};
  // A text read as a string, or nothing; a later key of the same name decides, as for the record.
  auto readText = [analyst](TStream& stream, std::optional<std::string>& value) {
    std::string text;
    if (ReadTextValueUtf8(stream, *analyst, text)) {
      value = std::move(text);
    } else {
      value.reset();
    }
  };
  try {
    const std::unique_ptr<TMemoryStream> stream = analyst->GetInformationStream();
    SkipObjectHeader(*stream);
    ScanInfoDictionary(
        *stream, [&](size_t i) { readText(*stream, *textKeys[i]); },
        [&](TDateKey key) {
          readText(*stream, key == TDateKey::Creation ? info.creationDate : info.modDate);
        },
        [&] {
          const std::string value = ReadToken(*stream);
          if (SameTextAscii(value, "/True")) {
            info.trapped = true;
          } else if (SameTextAscii(value, "/False")) {
            info.trapped = false;
          } else if (SameTextAscii(value, "/Unknown")) {
            info.trapped.reset();
          }
        });
  } catch (const std::exception&) {
    // A dictionary that cannot be read to its end still gives what was read before the failure.
  }
  return info;
}

std::array<bool, kXmpFilledValues> FillInformationFromXmp(TInformationText& info,
                                                         const TXmpValues& xmp) {
  std::optional<std::string>* const values[kXmpFilledValues] = {
      &info.title,   &info.subject,  &info.author,       &info.keywords,
      &info.creator, &info.producer, &info.creationDate, &info.modDate};
  const std::optional<std::string>* const xmpValues[kXmpFilledValues] = {
      &xmp.title,   &xmp.subject,  &xmp.author,       &xmp.keywords,
      &xmp.creator, &xmp.producer, &xmp.creationDate, &xmp.modDate};
  constexpr size_t kFirstDate = 6;
  std::array<bool, kXmpFilledValues> filled{};
  for (size_t i = 0; i < kXmpFilledValues; ++i) {
    const std::optional<std::string>& value = *values[i];
    const std::optional<std::string>& offered = *xmpValues[i];
    if (!offered) continue;
    if (i < kFirstDate) {
      if (value && !value->empty()) continue;
    } else {
      // The record keeps only a date's date characters: a date without any is no date.
      if (value && std::any_of(value->begin(), value->end(),
                               [](char c) { return IsDateChar(static_cast<uint8_t>(c)); })) {
        continue;
      }
      if (XmpDateToPDFDate(*offered).empty()) continue;
    }
    *values[i] = *offered;
    filled[i] = true;
  }
  return filled;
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
