#include "base/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/Errors.h"

namespace folioscope {

namespace {

constexpr size_t kWriteBufferSize = 64 * 1024;

// Writes all of `bytes`; false on any failure.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

}  // namespace

TReplacingFile::TReplacingFile(std::string path) : path_(std::move(path)), target_(path_) {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link leads to, and keep the link.
    if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A device or a FIFO cannot be replaced by renaming; it is what the user asked to write to.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw EFCreateError(path_);
    return;
  }
  // A name of our own beside the target; created exclusively, with the permissions a new file
  // gets (or the replaced file's own), so the rename changes nothing but the content.
  const size_t slash = target_.rfind('/');
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const std::string folder = FolderOf(target_);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = folder + "." + name + "." + std::to_string(::getpid()) + "-" +
            std::to_string(counter.fetch_add(1)) + ".tmp";
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_.clear();
    throw EFCreateError(path_);
  }
  if (exists && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
}

TReplacingFile::~TReplacingFile() { Discard(); }

void TReplacingFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

void TReplacingFile::Flush() {
  if (buffer_.empty()) return;
  if (fd_ < 0 || !WriteAll(fd_, buffer_)) {
    Discard();
    throw EFCreateError(path_);
  }
  buffer_.clear();
}

void TReplacingFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kWriteBufferSize) {
    Flush();
    if (bytes.size() >= kWriteBufferSize) {
      if (fd_ < 0 || !WriteAll(fd_, bytes)) {
        Discard();
        throw EFCreateError(path_);
      }
      return;
    }
  }
  buffer_.append(bytes);
}

void TReplacingFile::Commit() {
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (fd < 0 || ::close(fd) != 0) {
    Discard();
    throw EFCreateError(path_);
  }
  if (temp_.empty()) return;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Discard();
    throw EFCreateError(path_);
  }
  temp_.clear();
}

void SaveBytesToFile(const std::string& path, std::string_view bytes) {
  TReplacingFile file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace folioscope
