// Outline fixtures shared by the bookmark tests: a one-page file whose catalog names object 4 as
// the outline root, and a fixture that loads it and lists it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pdf/PDFAnalyst.h"
#include "pdf/PDFBookMark.h"
#include "PdfBuilder.h"
#include "base/StringList.h"

namespace folioscope::test {

// Objects after the one-page document: a positive number with its body, or a negative number
// listed as free.
using Objects = std::vector<std::pair<int, std::string>>;

inline void AddObjects(PdfBuilder& pdf, const Objects& objects) {
  for (const auto& [number, body] : objects) {
    if (number < 0) {
      pdf.Free(-number);
    } else {
      pdf.Object(number, body);
    }
  }
}

inline void AddOnePage(PdfBuilder& pdf, const std::string& outlines) {
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + outlines + " >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
}

inline std::string OutlineFile(const Objects& objects, const std::string& trailerExtra = "",
                               const std::string& outlines = "/Outlines 4 0 R") {
  PdfBuilder pdf;
  AddOnePage(pdf, outlines);
  AddObjects(pdf, objects);
  pdf.Finish("/Root 1 0 R " + trailerExtra);
  return pdf.Bytes();
}

inline std::vector<std::string> Lines(const TStringList& list) {
  return std::vector<std::string>(list.begin(), list.end());
}

class OutlineTest : public ::testing::Test {
 protected:
  TPDFAnalyst& Load(const std::string& bytes) {
    analyst_.LoadFromFile(dir_.Write("outline.pdf", bytes).string());
    return analyst_;
  }
  // The listing of the loaded file.
  std::vector<std::string> List(bool csvMode, bool keepNonAscii = false) {
    TStringList lines;
    ReadBookmarks(&analyst_, keepNonAscii, lines, csvMode);
    return Lines(lines);
  }

  TempDir dir_;
  TPDFAnalyst analyst_;
};

}  // namespace folioscope::test
