#include "PdfBuilder.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace folioscope::test {

PdfBuilder::PdfBuilder(std::string_view version) {
  if (!version.empty()) {
    bytes_ += "%PDF-";
    bytes_ += version;
    bytes_ += "\n";
  }
}

PdfBuilder& PdfBuilder::Raw(std::string_view bytes) {
  bytes_ += bytes;
  return *this;
}

int64_t PdfBuilder::Object(int num, std::string_view body, int gen) {
  const int64_t offset = Offset();
  bytes_ += std::to_string(num) + " " + std::to_string(gen) + " obj\n";
  bytes_ += body;
  bytes_ += "\nendobj\n";
  pending_[num] = {offset, false};
  all_[num] = offset;
  return offset;
}

PdfBuilder& PdfBuilder::Free(int num, int64_t next) {
  pending_[num] = {next, true};
  return *this;
}

PdfBuilder& PdfBuilder::Entry(int num, int64_t offset) {
  pending_[num] = {offset, false};
  return *this;
}

int64_t PdfBuilder::Xref(std::string_view trailer, std::string_view eol, bool withObjectZero) {
  if (withObjectZero && pending_.find(0) == pending_.end()) pending_[0] = {0, true};
  const int64_t offset = Offset();
  bytes_ += "xref\n";
  auto it = pending_.begin();
  while (it != pending_.end()) {
    auto run = it;
    int count = 0;
    int next = it->first;
    while (run != pending_.end() && run->first == next) {
      ++count;
      ++next;
      ++run;
    }
    bytes_ += std::to_string(it->first) + " " + std::to_string(count) + "\n";
    for (; it != run; ++it) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%010lld %05d %c", static_cast<long long>(it->second.offset),
                    it->second.free ? 65535 : 0, it->second.free ? 'f' : 'n');
      bytes_ += entry;
      bytes_ += eol;
    }
  }
  pending_.clear();
  bytes_ += "trailer\n<< ";
  bytes_ += trailer;
  bytes_ += " >>\n";
  return offset;
}

PdfBuilder& PdfBuilder::End(int64_t xrefOffset) {
  bytes_ += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
  return *this;
}

PdfBuilder& PdfBuilder::Finish(std::string_view trailer, std::string_view eol) {
  return End(Xref(trailer, eol));
}

int64_t PdfBuilder::OffsetOf(int num) const {
  auto it = all_.find(num);
  if (it == all_.end()) throw std::out_of_range("no object " + std::to_string(num));
  return it->second;
}

std::filesystem::path PdfBuilder::WriteTo(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path;
}

std::string SimplePdf(std::string_view version, std::string_view catalogExtra,
                      std::string_view trailerExtra) {
  PdfBuilder pdf(version);
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + std::string(catalogExtra) + " >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Finish("/Size 4 /Root 1 0 R " + std::string(trailerExtra));
  return pdf.Bytes();
}

std::string Deflate(std::string_view data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

std::string PngPredict(std::string_view data, int columns, int tag) {
  std::string out;
  const size_t width = static_cast<size_t>(columns);
  for (size_t start = 0; start < data.size(); start += width) {
    const size_t n = std::min(width, data.size() - start);
    out += static_cast<char>(tag);
    for (size_t i = 0; i < n; ++i) {
      const int x = static_cast<uint8_t>(data[start + i]);
      const int a = i > 0 ? static_cast<uint8_t>(data[start + i - 1]) : 0;
      const int b = start > 0 ? static_cast<uint8_t>(data[start - width + i]) : 0;
      const int c = start > 0 && i > 0 ? static_cast<uint8_t>(data[start - width + i - 1]) : 0;
      int predicted = 0;
      switch (tag) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: break;
      }
      out += static_cast<char>((x - predicted) & 0xFF);
    }
  }
  return out;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "folioscope-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(std::string_view name, std::string_view bytes) const {
  const auto path = path_ / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path;
}

}  // namespace folioscope::test
