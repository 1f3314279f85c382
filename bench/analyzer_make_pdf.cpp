// Writes the PDF files of the analyzer benchmarks (bench/analyzer.sh):
//   analyzer_make_pdf large FILE        PDF 1.4, 500,000 objects, one classic table, 10,000 pages
//   analyzer_make_pdf prev-chain FILE   100,000 cross-reference sections linked by /Prev
//   analyzer_make_pdf deep-tree FILE    a page tree 1,000,000 levels deep, media box at the root
//   analyzer_make_pdf small FOLDER N    N small files with information and an outline
// Every file is well formed: offsets are computed while writing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Appends objects and remembers their offsets; writes the classic table at the end.
class Writer {
 public:
  explicit Writer(const std::string& version) { bytes_ = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n"; }

  void Object(int32_t num, const std::string& body) {
    if (offsets_.size() <= static_cast<size_t>(num)) offsets_.resize(static_cast<size_t>(num) + 1, -1);
    offsets_[static_cast<size_t>(num)] = static_cast<int64_t>(bytes_.size());
    bytes_ += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  }

  // One section listing objects 0 .. n-1 (gaps free), then the trailer and the end.
  // Returns the section's offset.
  int64_t Finish(const std::string& trailer) {
    const int64_t xref = static_cast<int64_t>(bytes_.size());
    bytes_ += "xref\n0 " + std::to_string(offsets_.size()) + "\n";
    char entry[48];
    for (size_t i = 0; i < offsets_.size(); ++i) {
      const bool free = offsets_[i] < 0;
      std::snprintf(entry, sizeof entry, "%010lld %05d %c\r\n",
                    static_cast<long long>(free ? 0 : offsets_[i]), free ? 65535 : 0,
                    free ? 'f' : 'n');
      bytes_.append(entry, 20);
    }
    bytes_ += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " " + trailer + " >>\n";
    bytes_ += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return xref;
  }

  std::string& Bytes() { return bytes_; }
  int64_t Offset() const { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  std::vector<int64_t> offsets_;
};

void Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string Ref(int32_t n) { return std::to_string(n) + " 0 R"; }

// Catalog 1, page-tree root 2 with 100 nodes of 100 pages each, one shared content stream,
// an information dictionary, and small annotation dictionaries up to 500,000 objects.
std::string Large() {
  constexpr int32_t kObjects = 500000;
  constexpr int32_t kNodes = 100;
  constexpr int32_t kPagesPerNode = 100;
  Writer pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  const int32_t firstNode = 5;
  const int32_t firstPage = firstNode + kNodes;
  std::string kids;
  for (int32_t i = 0; i < kNodes; ++i) kids += Ref(firstNode + i) + " ";
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                    std::to_string(kNodes * kPagesPerNode) + " /MediaBox [0 0 595 842] >>");
  pdf.Object(3, "<< /Length 44 >>\nstream\nBT /F1 12 Tf 72 712 Td (Hello, world) Tj ET\n\nendstream");
  pdf.Object(4, "<< /Title (Benchmark) /Producer (analyzer_make_pdf) >>");
  for (int32_t i = 0; i < kNodes; ++i) {
    std::string pageKids;
    for (int32_t j = 0; j < kPagesPerNode; ++j) pageKids += Ref(firstPage + i * kPagesPerNode + j) + " ";
    pdf.Object(firstNode + i, "<< /Type /Pages /Parent 2 0 R /Kids [" + pageKids + "] /Count " +
                                  std::to_string(kPagesPerNode) + " >>");
  }
  for (int32_t p = 0; p < kNodes * kPagesPerNode; ++p) {
    pdf.Object(firstPage + p, "<< /Type /Page /Parent " + Ref(firstNode + p / kPagesPerNode) +
                                  " /Contents 3 0 R >>");
  }
  for (int32_t n = firstPage + kNodes * kPagesPerNode; n < kObjects; ++n) {
    pdf.Object(n, "<< /T /A /N " + std::to_string(n) + " >>");
  }
  pdf.Finish("/Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

// One page in the oldest section, then 100,000 update sections, each listing the
// information dictionary anew and pointing to the one before it.
std::string PrevChain() {
  constexpr int32_t kSections = 100000;
  Writer pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(4, "<< /Title (0) >>");
  int64_t prev = pdf.Finish("/Root 1 0 R /Info 4 0 R");
  std::string& bytes = pdf.Bytes();
  char entry[48];
  for (int32_t s = 1; s < kSections; ++s) {
    const int64_t object = static_cast<int64_t>(bytes.size());
    bytes += "4 0 obj\n<< /Title (" + std::to_string(s) + ") >>\nendobj\n";
    const int64_t xref = static_cast<int64_t>(bytes.size());
    std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(object));
    bytes += "xref\n4 1\n";
    bytes.append(entry, 20);
    bytes += "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev " + std::to_string(prev) +
             " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    prev = xref;
  }
  return bytes;
}

// Root 2 -> node 4 -> node 5 -> ... -> the only page, 1,000,000 levels down; the media box
// is inherited from the root, so finding it walks the whole /Parent chain back up.
std::string DeepTree() {
  constexpr int32_t kLevels = 1000000;
  Writer pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 /MediaBox [0 0 595 842] >>");
  pdf.Object(3, "<< /Title (deep) >>");
  int32_t parent = 2;
  for (int32_t level = 0; level < kLevels; ++level) {
    const int32_t n = 4 + level;
    if (level + 1 < kLevels) {
      pdf.Object(n, "<< /Type /Pages /Parent " + Ref(parent) + " /Kids [" + Ref(n + 1) + "] /Count 1 >>");
    } else {
      pdf.Object(n, "<< /Type /Page /Parent " + Ref(parent) + " >>");
    }
    parent = n;
  }
  pdf.Finish("/Root 1 0 R /Info 3 0 R");
  return pdf.Bytes();
}

// A typical small document: a few pages, an information dictionary, a short outline.
std::string Small(int32_t index) {
  Writer pdf(index % 2 == 0 ? "1.4" : "1.3");
  const int32_t pages = 1 + index % 5;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>");
  std::string kids;
  for (int32_t p = 0; p < pages; ++p) kids += Ref(10 + p) + " ";
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  pdf.Object(3, "<< /Type /Outlines /First 4 0 R /Count 2 >>");
  pdf.Object(4, "<< /Title (Chapter 1) /Parent 3 0 R /Next 5 0 R >>");
  pdf.Object(5, "<< /Title (Chapter 2) /Parent 3 0 R >>");
  pdf.Object(6, "<< /Title (Document " + std::to_string(index) +
                    ") /Author (Folioscope) /CreationDate (D:20240102030405+09'00') >>");
  pdf.Object(7, "<< /Length 44 >>\nstream\nBT /F1 12 Tf 72 712 Td (Hello, world) Tj ET\n\nendstream");
  for (int32_t p = 0; p < pages; ++p) {
    pdf.Object(10 + p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 7 0 R >>");
  }
  pdf.Finish("/Root 1 0 R /Info 6 0 R");
  return pdf.Bytes();
}

int Usage() {
  std::fprintf(stderr,
               "usage: analyzer_make_pdf large|prev-chain|deep-tree FILE\n"
               "       analyzer_make_pdf small FOLDER COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string kind = argv[1];
  if (kind == "large" && argc == 3) Save(argv[2], Large());
  else if (kind == "prev-chain" && argc == 3) Save(argv[2], PrevChain());
  else if (kind == "deep-tree" && argc == 3) Save(argv[2], DeepTree());
  else if (kind == "small" && argc == 4) {
    std::filesystem::create_directories(argv[2]);
    const int count = std::stoi(argv[3]);
    char name[32];
    for (int i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "/doc%05d.pdf", i);
      Save(std::string(argv[2]) + name, Small(i));
    }
  } else {
    return Usage();
  }
  return 0;
}
