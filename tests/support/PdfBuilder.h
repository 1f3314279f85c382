// Builds small PDF files in memory for tests: objects are appended one after another and the
// classic cross-reference sections are computed from their offsets, so a fixture states only
// what matters to its case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace folioscope::test {

class PdfBuilder {
 public:
  // Starts the file with "%PDF-<version>\n" (no header at all when version is empty).
  explicit PdfBuilder(std::string_view version = "1.4");

  // Appends raw bytes.
  PdfBuilder& Raw(std::string_view bytes);
  // Appends "<num> <gen> obj\n<body>\nendobj\n" and remembers its offset for the next section.
  int64_t Object(int num, std::string_view body, int gen = 0);
  // Marks `num` free in the next section (type f; `next` in the offset field, 0 by default).
  PdfBuilder& Free(int num, int64_t next = 0);
  // Lists `num` in the next section with an explicit offset (in use).
  PdfBuilder& Entry(int num, int64_t offset);

  // Appends a cross-reference section for the objects remembered since the last section: one
  // subsection per run of consecutive numbers, entries ending in `eol` (two bytes for the
  // 20-byte form, one for the 19-byte form), then "trailer\n<< <trailer> >>\n". Returns the
  // section's offset. Object 0 is listed free when `withObjectZero` and it was not given.
  int64_t Xref(std::string_view trailer, std::string_view eol = "\r\n", bool withObjectZero = true);
  // Appends "startxref\n<offset>\n%%EOF\n".
  PdfBuilder& End(int64_t xrefOffset);
  // Xref + End in one step: the usual end of a file.
  PdfBuilder& Finish(std::string_view trailer, std::string_view eol = "\r\n");

  int64_t Offset() const { return static_cast<int64_t>(bytes_.size()); }
  int64_t OffsetOf(int num) const;
  const std::string& Bytes() const { return bytes_; }

  // Writes the bytes to `path` and returns it.
  std::filesystem::path WriteTo(const std::filesystem::path& path) const;

 private:
  struct Entry_ {
    int64_t offset;
    bool free;
  };
  std::string bytes_;
  std::map<int, Entry_> pending_;
  std::map<int, int64_t> all_;
};

// A one-page document: catalog 1, pages 2, page 3 (media box [0 0 612 792]) and the given
// extra objects are up to the caller. `catalogExtra` and `trailerExtra` are appended inside the
// catalog and trailer dictionaries.
std::string SimplePdf(std::string_view version = "1.4", std::string_view catalogExtra = "",
                      std::string_view trailerExtra = "");

// `data` compressed by zlib (a zlib header, deflate data, the Adler-32 check) at `level`.
std::string Deflate(std::string_view data, int level = 6);

// `data` cut into rows of `columns` bytes, each row written with the PNG tag `tag` (0 to 4) in
// front, as a writer applying predictor 10 to 15 with /Colors 1, /BitsPerComponent 8 and
// /Columns `columns` does. A last short row is written short.
std::string PngPredict(std::string_view data, int columns, int tag);

// A fresh empty folder under the system's temporary folder, removed with its contents when the
// object is destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Writes `bytes` to the file `name` inside the folder and returns its path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace folioscope::test
