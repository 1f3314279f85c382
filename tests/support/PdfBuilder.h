// Builds small PDF files in memory for tests: objects are appended one after another and the
// cross-reference sections (classic tables, cross-reference streams, or both in a hybrid file)
// are computed from their offsets, so a fixture states only what matters to its case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folioscope::test {

// The options below are set field by field (GCC's -Wextra warns about designated initializers
// that leave out members of class type).

// How ObjectStream writes an object stream.
struct ObjectStreamOptions {
  bool compress = true;        // /Filter /FlateDecode through zlib
  int columns = 0;             // > 0: PNG Up rows of this many bytes (/Predictor 12), compressed
  std::string extra;           // more dictionary entries ("/Extends 9 0 R")
};

// How XrefStream writes a cross-reference stream.
struct XrefStreamOptions {
  std::vector<int> widths;     // /W; empty: 1, then the fewest bytes that hold each field
  bool writeIndex = true;      // false: no /Index (readers then take [0 Size])
  std::string index;           // /Index written as given ("[0 3 7 2]") instead of computed
  bool compress = true;        // /Filter /FlateDecode
  bool predictor = true;       // PNG Up rows (/Predictor 12 /Columns = row width), as qpdf writes
  bool withObjectZero = true;  // object 0 listed free when not given
};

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
  // Lists `num` in the next section as object `index` of object stream `stream` (type 2).
  PdfBuilder& CompressedEntry(int num, int stream, int index);

  // Appends a stream object "<num> <gen> obj\n<< <dictionary> /Length n >>\nstream\n<data>
  // \nendstream\nendobj\n" and remembers its offset; with `compress` the data is deflated and
  // "/Filter /FlateDecode" added to the dictionary. Returns the object's offset.
  int64_t Stream(int num, std::string_view dictionary, std::string_view data, bool compress = false,
                 int gen = 0);
  // Keeps object `num` for object stream `stream`: its body goes into that stream when
  // ObjectStream(stream) writes it, and the next section lists it there (type 2).
  PdfBuilder& Compressed(int num, std::string_view body, int stream);
  // Appends object stream `num` (/Type /ObjStm /N /First) holding the objects kept for it by
  // Compressed, in the order they were given. Returns the stream object's offset.
  int64_t ObjectStream(int num, const ObjectStreamOptions& options = {});

  // Appends a cross-reference section for the objects remembered since the last section: one
  // subsection per run of consecutive numbers, entries ending in `eol` (two bytes for the
  // 20-byte form, one for the 19-byte form), then "trailer\n<< <trailer> >>\n". Returns the
  // section's offset. Object 0 is listed free when `withObjectZero` and it was not given. A
  // compressed object cannot be placed by a table: it is listed free, as hybrid files do.
  int64_t Xref(std::string_view trailer, std::string_view eol = "\r\n", bool withObjectZero = true);
  // Appends cross-reference stream object `num` (/Type /XRef) for the entries remembered since
  // the last section and itself: in-use entries type 1, free ones type 0, compressed ones type
  // 2. `dictionary` is added to its dictionary as the trailer's keys ("/Size 9 /Root 1 0 R
  // /Prev 1234"). Returns the stream object's offset.
  int64_t XrefStream(int num, std::string_view dictionary, const XrefStreamOptions& options = {});
  // A hybrid file's end: cross-reference stream `xrefStreamNum` for the compressed entries
  // remembered since the last section, then a classic section for all the others that lists
  // the compressed objects free and adds "/XRefStm <stream offset>" to `trailer`. Returns the
  // classic section's offset.
  int64_t HybridXref(int xrefStreamNum, std::string_view trailer);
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
  enum class Kind { InUse, Free, Compressed };
  // Appends a stream object without listing it anywhere.
  void WriteStream(int num, int gen, std::string dictionary, std::string_view data, bool compress);
  struct Entry_ {
    int64_t offset;  // InUse: the offset; Free: the next free object; Compressed: the stream
    Kind kind;
    int64_t field3 = 0;  // InUse: the generation; Compressed: the index in the stream
  };
  std::string bytes_;
  std::map<int, Entry_> pending_;
  std::map<int, int64_t> all_;
  std::map<int, std::vector<std::pair<int, std::string>>> kept_;  // stream -> (num, body)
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
// The same with row r written with the tag tags[r % tags.size()] (any byte: a tag other than
// 0 to 4 is written as given, its row predicted as by tag 0).
std::string PngPredict(std::string_view data, int columns, std::string_view tags);

// SimplePdf's document with its three objects in object stream 4 behind cross-reference
// stream 5 (header version 1.5 unless given).
std::string SimplePdfWithStreams(std::string_view version = "1.5", std::string_view catalogExtra = "",
                                 std::string_view trailerExtra = "");

// `count` PDF files in `folder` (created when missing), named slow1000.pdf, slow1001.pdf and on:
// hard links to one sound one-page file of 20,000 cross-reference sections, slow enough to read
// that a run over them is still going when a test stops it. Returns `folder`.
std::filesystem::path WriteSlowPdfFiles(const std::filesystem::path& folder, int count);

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
