#include "pdf/PDFPageLabels.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/Errors.h"
#include "base/Stream.h"
#include "pdf/PDFCode.h"
#include "pdf/PDFDirectValue.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFTree.h"
#include "pdf/PDFUnicode.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

// All prefixes kept together stay under this many bytes: a tree of a million ranges with long
// prefixes costs no more; the ranges beyond it give no label.
constexpr size_t kPrefixBytesLimit = size_t{16} << 20;

std::string Roman(int64_t value, bool upper) {
  static constexpr std::pair<int, std::string_view> kDigits[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},   {4, "iv"},  {1, "i"}};
  std::string text;
  for (const auto& [amount, digits] : kDigits) {
    for (; value >= amount; value -= amount) text += digits;
  }
  if (upper) {
    for (char& c : text) c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The prefix's bytes decoded as the string they were read from: written out again as a
// hexadecimal string, they go through the readers every other text of the file goes through.
std::string DecodePrefix(const std::string& bytes, TLabelText form) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string written = "<";
  written.reserve(bytes.size() * 2 + 2);
  for (const char c : bytes) {
    written += kHex[static_cast<uint8_t>(c) >> 4];
    written += kHex[static_cast<uint8_t>(c) & 15];
  }
  written += '>';
  TMemoryStream stream(written);
  if (form == TLabelText::Utf8) return ReadStringValueUtf8(stream);
  return ReadStringValue(stream, form == TLabelText::Kept);
}

}  // namespace

std::string LabelNumber(int64_t value, char style) {
  switch (style) {
    case 'D':
      return std::to_string(value);
    case 'R':
    case 'r':
      // A thousand is one "M"; what is below it takes at most 12 more letters.
      if (value / 1000 + 12 > static_cast<int64_t>(kMaxLabelNumberLength)) return {};
      return Roman(value, style == 'R');
    case 'A':
    case 'a': {
      // 1 to 26 are A to Z, 27 to 52 AA to ZZ, and so on.
      const int64_t length = (value - 1) / 26 + 1;
      if (length > static_cast<int64_t>(kMaxLabelNumberLength)) return {};
      const char letter = static_cast<char>((style == 'A' ? 'A' : 'a') + (value - 1) % 26);
      return std::string(static_cast<size_t>(length), letter);
    }
    default:
      return {};
  }
}

TPageLabels::TPageLabels(TPDFAnalyst& analyst) {
  const int32_t pages = analyst.PageLeafCount();
  if (pages == 0) return;
  size_t prefixBytes = 0;
  // The first range of each page in the tree's order counts: later ones for the same page are
  // not kept, so that at most one range per page is held whatever the tree's size.
  std::vector<bool> begun(static_cast<size_t>(pages), false);
  auto readRange = [&](const TDirectValue& key, TStream& stream, int32_t) {
    TDirectValue value;
    if (!ReadDirectValue(stream, value)) return false;
    // Keys that begin no page of the tree label nothing, and are not kept.
    if (!key.Is(TDirectType::Integer) || key.Integer < 0 || key.Integer >= pages) return true;
    if (begun[static_cast<size_t>(key.Integer)]) return true;
    if (!ResolveReference(analyst, value) || !value.Is(TDirectType::Dictionary)) return true;
    begun[static_cast<size_t>(key.Integer)] = true;
    TRange range;
    range.start = static_cast<int32_t>(key.Integer);
    if (const TDirectValue* style = value.Find("/S"); style != nullptr && style->Is(TDirectType::Name)) {
      if (style->Text == "/D" || style->Text == "/R" || style->Text == "/r" ||
          style->Text == "/A" || style->Text == "/a") {
        range.style = style->Text[1];
      }
    }
    bool firstUsable = true;
    if (const TDirectValue* first = value.Find("/St")) {
      firstUsable = first->Is(TDirectType::Integer) && first->Integer >= 1 &&
                    first->Integer <= INT32_MAX;
      if (firstUsable) range.first = first->Integer;
    }
    bool prefixUsable = true;
    if (const TDirectValue* prefix = value.Find("/P"); prefix != nullptr && prefix->Is(TDirectType::String)) {
      prefixUsable = prefix->Text.size() <= kMaxStringBytes &&
                     prefixBytes + prefix->Text.size() <= kPrefixBytesLimit;
      if (prefixUsable) {
        prefixBytes += prefix->Text.size();
        range.prefix = prefix->Text;
      }
    }
    range.labels = prefixUsable && (range.style == 0 || firstUsable);
    ranges_.push_back(std::move(range));
    return true;
  };
  TTreeWalk tree(analyst, TTreeKind::Number, readRange);
  const int32_t catalog = analyst.RootID();
  try {
    if (TObjectReader reader = analyst.OpenTextObject(catalog)) {
      SkipObjectHeader(reader.Stream());
      ReadDirectEntries(reader.Stream(), [&](std::string_view key, TStream& s) {
        if (key != "/PageLabels"sv) return SkipDirectValue(s);
        int32_t root = -1;
        const bool read = ReadDictionaryOrReference(
            s, [&](TStream& node) { return tree.ReadNode(node, catalog); }, root);
        if (root != -1) tree.AddNode(root);
        return read;
      });
    }
  } catch (const Exception&) {
    // A catalog that cannot be read again gives no labels.
  }
  tree.Run();
  // Keys out of order are sorted.
  std::sort(ranges_.begin(), ranges_.end(),
            [](const TRange& a, const TRange& b) { return a.start < b.start; });
  ranges_.shrink_to_fit();
}

std::optional<std::string> TPageLabels::Label(int32_t page, TLabelText form) const {
  if (page < 1) return std::nullopt;
  const int32_t place = page - 1;
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), place,
                                [](int32_t p, const TRange& range) { return p < range.start; });
  if (after == ranges_.begin()) return std::nullopt;
  const TRange& range = *(after - 1);
  if (!range.labels) return std::nullopt;
  const auto index = static_cast<size_t>(after - 1 - ranges_.begin());
  std::string number;
  if (range.style != 0) {
    const int64_t value = range.first + (place - range.start);
    if (value > INT32_MAX) return std::nullopt;
    number = LabelNumber(value, range.style);
    if (number.empty()) return std::nullopt;
  }
  if (lastPrefix_.range != index || lastPrefix_.form != form) {
    lastPrefix_.text = DecodePrefix(range.prefix, form);
    lastPrefix_.range = index;
    lastPrefix_.form = form;
  }
  return lastPrefix_.text + number;
}

}  // namespace folioscope
