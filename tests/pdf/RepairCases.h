// Damaged files for the repair tests: one sound two-page document, written with CR LF line
// ends as many office programs write them, and the damage real files show, each made on that
// document, with what a repair must read from it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PdfBuilder.h"

namespace folioscope::test {

// Every occurrence of `from` in `text` replaced by `to`.
inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The first occurrence of `from` replaced by `to`; the text must hold it.
inline std::string ReplaceFirst(std::string text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + std::string(from));
  return text.replace(at, from.size(), to);
}

// Appends "N 0 obj", the body and "endobj", each line ending in CR LF, and lists the object
// in the next section.
inline void CrLfObject(PdfBuilder& pdf, int num, std::string_view body) {
  const int64_t offset = pdf.Offset();
  pdf.Raw(std::to_string(num) + " 0 obj\r\n" + std::string(body) + "\r\nendobj\r\n");
  pdf.Entry(num, offset);
}

// Catalog 1, page-tree root 2 with pages 3 (A4) and 4 (Letter), information dictionary 5 and
// content stream 6. A string of 5 and the data of 6 hold text that looks like an object header
// and a catalog, which no scan may take for real ones. The file's end is up to the caller.
inline void SoundObjects(PdfBuilder& pdf) {
  pdf.Raw("%\xE2\xE3\xCF\xD3\r\n");
  CrLfObject(pdf, 1, "<< /Type /Catalog /Pages 2 0 R >>");
  CrLfObject(pdf, 2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  CrLfObject(pdf, 3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>");
  CrLfObject(pdf, 4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  CrLfObject(pdf, 5, "<< /Title (Minutes\r\n9 0 obj\r\n<< /Type /Catalog >>) /Producer (x) >>");
  const std::string data = "BT (x) Tj ET\r\n9 0 obj\r\n<< /Type /Catalog /Pages 3 0 R >>\r\n";
  CrLfObject(pdf, 6, "<< /Length " + std::to_string(data.size()) + " >>\r\nstream\r\n" + data +
                         "endstream");
}

inline constexpr std::string_view kSoundTrailer = "/Size 7 /Root 1 0 R /Info 5 0 R";

inline std::string SoundDocument() {
  PdfBuilder pdf;
  SoundObjects(pdf);
  pdf.Finish(kSoundTrailer);
  return pdf.Bytes();
}

// A cross-reference stream without a filter (widths 1 2 1) listing `entries` as (number,
// offset) pairs in use, as object `num`, with `dictionary` added; also lists itself.
inline int64_t PlainXrefStream(PdfBuilder& pdf, int num,
                               const std::vector<std::pair<int, int64_t>>& entries,
                               std::string_view dictionary) {
  const int64_t offset = pdf.Offset();
  std::string data;
  std::string index;
  auto add = [&](int n, int64_t at) {
    index += std::to_string(n) + " 1 ";
    data += '\x01';
    data += static_cast<char>((at >> 8) & 0xFF);
    data += static_cast<char>(at & 0xFF);
    data += '\x00';
  };
  for (const auto& [n, at] : entries) add(n, at);
  add(num, offset);
  pdf.Raw(std::to_string(num) + " 0 obj\r\n<< /Type /XRef /W [1 2 1] /Index [" + index +
          "] /Size " + std::to_string(num + 1) + " " + std::string(dictionary) + " /Length " +
          std::to_string(data.size()) + " >>\r\nstream\r\n" + data + "\r\nendstream\r\nendobj\r\n");
  return offset;
}

// Where the last line that begins with object n's header starts; -1 when none does.
inline int64_t HeaderOffset(std::string_view bytes, int n) {
  const size_t at = bytes.rfind("\n" + std::to_string(n) + " 0 obj");
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at + 1);
}

struct DamageCase {
  std::string name;
  std::string bytes;
  // What must be read.
  int32_t rootID;
  int32_t infoID;
  int32_t catalogID;  // the last object that says it is a catalog
  int32_t mediaBoxWidth;
  // The version the damaged file's header gives (the cross-reference stream case is 1.5).
  bool needsModernVersion = false;
};

inline std::vector<DamageCase> DamageCases() {
  const std::string sound = SoundDocument();
  const size_t xref = sound.rfind("\nxref\n") + 1;
  const std::string xrefNumber = std::to_string(xref);
  std::vector<DamageCase> cases;
  cases.push_back({"Sound", sound, 1, 5, 1, 595});
  // An editor that turned every CR LF into LF: every offset after the first line is wrong,
  // and the stream's /Length too.
  cases.push_back({"CrLfTurnedIntoLf", ReplaceAll(sound, "\r\n", "\n"), 1, 5, 1, 595});
  cases.push_back({"StartxrefWrong",
                   ReplaceFirst(sound, "startxref\n" + xrefNumber, "startxref\n" + std::to_string(xref - 7)),
                   1, 5, 1, 595});
  cases.push_back({"StartxrefMissing", ReplaceFirst(sound, "startxref\n" + xrefNumber + "\n", ""),
                   1, 5, 1, 595});
  {
    // The section claims seven entries and holds four.
    const size_t firstEntry = sound.find("0000000000 65535 f", xref);
    const size_t trailer = sound.find("trailer", xref);
    std::string cut = sound;
    cut.erase(firstEntry + 4 * 20, trailer - (firstEntry + 4 * 20));
    cases.push_back({"TableCutShort", cut, 1, 5, 1, 595});
  }
  cases.push_back({"EndMarkerMissing", ReplaceFirst(sound, "%%EOF\n", ""), 1, 5, 1, 595});
  // A download that stopped: the table and the trailer are gone, and with them /Info.
  cases.push_back({"TruncatedAt90Percent", sound.substr(0, sound.size() * 9 / 10), -1, -1, 1, 595});
  {
    // An update replaces page 3 (a smaller box) and the information dictionary, but its table
    // lists offsets that hold nothing of the kind.
    PdfBuilder pdf;
    SoundObjects(pdf);
    const int64_t first = pdf.Xref(kSoundTrailer);
    pdf.End(first);
    CrLfObject(pdf, 3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 6 0 R >>");
    CrLfObject(pdf, 5, "<< /Title (Minutes, revised) >>");
    pdf.Entry(3, 17).Entry(5, 4);
    pdf.Finish(std::string(kSoundTrailer) + " /Prev " + std::to_string(first));
    cases.push_back({"UpdateWithBrokenTable", pdf.Bytes(), 1, 5, 1, 300});
  }
  {
    // A file of cross-reference streams whose update points /Prev into the middle of an object.
    PdfBuilder pdf("1.5");
    SoundObjects(pdf);
    std::vector<std::pair<int, int64_t>> entries;
    for (int n = 1; n <= 6; ++n) entries.emplace_back(n, HeaderOffset(pdf.Bytes(), n));
    const int64_t first = PlainXrefStream(pdf, 7, entries, "/Root 1 0 R /Info 5 0 R");
    pdf.End(first);
    CrLfObject(pdf, 3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 6 0 R >>");
    const int64_t update = PlainXrefStream(
        pdf, 8, {{3, HeaderOffset(pdf.Bytes(), 3)}},
        "/Root 1 0 R /Info 5 0 R /Prev " + std::to_string(first + 5));
    pdf.End(update);
    cases.push_back({"XrefStreamWithBrokenPrev", pdf.Bytes(), 1, 5, 1, 300, true});
  }
  return cases;
}

}  // namespace folioscope::test
