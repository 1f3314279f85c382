#include "base/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/Cancel.h"
#include "base/Errors.h"

namespace folioscope {

namespace {
// The analysis jumps between a few places of a file (its start, its end, the cross-reference
// table, a handful of objects) and reads little at each, so a window of a few KiB is enough:
// a larger one copies (and on a cold cache reads from the disk) bytes nobody looks at, a smaller
// one needs a second read for many small files. 16 KiB reads most small PDF files whole in
// one call and, on files of a few hundred KiB, about a third of the bytes a 64 KiB window read;
// a long sequential scan (a large cross-reference table) costs no more CPU time than with 64
// KiB. Mapping the file instead cost twice the time over many small files (a map and an unmap
// per file) and gained nothing on a large one.
constexpr size_t kFileBufferSize = 16 * 1024;
// A read from the cache costs about a quarter of a microsecond for every page of 4 KiB it
// touches, and a fifth for the call itself: 1 KiB costs what 4 KiB cost, 16 KiB five times as
// much. So windows are whole pages, and as few as the reader needs: a file of at most one full
// window is read whole at once; the first read of a larger file takes its first page alone
// (most files a batch run refuses, of a version the reading does not take or no PDF file at
// all, are refused on their first bytes); a jump to another place (an object, a cross-reference
// section) reads a page or two; and a window grows (twice the last one, up to the full window)
// only for a reader that goes on past its end or walks the file backwards.
constexpr int64_t kPage = 4096;
// A read of at least this many bytes that the window does not hold goes straight into the
// caller's buffer (a scan of the whole file in large blocks, a large object's copy).
constexpr size_t kDirectReadSize = 2 * kFileBufferSize;
constexpr size_t kHeadSize = 4096;
constexpr size_t kPlaceSize = 4096;
// How far before the position a window starts, for the look-aheads the scanner steps back
// from; and how close to the file's end a window must come to be moved to end there.
constexpr int64_t kLead = 256;
constexpr int64_t kEndSlack = 1024;

// The window buffers of the files this thread closed, kept for the next file it opens: a batch
// run opens thousands of files one after another, and each took and gave back up to four
// buffers of 16 KiB.
thread_local std::vector<std::unique_ptr<uint8_t[]>> spareWindows;

}  // namespace

// ---- TStream ----

void TStream::SetPositionOutside(int64_t position) {
  if (position < 0) position = 0;
  const int64_t length = end_ - window_;
  if (window_ != nullptr && position >= windowStart_ && position <= windowStart_ + length) {
    cur_ = window_ + (position - windowStart_);
    return;
  }
  window_ = cur_ = end_ = nullptr;
  windowLength_ = 0;
  windowStart_ = position;
}

void TStream::SetWindow(const uint8_t* data, size_t length, int64_t start, size_t offset) {
  window_ = data;
  windowLength_ = length;
  cur_ = data + offset;
  windowStart_ = start;
  // The window's bytes from the limit on are not handed out; the fast path of ReadByte then
  // stops there on its own.
  size_t usable = length;
  if (limit_ < start + static_cast<int64_t>(length)) {
    usable = limit_ > start ? static_cast<size_t>(limit_ - start) : 0;
  }
  end_ = data + usable;
}

void TStream::SetLimit(int64_t limit) {
  limit_ = limit;
  if (window_ != nullptr) SetWindow(window_, windowLength_, windowStart_, cur_ - window_);
}

void TStream::DropWindow() {
  const int64_t position = Position();
  window_ = cur_ = end_ = nullptr;
  windowLength_ = 0;
  windowStart_ = position;
}

bool TStream::Refill() {
  CheckCancel(cancel_);
  return Fill();
}

int TStream::ReadByteSlow() {
  if (Position() >= limit_ || !Refill() || cur_ >= end_) return -1;
  return *cur_++;
}

uint8_t TStream::ReadByteExact() {
  const int b = ReadByte();
  if (b < 0) throw EReadError();
  return static_cast<uint8_t>(b);
}

size_t TStream::ReadAt(int64_t, uint8_t*, size_t) { return 0; }

size_t TStream::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (cur_ >= end_) {
      const int64_t position = Position();
      if (position >= limit_) break;
      // What the window has not given of a large read goes straight into the caller's buffer,
      // instead of through windows that would copy every byte a second time.
      const auto want = static_cast<size_t>(std::min<int64_t>(
          static_cast<int64_t>(count - done), limit_ - position));
      if (want >= kDirectReadSize) {
        CheckCancel(cancel_);
        if (const size_t got = ReadAt(position, out + done, want); got > 0) {
          window_ = cur_ = end_ = nullptr;
          windowLength_ = 0;
          windowStart_ = position + static_cast<int64_t>(got);
          done += got;
          continue;
        }
      }
      if (!Refill() || cur_ >= end_) break;
    }
    const size_t n = std::min(count - done, static_cast<size_t>(end_ - cur_));
    std::memcpy(out + done, cur_, n);
    cur_ += n;
    done += n;
  }
  return done;
}

void TStream::ReadBuffer(void* buffer, size_t count) {
  if (Read(buffer, count) != count) throw EReadError();
}

void TStream::Write(const void*, size_t) { throw EFCreateError(""); }

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& path) {
  // Non-blocking, so that a FIFO or a device named like a PDF file is refused by the check below
  // instead of holding the open until a writer comes; the flag changes nothing for a regular
  // file.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) throw EFOpenError(path);
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError(path);
  }
  size_ = st.st_size;
  id_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
  for (TWindowBuffer& w : windows_) {
    if (w.data && spareWindows.size() < kWindows) spareWindows.push_back(std::move(w.data));
  }
}

std::string_view TFileStream::KeptAt(int64_t position) const {
  if (const std::string_view held = HeldAt(position); !held.empty()) return held;
  const size_t i = WindowHolding(position);
  if (i == kWindows) return {};
  const TWindowBuffer& w = windows_[i];
  const auto at = static_cast<size_t>(position - w.start);
  return {reinterpret_cast<const char*>(w.data.get()) + at, w.got - at};
}

size_t TFileStream::WindowHolding(int64_t position) const {
  for (size_t i = 0; i < kWindows; ++i) {
    const TWindowBuffer& w = windows_[i];
    if (w.used != 0 && position >= w.start && position < w.start + static_cast<int64_t>(w.got)) {
      return i;
    }
  }
  return kWindows;
}

bool TFileStream::Fill() {
  const int64_t position = Position();
  if (position >= size_) return false;
  // A position set outside the window may still lie in bytes read before (a reader that went
  // elsewhere and came back): they are used again without a read.
  if (const size_t i = WindowHolding(position); i != kWindows) {
    TWindowBuffer& w = windows_[i];
    w.used = ++clock_;
    current_ = i;
    SetWindow(w.data.get(), w.got, w.start, static_cast<size_t>(position - w.start));
    return true;
  }
  if (capacity_ == 0) {
    // A small file needs no more than its own size.
    capacity_ = static_cast<size_t>(std::min<int64_t>(kFileBufferSize, size_));
  }
  // The window's size and place (see kPage above).
  const TWindowBuffer& last = windows_[current_];
  const int64_t lastEnd = last.start + static_cast<int64_t>(last.got);
  const bool backwards = last.used != 0 && position < last.start;
  const bool onward = last.used != 0 && position >= last.start && position <= lastEnd + kLead;
  const bool adjacent =
      onward || (backwards && position >= last.start - static_cast<int64_t>(last.got));
  int64_t start = 0;
  int64_t end = size_;
  if (size_ <= static_cast<int64_t>(capacity_)) {
    // A file of at most one window is read whole at its first read.
  } else if (clock_ == 0 && position < static_cast<int64_t>(kHeadSize) / 2) {
    end = kHeadSize;
  } else {
    const size_t want =
        std::min(capacity_, adjacent ? std::max(kPlaceSize, 2 * last.got) : kPlaceSize);
    // Start a little before the position, so that stepping back after a look-ahead stays
    // inside; a reader walking backwards gets most of the window before the position instead,
    // and one going on needs nothing before it (the last window holds those bytes: a new
    // window from the position's page on reads no page twice). The window is rounded out to
    // whole pages; one that would end just short of the file's end ends there, so that the
    // trailer, the table before it and the objects before that come with the same read.
    const int64_t lead =
        onward ? 0
               : backwards ? std::max<int64_t>(static_cast<int64_t>(want) - 4096, kLead) : kLead;
    const int64_t from = std::max<int64_t>(0, position - lead);
    start = from / kPage * kPage;
    end = (from + static_cast<int64_t>(want) + kPage - 1) / kPage * kPage;
    if (end + kEndSlack >= size_) end = size_;
    // The position lies less than a full window after `start` (the lead is at most the window
    // less a page), so cutting the far end keeps it inside.
    end = std::min(end, start + static_cast<int64_t>(capacity_));
  }
  const auto want = static_cast<size_t>(end - start);
  // The window given out longest ago makes room.
  size_t oldest = 0;
  for (size_t i = 1; i < kWindows; ++i) {
    if (windows_[i].used < windows_[oldest].used) oldest = i;
  }
  TWindowBuffer& w = windows_[oldest];
  if (!w.data) {
    if (spareWindows.empty()) {
      w.data.reset(new uint8_t[kFileBufferSize]);
    } else {
      w.data = std::move(spareWindows.back());
      spareWindows.pop_back();
    }
  }
  w.start = start;
  w.used = ++clock_;
  current_ = oldest;
  const size_t got = ReadAt(start, w.data.get(), want);
  w.got = got;
  if (start + static_cast<int64_t>(got) <= position) {
    SetWindow(nullptr, 0, position, 0);
    return false;
  }
  SetWindow(w.data.get(), got, start, static_cast<size_t>(position - start));
  return true;
}

size_t TFileStream::ReadAt(int64_t position, uint8_t* out, size_t count) {
  size_t got = 0;
  // A short read that reached the file's end needs no second call to learn that nothing
  // follows (the window at a small file's end is mostly past it).
  while (got < count && position + static_cast<int64_t>(got) < size_) {
    const ssize_t n =
        ::pread(fd_, out + got, count - got, static_cast<off_t>(position + static_cast<int64_t>(got)));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream(std::string_view bytes) : data_(bytes.begin(), bytes.end()) {
  size_ = static_cast<int64_t>(data_.size());
}

bool TMemoryStream::Fill() {
  const int64_t position = Position();
  if (position >= size_) return false;
  SetWindow(data_.data(), data_.size(), 0, static_cast<size_t>(position));
  return true;
}

void TMemoryStream::Write(const void* buffer, size_t count) {
  const int64_t position = Position();
  const size_t end = static_cast<size_t>(position) + count;
  if (end > data_.size()) data_.resize(end);
  if (count > 0) std::memcpy(data_.data() + position, buffer, count);
  size_ = static_cast<int64_t>(data_.size());
  // The vector may have moved: rebuild the window around the new position.
  SetWindow(data_.data(), data_.size(), 0, end);
}

bool GetFileId(const std::string& path, TFileId& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

}  // namespace folioscope
