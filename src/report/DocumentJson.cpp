#include "report/DocumentJson.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "base/CodePage932.h"
#include "pdf/DocumentInformation.h"
#include "pdf/PDFBookMark.h"
#include "pdf/PDFPageLabels.h"
#include "pdf/PDFRect.h"
#include "pdf/PDFUnicode.h"
#include "pdf/XmpMetadata.h"
#include "report/ReportTexts.h"

namespace folioscope {

namespace {

// Fields keep the order they are added in, the order of the text report.
using json = nlohmann::ordered_json;

std::string Dump(const json& document, TJsonLayout layout) {
  // Every text put in is valid UTF-8 already; the replacement is the last guard that keeps any
  // byte that slipped through from making the document invalid.
  return document.dump(layout == TJsonLayout::Indented ? 2 : -1, ' ', false,
                       json::error_handler_t::replace);
}

// An object number of the analyzer, or null for none (-1).
json Id(int32_t id) { return id < 0 ? json(nullptr) : json(id); }

json Text(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

json Iso8601(const std::optional<std::string>& written) {
  if (!written) return nullptr;
  const std::string iso = PDFDateToIso8601(*written);
  return iso.empty() ? json(nullptr) : json(iso);
}

// The cross-reference positions the analyzer keeps as decimal texts, as numbers.
json XrefPositions(const TStringList& positions) {
  json list = json::array();
  for (const std::string& text : positions) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) {
      list.push_back(value);
    } else {
      list.push_back(nullptr);
    }
  }
  return list;
}

// A path as the program was given it; bytes that are not UTF-8 become U+FFFD.
json Path(const std::string& path) { return ToValidUtf8(path); }

// The XMP metadata of a file under the modern reading, and which information values it gave.
struct TXmpReading {
  std::optional<TXmpValues> values;
  std::array<bool, kXmpFilledValues> filled{};
};

// The JSON names of the values FillInformationFromXmp fills, in its order.
constexpr const char* kFilledNames[kXmpFilledValues] = {
    "title", "subject", "author", "keywords", "creator", "producer", "creationDate", "modDate"};
constexpr size_t kCreationDate = 6;
constexpr size_t kModDate = 7;

// A part number of a PDF/A or PDF/UA claim as a number; null when it is none.
json PartNumber(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  const std::string_view digits(*text);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value < 0) {
    return nullptr;
  }
  return value;
}

// Modern reading: where each information value present came from, and the XMP values found
// (null when the file has no readable XMP).
void AddXmp(const TXmpReading& xmp, json& report) {
  json sources = json::object();
  for (size_t i = 0; i < kXmpFilledValues; ++i) {
    if (report[kFilledNames[i]].is_null()) continue;
    sources[kFilledNames[i]] = xmp.filled[i] ? "xmp" : "info";
  }
  report["sources"] = std::move(sources);
  if (!xmp.values) {
    report["xmp"] = nullptr;
    return;
  }
  const TXmpValues& v = *xmp.values;
  report["xmp"] = {
      {"title", Text(v.title)},
      {"subject", Text(v.subject)},
      {"author", Text(v.author)},
      {"keywords", Text(v.keywords)},
      {"creator", Text(v.creator)},
      {"producer", Text(v.producer)},
      {"creationDate", Text(v.creationDate)},
      {"modDate", Text(v.modDate)},
      {"pdfaPart", PartNumber(v.pdfaPart)},
      {"pdfaConformance", Text(v.pdfaConformance)},
      {"pdfuaPart", PartNumber(v.pdfuaPart)},
  };
}

void AddInformation(TPDFAnalyst& analyst, json& report, TXmpReading& xmp) {
  TInformationText info;
  // An encrypted file's strings are not decoded, unless the modern reading decrypts them: its
  // information is unknown.
  const bool known = analyst.TextsReadable();
  if (known) info = ReadInformationText(&analyst);
  if (analyst.Modern()) {
    xmp.values = ReadXmpMetadata(analyst);
    if (xmp.values && known) xmp.filled = FillInformationFromXmp(info, *xmp.values);
  }
  // A date from XMP is written as XMP writes it; its ISO form is read from that.
  const auto iso = [](const std::optional<std::string>& written, bool fromXmp) {
    return fromXmp ? Iso8601(XmpDateToPDFDate(*written)) : Iso8601(written);
  };
  auto text = [known](const std::optional<std::string>& value) {
    return known ? Text(value) : json(nullptr);
  };
  report["title"] = text(info.title);
  report["subject"] = text(info.subject);
  report["author"] = text(info.author);
  report["keywords"] = text(info.keywords);
  report["creator"] = text(info.creator);
  report["producer"] = text(info.producer);
  report["creationDate"] = text(info.creationDate);
  report["creationDateIso"] = iso(info.creationDate, xmp.filled[kCreationDate]);
  report["modDate"] = text(info.modDate);
  report["modDateIso"] = iso(info.modDate, xmp.filled[kModDate]);
  report["trapped"] = info.trapped ? json(*info.trapped) : json(nullptr);
}

void AddFileValues(const TPDFAnalyst& analyst, json& report) {
  const TPDFRect& box = analyst.MediaBox();
  report["fileSize"] = analyst.Stream() != nullptr ? json(analyst.Stream()->Size()) : json(nullptr);
  report["encrypted"] = analyst.Encrypted();
  report["version"] = Cp932ToUtf8(analyst.Version());
  report["paperSize"] = {
      {"widthMm", PaperSizeOf(box).widthMm},
      {"heightMm", PaperSizeOf(box).heightMm},
      {"widthPt", RectWidth(box)},
      {"heightPt", RectHeight(box)},
  };
  report["pageCount"] = analyst.PageCount();
  report["webOptimized"] = analyst.WebOptimized();
  report["tagged"] = analyst.Tagged();
}

// Builds the tree from the titles in the order the walk gives them: a title one level deeper
// than the one before is its child. A title deeper still (an untitled item between them) goes
// under the deepest open title; the root dictionary's own title counts as top level.
class TBookmarkTree {
 public:
  void Add(int depth, std::string title) { Add(depth, json{{"title", std::move(title)}}); }
  // An item with more fields than its title; its children follow them.
  void Add(int depth, json item) {
    const size_t level = depth < 0 ? 0 : static_cast<size_t>(depth);
    if (open_.size() > level) open_.resize(level);
    json& siblings = open_.empty() ? roots_ : *open_.back();
    item["children"] = json::array();
    siblings.push_back(std::move(item));
    open_.push_back(&siblings.back()["children"]);
  }
  json Take() {
    open_.clear();
    return std::move(roots_);
  }

 private:
  json roots_ = json::array();
  // The children lists of the open titles, outermost first. A json array's elements move when
  // it grows, but only the last element's list is open at each level, and nothing is added to
  // an array whose last element is open below it until that level is closed.
  std::vector<json*> open_;
};

}  // namespace

std::string StructureJson(const TPDFAnalyst& analyst, TJsonLayout layout) {
  const TPDFRect& box = analyst.MediaBox();
  json structure = {
      {"schemaVersion", kJsonSchemaVersion},
      {"version", Cp932ToUtf8(analyst.Version())},
      {"objectCount", analyst.ObjectCount()},
      {"rootId", Id(analyst.RootID())},
      {"infoId", Id(analyst.InfoID())},
      {"metadataId", Id(analyst.MetadataID())},
      {"firstPagesId", Id(analyst.FirstPagesID())},
      {"firstPageId", Id(analyst.FirstPageID())},
      {"outlinesId", Id(analyst.OutlinesID())},
      {"pageCount", analyst.PageCount()},
      {"mediaBox", {box.X1, box.Y1, box.X2, box.Y2}},
      {"encrypted", analyst.Encrypted()},
      {"broken", analyst.Broken()},
      {"webOptimized", analyst.WebOptimized()},
      {"tagged", analyst.Tagged()},
      {"xrefPositions", XrefPositions(analyst.XrefPositions())},
  };
  return Dump(structure, layout);
}

std::string ReportJson(TPDFAnalyst& analyst, const std::string& path, TJsonLayout layout) {
  json report = json::object();
  report["schemaVersion"] = kJsonSchemaVersion;
  report["file"] = Path(path);
  TXmpReading xmp;
  AddInformation(analyst, report, xmp);
  AddFileValues(analyst, report);
  if (analyst.Modern()) AddXmp(xmp, report);
  return Dump(report, layout);
}

std::string BookmarksJson(TPDFAnalyst& analyst, const std::string& path, TJsonLayout layout,
                          bool withPages) {
  TBookmarkTree tree;
  const TTitleReader readTitle = [](TStream& file, TPDFAnalyst& owner) {
    std::string title;
    ReadTextValueUtf8(file, owner, title);
    return title;
  };
  if (withPages) {
    // The labels are read at the first title, so that a file without bookmarks costs nothing.
    std::optional<TPageLabels> labels;
    WalkBookmarkPages(&analyst, readTitle, [&](int depth, std::string title, int32_t page) {
      if (!labels) labels.emplace(analyst);
      const std::optional<std::string> label =
          page > 0 ? labels->Label(page, TLabelText::Utf8) : std::optional<std::string>();
      tree.Add(depth, json{{"title", std::move(title)},
                           {"page", page > 0 ? json(page) : json(nullptr)},
                           {"pageLabel", label ? json(*label) : json(nullptr)}});
    });
  } else {
    WalkBookmarks(&analyst, readTitle,
                  [&tree](int depth, std::string title) { tree.Add(depth, std::move(title)); });
  }
  const json document = {
      {"schemaVersion", kJsonSchemaVersion}, {"file", Path(path)}, {"bookmarks", tree.Take()}};
  return Dump(document, layout);
}

std::string ErrorJson(const std::string& path, const std::string& cp932Message, TJsonLayout layout) {
  const json document = {{"schemaVersion", kJsonSchemaVersion},
                         {"file", Path(path)},
                         {"error", Cp932ToUtf8(cp932Message)}};
  return Dump(document, layout);
}

}  // namespace folioscope
