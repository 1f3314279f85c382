// The analyzer's repair: when the file's own cross-reference information fails, the object
// table and trailer are rebuilt from one scan of the whole file (PDFRepair.h) and the reading
// starts again from them.
#include <memory>
#include <optional>
#include <utility>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "base/LargeMemory.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFRepair.h"
#include "pdf/PDFStreamObject.h"
#include "pdf/PDFValueCache.h"
#include "pdf/PDFXrefLimits.h"

namespace folioscope {

namespace {
constexpr int64_t kMaxObjectNumber = kMaxObjects - 1;
}  // namespace


void TPDFAnalyst::CheckObjectPlaces() {
  for (const int32_t n : {FInfoID, FOutlinesID}) {
    if (IsObjectInUse(n) && !IsInLockedObjectStream(n)) OpenCheckedObject(n);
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
  FModernState = std::make_unique<TModernState>();
  // Values read through the old table may come from the wrong bytes: ForgetObjectPlaces
  // below drops them with the object ends.
  TRepairScan scan = RepairScan(*FStream);
  ReserveLarge(FOffsets, scan.Offsets.size());
  FOffsets.assign(scan.Offsets.begin(), scan.Offsets.end());
  ForgetObjectPlaces();
  FFreeObjects.assign(FOffsets.size(), false);
  FObjectCount = static_cast<int32_t>(FOffsets.size());
  FRepaired = true;
  FEncrypted = scan.Encrypted;
  TakeRepairedTrailer(scan);
  AddObjectStreamContents(scan);

  // The trailer's /Root when it names an object that was found, otherwise the last catalog;
  // with neither, the file gets the broken-file message of the header checks.
  FRootID = IsObjectInUse(scan.RootID) ? scan.RootID : scan.CatalogID;
  if (!IsObjectInUse(FRootID)) RaiseAnalysisError(Utf8ToCp932("このファイルは壊れています"));
  FInfoID = scan.InfoID;
  ReadDocumentStructure();
}

void TPDFAnalyst::TakeRepairedTrailer(const TRepairScan& scan) {
  // The trailer's /Encrypt and /ID, for the decryption of object streams.
  if (!scan.Encrypted || scan.TrailerPosition < 0) return;
  TDirectValue trailer;
  if (scan.TrailerStreamID != -1) {
    TStreamObject object;
    const auto noLength = [](const TDirectValue&) -> std::optional<int64_t> { return std::nullopt; };
    if (!ReadStreamObject(*FStream, scan.TrailerPosition, noLength, object)) return;
    trailer = std::move(object.Dictionary);
  } else {
    FStream->SetPosition(scan.TrailerPosition);
    if (!ReadDirectValue(*FStream, trailer)) return;
  }
  FModernState->TakeEncryption(trailer);
}

void TPDFAnalyst::AddObjectStreamContents(const TRepairScan& scan) {
  // Objects held in the object streams found: a header in the file wins over a copy in a
  // stream, and of two streams that hold one number the later in the file wins, as an
  // incremental update has it. A stream that cannot be read gives nothing.
  TModernState& modern = *FModernState;
  for (const int32_t s : scan.ObjectStreams) {
    std::shared_ptr<const TDecodedObjectStream> decoded;
    try {
      decoded = DecodeObjectStream(s);
    } catch (const Exception&) {
      continue;
    }
    for (size_t index = 0; index < decoded->places.size(); ++index) {
      const int32_t n = decoded->places[index].first;
      if (n == s || n > kMaxObjectNumber) continue;
      const auto k = static_cast<size_t>(n);
      if (k < FOffsets.size() && FOffsets[k] != -1 && ContainerOf(n) == -1) continue;
      if (k >= FOffsets.size()) {
        FOffsets.resize(k + 1, -1);
        FFreeObjects.resize(k + 1, false);
        FObjectCount = static_cast<int32_t>(FOffsets.size());
      }
      FOffsets[k] = static_cast<int64_t>(index);
      modern.SetContainer(k, s, FOffsets.size());
    }
  }
  // The table changed: object ends and values are worked out again.
  ForgetObjectPlaces();
}

}  // namespace folioscope
