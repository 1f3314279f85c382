// The sample files a newcomer opens first: still the bytes their generator makes, and shown in
// the window with readable Japanese whose colons line up on the screen.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <QTextBlock>
#include <fstream>
#include <iterator>

#include "../../tools/make_samples.h"
#include "base/CodePage932.h"
#include "ui/ReportMemo.h"
#include "ui/StatusPanels.h"
#include "ui/frm_Main.h"
#include "frm_MainTestSupport.h"

namespace folioscope {
namespace {

std::string SamplePath(const std::string& name) {
  return std::string(FOLIOSCOPE_SOURCE_DIR) + "/samples/" + name;
}

TEST(MainWindowSamples, TheCommittedSamplesAreTheGeneratorsBytes) {
  for (const auto& sample : samples::AllSamples()) {
    std::ifstream in(SamplePath(sample.name), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(bytes == sample.bytes) << sample.name << ": run tools/make_samples again";
  }
}

TEST(MainWindowSamples, TheJapaneseSampleShowsAlignedColonsAndTheNestedOutline) {
  test::App();
  test::TempDir dir;
  test::RecordingBoxes boxes;
  TfrmMain frm(nullptr, (dir / "folioscope.ini").string());
  frm.OpenPDFFile(SamplePath("japanese-outline.pdf"));
  EXPECT_TRUE(boxes.boxes.empty());
  auto& report = *frm.findChild<TReportMemo*>(QStringLiteral("RichEdit1"));
  auto& outline = *frm.findChild<TReportMemo*>(QStringLiteral("RichEdit2"));
  EXPECT_EQ(report.document()->firstBlock().text(),
            QStringLiteral("タイトル      : Folioscope 見本文書"));
  EXPECT_EQ(frm.findChild<TStatusBar*>(QStringLiteral("StatusBar2"))->PanelText(1),
            Utf8ToCp932("しおりの数 : 7"));
  EXPECT_TRUE(outline.toPlainText().contains(QStringLiteral("1.2.1　各章の概要")));

  // Every code page 932 byte takes one column of the memo as laid out on the screen, so each
  // group's colons share one position.
  std::vector<qreal> colonX;
  for (QTextBlock line = report.document()->firstBlock(); line.isValid(); line = line.next()) {
    report.document()->documentLayout()->blockBoundingRect(line);  // lays the line out
    const int colon = static_cast<int>(line.text().indexOf(QStringLiteral(" : ")));
    if (colon >= 0) colonX.push_back(line.layout()->lineAt(0).cursorToX(colon + 1));
  }
  ASSERT_EQ(colonX.size(), 15u);
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(colonX[i], colonX[0]) << "line " << i + 1;
  for (size_t i = 9; i < 15; ++i) EXPECT_EQ(colonX[i], colonX[8]) << "line " << i + 1;
  // Eight more bytes in the second group: four full-width characters.
  const QTextBlock first = report.document()->firstBlock();
  const QTextLine firstLine = first.layout()->lineAt(0);
  EXPECT_DOUBLE_EQ(colonX[8] - colonX[0], 4 * (firstLine.cursorToX(1) - firstLine.cursorToX(0)));
}

}  // namespace
}  // namespace folioscope
