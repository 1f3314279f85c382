// Exceptions of the program. Every message is the text the user will see, as code page 932
// bytes; what() returns the same bytes.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace folioscope {

// Messages raised as a plain Exception from more than one unit (UTF-8 in the source; raised
// through Utf8ToCp932).
// A stream that cannot be read or decoded: damaged compressed data, a failed decryption.
inline constexpr std::string_view kBadStreamMessage = "ストリームが不正です。";
// A reader given no analyzer.
inline constexpr std::string_view kNoAnalystMessage = "nilは代入できません。";

// The program's ordinary exception: a failure carrying a message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The refusal, while the modern reading is off, of a file whose header version (1.5 to 1.7,
// 2.0) or structure (a cross-reference stream, a hybrid file's /XRefStm) only that reading
// reads. Its message is the one the same failure gives otherwise; what the user is told beyond
// it (where the reading is switched on) is decided by the type alone.
class ENeedsModernReading : public Exception {
 public:
  using Exception::Exception;
};

// A structure stream the modern reading does not decode, though the file may be sound: a filter
// other than Flate ("ストリームの圧縮形式に対応していません。"), or data beyond the bounds the
// reading allows ("ストリームが大きすぎます。").
class EStreamNotDecoded : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list or table ("Indexの指定が不正です。(%d)").
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// A stream ran out of bytes during an exact read.
class EReadError : public Exception {
 public:
  EReadError();
};

// A token longer than any real PDF token (kMaxTokenLength): the file is damaged. Carries the
// damaged-file message "このファイルは壊れています".
class ETokenTooLong : public Exception {
 public:
  ETokenTooLong();
};

// Memory ran out inside an analysis: "メモリが不足しています。" in place of the library's text.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();
};

// A file could not be opened for reading.
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& path);
};

// A file could not be created or written.
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& path);
};

// An output file that is one of the PDF files being read; refused before anything is written.
class EOutputIsInput : public Exception {
 public:
  explicit EOutputIsInput(const std::string& path);
};

// Standard output could not be written (a full disk, a closed pipe).
class EStdoutError : public Exception {
 public:
  EStdoutError();
};

}  // namespace folioscope
