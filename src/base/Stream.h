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
  // Any position from 0 on may be set; beyond the end, reads give no bytes. A position inside
  // the window (a set-back after a look-ahead, above all) costs no call.
  void SetPosition(int64_t position) {
    if (window_ != nullptr && position >= windowStart_ && position - windowStart_ <= end_ - window_) {
      cur_ = window_ + (position - windowStart_);
      return;
    }
    SetPositionOutside(position);
  }
  // Moves the position by `delta` bytes (stepping back after a look-ahead). A move inside the
  // window, what the scanner does after almost every token, costs no call.
  void Seek(int64_t delta) {
    if (window_ != nullptr && delta >= window_ - cur_ && delta <= end_ - cur_) {
      cur_ += delta;
      return;
    }
    SetPosition(Position() + delta);
  }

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

  // The bytes held from the position on, up to the window's end or the limit, for a reader
  // that scans a run of bytes in one go and then consumes what it took with Skip. Empty when
  // the next ReadByte has to refill the window (or the stream has ended); valid until the
  // next read or change of position.
  std::string_view Buffered() const {
    return {reinterpret_cast<const char*>(cur_), static_cast<size_t>(end_ - cur_)};
  }
  // Consumes `count` bytes of Buffered() (count <= Buffered().size()).
  void Skip(size_t count) { cur_ += count; }
  // The bytes the window holds from `position` on, whatever the limit, when it holds that
  // position; empty otherwise. Reads nothing and moves nothing.
  std::string_view HeldAt(int64_t position) const {
    if (window_ == nullptr || position < windowStart_ ||
        position - windowStart_ >= static_cast<int64_t>(windowLength_)) {
      return {};
    }
    const auto at = static_cast<size_t>(position - windowStart_);
    return {reinterpret_cast<const char*>(window_) + at, windowLength_ - at};
  }

  // HeldAt, also looking at the windows a stream keeps beside the one it reads from (a file
  // stream keeps a few): a look at bytes in another part of the file, read there before,
  // costs no read and no change of window. Reads nothing and moves nothing.
  virtual std::string_view KeptAt(int64_t position) const { return HeldAt(position); }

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
  // Reads up to `count` bytes at `position` straight into `out`, past the window, for a large
  // Read; how many were read. A stream that cannot gives 0 and is read through its window.
  virtual size_t ReadAt(int64_t position, uint8_t* out, size_t count);

  int64_t size_ = 0;

 private:
  int ReadByteSlow();
  void SetPositionOutside(int64_t position);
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

  std::string_view KeptAt(int64_t position) const override;

 protected:
  bool Fill() override;
  size_t ReadAt(int64_t position, uint8_t* out, size_t count) override;

 private:
  // A few windows are kept, so that a reader that goes back and forth between a few places
  // (an outline item, the destination it names, the item after it) reads each place once.
  struct TWindowBuffer {
    std::unique_ptr<uint8_t[]> data;  // not zero-filled: every byte used is read first
    int64_t start = 0;                // where the window began
    size_t got = 0;                   // how many bytes it holds from `start`
    uint64_t used = 0;                // when it was last given out (0: never filled)
  };
  static constexpr size_t kWindows = 4;

  // The window that holds the byte at `position`, kWindows when none does.
  size_t WindowHolding(int64_t position) const;

  int fd_ = -1;
  TFileId id_;
  TWindowBuffer windows_[kWindows];
  size_t capacity_ = 0;
  size_t current_ = 0;  // the window given out last, to see a reader walking backwards
  uint64_t clock_ = 0;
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

// The identity of a file (device and inode), after following links.
// False when `path` cannot be examined (it does not exist, for instance).
bool GetFileId(const std::string& path, TFileId& id);

}  // namespace folioscope
