/*
 * Keeps added lines in one LF-terminated string until it reaches the limit, then moves them to an
 * unnamed temporary file and appends there instead; ForEach replays either store in the order
 * added and leaves the file at its end for later Add calls.
 */
#include "report/LineSpool.h"

#include "base/Errors.h"

namespace folioscope {

TLineSpool::TLineSpool(size_t memoryLimit) : memoryLimit_(memoryLimit) {}

TLineSpool::~TLineSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

void TLineSpool::Spill() {
  // tmpfile() gives a file without a name: nothing is left behind whatever way the run ends.
  file_ = std::tmpfile();
  if (file_ == nullptr) throw EOutOfMemory();
}

void TLineSpool::Add(std::string_view line) {
  ++count_;
  if (file_ == nullptr) {
    memory_.append(line);
    memory_ += '\n';
    // The test follows the append, so memory can pass the limit by one line: with the 1 MiB
    // default, a 300-byte line added at 1,048,500 bytes makes 1,048,801 and spills.
    if (memory_.size() < memoryLimit_) return;
    Spill();
    line = memory_;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) throw EOutOfMemory();
    // A fresh string gives its buffer back, which clear() would keep.
    memory_ = std::string();
    return;
  }
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
      std::fputc('\n', file_) == EOF) {
    throw EOutOfMemory();
  }
}

void TLineSpool::ForEach(const std::function<void(const std::string&)>& each) const {
  std::string line;
  if (file_ == nullptr) {
    size_t start = 0;
    for (size_t end; (end = memory_.find('\n', start)) != std::string::npos; start = end + 1) {
      line.assign(memory_, start, end - start);
      each(line);
    }
    return;
  }
  // The stream was last written, so it is flushed before reading from the start.
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) throw EOutOfMemory();
  char buffer[64 * 1024];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
    size_t start = 0;
    for (size_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') continue;
      line.append(buffer + start, i - start);
      each(line);
      line.clear();
      start = i + 1;
    }
    // Bytes after a chunk's last LF begin the line the next chunk completes.
    line.append(buffer + start, got - start);
  }
  if (std::ferror(file_)) throw EOutOfMemory();
  // Further lines are added at the end again.
  std::fseek(file_, 0, SEEK_END);
}

}  // namespace folioscope
