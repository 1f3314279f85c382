// The failures of the program. Every failure is an Exception whose message is the text the user
// will see, as code page 932 bytes (what() returns the same bytes), and whose kind says what
// went wrong; the texts are those of base/Messages.h. Each kind but the first has a class of its
// own, so that a reader catches exactly the failures it can do something about; the class and
// the kind always agree. Two signals are deliberately not failures: ECancelled (base/Cancel.h),
// a stop the user asked for, and a lookup that finds nothing, which answers -1, false or an
// empty text.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace folioscope {

enum class TErrorKind {
  // The file is not one the reading reads: damaged, no PDF file, of a form or version it does
  // not read; or a reader was handed an analyzer it cannot read from. The message says what
  // was found. The analyzer's refusals are this kind (Exception itself).
  Refused,
  // Refused while the modern reading is off, for a header version (1.5 to 1.7, 2.0, any 1.x or
  // 2.x) or a structure (a cross-reference stream, a hybrid file's /XRefStm) that only the
  // modern reading reads (ENeedsModernReading). Whether that reading reads this very file is
  // the caller's to try (ModernReadingReads), before it offers the option.
  NeedsModernReading,
  // A structure stream the modern reading does not decode, though the file may be sound: a
  // filter other than Flate, or data beyond the bounds the reading allows (EStreamNotDecoded).
  StreamNotDecoded,
  // An object held in an object stream that the empty user password does not decrypt
  // (EObjectLocked): the file is encrypted, not damaged.
  ObjectLocked,
  // A stream ran out of bytes during an exact read (EReadError): a file cut short.
  ReadPastEnd,
  // A token longer than any real PDF token (ETokenTooLong): the file is damaged.
  TokenTooLong,
  // An index outside a list or table (EListError).
  BadIndex,
  // Memory ran out inside an analysis or a run (EOutOfMemory).
  OutOfMemory,
  // A file could not be opened for reading (EFOpenError).
  CannotOpen,
  // A file could not be created or written (EFCreateError).
  CannotCreate,
  // An output file that is one of the PDF files being read, refused before anything is
  // written (EOutputIsInput).
  OutputIsInput,
  // Standard output could not be written: a full disk, a closed pipe (EStdoutError).
  StdoutFailed,
};

// The program's failure: a kind and the message the user reads. Exception itself is the kind
// Refused; the classes below give the others.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Exception(TErrorKind::Refused, std::move(message)) {}
  TErrorKind Kind() const noexcept { return kind_; }
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 protected:
  Exception(TErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

 private:
  TErrorKind kind_;
  std::string message_;
};

// NeedsModernReading. Its message is the one the same failure gives otherwise; what the user is
// told beyond it (where the reading is switched on) is decided by the kind alone.
class ENeedsModernReading : public Exception {
 public:
  explicit ENeedsModernReading(std::string message)
      : Exception(TErrorKind::NeedsModernReading, std::move(message)) {}
};

// StreamNotDecoded (TMessage::UnsupportedFilter, TMessage::StreamTooLarge).
class EStreamNotDecoded : public Exception {
 public:
  explicit EStreamNotDecoded(std::string message)
      : Exception(TErrorKind::StreamNotDecoded, std::move(message)) {}
};

// BadIndex (TMessage::BadIndex, with the index).
class EListError : public Exception {
 public:
  explicit EListError(int64_t index);
};

// ReadPastEnd (TMessage::ReadFailed).
class EReadError : public Exception {
 public:
  EReadError();
};

// TokenTooLong (kMaxTokenLength), with the damaged-file message (TMessage::FileBroken).
class ETokenTooLong : public Exception {
 public:
  ETokenTooLong();
};

// OutOfMemory (TMessage::OutOfMemory), in place of the library's English text.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();
};

// CannotOpen (TMessage::CannotOpen, with the path).
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& path);
};

// CannotCreate (TMessage::CannotCreate, with the path).
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& path);
};

// OutputIsInput (TMessage::OutputIsInput, with the path).
class EOutputIsInput : public Exception {
 public:
  explicit EOutputIsInput(const std::string& path);
};

// StdoutFailed (TMessage::StdoutFailed).
class EStdoutError : public Exception {
 public:
  EStdoutError();
};

// ObjectLocked, raised by the modern reading. Its message is the broken-stream one
// (TMessage::BadStream) for whoever does not expect it; the catalog and page-tree reading
// leave such a file's page count and paper size unknown instead.
class EObjectLocked : public Exception {
 public:
  EObjectLocked();
};

}  // namespace folioscope
