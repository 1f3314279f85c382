#include "pdf/XmpMetadata.h"

#include <expat.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFUnicode.h"

namespace folioscope {

namespace {

// expat in namespace mode names an element or attribute "<namespace URI><kSep><local name>".
constexpr char kSep = '\x01';

constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kXml = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kDc = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kPdf = "http://ns.adobe.com/pdf/1.3/";
constexpr std::string_view kXmp = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view kPdfaId = "http://www.aiim.org/pdfa/ns/id/";
constexpr std::string_view kPdfuaId = "http://www.aiim.org/pdfua/ns/id/";

// The most items of one list kept: no real title or author list comes near it, and empty items
// take no text from the value's budget.
constexpr size_t kMaxItems = 1024;

// How a property's value is written when it is a list: a language alternative picks one item,
// an ordered list joins them all.
enum class TListRule { First, LanguageAlternative, Joined };

struct TProperty {
  std::string_view ns;
  std::string_view name;
  std::optional<std::string> TXmpValues::*field;
  TListRule rule;
};

constexpr TProperty kProperties[] = {
    {kDc, "title", &TXmpValues::title, TListRule::LanguageAlternative},
    {kDc, "description", &TXmpValues::subject, TListRule::LanguageAlternative},
    {kDc, "creator", &TXmpValues::author, TListRule::Joined},
    {kPdf, "Keywords", &TXmpValues::keywords, TListRule::First},
    {kXmp, "CreatorTool", &TXmpValues::creator, TListRule::First},
    {kPdf, "Producer", &TXmpValues::producer, TListRule::First},
    {kXmp, "CreateDate", &TXmpValues::creationDate, TListRule::First},
    {kXmp, "ModifyDate", &TXmpValues::modDate, TListRule::First},
    {kPdfaId, "part", &TXmpValues::pdfaPart, TListRule::First},
    {kPdfaId, "conformance", &TXmpValues::pdfaConformance, TListRule::First},
    {kPdfuaId, "part", &TXmpValues::pdfuaPart, TListRule::First},
};

bool IsName(std::string_view expatName, std::string_view ns, std::string_view local) {
  return expatName.size() == ns.size() + 1 + local.size() && expatName.substr(0, ns.size()) == ns &&
         expatName[ns.size()] == kSep && expatName.substr(ns.size() + 1) == local;
}

// The property an element or attribute name stands for; -1 for any other name.
int PropertyOf(std::string_view expatName) {
  for (size_t i = 0; i < std::size(kProperties); ++i) {
    if (IsName(expatName, kProperties[i].ns, kProperties[i].name)) return static_cast<int>(i);
  }
  return -1;
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsBlankText(std::string_view text) {
  for (const char c : text) {
    if (!IsXmlBlank(c)) return false;
  }
  return true;
}

bool SameAsciiIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The element kinds the reading tells apart, from the outside in: rdf:RDF, an rdf:Description
// right under it, one of its property elements, the rdf:Alt, rdf:Seq or rdf:Bag inside that
// property, and an rdf:li of that list. Everything else is Other and gives no text.
enum class TKind { Other, Rdf, Description, Property, List, Item };

class TXmpReader {
 public:
  explicit TXmpReader(XML_Parser parser) : parser_(parser) {}

  void Start(const XML_Char* name, const XML_Char** attributes) {
    if (kinds_.size() >= kMaxXmpDepth) {
      Fail();
      return;
    }
    const std::string_view element(name);
    const TKind parent = kinds_.empty() ? TKind::Other : kinds_.back();
    TKind kind = TKind::Other;
    if (IsName(element, kRdf, "RDF")) {
      kind = TKind::Rdf;
    } else if (parent == TKind::Rdf && IsName(element, kRdf, "Description")) {
      kind = TKind::Description;
      TakeAttributes(attributes);
    } else if (parent == TKind::Description) {
      const int property = PropertyOf(element);
      // A value already found is not read again; its later elements give no text.
      if (property >= 0 && !(values_.*kProperties[property].field)) {
        kind = TKind::Property;
        OpenProperty(property);
      }
    } else if (parent == TKind::Property &&
               (IsName(element, kRdf, "Alt") || IsName(element, kRdf, "Seq") ||
                IsName(element, kRdf, "Bag"))) {
      kind = TKind::List;
    } else if (parent == TKind::List && IsName(element, kRdf, "li")) {
      kind = TKind::Item;
      itemText_.clear();
      itemLanguage_.clear();
      for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
        if (IsName(a[0], kXml, "lang")) itemLanguage_ = a[1];
      }
    }
    kinds_.push_back(kind);
  }

  void End() {
    if (kinds_.empty()) return;
    const TKind kind = kinds_.back();
    kinds_.pop_back();
    if (kind == TKind::Item) {
      if (items_.size() < kMaxItems) items_.push_back({std::move(itemLanguage_), std::move(itemText_)});
    } else if (kind == TKind::Property) {
      CloseProperty();
    }
  }

  void Text(std::string_view text) {
    if (kinds_.empty()) return;
    if (kinds_.back() == TKind::Property) {
      Keep(propertyText_, text);
    } else if (kinds_.back() == TKind::Item) {
      Keep(itemText_, text);
    }
  }

  // Stops the parse for good: the packet then gives nothing. Called for an entity declaration
  // (XMP has no use for them, and refusing them keeps every expansion, internal or external,
  // out of reach) and for nesting beyond the bound.
  void Fail() {
    failed_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  bool Failed() const { return failed_; }
  TXmpValues Take() { return std::move(values_); }

 private:
  struct TItem {
    std::string language;
    std::string text;
  };

  void TakeAttributes(const XML_Char** attributes) {
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
      const int property = PropertyOf(a[0]);
      if (property < 0) continue;
      std::string value;
      budget_ = kMaxXmpValueBytes;
      Keep(value, a[1]);
      Set(property, std::move(value));
    }
  }

  void OpenProperty(int property) {
    property_ = property;
    propertyText_.clear();
    items_.clear();
    budget_ = kMaxXmpValueBytes;
  }

  void CloseProperty() {
    const TProperty& rule = kProperties[property_];
    std::string value;
    if (items_.empty()) {
      // A list property written as plain text (which some writers do) is taken as it stands.
      if (!IsBlankText(propertyText_)) value = std::move(propertyText_);
    } else if (rule.rule == TListRule::Joined) {
      for (TItem& item : items_) {
        if (item.text.empty()) continue;
        if (!value.empty()) value += "; ";
        value += item.text;
      }
    } else {
      const TItem* chosen = nullptr;
      for (const TItem& item : items_) {
        if (item.text.empty()) continue;
        if (chosen == nullptr) chosen = &item;
        if (rule.rule == TListRule::LanguageAlternative &&
            SameAsciiIgnoringCase(item.language, "x-default")) {
          chosen = &item;
          break;
        }
      }
      if (chosen != nullptr) value = chosen->text;
    }
    Set(property_, std::move(value));
    items_.clear();
    propertyText_.clear();
  }

  void Set(int property, std::string value) {
    std::optional<std::string>& field = values_.*kProperties[property].field;
    if (!field && !value.empty()) field = std::move(value);
  }

  // Appends what the value's budget still allows, cut where a UTF-8 character begins.
  void Keep(std::string& to, std::string_view text) {
    if (text.size() > budget_) {
      size_t cut = budget_;
      while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
      text = text.substr(0, cut);
      budget_ = 0;
    } else {
      budget_ -= text.size();
    }
    to.append(text);
  }

  XML_Parser parser_;
  bool failed_ = false;
  std::vector<TKind> kinds_;
  TXmpValues values_;
  int property_ = -1;
  std::string propertyText_;
  std::vector<TItem> items_;
  std::string itemText_;
  std::string itemLanguage_;
  size_t budget_ = 0;
};

struct TParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<TXmpReader*>(data)->Start(name, attributes);
}

void XMLCALL OnEnd(void* data, const XML_Char*) { static_cast<TXmpReader*>(data)->End(); }

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  static_cast<TXmpReader*>(data)->Text(std::string_view(text, static_cast<size_t>(length)));
}

void XMLCALL OnEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*,
                                 const XML_Char*) {
  static_cast<TXmpReader*>(data)->Fail();
}

// Reads `count` digits at `pos` into `value`; false when they are not all there.
bool TakeDigits(std::string_view text, size_t& pos, size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool TakeChar(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<TXmpValues> ParseXmp(std::string_view packet) {
  if (packet.size() > kMaxXmpBytes) return std::nullopt;
  const std::unique_ptr<XML_ParserStruct, TParserDeleter> parser(XML_ParserCreateNS(nullptr, kSep));
  if (!parser) throw std::bad_alloc();
  TXmpReader reader(parser.get());
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetEntityDeclHandler(parser.get(), OnEntityDeclaration);
  // No external DTD or parameter entity is read; no handler for external entities is set, so
  // none is ever loaded.
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  const XML_Status status =
      XML_Parse(parser.get(), packet.data(), static_cast<int>(packet.size()), XML_TRUE);
  if (status != XML_STATUS_OK || reader.Failed()) {
    if (XML_GetErrorCode(parser.get()) == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
    return std::nullopt;
  }
  return reader.Take();
}

std::optional<TXmpValues> ReadXmpMetadata(TPDFAnalyst& analyst) {
  if (!analyst.Modern()) return std::nullopt;
  try {
    const std::optional<std::string> packet = analyst.ReadMetadataStream(kMaxXmpBytes);
    if (!packet) return std::nullopt;
    return ParseXmp(*packet);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

std::string XmpDateToPDFDate(std::string_view date) {
  while (!date.empty() && IsXmlBlank(date.front())) date.remove_prefix(1);
  while (!date.empty() && IsXmlBlank(date.back())) date.remove_suffix(1);
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!TakeDigits(date, pos, 4, year) || !TakeChar(date, pos, '-') ||
      !TakeDigits(date, pos, 2, month) || !TakeChar(date, pos, '-') ||
      !TakeDigits(date, pos, 2, day)) {
    return {};
  }
  const auto two = [](int v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  };
  std::string zone;
  if (TakeChar(date, pos, 'T')) {
    if (!TakeDigits(date, pos, 2, hour) || !TakeChar(date, pos, ':') ||
        !TakeDigits(date, pos, 2, minute)) {
      return {};
    }
    if (TakeChar(date, pos, ':')) {
      if (!TakeDigits(date, pos, 2, second)) return {};
      // A fraction of a second is more than a PDF date holds.
      if (TakeChar(date, pos, '.')) {
        const size_t digits = pos;
        while (pos < date.size() && date[pos] >= '0' && date[pos] <= '9') ++pos;
        if (pos == digits) return {};
      }
    }
    if (TakeChar(date, pos, 'Z')) {
      zone = "Z";
    } else if (pos < date.size() && (date[pos] == '+' || date[pos] == '-')) {
      const char sign = date[pos++];
      int zoneHours = 0, zoneMinutes = 0;
      if (!TakeDigits(date, pos, 2, zoneHours) || !TakeChar(date, pos, ':') ||
          !TakeDigits(date, pos, 2, zoneMinutes)) {
        return {};
      }
      zone = sign + two(zoneHours) + "'" + two(zoneMinutes) + "'";
    }
  }
  if (pos != date.size()) return {};
  std::string raw = std::to_string(year);
  raw.insert(0, 4 - raw.size(), '0');
  raw += two(month) + two(day) + two(hour) + two(minute) + two(second) + zone;
  // The ranges (the days of each month included) are checked as for every PDF date.
  if (PDFDateToIso8601(raw).empty()) return {};
  return raw;
}

std::string Utf8ToDisplayText(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  const auto put = [&text](char16_t unit) {
    const std::string converted = CodeUnitToCp932(unit);
    text += IsDisplayChar(converted) ? converted : std::string("?");
  };
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const size_t length = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3
                                      : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    uint32_t cp = length <= 1 ? b : b & (0x7Fu >> length);
    bool whole = length != 0 && i + length <= utf8.size();
    for (size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      whole = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (!whole) {
      text += '?';
      ++i;
      continue;
    }
    i += length;
    if (cp >= 0x10000) {
      put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  }
  return text;
}

}  // namespace folioscope
