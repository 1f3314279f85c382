// Seekable byte streams: the file the analyzer reads, and in-memory copies of objects.
//
// Reads go through a window of bytes held by the stream (the whole buffer of a memory stream,
// a read buffer of a file stream), so that the scanner's byte-at-a-time reads cost no call
// into the operating system. The position every caller sees is always exact: it is the
// position just after the last byte consumed, and callers may save, set and restore it freely.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folioscope {

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  int64_t Size() const { return size_; }
  int64_t Position() const { return windowStart_ + (cur_ - window_); }
  // Any position from 0 on may be set; beyond the end, reads give no bytes.
  void SetPosition(int64_t position);
  // Moves the position by `delta` bytes (stepping back after a look-ahead).
  void Seek(int64_t delta) { SetPosition(Position() + delta); }

  // Partial read: up to `count` bytes; returns how many were read (0 at the end). Never fails.
  size_t Read(void* buffer, size_t count);
  // Exact read: `count` bytes or EReadError (the position is then left at the end).
  void ReadBuffer(void* buffer, size_t count);

  // One byte, or -1 at the end.
  int ReadByte() {
    if (cur_ < end_) return *cur_++;
    return ReadByteSlow();
  }
  // One byte, or EReadError at the end.
  uint8_t ReadByteExact();

  // While `flag` (may be null) is set, every refill of the window raises ECancelled (Cancel.h),
  // so a long scan stops within one window of bytes. The flag must outlive the stream's use.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }

  // A limit makes the stream end early for every read: bytes from the limit on are not given,
  // as if the stream ended there (Size() stays the whole size; positions beyond the limit may
  // still be set). No limit is the default. Used to keep a scan inside one object's bytes.
  int64_t Limit() const { return limit_; }
  void SetLimit(int64_t limit);
  // True when the position has reached a limit that lies before the stream's real end.
  bool AtLimit() const { return limit_ < size_ && Position() >= limit_; }

  // Writes at the position; streams that cannot be written raise EFCreateError.
  virtual void Write(const void* buffer, size_t count);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

 protected:
  // Makes the window hold the bytes at Position(); false when no byte is left there.
  virtual bool Fill() = 0;
  // Sets the window to [data, data + length) starting at file position `start`, with the
  // position at `start + offset`.
  void SetWindow(const uint8_t* data, size_t length, int64_t start, size_t offset);
  void DropWindow();

  int64_t size_ = 0;

 private:
  int ReadByteSlow();
  bool Refill();

  const uint8_t* window_ = nullptr;
  const uint8_t* cur_ = nullptr;
  const uint8_t* end_ = nullptr;
  size_t windowLength_ = 0;  // the whole window; end_ stops short of it at the limit
  int64_t windowStart_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
  int64_t limit_ = INT64_MAX;
};

// A file's identity: two paths name the same file exactly when their identities are equal.
struct TFileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const TFileId&, const TFileId&) = default;
  friend auto operator<=>(const TFileId&, const TFileId&) = default;
};

// A file opened for reading (others may read it too). The file stays open until destruction.
class TFileStream final : public TStream {
 public:
  // Raises EFOpenError when the file cannot be opened or is not a regular file.
  explicit TFileStream(const std::string& path);
  ~TFileStream() override;

  // The identity of the file opened.
  const TFileId& Id() const { return id_; }

 protected:
  bool Fill() override;

 private:
  int fd_ = -1;
  TFileId id_;
  std::unique_ptr<uint8_t[]> buffer_;  // not zero-filled: every byte used is read first
  size_t capacity_ = 0;
  bool filled_ = false;
  int64_t lastStart_ = 0;  // where the last window began, to see a reader walking backwards
  size_t lastGot_ = 0;     // how many bytes the buffer holds from lastStart_
};

// A growable in-memory stream, positioned at 0 when created.
class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes);

  using TStream::Write;
  void Write(const void* buffer, size_t count) override;
  const std::vector<uint8_t>& Data() const { return data_; }

 protected:
  bool Fill() override;

 private:
  std::vector<uint8_t> data_;
};

// Writes a file so that a failure never leaves a partial file nor destroys the previous one:
// the bytes go to a temporary file in the same folder, which replaces `path` only when every
// write, the flush and the close succeeded. A path that names an existing file other than a
// regular file (a terminal, /dev/null) is written directly; a symbolic link is followed, so the
// file it leads to is replaced. Every failure raises EFCreateError with `path`.
class TReplacingFile {
 public:
  // Creates the temporary file. Raises EFCreateError.
  explicit TReplacingFile(std::string path);
  // Removes the temporary file unless Commit succeeded.
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // Appends bytes (buffered). Raises EFCreateError.
  void Write(std::string_view bytes);
  // Flushes, closes and renames the file into place. Raises EFCreateError.
  void Commit();

 private:
  void Flush();
  void Discard() noexcept;

  std::string path_;    // as given, for messages
  std::string target_;  // the file to replace
  std::string temp_;    // empty when writing the target directly
  int fd_ = -1;
  std::string buffer_;
};

// Creates (or replaces) the file at `path` with exactly `bytes`, through TReplacingFile.
// Raises EFCreateError when the file cannot be created or written.
void SaveBytesToFile(const std::string& path, std::string_view bytes);

// The identity of a file (device and inode), after following links.
// False when `path` cannot be examined (it does not exist, for instance).
bool GetFileId(const std::string& path, TFileId& id);

// Raises EOutputIsInput for `outputPath` when it names the same file as one of `inputs`; an
// output that does not exist yet names none.
void CheckNotAnInput(const std::string& outputPath, const std::vector<std::string>& inputs);
// The same for several outputs, naming the first of `outputPaths` (in their order) that is an
// input; each input is examined once, whatever the number of outputs.
void CheckNotAnInput(const std::vector<std::string>& outputPaths,
                     const std::vector<std::string>& inputs);

// The outputs of a run that reads many files, checked against its inputs as they come: by the
// identity the open of an input gave, or else by looking the input up. Only outputs that exist
// when it is made can be inputs; when none does, noting costs nothing.
class TOutputFiles {
 public:
  explicit TOutputFiles(const std::vector<std::string>& paths);

  bool AnyExists() const { return !existing_.empty(); }
  void NoteInput(const TFileId& input);
  // An input that cannot be looked up (it no longer exists) is none of the outputs.
  void NoteInput(const std::string& inputPath);
  // The index of the first output (in the order given) found among the inputs noted so far.
  std::optional<size_t> FirstFound() const;
  // Raises EOutputIsInput naming that output, if any.
  void Check() const;

 private:
  std::vector<std::string> paths_;
  std::vector<std::pair<TFileId, size_t>> existing_;  // with their index in paths_
  size_t first_;                                      // paths_.size() while none is found
};

}  // namespace folioscope
