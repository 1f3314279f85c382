// The analyzer's repair: when the file's own cross-reference information fails, the object
// table and trailer are rebuilt from one scan of the whole file (PDFRepair.h) and the reading
// starts again from them.
#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/LargeMemory.h"
#include "base/Messages.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFDirectValue.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFRepair.h"
#include "pdf/PDFStreamObject.h"
#include "pdf/PDFValueCache.h"
#include "pdf/PDFXrefLimits.h"

namespace folioscope {

namespace {

constexpr int64_t kMaxObjectNumber = kMaxObjects - 1;

// What the dictionary at `start` of a decoded object stream is to a repair: a catalog, the root
// of a page tree (/Type /Pages without /Parent), or neither.
enum class TRootKind : uint8_t { None, Catalog, PagesRoot };

TRootKind RootKindAt(const TDecodedObjectStream& decoded, int64_t start) {
  const auto next = std::upper_bound(decoded.starts.begin(), decoded.starts.end(), start);
  const int64_t end = next == decoded.starts.end() ? static_cast<int64_t>(decoded.data.size()) : *next;
  const std::string_view bytes = std::string_view(decoded.data).substr(static_cast<size_t>(start),
                                                                       static_cast<size_t>(end - start));
  // Most objects are neither: a look for the two names spares them the reading of a value.
  if (bytes.find("/Catalog") == std::string_view::npos && bytes.find("/Pages") == std::string_view::npos) {
    return TRootKind::None;
  }
  TMemoryStream stream(bytes);
  TDirectValue dict;
  if (!ReadDirectValue(stream, dict) || !dict.Is(TDirectType::Dictionary)) return TRootKind::None;
  const TDirectValue* type = dict.Find("/Type");
  if (type == nullptr) return TRootKind::None;
  if (type->IsName("/Catalog")) return TRootKind::Catalog;
  if (type->IsName("/Pages") && dict.Find("/Parent") == nullptr) return TRootKind::PagesRoot;
  return TRootKind::None;
}

}  // namespace


void TPDFAnalyst::CheckObjectPlaces() {
  for (const int32_t n : {FInfoID, FOutlinesID}) {
    if (IsObjectInUse(n) && !IsInLockedObjectStream(n)) OpenCheckedObject(n);
  }
}

// The last catalog and the last page-tree root among the objects of the object streams, each
// with where its stream stands in the file, for the comparison with those written in the file.
struct TPDFAnalyst::TRepairRoots {
  struct TFound {
    int32_t n = -1;
    int64_t position = -1;  // where the object, or the object stream holding it, begins
  };
  TFound catalog;
  TFound pagesRoot;
};

void TPDFAnalyst::ForgetReading() {
  FTable.Reset(0);
  FXrefPositions.Clear();
  FEncrypted = FWebOptimized = FTagged = false;
  FRootID = FInfoID = FMetadataID = FObjectCount = FPageCount = -1;
  FFirstPageID = FFirstPagesID = FOutlinesID = -1;
  FMediaBox = TPDFRect{};
  FModernState = std::make_unique<TModernState>();
  // Values read through the old table may come from the wrong bytes.
  ForgetObjectPlaces();
}

void TPDFAnalyst::RepairDocument(bool pagesWithoutCatalog, TMessage nothingFound) {
  // What the failed reading found is forgotten; the header's version stays.
  ForgetReading();
  TRepairScan scan = RepairScan(*FStream);
  if (scan.LastHeaderStart >= 0) FModernState->lastHeaderOffset = scan.LastHeaderStart;
  TRepairRoots roots;
  roots.catalog = {scan.CatalogID, scan.OffsetOf(scan.CatalogID)};
  roots.pagesRoot = {scan.PagesRootID, scan.OffsetOf(scan.PagesRootID)};
  // The scan's offsets become the table as they are (from here on the table holds them).
  FTable.AssignInFile(std::move(scan.Offsets));
  ForgetObjectPlaces();
  FObjectCount = static_cast<int32_t>(FTable.Size());
  FRepaired = true;
  FEncrypted = scan.Encrypted;
  TakeRepairedTrailer(scan);
  AddObjectStreamContents(scan, roots);
  FInfoID = scan.InfoID;

  // The trailer's /Root when it names an object that was found, otherwise the last catalog,
  // in the file or in an object stream.
  FRootID = IsObjectInUse(scan.RootID) ? scan.RootID : roots.catalog.n;
  if (IsObjectInUse(FRootID)) return ReadDocumentStructure();
  // No catalog survived (a download cut before it): the root of a page tree still tells the
  // page count and the first page. A sound file always has its catalog, so nothing it gives
  // changes; the report of such a file shows no outline and no tagging.
  FRootID = -1;
  if (!pagesWithoutCatalog || !IsObjectInUse(roots.pagesRoot.n)) {
    RaiseAnalysisError(nothingFound);
  }
  FFirstPagesID = roots.pagesRoot.n;
  ReadStructureStep([&] { ReadPageCount(); });
  ReadStructureStep([&] { ReadFirstPage(); });
}

void TPDFAnalyst::TakeRepairedTrailer(const TRepairScan& scan) {
  // The trailer's /Encrypt and /ID, for the decryption of object streams. Of a cross-reference
  // stream only the dictionary is read: the file's end may have cut its data.
  if (!scan.Encrypted || scan.TrailerPosition < 0) return;
  FStream->SetPosition(scan.TrailerPosition);
  int64_t number = 0;
  int64_t generation = 0;
  if (scan.TrailerStreamID != -1 && !ReadIndirectHeader(*FStream, number, generation)) return;
  TDirectValue trailer;
  if (!ReadDirectValue(*FStream, trailer)) return;
  FModernState->TakeEncryption(trailer);
}

void TPDFAnalyst::AddObjectStreamContents(const TRepairScan& scan, TRepairRoots& roots) {
  // Objects held in the object streams found: a header in the file wins over a copy in a
  // stream, and of two streams that hold one number the later in the file wins, as an
  // incremental update has it. A stream that cannot be read gives nothing.
  struct TCandidate {
    int32_t n;
    int32_t s;
    int64_t index;
    bool catalog;
  };
  std::vector<TCandidate> candidates;
  for (const int32_t s : scan.ObjectStreams) {
    std::shared_ptr<const TDecodedObjectStream> decoded;
    try {
      decoded = DecodeObjectStream(s);
    } catch (const Exception&) {
      continue;
    }
    // What each distinct place holds is looked at once, so a stream that lists one place many
    // times costs its bytes once.
    std::unordered_map<int64_t, TRootKind> kinds;
    for (size_t index = 0; index < decoded->places.size(); ++index) {
      const auto [n, start] = decoded->places[index];
      if (n == s || n == TDecodedObjectStream::kCutPlace || n > kMaxObjectNumber) continue;
      const auto k = static_cast<size_t>(n);
      // An object written in the file is newer than any copy in a stream.
      if (k < FTable.Size() && FTable.Kind(k) == TObjectTable::TKind::InFile) continue;
      if (k >= FTable.Size()) {
        FTable.Grow(k + 1);
        FObjectCount = static_cast<int32_t>(FTable.Size());
      }
      FTable.SetInStream(k, s, static_cast<int64_t>(index));
      auto kind = kinds.find(start);
      if (kind == kinds.end()) kind = kinds.emplace(start, RootKindAt(*decoded, start)).first;
      if (kind->second != TRootKind::None) {
        candidates.push_back({n, s, static_cast<int64_t>(index), kind->second == TRootKind::Catalog});
      }
    }
  }
  // A candidate counts while its stream's copy is the one that won; of those, the one whose
  // stream stands last in the file (after a catalog written in the file, too) is taken.
  for (const TCandidate& found : candidates) {
    if (ContainerOf(found.n) != found.s || FTable.Where(static_cast<size_t>(found.n)) != found.index) {
      continue;
    }
    TRepairRoots::TFound& root = found.catalog ? roots.catalog : roots.pagesRoot;
    const int64_t position = FTable.Where(static_cast<size_t>(found.s));
    if (position > root.position) root = {found.n, position};
  }
  // The table changed: object ends and values are worked out again.
  ForgetObjectPlaces();
}

}  // namespace folioscope
