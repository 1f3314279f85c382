// The information dictionary under the modern reading: one a trailer gives directly reads as
// if it were an object of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "pdf/DocumentInformation.h"
#include "pdf/PDFAnalyst.h"
#include "PdfBuilder.h"

namespace folioscope {
namespace {

using test::PdfBuilder;

// The one-page document's three objects; the caller writes the rest.
PdfBuilder OnePage(const char* version = "1.4") {
  PdfBuilder pdf(version);
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  return pdf;
}

struct DirectCase {
  const char* name;
  std::string bytes;
  std::string title;
  int32_t infoId;
};

std::vector<DirectCase> DirectCases() {
  std::vector<DirectCase> cases;
  {
    // Strings that look like the trailer's keys stay in the dictionary's strings.
    PdfBuilder pdf = OnePage();
    pdf.Finish("/Size 4 /Info << /Title (Direct (info)) /Author (a >> /Root 9 0 R) >> /Root 1 0 R");
    cases.push_back({"in a table's trailer", pdf.Bytes(), "Direct (info)", -1});
  }
  {
    PdfBuilder pdf = OnePage("1.5");
    pdf.End(pdf.XrefStream(4, "/Size 5 /Root 1 0 R /Info << /Title <FEFF00530074> >>"));
    cases.push_back({"in a cross-reference stream's dictionary", pdf.Bytes(), "St", -1});
  }
  {
    PdfBuilder pdf = OnePage();
    pdf.Object(4, "(Referenced)");
    pdf.Finish("/Size 5 /Root 1 0 R /Info << /Title 4 0 R >>");
    cases.push_back({"with a text given by reference", pdf.Bytes(), "Referenced", -1});
  }
  {
    // The newest trailer decides, whichever way it gives /Info.
    PdfBuilder pdf = OnePage();
    pdf.Object(4, "<< /Title (Old) >>");
    const int64_t first = pdf.Xref("/Size 5 /Root 1 0 R /Info 4 0 R");
    pdf.End(pdf.Xref("/Size 5 /Root 1 0 R /Info << /Title (New) >> /Prev " + std::to_string(first)));
    cases.push_back({"updating a referenced one", pdf.Bytes(), "New", -1});
  }
  {
    PdfBuilder pdf = OnePage();
    const int64_t first = pdf.Xref("/Size 4 /Root 1 0 R /Info << /Title (Old) >>");
    pdf.Object(4, "<< /Title (New) >>");
    pdf.End(pdf.Xref("/Size 5 /Root 1 0 R /Info 4 0 R /Prev " + std::to_string(first)));
    cases.push_back({"updated by a referenced one", pdf.Bytes(), "New", 4});
  }
  return cases;
}

TEST(DocumentInformationModern, ADictionaryInTheTrailerReadsAsAnObjectOfItsOwn) {
  test::TempDir dir;
  for (const auto& c : DirectCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("direct.pdf", c.bytes).string();
    TPDFAnalyst analyst;
    analyst.SetModern(true);
    analyst.LoadFromFile(path);
    EXPECT_FALSE(analyst.Repaired());
    EXPECT_EQ(analyst.RootID(), 1);
    EXPECT_EQ(analyst.InfoID(), c.infoId);
    EXPECT_TRUE(analyst.HasInformation());
    TDocumentInformation record;
    record.LoadFromAnalyst(&analyst, true);
    EXPECT_EQ(record.Title(), c.title);
    EXPECT_EQ(Utf8ToCp932(ReadInformationText(&analyst).title.value_or("absent")), c.title);
  }
}

// Without the option such a file is what it always was: /Info is no object number.
TEST(DocumentInformationModern, TheClassicReadingRefusesADictionaryInTheTrailer) {
  test::TempDir dir;
  const std::string path = dir.Write("direct.pdf", DirectCases()[0].bytes).string();
  TPDFAnalyst analyst;
  try {
    analyst.LoadFromFile(path);
    ADD_FAILURE() << "read";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Utf8ToCp932("InfoIDの取得に失敗しました。"));
  }
}

}  // namespace
}  // namespace folioscope
