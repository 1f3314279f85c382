// Files written whole: a new file replaces the old one only when all of it was written.
#pragma once

#include <string>
#include <string_view>

namespace folioscope {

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

}  // namespace folioscope
