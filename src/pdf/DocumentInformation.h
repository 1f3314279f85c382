// The document information record of one PDF file, and the PDF date helpers.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/Persistent.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/XmpMetadata.h"

namespace folioscope {

// The document information record: the nine values of a file's information dictionary (title,
// subject, author, keywords, creator, producer, the two dates, trapped). The class keeps the
// name it has always had; code that uses it says TDocumentInformation.
class TFolioscope : public TPersistent {
 public:
  TFolioscope() = default;
  ~TFolioscope() override = default;

  const std::string& Title() const { return FTitle; }
  const std::string& Subject() const { return FSubject; }
  const std::string& Author() const { return FAuthor; }
  const std::string& Keywords() const { return FKeywords; }
  const std::string& Creator() const { return FCreator; }
  const std::string& Producer() const { return FProducer; }
  // Raw date characters (apostrophe, "+", "-", digits, "Z", "z"): empty or at least 14 long.
  const std::string& CreationDate() const { return FCreationDate; }
  const std::string& ModDate() const { return FModDate; }
  bool Trapped() const { return FTrapped; }

  // From another TFolioscope: SetValues with its nine values. Any other source: nothing.
  void Assign(const TPersistent* source) override;
  // Stores the six texts unchanged, the two dates by the date rule, then Trapped.
  void SetValues(const std::string& title, const std::string& subject, const std::string& author,
                 const std::string& keywords, const std::string& creator,
                 const std::string& producer, const std::string& creationDate,
                 const std::string& modDate, bool trapped);
  // Date rule: "-" stores NowAsPDFDate; 14 or more characters are stored; shorter leaves the
  // date unchanged.
  void SetCreationDate(const std::string& value);
  void SetModDate(const std::string& value);
  // Reads the information dictionary of an analyzed file. Raises Exception TMessage::NoAnalyst
  // for no analyzer, TMessage::BrokenDocument for a broken one; every failure while reading
  // the dictionary is swallowed (the values read so far are stored). A file without an information dictionary (HasInformation), or an encrypted one
  // whose texts cannot be read (TextsReadable), leaves the record untouched.
  // A text or date written as a reference (7 0 R) is read from the first string of the object
  // it names (empty when that object is not in use); a text of any other kind (a name, a
  // number) is empty. Under the modern reading, each of the eight values the dictionary lacks
  // (or all of them, when there is no dictionary) is taken from the XMP metadata when it has
  // it; a file with neither leaves the record untouched. The analyzer's file position is
  // restored.
  void LoadFromAnalyst(TPDFAnalyst* analyst, bool keepNonAscii);

 private:
  struct TInfoValues;  // the working values of one reading of the dictionary

  // Modern reading: fills the empty ones of `values` from the file's XMP metadata (texts as
  // display text, dates as raw date characters); true when it gave any.
  static bool FillFromXmp(TPDFAnalyst& analyst, TInfoValues& values);

  // Reads the keys of the dictionary copy `stream` (just after its header) into `values` until
  // "endobj". Raises when the stream ends first; what was gathered stays in `values`.
  static void ReadInfoDictionary(TStream& stream, TPDFAnalyst& analyst, bool keepNonAscii,
                                 TInfoValues& values);
  // Reads the date value after a date key: a reference is read from the object it names in
  // the analyzer's file (position restored), anything else by ReadDateValue.
  static void ReadDateEntry(TStream& stream, TPDFAnalyst& analyst, std::string& date);
  // Collects the date characters up to the first ")". Raises at the end of the stream, with the
  // characters read so far left in `date`.
  static void ReadDateValue(TStream& stream, std::string& date);

  std::string FTitle;
  std::string FSubject;
  std::string FAuthor;
  std::string FKeywords;
  std::string FCreator;
  std::string FProducer;
  std::string FCreationDate;
  std::string FModDate;
  bool FTrapped = false;
};

using TDocumentInformation = TFolioscope;

// The information dictionary decoded to Unicode (UTF-8) instead of display text, for output
// that is not limited to code page 932: the same keys found by the same scan as
// TFolioscope::LoadFromAnalyst, the dates as written (their whole string, "D:" and all). A value
// is absent when the dictionary does not give it as a string or a reference to one; Trapped is
// absent unless the dictionary says /True or /False.
struct TInformationText {
  std::optional<std::string> title, subject, author, keywords, creator, producer;
  std::optional<std::string> creationDate, modDate;
  std::optional<bool> trapped;
};

// Reads the information dictionary of an analyzed file as TInformationText. Raises as
// TFolioscope::LoadFromAnalyst for no analyzer or a broken file; a file without an information
// dictionary, or an encrypted one whose texts cannot be read, gives every value absent; a
// failure while reading the dictionary keeps what was read before it. The analyzer's file
// position is restored.
TInformationText ReadInformationText(TPDFAnalyst* analyst);

// The eight values of TInformationText that XMP metadata may give, in the order of the report.
inline constexpr size_t kXmpFilledValues = 8;

// Modern reading: fills each of the eight values `info` lacks (absent, empty, or a date without
// a date character: what the record counts as empty) that `xmp` gives: its text, a date as XMP
// writes it when XmpDateToPDFDate reads it. Returns, per value in the order title, subject,
// author, keywords, creator, producer, creationDate, modDate, whether it was filled.
std::array<bool, kXmpFilledValues> FillInformationFromXmp(TInformationText& info,
                                                         const TXmpValues& xmp);

// The time-zone suffix written after every date that NowAsPDFDate makes.
inline constexpr std::string_view kPDFDateZone = "+09'00'";

// The current local time as raw date characters: yyyymmddhhmmss followed by "+09'00'".
std::string NowAsPDFDate();
// "yyyy.mm.dd hh:mm:ss" from the first 14 characters of a raw date; empty when shorter.
std::string FormatPDFDate(std::string_view date);

}  // namespace folioscope
