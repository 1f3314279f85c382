#include <gtest/gtest.h>

#include <string>

#include "AnalystTestSupport.h"
#include "pdf/PDFRect.h"
#include "RepairCases.h"

namespace folioscope {
namespace {

using test::AnalystFiles;
using test::Cp932;
using test::DamageCases;
using test::PdfBuilder;

const std::string kBroken = Cp932("このファイルは壊れています");

std::string Load(AnalystFiles& files, TPDFAnalyst& analyst, std::string_view bytes, bool modern) {
  analyst.SetModern(modern);
  try {
    files.Load(analyst, bytes);
  } catch (const Exception& e) {
    return e.Message();
  }
  return std::string();
}

TEST(RepairAnalyst, DamagedFilesReadWithTheModernReadingOnly) {
  AnalystFiles files;
  for (const auto& damage : DamageCases()) {
    SCOPED_TRACE(damage.name);
    const bool sound = damage.name == "Sound";
    TPDFAnalyst analyst;
    int errorEvents = 0;
    analyst.SetOnError([&](TPDFAnalyst&) { ++errorEvents; });

    if (!damage.needsModernVersion) {
      // Without the option a damaged file is refused as it always was.
      const std::string message = Load(files, analyst, damage.bytes, false);
      EXPECT_EQ(message.empty(), sound) << message;
      EXPECT_FALSE(analyst.Repaired());
    }

    errorEvents = 0;
    ASSERT_EQ(Load(files, analyst, damage.bytes, true), "");
    EXPECT_EQ(errorEvents, 0);
    EXPECT_EQ(analyst.Repaired(), !sound);
    EXPECT_FALSE(analyst.Broken());
    EXPECT_EQ(analyst.RootID(), 1);
    EXPECT_EQ(analyst.InfoID(), damage.infoID);
    EXPECT_EQ(analyst.FirstPagesID(), 2);
    EXPECT_EQ(analyst.PageCount(), 2);
    EXPECT_EQ(analyst.FirstPageID(), 3);
    EXPECT_EQ(RectWidth(analyst.MediaBox()), damage.mediaBoxWidth);
    // The repaired table serves every later reader: object 6 is found at its header.
    EXPECT_EQ(analyst.ReadObjectBytes(6, 7), "6 0 obj");
    if (!sound) {
      EXPECT_EQ(analyst.XrefPositions().Count(), 0);
    }
  }
}

TEST(RepairAnalyst, AnObjectNotWhereTheTableSaysIsFoundByTheScan) {
  // The table is sound except for the information dictionary's entry.
  const std::string sound = test::SoundDocument();
  const std::string entry = [&] {
    char line[24];
    std::snprintf(line, sizeof line, "%010lld 00000 n", static_cast<long long>(test::HeaderOffset(sound, 5)));
    return std::string(line);
  }();
  const std::string moved = test::ReplaceFirst(sound, entry, "0000000040 00000 n");
  AnalystFiles files;
  TPDFAnalyst analyst;
  ASSERT_EQ(Load(files, analyst, moved, false), "");
  EXPECT_FALSE(analyst.Repaired());
  ASSERT_EQ(Load(files, analyst, moved, true), "");
  EXPECT_TRUE(analyst.Repaired());
  EXPECT_EQ(analyst.InfoID(), 5);
  EXPECT_EQ(analyst.ReadObjectBytes(5, 7), "5 0 obj");
}

TEST(RepairAnalyst, WhatARepairCannotMend) {
  AnalystFiles files;
  TPDFAnalyst analyst;
  int errorEvents = 0;
  analyst.SetOnError([&](TPDFAnalyst&) { ++errorEvents; });
  // No catalog and no page tree anywhere: the broken-file message, reported once, the
  // analyzer cleared.
  EXPECT_EQ(Load(files, analyst, "%PDF-1.4\n1 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n", true),
            kBroken);
  EXPECT_EQ(errorEvents, 1);
  EXPECT_TRUE(analyst.Broken());
  EXPECT_EQ(analyst.Stream(), nullptr);
  // A file of nothing but garbage after its header; without a header, such a file is no PDF
  // file, as without the option.
  EXPECT_EQ(Load(files, analyst, "%PDF-1.4\n" + std::string(4096, '\xFF'), true), kBroken);
  const std::string notPdf = Cp932("このファイルはPDFファイルではありません。");
  EXPECT_EQ(Load(files, analyst, std::string(4096, '\xFF'), true), notPdf);
  EXPECT_EQ(Load(files, analyst, "%PDF-1.x\n" + std::string(4096, '\xFF'), true), notPdf);
  // A catalog without /Pages keeps its message.
  EXPECT_EQ(Load(files, analyst, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", true),
            Cp932("FirstPagesIDが正確に取得できませんでした。"));
}

TEST(RepairAnalyst, AHeaderAfterLeadingBytesIsTakenWithinTheFirstKilobyte) {
  const std::string notPdf = Cp932("このファイルはPDFファイルではありません。");
  const std::string sound = test::SoundDocument();
  AnalystFiles files;
  TPDFAnalyst analyst;
  // The offsets of such a file may count from its header: its own table then reads it.
  const std::string fromHeader = "leading junk\n\n" + sound;
  EXPECT_EQ(Load(files, analyst, fromHeader, false), notPdf);
  ASSERT_EQ(Load(files, analyst, fromHeader, true), "");
  EXPECT_EQ(analyst.Version(), "1.4");
  EXPECT_FALSE(analyst.Repaired());
  EXPECT_EQ(analyst.PageCount(), 2);
  EXPECT_EQ(analyst.XrefPositions()[0], std::to_string(sound.rfind("\nxref\n") + 1 + 14));
  EXPECT_EQ(analyst.ReadObjectBytes(6, 7), "6 0 obj");
  // Or from the file's start, as a writer that put the bytes there itself counts them.
  PdfBuilder fromStart("");
  fromStart.Raw("junk\n%PDF-1.4\n");
  test::SoundObjects(fromStart);
  fromStart.Finish(test::kSoundTrailer);
  ASSERT_EQ(Load(files, analyst, fromStart.Bytes(), true), "");
  EXPECT_FALSE(analyst.Repaired());
  EXPECT_EQ(analyst.ReadObjectBytes(6, 7), "6 0 obj");
  // Offsets that fit neither: the repair reads the file.
  const std::string neither = "junk\n" + test::ReplaceAll(sound, "\r\n", "\n");
  ASSERT_EQ(Load(files, analyst, neither, true), "");
  EXPECT_TRUE(analyst.Repaired());
  EXPECT_EQ(analyst.Version(), "1.4");
  EXPECT_EQ(analyst.PageCount(), 2);
  // Beyond the first kilobyte no header counts: the file has none, and its version is unknown.
  ASSERT_EQ(Load(files, analyst, std::string(1020, ' ') + sound, true), "");
  EXPECT_TRUE(analyst.Repaired());
  EXPECT_EQ(analyst.Version(), "");
  EXPECT_EQ(analyst.PageCount(), 2);
}

TEST(RepairAnalyst, ACatalogThatIsItsOwnPageTreeGivesAnAnswer) {
  AnalystFiles files;
  TPDFAnalyst analyst;
  ASSERT_EQ(Load(files, analyst,
                 "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 1 0 R /Kids [1 0 R] >>\nendobj\n",
                 true),
            "");
  EXPECT_TRUE(analyst.Repaired());
  EXPECT_EQ(analyst.FirstPagesID(), 1);
  EXPECT_EQ(analyst.PageCount(), -1);
  EXPECT_EQ(analyst.FirstPageID(), -1);
}

TEST(RepairAnalyst, TheNextLoadStartsUnrepaired) {
  AnalystFiles files;
  TPDFAnalyst analyst;
  ASSERT_EQ(Load(files, analyst, DamageCases()[1].bytes, true), "");
  EXPECT_TRUE(analyst.Repaired());
  ASSERT_EQ(Load(files, analyst, test::SoundDocument(), true), "");
  EXPECT_FALSE(analyst.Repaired());
  EXPECT_TRUE(analyst.Modern());
}

}  // namespace
}  // namespace folioscope
