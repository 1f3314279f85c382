// The inputs of a batch run as a sequence of paths read one at a time: the files a folder
// search found, or a list of paths read from a file or a pipe as the run needs them, so that a
// list of any length (or one that never ends) is never held whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "base/StringList.h"

namespace folioscope {

class TPathList {
 public:
  enum class TRead {
    Path,     // the next path was given
    Waiting,  // none is there yet (the list's writer has not written more)
    End,      // the list is over; every later call says so again
  };

  virtual ~TPathList() = default;
  // The next path into `path`. Waits at most about `wait` for more of the list.
  virtual TRead Next(std::string& path, std::chrono::milliseconds wait) = 0;
  // True when the list can be read to its end without waiting on a writer (a regular file, the
  // paths of a search): the paths a stopped run did not reach may then still be looked at.
  virtual bool Bounded() const = 0;
  // True when the list could not be read to its end (a read error); it then ended early.
  virtual bool Failed() const { return false; }
};

// The paths of a string list, in its order.
class TStringListPaths final : public TPathList {
 public:
  explicit TStringListPaths(const TStringList& paths) : paths_(paths) {}
  TRead Next(std::string& path, std::chrono::milliseconds wait) override;
  bool Bounded() const override { return true; }

 private:
  const TStringList& paths_;
  int next_ = 0;
};

// A list of paths read from a file descriptor: one path per line (LF), or with `nulSeparated`
// one per NUL byte, as `find -print0` writes them. Only a NUL-separated list can carry a path
// holding a line break. Empty entries are skipped; every other byte is kept, a CR before the
// LF included, since a file name may end in one. An entry longer than the longest path the
// system opens is cut to kMaxPathBytes bytes (which no open accepts, so it fails as a path
// that cannot be opened) and the rest of it is skipped: a line that never ends costs no more
// memory than that. Reading waits on the descriptor with poll(), so a pipe kept open without
// data never holds the caller longer than it asked.
class TFileList final : public TPathList {
 public:
  static constexpr size_t kMaxPathBytes = 4096;

  // Reads `fd`, which it does not close. `bounded`: the descriptor is a regular file.
  TFileList(int fd, bool nulSeparated, bool bounded);
  TRead Next(std::string& path, std::chrono::milliseconds wait) override;
  bool Bounded() const override { return bounded_; }
  bool Failed() const override { return failed_; }

 private:
  // Takes the next entry out of what was read; false when no whole entry is there yet.
  bool TakeEntry(std::string& path);

  int fd_;
  char separator_;
  bool bounded_;
  bool ended_ = false;
  bool failed_ = false;
  bool skippingLongEntry_ = false;
  std::string buffer_;  // bytes read and not yet taken
  size_t start_ = 0;    // where the untaken bytes of buffer_ begin
};

}  // namespace folioscope
