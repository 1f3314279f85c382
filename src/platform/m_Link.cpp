// Shell-link files read with liblnk. A link made on Windows names its target in Windows terms;
// here the target's local path and its path relative to the link are both turned into native
// paths, and the first that exists is taken.

#include "platform/m_Link.h"

#include <liblnk.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "base/PathText.h"
#include "platform/LinkLayout.h"

namespace folioscope {

namespace {

// The ASCII strings of a link are in the ANSI code page of the Windows that made it: for the
// program's users, code page 932.
constexpr int kLinkCodePage = LIBLNK_CODEPAGE_WINDOWS_932;

// One of liblnk's UTF-8 string getters: its size query, then the text itself.
using SizeGetter = int (*)(liblnk_file_t*, size_t*, liblnk_error_t**);
using TextGetter = int (*)(liblnk_file_t*, uint8_t*, size_t, liblnk_error_t**);

// Owns an opened link file and frees every error liblnk hands back.
class LinkReader {
 public:
  LinkReader() {
    if (liblnk_file_initialize(&file_, &error_) != 1) file_ = nullptr;
    DropError();
  }
  LinkReader(const LinkReader&) = delete;
  LinkReader& operator=(const LinkReader&) = delete;
  ~LinkReader() {
    if (file_ == nullptr) return;
    if (open_) liblnk_file_close(file_, &error_);
    DropError();
    liblnk_file_free(&file_, &error_);
    DropError();
  }

  bool Open(const std::string& fileName) {
    if (file_ == nullptr) return false;
    liblnk_file_set_ascii_codepage(file_, kLinkCodePage, &error_);
    DropError();
    open_ = liblnk_file_open(file_, fileName.c_str(), LIBLNK_OPEN_READ, &error_) == 1;
    DropError();
    return open_;
  }

  // The string, or empty when the link does not have it or it cannot be read.
  std::string Text(SizeGetter sizeGetter, TextGetter textGetter) {
    size_t size = 0;
    const bool sized = sizeGetter(file_, &size, &error_) == 1;
    DropError();
    if (!sized || size == 0) return {};
    std::vector<uint8_t> buffer(size + 1, 0);
    const bool read = textGetter(file_, buffer.data(), size, &error_) == 1;
    DropError();
    if (!read) return {};
    return std::string(reinterpret_cast<const char*>(buffer.data()));
  }

 private:
  void DropError() {
    if (error_ != nullptr) liblnk_error_free(&error_);
  }

  liblnk_file_t* file_ = nullptr;
  liblnk_error_t* error_ = nullptr;
  bool open_ = false;
};

bool HasLinkExtension(const std::string& fileName) {
  return SameTextAscii(ExtractFileExt(fileName), ".lnk");
}

std::string Slashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// "C:\docs\a.pdf" names "/docs/a.pdf": the drive has no counterpart here, the rest of the path
// is taken from the root of this file system.
std::string NativeLocalPath(const std::string& windowsPath) {
  std::string path = Slashes(windowsPath);
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) path.erase(0, 2);
  if (!path.empty() && path[0] != '/') path = "/" + path;
  return path;
}

// The relative path is relative to the folder holding the link; it is combined as the shell
// combines paths, by text, so ".." steps out of the link's folder as written.
std::string NativeRelativePath(const std::string& linkName, const std::string& windowsPath) {
  const std::filesystem::path relative(Slashes(windowsPath));
  const std::filesystem::path folder = std::filesystem::path(linkName).parent_path();
  return (folder / relative).lexically_normal().string();
}

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

// Whether the file is a regular file whose link layout fits it (LinkLayout.h). A folder, a pipe
// or a device named *.lnk is no link; opening a pipe could block.
bool LooksLikeLink(const std::string& fileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  const auto size = std::filesystem::file_size(fileName, error);
  if (error || size > static_cast<uintmax_t>(kMaxLinkFileSize)) return false;
  std::ifstream in(fileName, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad() && LinkSizesFit(bytes);
}

std::string ReadTarget(const std::string& fileName) {
  if (!LooksLikeLink(fileName)) return {};
  LinkReader reader;
  if (!reader.Open(fileName)) return {};
  const std::string local =
      reader.Text(liblnk_file_get_utf8_local_path_size, liblnk_file_get_utf8_local_path);
  const std::string relative =
      reader.Text(liblnk_file_get_utf8_relative_path_size, liblnk_file_get_utf8_relative_path);
  const std::string localPath = local.empty() ? std::string() : NativeLocalPath(local);
  const std::string relativePath =
      relative.empty() ? std::string() : NativeRelativePath(fileName, relative);
  if (Exists(localPath)) return localPath;
  if (Exists(relativePath)) return relativePath;
  return localPath.empty() ? relativePath : localPath;
}

}  // namespace

std::string ResolveShortcut(const std::string& fileName) {
  if (!HasLinkExtension(fileName)) return fileName;
  try {
    return ReadTarget(fileName);
  } catch (...) {
    // Only an allocation can throw here; the caller treats an empty text as no file.
    return {};
  }
}

}  // namespace folioscope
