// The analyzer of one PDF file: its life cycle (creation, Clear, loading), the checks of the
// header and the file's end, and the one path by which a format failure leaves it.
#include "pdf/PDFAnalyst.h"

#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/ByteClass.h"
#include "base/Cancel.h"
#include "base/Convert.h"
#include "base/Errors.h"
#include "base/FixedText.h"
#include "base/Messages.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFValueCache.h"

namespace folioscope {

namespace {

// Reads a stream backwards, one byte at a time for the caller, a block at a time from the
// stream, so that a long run of blank bytes at the file's end costs no refill per byte.
class BackwardReader {
 public:
  BackwardReader(TStream& stream, int64_t position) : stream_(stream), position_(position) {}
  // The byte at the current position, or -1 before the first byte of the stream.
  int Peek() {
    if (position_ < 0) return -1;
    if (position_ < blockStart_ || position_ >= blockStart_ + blockLength_) Load();
    return static_cast<unsigned char>(block_[static_cast<size_t>(position_ - blockStart_)]);
  }
  void Back() { --position_; }
  int64_t Position() const { return position_; }

 private:
  void Load() {
    blockStart_ = position_ + 1 > kBlock ? position_ + 1 - kBlock : 0;
    blockLength_ = position_ + 1 - blockStart_;
    stream_.SetPosition(blockStart_);
    stream_.ReadBuffer(block_, static_cast<size_t>(blockLength_));
  }
  static constexpr int64_t kBlock = 4096;
  TStream& stream_;
  int64_t position_;
  int64_t blockStart_ = 0;
  int64_t blockLength_ = 0;
  char block_[kBlock];
};

// The modern reading also takes a header that some bytes precede, within the first kilobyte
// as other readers do. Where "%PDF-" begins, or -1 when the first kilobyte has none.
int64_t FindLateHeader(TStream& stream) {
  char head[1024];
  stream.SetPosition(0);
  const size_t got = stream.Read(head, sizeof head);
  const size_t at = std::string_view(head, got).find("%PDF-");
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

// A version the modern reading reads as written: any 1.x and 2.x, the digit after the point
// included ("1.8", "2.1"), since readers are meant to try a file of a newer version.
bool IsModernVersion(std::string_view version) {
  return version.size() >= 3 && (version[0] == '1' || version[0] == '2') && version[1] == '.' &&
         IsDigit(static_cast<unsigned char>(version[2]));
}

// A version written as digits, a point and a digit, whatever its value.
bool IsWellFormedVersion(std::string_view version) {
  return version.size() >= 3 && IsDigit(static_cast<unsigned char>(version[0])) &&
         version[1] == '.' && IsDigit(static_cast<unsigned char>(version[2]));
}

}  // namespace

bool ModernReadingReads(const std::string& name) {
  try {
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    analyst.LoadFromFile(name);
    return analyst.ObjectCount() > 0;
  } catch (...) {
    return false;
  }
}

TPDFAnalyst::TPDFAnalyst() { Clear(); }

TPDFAnalyst::~TPDFAnalyst() = default;

void TPDFAnalyst::Clear() {
  FStream.reset();
  FTable.Forget();
  FVersion.clear();
  FCatalogVersion.clear();
  FCatalogVersionIsNewer = false;
  FFileName.clear();
  FOpenedId.reset();
  FEncrypted = FBroken = FWebOptimized = FTagged = FRepaired = FRepairPending = false;
  FHeaderOffset = FOrigin = 0;
  FInflated = 0;
  FModernStructure = false;
  FRootID = FInfoID = FMetadataID = FObjectCount = FPageCount = -1;
  FFirstPageID = FFirstPagesID = FOutlinesID = -1;
  FXrefPositions.Clear();
  FMediaBox = TPDFRect{};
  std::vector<int64_t>().swap(FObjectStarts);
  // A state nothing set is kept as it is: the classic reading never sets it, and a refused
  // file is cleared more than once.
  if (!FModernState || !FModernState->Untouched()) {
    FModernState = std::make_unique<TModernState>();
  }
  ForgetObjectPlaces();
}

void TPDFAnalyst::ForgetObjectPlaces() {
  FObjectStartsReady = false;
  FLinearEndQueries = 0;
  // A record that holds nothing is kept: a batch run forgets once or twice for every file,
  // most often before anything was resolved (a file refused at its header).
  if (!FCache || !FCache->Empty()) FCache = std::make_unique<TValueCache>();
  // Object streams decoded through the old table may be the wrong ones.
  // Clearing a map wipes its buckets even when it holds nothing, as it does for most files.
  TModernState& modern = *FModernState;
  if (!modern.decoded.empty()) modern.decoded.clear();
  if (!modern.failed.empty()) modern.failed.clear();
  modern.lastObject.reset();
}

void TPDFAnalyst::LoadFromFile(const std::string& name) {
  std::string refusal;  // never set: every failure is raised
  TryLoadFromFile(name, refusal, false);
}

bool TPDFAnalyst::TryLoadFromFile(const std::string& name, std::string& refusal) {
  return TryLoadFromFile(name, refusal, true);
}

bool TPDFAnalyst::TryLoadFromFile(const std::string& name, std::string& refusal,
                                  bool refuseQuietly) {
  refusal.clear();
  Clear();
  CheckCancel(FCancel);
  FStream = std::make_unique<TFileStream>(name);
  FStream->SetCancelFlag(FCancel);
  FFileName = name;
  FOpenedId = FStream->Id();
  // The place for a refusal belongs to this call alone, however it ends.
  struct TRefusalPlace {
    std::string*& place;
    ~TRefusalPlace() { place = nullptr; }
  } refusalPlace{FRefusal};
  FRefusal = refuseQuietly ? &refusal : nullptr;
  try {
    Analyze();
    return !FBroken;
  } catch (const ECancelled&) {
    // An abandoned file leaves nothing half-read behind.
    Clear();
    throw;
  } catch (const std::bad_alloc&) {
    // The user reads the program's own message, never the library's English text.
    throw EOutOfMemory();
  } catch (const std::length_error&) {
    throw EOutOfMemory();
  }
}

void TPDFAnalyst::RefuseAtHeader(TMessage message, bool modernReadsIt) {
  if (FRefusal == nullptr) RaiseAnalysisError(message, modernReadsIt);
  // As RaiseAnalysisError leaves the analyzer, without raising: the caller returns at once.
  if (FOnError) FOnError(*this);
  ClearKeepingOpenedId();
  FBroken = true;
  *FRefusal = MessageText(message);
}

void TPDFAnalyst::ClearKeepingOpenedId() {
  const std::optional<TFileId> opened = FOpenedId;
  Clear();
  FOpenedId = opened;
}

void TPDFAnalyst::RaiseAnalysisError(TMessage message, bool modernReadsIt) {
  // While a repair may still follow, the failure is only a signal to repair: nothing is
  // reported and nothing cleared yet.
  if (FRepairPending) throw Exception(MessageText(message));
  RefuseFile(message, modernReadsIt);
}

void TPDFAnalyst::RefuseFile(TMessage message, bool modernReadsIt) {
  modernReadsIt = !FModern && (modernReadsIt || FModernStructure);
  // The observer sees everything read so far; only then is the analyzer cleared.
  if (FOnError) FOnError(*this);
  ClearKeepingOpenedId();
  FBroken = true;
  if (modernReadsIt) throw ENeedsModernReading(MessageText(message));
  throw Exception(MessageText(message));
}

void TPDFAnalyst::Analyze() {
  TStream& stream = *FStream;
  const int64_t size = stream.Size();
  if (size < 5) return RefuseAtHeader(TMessage::FileBroken);

  stream.SetPosition(0);
  if (ReadFixedText(stream, 5) != "%PDF-") {
    if (!FModern) return RefuseAtHeader(TMessage::NotPdf);
    FHeaderOffset = FindLateHeader(stream);
    // No header in the first kilobyte: the file is damaged, and only a repair can read it.
    if (FHeaderOffset < 0) return AnalyzeWithoutHeader();
    stream.SetPosition(FHeaderOffset + 5);
  }
  if (!FModern) {
    ReadToken(stream, FVersion);
  } else {
    try {
      ReadToken(stream, FVersion);
    } catch (const EReadError&) {
      return AnalyzeWithoutHeader();  // the file ends in its header
    }
  }
  if (FVersion.size() < 3) {
    if (FModern) return AnalyzeWithoutHeader();
    return RefuseAtHeader(TMessage::NotPdf);
  }
  // Only the first and the third byte count: "1.4" gives 14, "1.10" gives 11.
  const char versionDigits[2] = {FVersion[0], FVersion[2]};
  const int32_t version = StrToIntDef(std::string_view(versionDigits, 2), 15);
  if (version >= 15) {
    if (!FModern) {
      // The versions the modern reading takes (below) are refused as such.
      return RefuseAtHeader(TMessage::Unsupported, IsModernVersion(FVersion));
    }
    if (!IsModernVersion(FVersion)) {
      // A version of another number is a format this reading does not know; a header whose
      // version is no number at all is damaged.
      if (IsWellFormedVersion(FVersion)) RaiseAnalysisError(TMessage::Unsupported);
      return AnalyzeWithoutHeader();
    }
  }

  if (!FModern) {
    try {
      ReadDocument();
    } catch (const ENeedsModernReading&) {
      throw;
    } catch (const Exception& failure) {
      // After a hybrid file's trailer, what fails is most likely an object the table lists
      // free because it sits in an object stream: the failure is one of what the modern
      // reading reads. The analyzer's state is as the failure left it.
      if (FModernStructure) throw ENeedsModernReading(failure.Message());
      throw;
    }
    return;
  }
  AnalyzeModern();
  // Today's tools call a file web-optimized when its linearization dictionary gives the file's
  // size; the section-position rule counts as well.
  if (!FWebOptimized && HasLinearizationOfFileSize()) FWebOptimized = true;
}

void TPDFAnalyst::AnalyzeWithoutHeader() {
  // A header that is missing or mangled tells no version: the version stays unknown (empty),
  // and nothing written after such a header is trusted more than a repair finds.
  FVersion.clear();
  FHeaderOffset = 0;
  // A file without a header in which the repair finds no document is most likely no PDF file.
  RepairDocument(true, TMessage::NotPdf);
}

void TPDFAnalyst::AnalyzeModern() {
  // The modern reading rebuilds the object table when the file's own cross-reference
  // information fails, or when an object is not where it says; every other kind of failure
  // (out of memory) passes. In a file whose header some bytes precede, the offsets may count
  // from the file's start or from the header: both are tried before the repair.
  std::optional<EStreamNotDecoded> notDecoded;
  const int64_t origins[2] = {0, FHeaderOffset};
  for (const int64_t origin : std::span(origins, FHeaderOffset > 0 ? 2 : 1)) {
    FOrigin = origin;
    try {
      FRepairPending = true;
      ReadDocument();
      CheckObjectPlaces();
      FRepairPending = false;
      return;
    } catch (const EStreamNotDecoded& failure) {
      if (!notDecoded) notDecoded.emplace(failure.Message());
    } catch (const Exception&) {
    }
    FRepairPending = false;
    ForgetReading();
  }
  FOrigin = 0;
  if (!notDecoded) return RepairDocument();
  try {
    // Its catalog may well be in the stream not decoded: the page tree alone would not say
    // what the file is.
    RepairDocument(false);
  } catch (const Exception&) {
    // A file that needs what this reading does not decode says so, rather than that it is
    // broken.
    throw EStreamNotDecoded(notDecoded->Message());
  }
}

void TPDFAnalyst::ReadDocument() {
  TStream& stream = *FStream;
  const int64_t size = stream.Size();

  // The end marker: the last bytes other than LF, CR and space.
  BackwardReader backward(stream, size - 1);
  while (IsBlank(backward.Peek())) backward.Back();
  const int64_t markerStart = backward.Position() - 4;
  if (markerStart < 0) RaiseAnalysisError(TMessage::NoEndMarker);
  stream.SetPosition(markerStart);
  if (ReadFixedText(stream, 5) != "%%EOF") RaiseAnalysisError(TMessage::NoEndMarker);

  // The cross-reference offset: the word before the marker, read backwards. The scan stops at
  // the file's first byte; whatever stands before the number ("startxref") is not looked at.
  BackwardReader number(stream, markerStart - 1);
  while (IsBlank(number.Peek())) number.Back();
  std::string reversed;
  for (int b = number.Peek(); b >= 0 && !IsBlank(b); b = number.Peek()) {
    reversed.push_back(static_cast<char>(b));
    number.Back();
  }
  int64_t xrefOffset = 0;
  if (!TryStrToInt64(std::string(reversed.rbegin(), reversed.rend()), xrefOffset)) {
    RaiseAnalysisError(TMessage::NoXrefOffset);
  }
  if (xrefOffset >= 0 && xrefOffset <= INT64_MAX - FOrigin) xrefOffset += FOrigin;

  ReadXrefSection(xrefOffset);
  if (FRootID == -1) RaiseAnalysisError(TMessage::NoRoot);
  ReadDocumentStructure();
}

void TPDFAnalyst::ReadDocumentStructure() {
  try {
    ReadStructureStep([&] { ReadCatalog(); });
    if (FFirstPagesID == -1) RaiseAnalysisError(TMessage::NoPages);
    ReadStructureStep([&] { ReadPageCount(); });
    ReadStructureStep([&] { ReadFirstPage(); });
  } catch (const EObjectLocked&) {
    // An encrypted file whose objects sit in object streams that only its password opens
    // stays encrypted and unread: what is not known yet stays unknown.
    FFirstPageID = -1;
    FMediaBox = TPDFRect{};
  }
}

void TPDFAnalyst::ReadStructureStep(const std::function<void()>& step) {
  if (!FRepaired) return step();
  // A repaired file may end inside the object being read (a download cut short): the reading
  // keeps what the object held up to the file's end, as if it ended there.
  try {
    step();
  } catch (const EReadError&) {
  }
}

}  // namespace folioscope
