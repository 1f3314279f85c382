// The sample PDF files of samples/, built in code so that they can be made again and checked:
// make_samples writes them, and the main window's tests compare the committed files with these
// bytes and open them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PdfBuilder.h"

namespace folioscope::samples {

struct Sample {
  std::string name;   // file name inside samples/
  std::string bytes;  // the whole file
};

// A PDF hexadecimal string of UTF-8 text as UTF-16BE with its byte order mark.
inline std::string Utf16Hex(std::string_view utf8) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  auto unit = [&](uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(u >> shift) & 0xF];
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < utf8.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += static_cast<size_t>(length);
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out + ">";
}

// A page content stream that writes one line of ASCII text, so that viewers show something.
inline std::string TextStream(std::string_view text) {
  const std::string content = "BT /F1 24 Tf 72 720 Td (" + std::string(text) + ") Tj ET\n";
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
         "endstream";
}

// Two A4 pages, a tagged catalog, Japanese document information in UTF-16 and a nested
// outline with Japanese titles.
inline Sample JapaneseOutline() {
  test::PdfBuilder pdf("1.4");
  pdf.Raw("%\xE2\xE3\xCF\xD3\n");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /PageMode /UseOutlines "
                "/StructTreeRoot 9 0 R /MarkInfo << /Marked true >> >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595 842] "
                "/Resources << /Font << /F1 6 0 R >> >> >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
  pdf.Object(5, TextStream("Folioscope sample - page 1"));
  pdf.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.Object(7, TextStream("Folioscope sample - page 2"));
  pdf.Object(8, "<< /Title " + Utf16Hex("Folioscope 見本文書") + " /Subject " +
                    Utf16Hex("しおりと文書情報の表示例") + " /Author " + Utf16Hex("山田 花子") +
                    " /Keywords " + Utf16Hex("PDF, しおり, 文書情報") +
                    " /Creator (make_samples) /Producer (Folioscope sample builder)"
                    " /CreationDate (D:20240401093000+09'00') /ModDate (D:20240415173045+09'00') >>");
  pdf.Object(9, "<< /Type /StructTreeRoot >>");
  // Outline: 第1章 (1.1, 1.2 with 1.2.1), 第2章 (2.1), 付録.
  struct Item {
    int num;
    std::string title;
    int parent, prev, next, first, last, page;
  };
  const Item items[] = {
      {11, "第1章　はじめに", 10, 0, 15, 12, 13, 3},
      {12, "1.1　目的", 11, 0, 13, 0, 0, 3},
      {13, "1.2　構成", 11, 12, 0, 14, 14, 3},
      {14, "1.2.1　各章の概要", 13, 0, 0, 0, 0, 3},
      {15, "第2章　使い方", 10, 11, 17, 16, 16, 4},
      {16, "2.1　ファイルを開く", 15, 0, 0, 0, 0, 4},
      {17, "付録", 10, 15, 0, 0, 0, 4},
  };
  pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last 17 0 R /Count 7 >>");
  auto ref = [](std::string_view key, int n) {
    return n == 0 ? std::string() : " /" + std::string(key) + " " + std::to_string(n) + " 0 R";
  };
  for (const Item& it : items) {
    pdf.Object(it.num, "<< /Title " + Utf16Hex(it.title) + ref("Parent", it.parent) +
                           ref("Prev", it.prev) + ref("Next", it.next) + ref("First", it.first) +
                           ref("Last", it.last) + " /Dest [" + std::to_string(it.page) +
                           " 0 R /Fit] >>");
  }
  pdf.Finish("/Size 18 /Root 1 0 R /Info 8 0 R");
  return {"japanese-outline.pdf", pdf.Bytes()};
}

// One US Letter page, plain ASCII information, no outline.
inline Sample PlainLetter() {
  test::PdfBuilder pdf("1.3");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /Font << /F1 5 0 R >> >> >>");
  pdf.Object(4, TextStream("A plain letter-size page"));
  pdf.Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.Object(6, "<< /Title (Plain letter) /Author (Folioscope team) /Creator (make_samples)"
                " /CreationDate (D:20240102030405Z) >>");
  pdf.Finish("/Size 7 /Root 1 0 R /Info 6 0 R");
  return {"plain-letter.pdf", pdf.Bytes()};
}

// A document whose trailer names an encryption dictionary: the program recognises it and
// reads no strings.
inline Sample Encrypted() {
  test::PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] >>");
  pdf.Object(4, "<< /Title (unreadable) >>");
  pdf.Object(5, "<< /Type /Outlines /Count 0 >>");
  pdf.Object(6, "<< /Filter /Standard /V 1 /R 2 /Length 40 /P -44 "
                "/O <6D8A2F8B1E0C4F3A6B7C8D9EAFB0C1D2E3F4051627384950A1B2C3D4E5F60718>"
                " /U <0F1E2D3C4B5A69788796A5B4C3D2E1F00112233445566778899AABBCCDDEEFF0> >>");
  pdf.Finish("/Size 7 /Root 1 0 R /Info 4 0 R /Encrypt 6 0 R "
             "/ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]");
  return {"encrypted.pdf", pdf.Bytes()};
}

inline std::vector<Sample> AllSamples() { return {JapaneseOutline(), PlainLetter(), Encrypted()}; }

}  // namespace folioscope::samples
