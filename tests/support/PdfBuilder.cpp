/*
 * Writes PDF files byte by byte for tests. PdfBuilder appends to bytes_ and keeps two maps:
 * pending_ holds the entries that the next cross-reference section will list before clearing them,
 * and all_ holds each written object's offset for OffsetOf. Compressed only parks an object body
 * in kept_ under its stream number; ObjectStream later writes that stream and files the entries.
 * End appends startxref and %%EOF, and Finish joins a table to it. The free functions build small
 * whole documents, deflate and PNG-predict data, and manage a temporary folder.
 */
#include "PdfBuilder.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace folioscope::test {

// An empty version writes no header, so callers can put other bytes first.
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
  // Writing a number again overwrites its entry in both maps, so the latest object wins.
  pending_[num] = {offset, Kind::InUse, gen};
  all_[num] = offset;
  return offset;
}

PdfBuilder& PdfBuilder::Free(int num, int64_t next) {
  // For a free entry the offset field holds the number of the next free object.
  pending_[num] = {next, Kind::Free};
  return *this;
}

PdfBuilder& PdfBuilder::Entry(int num, int64_t offset) {
  // Lists an object without writing it, as for text written through Raw.
  pending_[num] = {offset, Kind::InUse};
  return *this;
}

PdfBuilder& PdfBuilder::CompressedEntry(int num, int stream, int index) {
  // For a compressed entry the offset field holds the stream number and the third field the index
  // within it.
  pending_[num] = {stream, Kind::Compressed, index};
  return *this;
}

void PdfBuilder::WriteStream(int num, int gen, std::string dictionary, std::string_view data,
                             bool compress) {
  std::string stored(data);
  if (compress) {
    // /Length counts the stored bytes, compressed when compress is set, and not the newline before
    // endstream.
    stored = Deflate(data);
    dictionary += " /Filter /FlateDecode";
  }
  bytes_ += std::to_string(num) + " " + std::to_string(gen) + " obj\n<< " + dictionary +
            " /Length " + std::to_string(stored.size()) + " >>\nstream\n";
  bytes_ += stored;
  bytes_ += "\nendstream\nendobj\n";
}

int64_t PdfBuilder::Stream(int num, std::string_view dictionary, std::string_view data, bool compress,
                           int gen) {
  const int64_t offset = Offset();
  WriteStream(num, gen, std::string(dictionary), data, compress);
  pending_[num] = {offset, Kind::InUse, gen};
  all_[num] = offset;
  return offset;
}

PdfBuilder& PdfBuilder::Compressed(int num, std::string_view body, int stream) {
  // Indexes within a stream follow the order of these calls.
  kept_[stream].emplace_back(num, std::string(body));
  return *this;
}

int64_t PdfBuilder::ObjectStream(int num, const ObjectStreamOptions& options) {
  std::string header;
  std::string objects;
  // The bodies are copied before the map slot is erased, so a second ObjectStream for the same
  // number writes an empty stream.
  const auto kept = kept_[num];
  kept_.erase(num);
  for (size_t i = 0; i < kept.size(); ++i) {
    // The header pairs each object number with its offset counted from /First, which is the start
    // of the object bodies.
    header += std::to_string(kept[i].first) + " " + std::to_string(objects.size()) + " ";
    objects += kept[i].second + "\n";
    pending_[kept[i].first] = {num, Kind::Compressed, static_cast<int64_t>(i)};
  }
  // The trailing space becomes a newline, so /First is exactly the header's length.
  if (!header.empty()) header.back() = '\n';
  std::string dictionary = "/Type /ObjStm /N " + std::to_string(kept.size()) + " /First " +
                           std::to_string(header.size());
  std::string data = header + objects;
  bool compress = options.compress;
  if (options.columns > 0) {
    // Whole rows only: blanks after the last object fill the last one.
    const size_t columns = static_cast<size_t>(options.columns);
    // Rounds up to whole rows: e.g. 50 bytes at 16 columns grows to 64.
    data.resize((data.size() + columns - 1) / columns * columns, ' ');
    data = PngPredict(data, options.columns, 2);
    dictionary += " /DecodeParms << /Predictor 12 /Columns " + std::to_string(columns) + " >>";
    // Predicted data has to be compressed, because PDF applies a predictor only as a parameter of
    // Flate decoding.
    compress = true;
  }
  if (!options.extra.empty()) dictionary += " " + options.extra;
  const int64_t offset = Offset();
  WriteStream(num, 0, dictionary, data, compress);
  pending_[num] = {offset, Kind::InUse};
  all_[num] = offset;
  return offset;
}

int64_t PdfBuilder::Xref(std::string_view trailer, std::string_view eol, bool withObjectZero) {
  // Object 0 is added as the head of the free list unless the caller already listed it.
  if (withObjectZero && pending_.find(0) == pending_.end()) pending_[0] = {0, Kind::Free};
  const int64_t offset = Offset();
  bytes_ += "xref\n";
  auto it = pending_.begin();
  // Splits the sorted numbers into runs of consecutive numbers: entries 0 to 3 and 7 give
  // subsections "0 4" and "7 1".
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
      // A table cannot say where a compressed object is: it lists it free, as hybrid files do.
      const bool inUse = it->second.kind == Kind::InUse;
      // Compressed entries are written as free with field 0, and every free entry gets generation
      // 65535.
      const long long field = inUse || it->second.kind == Kind::Free ? it->second.offset : 0;
      char entry[32];
      // Each entry is 18 characters, and eol supplies the last two bytes of the standard 20-byte
      // entry.
      std::snprintf(entry, sizeof entry, "%010lld %05d %c", field, inUse ? 0 : 65535, inUse ? 'n' : 'f');
      bytes_ += entry;
      bytes_ += eol;
    }
  }
  // Clearing pending_ makes a later section, such as an incremental update, list only the entries
  // added after this one.
  pending_.clear();
  bytes_ += "trailer\n<< ";
  bytes_ += trailer;
  bytes_ += " >>\n";
  return offset;
}

namespace {

// The fewest bytes (at least 1) that hold `value`.
int BytesFor(int64_t value) {
  int bytes = 1;
  while (bytes < 8 && (static_cast<uint64_t>(value) >> (8 * bytes)) != 0) ++bytes;
  return bytes;
}

// `value` big-endian in `width` bytes (leading zero bytes past 8).
void PutField(std::string& out, int64_t value, int width) {
  // Widths of 8 or more hold any value; any bytes past 8 are written as leading zeros.
  if (width < 8 && (static_cast<uint64_t>(value) >> (8 * width)) != 0) {
    throw std::logic_error("a cross-reference field does not fit its width");
  }
  for (int i = width - 1; i >= 0; --i) {
    out += static_cast<char>(i >= 8 ? 0 : (static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
  }
}

}  // namespace

int64_t PdfBuilder::XrefStream(int num, std::string_view dictionary, const XrefStreamOptions& options) {
  const int64_t offset = Offset();
  if (options.withObjectZero && pending_.find(0) == pending_.end()) pending_[0] = {0, Kind::Free};
  // The stream lists itself at its own offset.
  pending_[num] = {offset, Kind::InUse};
  all_[num] = offset;
  // Fields: type (0 free, 1 in use, 2 compressed); offset, next free or stream; generation or
  // index (0 for a free entry).
  const auto fields = [](const Entry_& e) {
    const int64_t type = e.kind == Kind::Free ? 0 : e.kind == Kind::InUse ? 1 : 2;
    return std::array<int64_t, 3>{type, e.offset, e.kind == Kind::Free ? 0 : e.field3};
  };
  std::vector<int> widths = options.widths;
  // Without given widths, the type field takes 1 byte and each other field takes the fewest bytes
  // that hold its largest value.
  if (widths.empty()) {
    widths = {1, 1, 1};
    for (const auto& [n, e] : pending_) {
      widths[1] = std::max(widths[1], BytesFor(fields(e)[1]));
      widths[2] = std::max(widths[2], BytesFor(fields(e)[2]));
    }
  }
  std::string rows;
  std::string index;
  int runStart = -1;
  int runNext = -1;
  for (const auto& [n, e] : pending_) {
    const auto f = fields(e);
    for (size_t i = 0; i < 3; ++i) {
      // A field of width 0 is not written: readers take type 1, or 0 for the other fields.
      if (widths[i] == 0 && f[i] != (i == 0 ? 1 : 0)) {
        throw std::logic_error("a field of width 0 stands for its default value only");
      }
      if (widths[i] > 0) PutField(rows, f[i], widths[i]);
    }
    // Builds /Index runs the same way tables build subsections: 0 to 5 and 10 give "0 6 10 1".
    if (n != runNext) {
      if (runStart >= 0) index += std::to_string(runStart) + " " + std::to_string(runNext - runStart) + " ";
      runStart = n;
    }
    runNext = n + 1;
  }
  if (runStart >= 0) index += std::to_string(runStart) + " " + std::to_string(runNext - runStart);
  pending_.clear();

  std::string dict = "/Type /XRef /W [" + std::to_string(widths[0]) + " " + std::to_string(widths[1]) +
                     " " + std::to_string(widths[2]) + "]";
  // A caller's index text replaces the computed one.
  if (options.writeIndex) dict += " /Index " + (options.index.empty() ? "[" + index + "]" : options.index);
  dict += " ";
  dict += dictionary;
  const int rowWidth = widths[0] + widths[1] + widths[2];
  // Each row gets PNG tag 2 (Up), which matches /Predictor 12; an uncompressed stream is never
  // predicted.
  if (options.compress && options.predictor && rowWidth > 0) {
    rows = PngPredict(rows, rowWidth, 2);
    dict += " /DecodeParms << /Predictor 12 /Columns " + std::to_string(rowWidth) + " >>";
  }
  WriteStream(num, 0, dict, rows, options.compress);
  return offset;
}

int64_t PdfBuilder::HybridXref(int xrefStreamNum, std::string_view trailer) {
  std::map<int, Entry_> table;
  // Compressed entries stay in pending_ so the stream gives their real place, and the table lists
  // them as free. All other entries move to the table only.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.kind == Kind::Compressed) {
      table[it->first] = {0, Kind::Free};
      ++it;
    } else {
      table.insert(*it);
      it = pending_.erase(it);
    }
  }
  // The stream's own /Size: one more than the highest number either part lists.
  int size = xrefStreamNum + 1;
  if (!table.empty()) size = std::max(size, table.rbegin()->first + 1);
  XrefStreamOptions options;
  options.withObjectZero = false;
  // Object 0 is left out of the stream; the table written next can list it.
  const int64_t stream = XrefStream(xrefStreamNum, "/Size " + std::to_string(size), options);
  // The table lists the cross-reference stream itself as an ordinary object in use.
  table[xrefStreamNum] = {stream, Kind::InUse};
  pending_ = std::move(table);
  // /XRefStm gives readers of the table the stream's offset.
  return Xref(std::string(trailer) + " /XRefStm " + std::to_string(stream));
}

PdfBuilder& PdfBuilder::End(int64_t xrefOffset) {
  bytes_ += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
  return *this;
}

PdfBuilder& PdfBuilder::Finish(std::string_view trailer, std::string_view eol) {
  // Writes a table and points startxref at it.
  return End(Xref(trailer, eol));
}

int64_t PdfBuilder::OffsetOf(int num) const {
  auto it = all_.find(num);
  // Only Object, Stream, ObjectStream and XrefStream record offsets; numbers filed through Entry
  // or Compressed alone throw here.
  if (it == all_.end()) throw std::out_of_range("no object " + std::to_string(num));
  return it->second;
}

std::filesystem::path PdfBuilder::WriteTo(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  // A failure to open or to write leaves the stream failed and throws.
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
  // compressBound gives the worst-case size, and compress2 lowers size to the real length, which
  // the resize then keeps.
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
  const char tags[] = {static_cast<char>(tag)};
  return PngPredict(data, columns, std::string_view(tags, 1));
}

std::string PngPredict(std::string_view data, int columns, std::string_view tags) {
  std::string out;
  const size_t width = static_cast<size_t>(columns);
  // Rows are `columns` bytes wide, and the last row may be shorter. Row r uses tags[r %
  // tags.size()].
  for (size_t start = 0; start < data.size(); start += width) {
    const size_t n = std::min(width, data.size() - start);
    const int tag = static_cast<uint8_t>(tags[start / width % tags.size()]);
    out += static_cast<char>(tag);
    for (size_t i = 0; i < n; ++i) {
      const int x = static_cast<uint8_t>(data[start + i]);
      const int a = i > 0 ? static_cast<uint8_t>(data[start + i - 1]) : 0;
      const int b = start > 0 ? static_cast<uint8_t>(data[start - width + i]) : 0;
      // a is the byte to the left, b the byte above and c the byte above-left; each is 0 outside
      // the data.
      const int c = start > 0 && i > 0 ? static_cast<uint8_t>(data[start - width + i - 1]) : 0;
      int predicted = 0;
      switch (tag) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // Paeth picks whichever neighbour is closest to a + b - c, preferring a, then b. A tag
          // of 0 or any unknown tag predicts 0 and leaves the bytes as they are.
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: break;
      }
      // Differences wrap modulo 256: with tag 2, rows "AB" and "AC" become 2 A B 2 0 1.
      out += static_cast<char>((x - predicted) & 0xFF);
    }
  }
  return out;
}

std::string SimplePdfWithStreams(std::string_view version, std::string_view catalogExtra,
                                 std::string_view trailerExtra) {
  PdfBuilder pdf(version);
  // All three objects go into stream 4, so only streams 4 and 5 sit in the file at plain offsets.
  pdf.Compressed(1, "<< /Type /Catalog /Pages 2 0 R " + std::string(catalogExtra) + " >>", 4);
  pdf.Compressed(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", 4);
  pdf.Compressed(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", 4);
  pdf.ObjectStream(4);
  pdf.End(pdf.XrefStream(5, "/Size 6 /Root 1 0 R " + std::string(trailerExtra)));
  return pdf.Bytes();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "folioscope-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so pattern ends up naming the new folder.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(std::string_view name, std::string_view bytes) const {
  const auto path = path_ / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path;
}

// Writes 20,001 revisions of one small document, each chained to the one before through /Prev. It
// writes one file and hard-links `count` − 1 more names to it, so a count of 1 or less gives one
// file.
std::filesystem::path WriteSlowPdfFiles(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  int64_t prev = pdf.Xref("/Size 4 /Root 1 0 R");
  pdf.End(prev);
  for (int i = 0; i < 20000; ++i) {
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // pending_ holds only object 2 again, so each section lists just that object and points back
    // to the previous section.
    prev = pdf.Xref("/Size 4 /Root 1 0 R /Prev " + std::to_string(prev));
    pdf.End(prev);
  }
  const std::filesystem::path first = pdf.WriteTo(folder / "slow1000.pdf");
  for (int i = 1; i < count; ++i) {
    std::filesystem::create_hard_link(first, folder / ("slow" + std::to_string(1000 + i) + ".pdf"));
  }
  return folder;
}

}  // namespace folioscope::test
