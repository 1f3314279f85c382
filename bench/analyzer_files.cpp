// Many files in one process, one after another (bench/analyzer.sh times it with hyperfine):
//   analyzer_files analyst FOLDER   loads every .pdf of FOLDER into one reused TPDFAnalyst, as
//                                   the batch run does
//   analyzer_files bare FOLDER      opens every .pdf, reads its first and last 1,024 bytes and
//                                   closes it: the least any reader of header and end must do
// Both list the folder the same way and print how many files they handled.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "pdf/PDFAnalyst.h"

namespace {

std::vector<std::string> PdfFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

int Analyse(const std::vector<std::string>& files) {
  folioscope::TPDFAnalyst analyst;
  int loaded = 0;
  long long pages = 0;
  for (const auto& file : files) {
    try {
      analyst.LoadFromFile(file);
      pages += analyst.PageCount();
      ++loaded;
    } catch (const folioscope::Exception&) {
    }
  }
  std::printf("analysed %d of %zu files, %lld pages\n", loaded, files.size(), pages);
  return loaded == static_cast<int>(files.size()) ? 0 : 1;
}

int Bare(const std::vector<std::string>& files) {
  char head[1024];
  char tail[1024];
  long long checksum = 0;
  int opened = 0;
  for (const auto& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const ssize_t first = ::pread(fd, head, sizeof head, 0);
    const off_t tailStart = size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
    const ssize_t last = ::pread(fd, tail, sizeof tail, tailStart);
    ::close(fd);
    // Use the bytes, so that the reads cannot be left out.
    if (first > 0) checksum += head[0];
    if (last > 0) checksum += tail[last - 1];
    ++opened;
  }
  std::printf("opened %d of %zu files (%lld)\n", opened, files.size(), checksum);
  return opened == static_cast<int>(files.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: analyzer_files analyst|bare FOLDER\n");
    return 2;
  }
  const std::string mode = argv[1];
  const auto files = PdfFiles(argv[2]);
  if (mode == "analyst") return Analyse(files);
  if (mode == "bare") return Bare(files);
  std::fprintf(stderr, "usage: analyzer_files analyst|bare FOLDER\n");
  return 2;
}
