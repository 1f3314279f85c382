// The analyzer of one PDF file (header, classic cross-reference sections and trailers, catalog,
// page tree) and the reader of one object's bytes it hands out.
//
// Where is what: TPDFAnalyst is one class whose members are defined by aspect, in files named
// PDFAnalyst_<aspect>.cpp:
//   PDFAnalyst.cpp                 opening a file, the header, the order of the whole analysis
//   PDFAnalyst_Xref.cpp            classic cross-reference tables and trailers, the /Prev chain
//   PDFAnalyst_XrefStream.cpp      cross-reference streams (modern reading)
//   PDFAnalyst_Objects.cpp         where object N's bytes are (OpenObject, ContainerOf, asking
//                                  the object table of PDFObjectTable.h), object
//                                  ends, integers, arrays and texts resolved once
//   PDFAnalyst_ObjectStream.cpp    objects held in object streams and their decryption (modern)
//   PDFAnalyst_EncryptedTexts.cpp  the strings of encrypted files, decrypted for the readers of
//                                  texts (modern)
//   PDFAnalyst_Metadata.cpp        the catalog's metadata stream, decrypted and decoded (modern)
//   PDFAnalyst_PageTree.cpp        catalog, page tree, page count and first page's media box
//   PDFAnalyst_Repair.cpp          rebuilding the object table when the file's own one fails
// Beside it, each needing none of the analyzer: PDFScanner (tokens), PDFRect (media boxes),
// PDFRepair (the whole-file scan the repair reads), PDFDirectValue (direct values),
// PDFStreamObject and PDFStreamData (stream dictionaries and decoding), PDFDecrypt (the
// standard security handler). Above it: PDFValue and PDFUnicode (values and texts of objects),
// PDFCode (string decoding), DocumentInformation (the information record) and PDFBookMark (the
// outline). Code page 932 and byte streams are groundwork, in src/base.
//
// Keys are compared exactly, letter case included.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "base/Persistent.h"
#include "base/Stream.h"
#include "base/StringList.h"
#include "pdf/PDFObjectTable.h"
#include "pdf/PDFRect.h"

namespace folioscope {

// ---------------------------------------------------------------------------------------------
// A reader of one object's bytes, handed out by TPDFAnalyst::OpenObject: the stream is set at
// the object's first byte (its "N G obj" header) and limited to end where the object ends, so
// that no scan of the object takes bytes of the objects after it. On destruction the stream's
// earlier position and limit come back, so readers of one stream may nest (the title object
// read while its outline item is being scanned), provided the inner one ends first.

class TObjectReader {
 public:
  // No object: false, and Stream() must not be called.
  TObjectReader() = default;
  // `owner` keeps a stream that the analyzer may drop meanwhile (a decoded object stream)
  // alive for as long as the reader lives; it may be empty for the open file.
  TObjectReader(TStream& stream, int64_t offset, int64_t end,
                std::shared_ptr<TStream> owner = nullptr);
  ~TObjectReader();
  TObjectReader(TObjectReader&& other) noexcept;
  TObjectReader(const TObjectReader&) = delete;
  TObjectReader& operator=(const TObjectReader&) = delete;
  TObjectReader& operator=(TObjectReader&&) = delete;

  explicit operator bool() const { return stream_ != nullptr; }
  TStream& Stream() const { return *stream_; }
  // This reader narrowed to the bytes [start, end) of its stream (within its object's bytes),
  // positioned at `start`: a value written directly inside the object read as if it were an
  // object of its own, its end read as the object's end. Restores on destruction what this
  // reader would have; this reader is left empty.
  TObjectReader Narrow(int64_t start, int64_t end) &&;
  // Where the object's bytes start and end in Stream().
  int64_t Offset() const { return offset_; }
  int64_t End() const { return end_; }

 private:
  TStream* stream_ = nullptr;
  std::shared_ptr<TStream> owner_;
  int64_t offset_ = 0;
  int64_t end_ = 0;
  int64_t savedPosition_ = 0;
  int64_t savedLimit_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The analyzer of one PDF file.

struct TDecodedObjectStream;
struct TDirectValue;
class THeldTokens;
struct TRepairScan;

class TPDFAnalyst : public TPersistent {
 public:
  using TErrorEvent = std::function<void(TPDFAnalyst& sender)>;

  TPDFAnalyst();
  ~TPDFAnalyst() override;
  TPDFAnalyst(const TPDFAnalyst&) = delete;
  TPDFAnalyst& operator=(const TPDFAnalyst&) = delete;

  // Releases the file, the object table and the free-object set; resets every property to its
  // value after creation, except OnError.
  void Clear();
  // Clear, open `name` for reading (EFOpenError when it cannot be opened) and analyze it.
  // Format failures raise Exception through RaiseAnalysisError (the analyzer is then cleared and
  // Broken); object-number failures, read errors and out-of-memory leave the state as it was.
  // Without the modern reading, a failure over what that reading reads (a newer version, a
  // cross-reference stream, a hybrid file) is raised as ENeedsModernReading.
  void LoadFromFile(const std::string& name);
  // LoadFromFile for a run over many files: a file refused at its header (too short, no PDF
  // header, a version this reading does not read) returns false with the message LoadFromFile
  // would raise in `refusal`, the analyzer left as that failure leaves it; every other failure
  // is raised as LoadFromFile raises it. Most newer files of a classic batch run end there, and
  // raising costs more than reading a whole small file.
  bool TryLoadFromFile(const std::string& name, std::string& refusal);

  // Read-only properties.
  TStream* Stream() const { return FStream.get(); }
  // Per object number: the byte offset of its header in the file; for an object held in an
  // object stream (ContainerOf not -1), its index among that stream's objects; -1 for one no
  // section listed (see TObjectTable).
  const std::vector<int64_t>& Offsets() const { return FTable.Offsets(); }
  // The object stream that holds object n, or -1 when n is in the file, free or unknown (always
  // -1 without the modern reading).
  int32_t ContainerOf(int32_t n) const;
  // The version the file says it is: the header's text ("1.4"), or under the modern reading
  // the catalog's /Version when that names a newer one (an incremental update may raise the
  // version there without touching the header).
  const std::string& Version() const { return FCatalogVersionIsNewer ? FCatalogVersion : FVersion; }
  // The header's version text, whatever the catalog says.
  const std::string& HeaderVersion() const { return FVersion; }
  // Modern reading: the catalog's /Version without its "/" ("1.7") when it is a name of a
  // version there is (1.0 to 1.7, 2.0); empty when the catalog has none, another value, or the
  // modern reading is off.
  const std::string& CatalogVersion() const { return FCatalogVersion; }
  const std::string& FileName() const { return FFileName; }
  // The identity of the file LoadFromFile opened, kept when its analysis failed; empty when
  // the file could not be opened or its analysis was abandoned.
  const std::optional<TFileId>& OpenedFileId() const { return FOpenedId; }
  int32_t ObjectCount() const { return FObjectCount; }
  int32_t PageCount() const { return FPageCount; }
  int32_t RootID() const { return FRootID; }
  int32_t InfoID() const { return FInfoID; }
  int32_t MetadataID() const { return FMetadataID; }
  int32_t FirstPageID() const { return FFirstPageID; }
  int32_t FirstPagesID() const { return FFirstPagesID; }
  int32_t OutlinesID() const { return FOutlinesID; }
  // Modern reading: the catalog writes its outline root directly (/Outlines << ... >>) rather
  // than by reference, OutlinesID then staying -1.
  bool OutlinesInCatalog() const;
  bool Encrypted() const { return FEncrypted; }
  bool Broken() const { return FBroken; }
  bool WebOptimized() const { return FWebOptimized; }
  bool Tagged() const { return FTagged; }
  const TPDFRect& MediaBox() const { return FMediaBox; }
  const TStringList& XrefPositions() const { return FXrefPositions; }

  // The reading mode. Off (the default): PDF 1.0 to 1.4 with classic tables only, damaged files
  // refused. On: also what today's files need (versions 1.5 to 2.0, cross-reference and object
  // streams, repair of damaged tables). Kept by Clear; used by the next LoadFromFile.
  bool Modern() const { return FModern; }
  void SetModern(bool modern) { FModern = modern; }
  // True when the last load had to rebuild the object table by scanning the file (modern
  // reading only).
  bool Repaired() const { return FRepaired; }

  // A flag another thread may set to stop the analysis in progress: LoadFromFile and every
  // object access then raise ECancelled (Cancel.h) within one window of bytes or one object,
  // and the analyzer is cleared. Null (the default) never stops. Kept by Clear.
  void SetCancelFlag(const std::atomic<bool>* flag) { FCancel = flag; }

  const TErrorEvent& OnError() const { return FOnError; }
  void SetOnError(TErrorEvent handler) { FOnError = std::move(handler); }

  // ---- object access (the file position is not moved unless said otherwise) ----

  // 0 <= n <= ObjectCount - 1 (false while no file is loaded).
  bool IsValidID(int32_t n) const;
  // IsValidID of the text's integer value (-1 when it is not an integer).
  bool IsValidIDText(std::string_view text) const;
  // Valid, listed by some section (entry not -1) and not free: the object has bytes in the file
  // or in an object stream.
  bool IsObjectInUse(int32_t n) const;
  // Raises Exception TMessage::BadStream when no file is open, EListError
  // TMessage::BadIndex when n is not valid.
  void CheckIndex(int32_t n) const;
  // `size` bytes from the object's offset; none for a free object or a size of 0.
  std::optional<std::string> ReadObjectBytes(int32_t n, int64_t size);
  // Length of object n from its offset through "endobj"; 0 for a free object.
  int64_t ObjectSize(int32_t n);
  // A memory copy of object n followed by one LF, positioned at 0. Raises Exception
  // TMessage::NoObject for a free object or a size of 0.
  std::unique_ptr<TMemoryStream> GetObjectStream(int32_t n);
  // Whether the file has an information dictionary to read: InfoID is valid, or (modern
  // reading) a trailer gives the dictionary directly, InfoID then staying -1.
  bool HasInformation() const;
  // The information dictionary as GetObjectStream gives an object: object InfoID (its strings
  // decrypted as OpenTextObject decrypts them), or the dictionary a trailer gives directly,
  // given the header "0 0 obj" and "endobj" so that it reads as an object of its own. Raises as
  // GetObjectStream.
  std::unique_ptr<TMemoryStream> GetInformationStream();
  // The integer value standing at the stream's position (a number, or a reference to an object
  // holding one). Never raises; the position is restored.
  int32_t ReadIntegerValue(TStream& stream);
  // The integer held by object n (0 when none). Position restored.
  int32_t ReadIntegerObject(int32_t n);
  // Appends the object numbers of array object n to `list`; true once one complete group of
  // three tokens was read. Position restored.
  bool ReadArrayObject(int32_t n, TStringList& list);
  // Reads an array, or a reference to one, at the stream's position and appends its object
  // numbers to `list`. Position restored.
  void ReadReferenceArray(TStream& stream, TStringList& list);
  // The raw media-box text of object n or of its nearest ancestor that has one; empty when
  // none. Position restored.
  std::string FindMediaBox(int32_t n);
  // The 1-based place of page object n in document order; 0 when n is no page leaf of the
  // page tree under FirstPagesID. The first call walks the whole tree once (each node once,
  // nodes that cannot be read passed over) and keeps the places for the rest of the analysis.
  // Raises only ECancelled. Position restored.
  int32_t PageNumber(int32_t n);
  // The number of page leaves that walk found (made by the first call, as for PageNumber).
  int32_t PageLeafCount();

  // The one place that says where the bytes of object n are: a reader positioned at the
  // object's first byte, in the open file at Offsets[n], limited to end where the next object
  // header in the file begins (else at the file's end). An object held in an object stream is
  // given as the bytes "n 0 obj", its bytes in the decoded stream, and "endobj", so that every
  // scan reads it as it reads an object in the file. An empty reader when the object has no
  // bytes (not in use). Raises Exception when an object stream cannot be read
  // (TMessage::BadStream and the decoder's messages) or does not hold the object
  // (TMessage::BadObjectID). Every scan of an object goes through it.
  TObjectReader OpenObject(int32_t n);

  // Whether the texts of the information dictionary and the outline can be read: always for
  // a file that is not encrypted; under the modern reading also for an encrypted file that
  // opens with the empty user password (standard security handler, revisions 2 to 6), whose
  // strings are then decrypted for their readers (OpenTextObject). Encrypted stays set.
  bool TextsReadable();
  // OpenObject for the readers of texts. In an encrypted file that TextsReadable opens, object
  // n, when it stands in the file itself, is given as a memory copy of its bytes in which each
  // string is decrypted with the object's key (PDFObjectStrings.h); the strings of an object
  // held in an object stream were decrypted with the stream. Any other object: OpenObject(n).
  TObjectReader OpenTextObject(int32_t n);
  // Object n's bytes from its place up to the nearest place the table lists after it (else the
  // file's end), as the stream keeps them already, for readers of small values that take
  // what they read from such bytes alone: the end OpenObject would set lies at or after that
  // place, so a value that stands whole before it reads the same through OpenTextObject,
  // without the look at the next object's header. Empty when OpenTextObject would give other
  // bytes or the place is not known at once: an object in an object stream, an encrypted or
  // repaired file, no index of places built yet, or no window holding the place. Reads
  // nothing and moves nothing.
  std::string_view KeptObjectBytes(int32_t n);
  // The outline root the catalog writes directly (OutlinesInCatalog), as OpenTextObject gives
  // the catalog, narrowed to the dictionary's bytes; the last /Outlines of the catalog decides,
  // as when the catalog was read. No reader when there is none.
  TObjectReader OpenCatalogOutlines();

  // A text read from object n once per analysis and kept (one kind of reading per TTextKind):
  // `read` is called with the stream at the object's first byte, as OpenTextObject gives it,
  // the first time only, and appends to the text it is given. `text` receives what it gave,
  // and what it raised is raised again at every call, after `text` was set. An object without
  // bytes gives empty text and `read` is not called.
  enum class TTextKind { String, MaskedString, Date, Unicode };
  using TTextReader = std::function<void(TStream& stream, std::string& text)>;
  void ResolveText(TTextKind kind, int32_t n, const TTextReader& read, std::string& text);

  // Modern reading: the data of the catalog's metadata stream (MetadataID), decoded and, in an
  // encrypted file that opens with the empty user password, decrypted (unless the file leaves
  // metadata unencrypted). Nothing without the modern reading, when there is no such stream in
  // the file (an object held in an object stream, an object or cross-reference stream is
  // none), or when its data cannot be read, decrypted or decoded within `maxSize` bytes, as
  // stored and as decoded. Raises only ECancelled and std::bad_alloc; position restored.
  std::optional<std::string> ReadMetadataStream(size_t maxSize);

 private:
  // ReadMetadataStream's reading, each time it is called.
  std::optional<std::string> DecodeMetadataStream(size_t maxSize);
  void Analyze();
  // The modern reading after the header: the document as ReadDocument reads it (with the
  // offsets counted from the file's start, then from a late header), repaired when that fails.
  void AnalyzeModern();
  // The modern reading of a file whose header is missing or mangled: the version stays empty
  // and the document is repaired.
  void AnalyzeWithoutHeader();
  // Everything after the header: the file's end, the cross-reference sections, the catalog
  // and the page tree.
  void ReadDocument();
  // From RootID on: the catalog, the page count and the first page.
  void ReadDocumentStructure();
  // Modern reading, after ReadDocument succeeded: raises when the information dictionary or
  // the outline root the catalog names is not where the object table says.
  void CheckObjectPlaces();
  // Modern reading, when ReadDocument or CheckObjectPlaces failed: rebuilds the object table
  // and trailer by one scan of the whole file (PDFRepair.h) and reads the catalog and page tree
  // again from them; sets Repaired. Raises through RaiseAnalysisError: TMessage::FileBroken
  // when no catalog is found, the catalog and page-tree messages otherwise.
  // With `pagesWithoutCatalog`, a file with neither a catalog nor a trailer's /Root that names
  // one, but with the root of a page tree, gives that tree's page count and first page, and no
  // catalog (RootID -1). A file in which nothing is found fails with `nothingFound`.
  void RepairDocument(bool pagesWithoutCatalog = true,
                      TMessage nothingFound = TMessage::FileBroken);
  // Forgets what a failed reading found, all but the header's version and the file.
  void ForgetReading();
  // Parts of RepairDocument: the found trailer's encryption keys, and the objects held in the
  // object streams found, with the last catalog and the last page-tree root among them.
  struct TRepairRoots;
  void TakeRepairedTrailer(const TRepairScan& scan);
  void AddObjectStreamContents(const TRepairScan& scan, TRepairRoots& roots);
  // ReadDocumentStructure's steps; in a repaired file an object cut short by the file's end
  // gives what it holds up to there.
  void ReadStructureStep(const std::function<void()>& step);
  // The one way the analyzer's own format failures leave it, and it does one of two things:
  // - while RepairPending (the modern reading's first try, which a repair may still follow),
  //   it raises a plain Exception that only tells AnalyzeModern to repair: no observer is
  //   called and nothing is cleared;
  // - otherwise it refuses the file (RefuseFile).
  [[noreturn]] void RaiseAnalysisError(TMessage message, bool modernReadsIt = false);
  // The refusal the caller sees: OnError sees everything read so far, then the analyzer is
  // cleared (keeping the opened file's identity) and Broken, and the failure is raised. `modernReadsIt`: the failure is the refusal
  // of a version or structure the modern reading reads, raised as ENeedsModernReading while
  // that reading is off; so is every failure after a classic trailer named a cross-reference
  // stream (ModernStructure).
  [[noreturn]] void RefuseFile(TMessage message, bool modernReadsIt);
  // A failure found at the header: raised as RaiseAnalysisError does, or, for TryLoadFromFile,
  // kept in FRefusal with the analyzer in the same state. The caller returns at once.
  void RefuseAtHeader(TMessage message, bool modernReadsIt = false);
  // Clear, keeping the identity of the file opened (a failed file was opened all the same).
  void ClearKeepingOpenedId();
  bool TryLoadFromFile(const std::string& name, std::string& refusal, bool refuseQuietly);
  // Without the modern reading: whether a cross-reference stream object (/Type /XRef) begins at
  // `offset`. The stream's position is unspecified afterwards.
  bool IsXrefStreamAt(int64_t offset);
  void ReadXrefSection(int64_t offset);
  void ReadCatalog();
  // Modern reading, just after the catalog's /Version: takes a version name into
  // CatalogVersion; any other value is left for the catalog's scan (the position set back).
  void ReadCatalogVersion(TStream& stream);
  // The catalog's /Outlines value at the stream's position: a reference's object number, or
  // (modern reading) an outline root written directly, passed over whole.
  void ReadCatalogOutlines(TStream& stream);
  void ReadPageCount();
  void ReadFirstPage();
  void WalkPageTree(int32_t n);
  // Visits the page leaves below node n in document order, each once, until `onLeaf` returns
  // true. `strict`, as the first page's search reads the tree: a kid that is no valid object
  // number, or a node whose first token is not its number, raises TMessage::BadObjectID;
  // otherwise such a kid or node is passed over.
  // With `setAtNodes` the stream is set at each node's bytes before the node is opened (the
  // caller keeps its own position and limit, and lifts the limit), so that a walk over many
  // nodes reads each window of the file once.
  void WalkPageLeaves(int32_t n, bool strict, const std::function<bool(int32_t leaf)>& onLeaf,
                      bool setAtNodes = false);
  // Sets the stream at the first bytes of object n when n is written in the file (the limit,
  // when one is set, must lie beyond them) and makes it hold them: the reader of n then saves
  // and gives back that position, and the look at the header of the object after n finds its
  // bytes held.
  void SetAtObject(int32_t n);
  void MakePageNumbers();

  // Helpers of the cross-reference reader. ReadOneXrefSection reads the section at `offset`
  // and its trailer and returns the trailer's /Prev (-1 when it has none).
  int64_t ReadOneXrefSection(int64_t offset);
  // Modern reading: the cross-reference stream object at `offset` (PDFAnalyst_XrefStream.cpp). As a
  // section of the chain it decides the entries no newer section listed, takes the trailer's
  // keys from its dictionary and returns its /Prev (-1 when none). As the /XRefStm of a hybrid
  // file's classic section (`hybrid`), it also gives the entries that section marked free,
  // and nothing else of it is read. Raises through RaiseAnalysisError.
  int64_t ReadXrefStream(int64_t offset, bool hybrid);
  // Modern reading: the keys of a classic trailer the token scan does not take (/XRefStm, and
  // /Encrypt and /ID for decryption), read from the dictionary at `position`.
  void ReadTrailerDictionary(int64_t position);
  // Modern reading: keeps where the information dictionary a trailer gives directly stands
  // in the file (from `start` to `end`), unless a newer trailer gave /Info.
  void TakeDirectInfo(int64_t start, int64_t end);
  // True once a trailer gave /Info, by reference or directly: older trailers' /Info is then
  // not taken.
  bool InfoTaken() const;
  // Modern reading: object n (held in an object stream) for OpenObject.
  TObjectReader OpenCompressedObject(int32_t n);
  // Repaired files: the object at `offset` that runs to the file's end, for OpenObject, as a
  // copy followed by "endobj" (objects of at most kMaxCutObjectCopy bytes).
  TObjectReader OpenLastObjectOfRepairedFile(int64_t offset, int64_t end);
  static constexpr int64_t kMaxCutObjectCopy = int64_t{16} << 20;
  // Modern reading: object stream s decoded, its head read. Raises Exception.
  std::shared_ptr<const TDecodedObjectStream> DecodeObjectStream(int32_t s);
  // Modern reading: the most a structure stream may still inflate to in this file: every
  // stream inflated counts against an allowance in proportion to the file's size, so that no
  // file makes the reading inflate far more than any real file holds (again and again).
  size_t InflateAllowance(size_t streamLimit) const;
  void CountInflated(size_t bytes) { FInflated += bytes; }
  // Modern reading: sets up the decryption of an encrypted file's streams once; true when they
  // can be read (the user password is empty, or streams are not encrypted).
  bool OpenDecryptor();
  // Modern reading: the data length a stream dictionary's /Length value gives (a number, or a
  // reference to an object holding one); nothing when it cannot say. Raises only ECancelled.
  std::optional<int64_t> ResolveStreamLength(const TDirectValue& length);
  // Modern reading: true when the file's first object is a linearization dictionary whose /L
  // is the file's size. Never raises.
  bool HasLinearizationOfFileSize();
  // Modern reading: the copy OpenTextObject gives for object n; nullopt when the object is to
  // be read as it stands.
  std::optional<std::string> ReadDecryptedObject(int32_t n);
  // Modern reading: true when object n is held in an object stream that cannot be decrypted
  // (an encrypted file whose user password is not empty).
  bool IsInLockedObjectStream(int32_t n);
  void SizeObjectTable(int32_t first, int32_t count);
  void ReadXrefEntries(int32_t first, int32_t count);
  int64_t ReadTrailer();

  // The object scan from the stream's position up to "endobj": skips comments, literal
  // strings and stream data (by the latest /Length); every name of `names` goes to `onName`
  // (may be empty when there are none), which returns true to end the scan. The stream is
  // left after the last token read.
  void ScanObject(TStream& stream, std::initializer_list<std::string_view> names,
                  const std::function<bool(const std::string& name)>& onName);
  // The groups-of-three loop over an array's tokens after its "[": appends the first token of
  // each group when it is a valid object number; true once a whole group was read.
  bool ReadReferenceGroups(TStream& stream, TStringList& list);
  // Called just after "/MediaBox" in `stream`: the raw box text, from the bytes that follow
  // or, for a reference, from the array object it names. False, with the position back after
  // the key, when a reference cannot be followed.
  bool ReadMediaBoxText(TStream& stream, std::string& text);
  // A reader of object n whose first token was checked to be n's number; raises
  // TMessage::BadObjectID otherwise, also when n is not in use. The reader's stream is
  // left just after that token.
  TObjectReader OpenCheckedObject(int32_t n);
  // The kids of one page-tree node, as a run of kids written in the node or a reference to an
  // array object (shared by every node that names it, and read once).
  struct TKidRun;
  // Scans page-tree node n: appends the runs of its kids to `runs` in order; true when the
  // node is a page leaf.
  bool ScanPageTreeNode(int32_t n, std::vector<TKidRun>& runs);
  // The part of ScanPageTreeNode that the bytes the stream holds decide: true when the node's
  // scan ended there (`leaf` says how); false with the stream at the first token left to scan.
  bool ScanHeldPageTreeNode(TStream& stream, std::vector<TKidRun>& runs, bool& leaf);
  // After "/Kids" among held tokens: appends the run of an array written in the node; true
  // when the value was read whole and is no reference (which the scan reads). `held` moves
  // past the array when the scan has nothing to look at in it.
  bool ReadHeldKids(THeldTokens& held, std::vector<TKidRun>& runs) const;
  // After a kids array's "[" among held tokens (`held` the bytes after it): the kids of an
  // array of plain "N G R" groups up to its "]", with `used` the bytes through it; false,
  // for the token loop to read, for any other shape.
  bool ReadPlainKids(std::string_view held, std::vector<int32_t>& kids, size_t& used) const;
  struct TCachedArray;
  // What ReadArrayObject reads from object n (in use), read once per analysis.
  const TCachedArray& ResolveArray(int32_t n);
  // ReadIntegerObject's reading of object n (in use) when it is not known yet.
  int32_t ScanIntegerObject(int32_t n);

  std::unique_ptr<TFileStream> FStream;
  TObjectTable FTable;
  // The offsets of the objects in use, sorted: where each object's bytes end. Built at the
  // first OpenObject after the object table changed.
  std::vector<int64_t> FObjectStarts;
  bool FObjectStartsReady = false;
  // Called whenever the object table is (re)built: drops the object ends and the values
  // resolved from the table before.
  void ForgetObjectPlaces();
  int64_t ObjectEnd(int64_t offset);
  // The place in FObjectStarts of the first start after `offset`, as upper_bound gives it.
  // Readers open objects one after another in a few parts of the file at once (an outline
  // item, its action, its destination): the places found last for a few such parts, and the
  // places after them, are looked at before a search.
  size_t StartAfter(int64_t offset);
  std::array<size_t, 4> FStartFingers{};
  size_t FNextFinger = 0;
  // ObjectEnd by passes over the table, for the first few objects opened; nullopt when many
  // starts without a header stand after `offset`.
  std::optional<int64_t> ObjectEndByPasses(int64_t offset);
  static constexpr int kLinearEndQueries = 16;
  int FLinearEndQueries = 0;
  // The last few ends found by passes, for the table of version FKnownEndsVersion: a reading
  // opens some objects more than once (a page-tree root for its count and for its kids, the
  // first page for its kids and for its box), and each pass looks at the whole table.
  struct TKnownEnd {
    int64_t offset = -1;
    int64_t end = 0;
  };
  std::array<TKnownEnd, 4> FKnownEnds{};
  size_t FNextKnownEnd = 0;
  uint64_t FKnownEndsVersion = 0;
  // Where each place of FObjectStarts stands: not looked at yet, an object header, or not.
  static constexpr uint8_t kStartUnknown = 0, kStartHeader = 1, kStartNoHeader = 2;
  std::vector<uint8_t> FStartKinds;
  std::vector<uint32_t> FStartJumps;  // from a place without a header: a later place to go on at
  // The first place from `index` on where an object header stands (FObjectStarts.size() when
  // none).
  size_t NextHeaderStart(size_t index);
  bool IsObjectHeaderAt(int64_t offset);
  std::string FVersion;
  std::string FCatalogVersion;
  bool FCatalogVersionIsNewer = false;
  std::string FFileName;
  std::optional<TFileId> FOpenedId;
  int32_t FObjectCount = -1;
  int32_t FPageCount = -1;
  int32_t FRootID = -1;
  int32_t FInfoID = -1;
  int32_t FMetadataID = -1;
  int32_t FFirstPageID = -1;
  int32_t FFirstPagesID = -1;
  int32_t FOutlinesID = -1;
  bool FEncrypted = false;
  bool FBroken = false;
  bool FWebOptimized = false;
  bool FTagged = false;
  bool FModern = false;
  bool FRepaired = false;
  bool FRepairPending = false;  // a failure now leads to RepairDocument, not to the user
  // Modern reading: where a header that some bytes precede begins (0 for a header at the
  // start), and where the offsets read from the file count from (0, or that header).
  int64_t FHeaderOffset = 0;
  int64_t FOrigin = 0;
  // Modern reading: the bytes structure streams inflated to in this file so far.
  uint64_t FInflated = 0;
  bool FModernStructure = false;  // the classic reading met what only the modern one reads
  TPDFRect FMediaBox;
  TStringList FXrefPositions;
  TErrorEvent FOnError;
  std::string* FRefusal = nullptr;  // while TryLoadFromFile runs: where a header refusal goes
  const std::atomic<bool>* FCancel = nullptr;

  // Values resolved once per analysis, so that many references to one large object cost one
  // reading of it: time stays linear in the file. Emptied by Clear.
  struct TValueCache;
  std::unique_ptr<TValueCache> FCache;
  // What only the modern reading keeps: where compressed objects are, the decoded object
  // streams kept for reuse, and the decryption of an encrypted file (PDFModernState.h).
  // Emptied by Clear.
  struct TModernState;
  std::unique_ptr<TModernState> FModernState;
};

// Whether the modern reading reads the file `name`: it is loaded once more with that reading
// on, and the answer is whether that load succeeds. The refusal ENeedsModernReading says what
// the file is made of; a file so made may still be damaged beyond what the modern reading
// repairs, so a front end that offers that reading to the user asks this first. Never raises.
bool ModernReadingReads(const std::string& name);

}  // namespace folioscope
