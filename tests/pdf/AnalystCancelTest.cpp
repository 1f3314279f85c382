// The analyzer's cancel flag: a stop raised from another thread leaves the analysis at the next
// object access or refill, passes through every scan that turns damage into an empty value, and
// leaves the analyzer ready for the next file.
#include <atomic>
#include <string>

#include "AnalystTestSupport.h"
#include "base/Cancel.h"
#include "pdf/DocumentInformation.h"
#include "pdf/PDFBookMark.h"

namespace folioscope::test {
namespace {

// A catalog with an outline and an information dictionary whose /Count and /Title are
// references, so that the scans that swallow damaged values meet the stop first.
std::string OutlinedPdf() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 4 0 R >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  pdf.Object(4, "1");
  pdf.Object(5, "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>");
  pdf.Object(6, "<< /Title (Chapter) /Parent 5 0 R >>");
  pdf.Object(7, "<< /Title 8 0 R >>");
  pdf.Object(8, "(Indirect title)");
  pdf.Finish("/Size 9 /Root 1 0 R /Info 7 0 R");
  return pdf.Bytes();
}

TEST(AnalystCancel, ASetFlagAbandonsTheLoadAndAClearedFlagLoadsAgain) {
  AnalystFiles files;
  const std::string path = files.Write(OutlinedPdf());
  std::atomic<bool> cancel{true};
  TPDFAnalyst analyst;
  analyst.SetCancelFlag(&cancel);
  EXPECT_THROW(analyst.LoadFromFile(path), ECancelled);
  EXPECT_EQ(analyst.Stream(), nullptr);
  EXPECT_EQ(analyst.ObjectCount(), -1);
  EXPECT_FALSE(analyst.Broken()) << "a stop is no verdict on the file";

  cancel = false;
  analyst.LoadFromFile(path);
  EXPECT_EQ(analyst.PageCount(), 1);
}

TEST(AnalystCancel, AStopAfterTheLoadPassesThroughTheTolerantScans) {
  AnalystFiles files;
  std::atomic<bool> cancel{false};
  TPDFAnalyst analyst;
  analyst.SetCancelFlag(&cancel);
  files.Load(analyst, OutlinedPdf());
  cancel = true;
  // Each of these turns any ordinary failure into 0, an empty text or a short list; a stop
  // must leave them all the same.
  TMemoryStream reference("4 0 R ");
  EXPECT_THROW(analyst.ReadIntegerValue(reference), ECancelled);
  EXPECT_THROW(analyst.GetObjectStream(7), ECancelled);
  TFolioscope record;
  EXPECT_THROW(record.LoadFromAnalyst(&analyst, true), ECancelled);
  TStringList lines;
  EXPECT_THROW(ReadBookmarks(&analyst, false, lines, false), ECancelled);

  cancel = false;
  EXPECT_EQ(analyst.ReadIntegerValue(reference), 1);
  ReadBookmarks(&analyst, false, lines, false);
  EXPECT_EQ(lines.Count(), 1);
}

}  // namespace
}  // namespace folioscope::test
