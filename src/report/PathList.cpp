#include "report/PathList.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace folioscope {

namespace {

// How much of the list is read at once: large enough that reading costs little beside the
// analysis, small enough that a list of any length stays a small buffer.
constexpr size_t kReadSize = 64 * 1024;

}  // namespace

TPathList::TRead TStringListPaths::Next(std::string& path, std::chrono::milliseconds /*wait*/) {
  if (next_ >= paths_.Count()) return TRead::End;
  path = paths_[next_++];
  return TRead::Path;
}

TFileList::TFileList(int fd, bool nulSeparated, bool bounded)
    : fd_(fd), separator_(nulSeparated ? '\0' : '\n'), bounded_(bounded) {}

bool TFileList::TakeEntry(std::string& path) {
  for (;;) {
    const size_t end = buffer_.find(separator_, start_);
    if (skippingLongEntry_) {
      // The rest of an entry already given cut short.
      if (end == std::string::npos) {
        buffer_.clear();
        start_ = 0;
        return false;
      }
      skippingLongEntry_ = false;
      start_ = end + 1;
      continue;
    }
    if (end == std::string::npos) {
      if (buffer_.size() - start_ <= kMaxPathBytes) break;
      path.assign(buffer_, start_, kMaxPathBytes);
      skippingLongEntry_ = true;
      buffer_.clear();
      start_ = 0;
      return true;
    }
    const size_t length = end - start_;
    const size_t from = start_;
    start_ = end + 1;
    if (length == 0) continue;  // an empty line names no file
    path.assign(buffer_, from, length < kMaxPathBytes ? length : kMaxPathBytes);
    return true;
  }
  // Keep the buffer small: drop what was taken once it is most of it.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return false;
}

TPathList::TRead TFileList::Next(std::string& path, std::chrono::milliseconds wait) {
  int timeout = static_cast<int>(wait.count());
  for (;;) {
    if (TakeEntry(path)) return TRead::Path;
    if (ended_) {
      // A last entry without a separator after it.
      const bool rest = !skippingLongEntry_ && start_ < buffer_.size();
      if (rest) path.assign(buffer_, start_, buffer_.size() - start_);
      buffer_.clear();
      start_ = 0;
      skippingLongEntry_ = false;
      return rest ? TRead::Path : TRead::End;
    }
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeout);
    if (polled == 0 || (polled < 0 && errno == EINTR)) return TRead::Waiting;
    if (polled < 0) {
      failed_ = true;
      ended_ = true;
      continue;
    }
    const size_t had = buffer_.size();
    buffer_.resize(had + kReadSize);
    const ssize_t got = ::read(fd_, buffer_.data() + had, kReadSize);
    buffer_.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) return TRead::Waiting;
      failed_ = true;
      ended_ = true;
    } else if (got == 0) {
      ended_ = true;
    }
    // Once something came, what is not there at once is not waited for.
    timeout = 0;
  }
}

}  // namespace folioscope
