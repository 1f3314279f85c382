// The floor for a batch run: walks a folder tree and, for every entry whose name ends in ".pdf",
// opens the file, reads its first and its last 1,024 bytes and closes it. Whatever the batch run
// does beyond that (parsing, the CSV and the log) shows as the difference to this program.
//
// Usage: bench_batch_bareloop FOLDER
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool IsPdfName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".pdf";
}

// Returns the number of bytes read, so the reads cannot be optimised away.
long ReadEnds(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[1024];
  long total = 0;
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) total += n;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size > 0) {
    n = ::pread(fd, buffer, sizeof buffer, size > 1024 ? size - 1024 : 0);
    if (n > 0) total += n;
  }
  ::close(fd);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  long files = 0;
  long bytes = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(argv[1], error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!IsPdfName(it->path().filename().string())) continue;
    ++files;
    bytes += ReadEnds(it->path().c_str());
  }
  std::printf("%ld files, %ld bytes read\n", files, bytes);
  return 0;
}
