#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AnalystTestSupport.h"
#include "pdf/PDFObjectTable.h"
#include "pdf/PDFRect.h"

namespace folioscope {
namespace {

using test::AnalystFiles;
using test::Cp932;
using test::kBadTrailer;
using test::PdfBuilder;

const std::string kBadPosition = Cp932("相互参照テーブルの位置が不正です。");
const std::string kBadFirst = Cp932("相互参照テーブルの先頭オブジェクト番号が不正です。");
const std::string kBadCount = Cp932("相互参照テーブルの項目数が不正です。");
const std::string kBadRoot = Cp932("RootIDの取得に失敗しました。");
const std::string kBadPrev = Cp932("PrevIDの取得に失敗しました。");
const std::string kBadInfo = Cp932("InfoIDの取得に失敗しました。");

// Each kind of entry reads back as what was set, also after the table grew beyond the place
// where its first object in a stream was recorded; Offsets() keeps every entry's number.
TEST(ObjectTable, EntriesSayWhatTheyAre) {
  using TKind = TObjectTable::TKind;
  TObjectTable table;
  table.Reset(4);
  table.SetFree(1, 7);
  table.SetInFile(2, 1234);
  table.SetInStream(3, 2, 5);
  table.Grow(6);
  table.SetInFile(4, -20);  // listed at no place: reads as free, yet listed
  table.SetInStream(5, 3, 0);
  table.SetInFile(3, 99);  // a newer entry replaces the place in a stream
  const TKind kinds[] = {TKind::Unlisted, TKind::Free, TKind::InFile,
                         TKind::InFile,   TKind::Free, TKind::InStream};
  const int32_t streams[] = {-1, -1, -1, -1, -1, 3};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(table.Kind(k), kinds[k]) << k;
    EXPECT_EQ(table.StreamOf(k), streams[k]) << k;
    EXPECT_EQ(table.IsInUse(k), kinds[k] == TKind::InFile || kinds[k] == TKind::InStream) << k;
  }
  EXPECT_TRUE(table.IsListed(4));
  EXPECT_TRUE(table.IsListedFree(1));
  EXPECT_FALSE(table.IsListedFree(4));
  EXPECT_EQ(table.Offsets(), (std::vector<int64_t>{-1, 7, 1234, 99, -20, 0}));
  table.Reset(2);
  EXPECT_EQ(table.StreamOf(1), -1);
  EXPECT_EQ(table.Kind(1), TKind::Unlisted);
}

// FillUnlisted gives each unlisted entry of its range what SetEntry would give it, asks for
// those alone and in order, and leaves listed entries (and those outside the range) as they
// were; the column of object streams is made when the first object in a stream comes, grown
// when the table grew past it since, or is there already.
TEST(ObjectTable, FillUnlistedSetsWhatSetEntrySetsOnUnlistedEntriesOnly) {
  using TEntry = TObjectTable::TEntry;
  const TEntry entries[] = {{100, -1, false}, {0, -1, true},  {3, 7, false}, {-20, -1, false},
                            {0, 2, false},    {5, -1, true}, {8, 1, false}, {300, -1, false}};
  enum TColumn { kNone, kShorter, kWhole };
  for (const TColumn column : {kNone, kShorter, kWhole}) {
    SCOPED_TRACE(column == kNone ? "no stream column" : column == kShorter ? "shorter column" : "whole column");
    const auto listed = [&](TObjectTable& table) {
      table.Reset(4);
      table.SetInFile(2, 50);
      table.SetFree(3, 9);
      if (column == kShorter) table.SetInStream(0, 4, 1);
      table.Grow(10);
      if (column == kWhole) table.SetInStream(0, 4, 1);
      table.SetInFile(6, 60);
    };
    TObjectTable expected;
    listed(expected);
    std::vector<size_t> unlisted;
    for (size_t k = 1; k < 9; ++k) {
      if (expected.IsListed(k)) continue;
      unlisted.push_back(k);
      expected.SetEntry(k, entries[k - 1]);
    }
    TObjectTable table;
    listed(table);
    std::vector<size_t> asked;
    table.FillUnlisted(1, 9, [&](size_t k) {
      asked.push_back(k);
      return entries[k - 1];
    });
    EXPECT_EQ(asked, unlisted);
    EXPECT_EQ(table.Offsets(), expected.Offsets());
    for (size_t k = 0; k < table.Size(); ++k) {
      EXPECT_EQ(table.Kind(k), expected.Kind(k)) << k;
      EXPECT_EQ(table.StreamOf(k), expected.StreamOf(k)) << k;
      EXPECT_EQ(table.IsListedFree(k), expected.IsListedFree(k)) << k;
    }
  }
}

void AddOnePage(PdfBuilder& pdf, std::string_view box = "[0 0 612 792]") {
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " >>");
}

std::string Entry(int64_t offset, char type = 'n') {
  char line[24];
  std::snprintf(line, sizeof line, "%010lld 00000 %c\r\n", static_cast<long long>(offset), type);
  return line;
}

// The one-page objects, then a hand-written section made by `section` from the 20-byte entry
// lines of objects 0 to 3, then the usual end pointing at it (or at `startxref` when given).
std::string HandWritten(const std::function<std::string(const std::string& entries)>& section,
                        std::string startxref = "") {
  PdfBuilder pdf;
  AddOnePage(pdf);
  const std::string entries =
      Entry(0, 'f') + Entry(pdf.OffsetOf(1)) + Entry(pdf.OffsetOf(2)) + Entry(pdf.OffsetOf(3));
  const int64_t offset = pdf.Offset();
  pdf.Raw(section(entries));
  pdf.Raw("startxref\n" + (startxref.empty() ? std::to_string(offset) : startxref) + "\n%%EOF\n");
  return pdf.Bytes();
}

TEST(Xref, EveryLineEndFormGivesTheSameTable) {
  // 20-byte entries end in two bytes, 19-byte entries in one; any byte counts as a line end.
  for (std::string eol : {"\r\n", " \n", " \r", "\r\r", "\n", "\r", " ", "x"}) {
    PdfBuilder pdf;
    AddOnePage(pdf);
    pdf.Finish("/Size 4 /Root 1 0 R", eol);
    AnalystFiles files;
    TPDFAnalyst analyst;
    files.Load(analyst, pdf.Bytes());
    EXPECT_EQ(analyst.Offsets(),
              (std::vector<int64_t>{0, static_cast<int32_t>(pdf.OffsetOf(1)),
                                    static_cast<int32_t>(pdf.OffsetOf(2)),
                                    static_cast<int32_t>(pdf.OffsetOf(3))}))
        << testing::PrintToString(eol);
    EXPECT_FALSE(analyst.IsObjectInUse(0));
    EXPECT_TRUE(analyst.IsObjectInUse(3));
    EXPECT_EQ(analyst.FirstPageID(), 3);
  }
}

TEST(Xref, SubsectionsLeaveUnlistedEntriesAtMinusOne) {
  PdfBuilder pdf;
  pdf.Object(5, "<< /Type /Catalog /Pages 6 0 R >>");
  pdf.Object(6, "<< /Type /Page /MediaBox [0 0 10 20] >>");
  pdf.Finish("/Root 5 0 R");  // subsections "0 1" and "5 2"
  AnalystFiles files;
  TPDFAnalyst analyst;
  files.Load(analyst, pdf.Bytes());
  EXPECT_EQ(analyst.ObjectCount(), 7);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(analyst.Offsets()[n], -1) << n;
    EXPECT_TRUE(analyst.IsValidID(n));
    EXPECT_FALSE(analyst.IsObjectInUse(n));
  }
  EXPECT_EQ(analyst.FirstPageID(), 6);
}

// An older section listing objects 0 to 9 and a newer one listing only 3, or the other way
// round: the table ends with 10 entries and entry 3 is the newest section's.
TEST(Xref, TableGrowsAcrossSectionsAndTheNewestEntryWins) {
  for (bool newestIsSmall : {true, false}) {
    PdfBuilder pdf;
    AddOnePage(pdf, "[0 0 100 100]");
    if (newestIsSmall) {
      for (int n = 4; n < 10; ++n) pdf.Entry(n, pdf.OffsetOf(1));
    }
    const int64_t older = pdf.Xref("/Root 1 0 R", "\r\n", newestIsSmall);
    pdf.End(older);
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    if (!newestIsSmall) {
      pdf.Entry(1, pdf.OffsetOf(1));
      pdf.Entry(2, pdf.OffsetOf(2));
      for (int n = 4; n < 10; ++n) pdf.Entry(n, pdf.OffsetOf(1));
    }
    pdf.End(pdf.Xref("/Prev " + std::to_string(older), "\r\n", !newestIsSmall));
    AnalystFiles files;
    TPDFAnalyst analyst;
    files.Load(analyst, pdf.Bytes());
    EXPECT_EQ(analyst.ObjectCount(), 10) << newestIsSmall;
    EXPECT_EQ(analyst.Offsets().size(), 10u);
    EXPECT_EQ(analyst.Offsets()[3], pdf.OffsetOf(3)) << newestIsSmall;
    EXPECT_EQ(analyst.MediaBox(), (TPDFRect{0, 0, 200, 200})) << newestIsSmall;
  }
}

TEST(Xref, NewestSectionDecidesFreeAndInUse) {
  PdfBuilder pdf;
  AddOnePage(pdf);
  pdf.Object(5, "42");
  pdf.Free(6, 0);
  const int64_t older = pdf.Xref("/Root 1 0 R");
  pdf.End(older);
  pdf.Free(5, 42);
  pdf.Object(6, "7");
  pdf.End(pdf.Xref("/Prev " + std::to_string(older), "\r\n", false));
  AnalystFiles files;
  TPDFAnalyst analyst;
  files.Load(analyst, pdf.Bytes());
  EXPECT_EQ(analyst.Offsets()[5], 42);  // the newer section's offset field, though free
  EXPECT_FALSE(analyst.IsObjectInUse(5));
  EXPECT_EQ(analyst.ObjectSize(5), 0);
  EXPECT_TRUE(analyst.IsObjectInUse(6));
  EXPECT_EQ(analyst.Offsets()[6], pdf.OffsetOf(6));
}

TEST(Xref, TrailerKeysAcrossTheChain) {
  PdfBuilder pdf;
  AddOnePage(pdf);
  pdf.Object(4, "<< /Title (t) >>");
  const int64_t oldest = pdf.Xref("/Root 9 0 R /Info << /Title (x) >> /Encrypt 7 0 R");
  pdf.End(oldest);
  const int64_t middle =
      pdf.Xref("/Root 8 0 R /Info 4 0 R /Prev 99999 /Prev " + std::to_string(oldest));
  pdf.End(middle);
  const int64_t newest = pdf.Xref("/Root 1 0 R /Prev " + std::to_string(middle));
  pdf.End(newest);
  AnalystFiles files;
  TPDFAnalyst analyst;
  files.Load(analyst, pdf.Bytes());
  EXPECT_EQ(analyst.RootID(), 1);
  EXPECT_EQ(analyst.InfoID(), 4);  // the oldest trailer's direct dictionary is never read
  EXPECT_TRUE(analyst.Encrypted());
  EXPECT_EQ(analyst.XrefPositions().Text(), std::to_string(newest) + "\r\n" +
                                                std::to_string(middle) + "\r\n" +
                                                std::to_string(oldest) + "\r\n");
}

// A file of tiny objects whose only section, or whose older section, starts at `at`.
std::string SectionAt(int64_t at, bool older) {
  PdfBuilder pdf;
  pdf.Object(1, "<</Pages 2 0 R>>");
  pdf.Object(2, "<</Type/Page>>");
  std::string pad = "%";
  pad.resize(static_cast<size_t>(at - pdf.Offset() - 1), 'x');
  pdf.Raw(pad + "\n");
  if (!older) {
    pdf.End(pdf.Xref("/Root 1 0 R"));
    return pdf.Bytes();
  }
  const int64_t section = pdf.Xref("/Root 1 0 R");
  pdf.End(section);
  pdf.End(pdf.Xref("/Prev " + std::to_string(section)));
  return pdf.Bytes();
}

TEST(Xref, WebOptimizedOnlyForASectionAtOffset173) {
  struct Case {
    int64_t at;
    bool older;
    bool optimized;
  } cases[] = {{173, false, true}, {172, false, false}, {174, false, false}, {173, true, true}};
  for (const auto& c : cases) {
    AnalystFiles files;
    TPDFAnalyst analyst;
    files.Load(analyst, SectionAt(c.at, c.older));
    EXPECT_EQ(analyst.XrefPositions()[c.older ? 1 : 0], std::to_string(c.at));
    EXPECT_EQ(analyst.WebOptimized(), c.optimized) << c.at << " " << c.older;
  }
}

TEST(Xref, PrevLeadingBackEndsTheChainQuietly) {
  PdfBuilder pdf;
  AddOnePage(pdf);
  // The older section's /Prev names the newest one, whose offset is known only later: a
  // placeholder of fixed width is filled in afterwards.
  const int64_t older = pdf.Xref("/Root 1 0 R /Prev PPPPPPPPPP");
  pdf.End(older);
  const int64_t newest = pdf.Xref("/Prev " + std::to_string(older));
  pdf.End(newest);
  std::string bytes = pdf.Bytes();
  char prev[11];
  std::snprintf(prev, sizeof prev, "%010lld", static_cast<long long>(newest));
  bytes.replace(bytes.find("PPPPPPPPPP"), 10, prev);
  AnalystFiles files;
  TPDFAnalyst analyst;
  files.Load(analyst, bytes);
  EXPECT_EQ(analyst.XrefPositions().Text(),
            std::to_string(newest) + "\r\n" + std::to_string(older) + "\r\n");

  PdfBuilder self;
  AddOnePage(self);
  const int64_t at = self.Offset();
  self.End(self.Xref("/Root 1 0 R /Prev " + std::to_string(at)));
  files.Load(analyst, self.Bytes());
  EXPECT_EQ(analyst.XrefPositions().Count(), 1);
}

// Loaded on a small stack that reading the chain by recursion would exhaust.
TEST(Xref, LongPrevChainIsReadWithoutRecursion) {
  constexpr int kSections = 20000;
  PdfBuilder pdf;
  int64_t previous = -1;
  for (int i = 0; i < kSections; ++i) {
    const int64_t offset = pdf.Offset();
    pdf.Raw("xref\n0 0\ntrailer<<" +
            (previous < 0 ? std::string() : "/Prev " + std::to_string(previous)) + ">>startxref\n");
    previous = offset;
  }
  AddOnePage(pdf);
  pdf.End(pdf.Xref("/Root 1 0 R /Prev " + std::to_string(previous)));
  AnalystFiles files;
  TPDFAnalyst analyst;
  const std::string path = files.Write(pdf.Bytes());
  test::RunOnSmallStack([&] { analyst.LoadFromFile(path); });
  EXPECT_EQ(analyst.XrefPositions().Count(), kSections + 1);
  EXPECT_EQ(analyst.XrefPositions()[kSections], "9");  // just after the header line
  EXPECT_EQ(analyst.FirstPageID(), 3);
}

TEST(Xref, FormatFailuresAndTheirMessages) {
  auto section = [](std::string text) {
    return [text](const std::string& entries) {
      std::string s = text;
      const size_t at = s.find("ENTRIES");
      if (at != std::string::npos) s.replace(at, 7, entries);
      return s;
    };
  };
  const std::string ok = "xref\n0 4\nENTRIES";
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;  // empty: the file loads
  } cases[] = {
      {"trailer joined to <<", HandWritten(section(ok + "trailer<</Root 1 0 R>>startxref\n")), ""},
      {"anything between trailer and <<",
       HandWritten(section(ok + "trailer x <</Root 1 0 R>>startxref\n")), kBadTrailer},
      {"one entry fewer than counted",
       HandWritten(section("xref\n0 5\nENTRIEStrailer<</Root 1 0 R>>startxref\n")), kBadCount},
      // Not first in their subsections: the blanks before a subsection's first entry are skipped.
      {"offset field of spaces for a listed entry",
       HandWritten(section(ok + "2 2\n0000000000 00000 n\r\n           00000 n\r\n"
                                "trailer<</Root 1 0 R>>startxref\n")),
       ""},
      {"offset field of spaces for a new entry",
       HandWritten(section(ok + "3 2\n0000000000 00000 n\r\n           00000 n\r\n"
                                "trailer<</Root 1 0 R>>startxref\n")),
       kBadCount},
      {"offset at the line end before xref", HandWritten(section("\n" + ok + "trailer<<>>startxref\n")),
       kBadPosition},
      {"offset at an object", HandWritten(section(ok + "trailer<</Root 1 0 R>>startxref\n"), "9"),
       kBadPosition},
      {"negative offset", HandWritten(section(ok + "trailer<<>>startxref\n"), "-5"), kBadPosition},
      {"negative prev", HandWritten(section(ok + "trailer<</Prev -5>>startxref\n")), kBadPosition},
      {"prev -1", HandWritten(section(ok + "trailer<</Prev -1>>startxref\n")), kBadPrev},
      {"prev not a number", HandWritten(section(ok + "trailer<</Prev x>>startxref\n")), kBadPrev},
      {"root not a number", HandWritten(section(ok + "trailer<</Root <<>> >>startxref\n")), kBadRoot},
      {"info direct", HandWritten(section(ok + "trailer<</Root 1 0 R/Info<<>>>>startxref\n")),
       kBadInfo},
      {"first not a number", HandWritten(section("xref\nx 4\nENTRIEStrailer<<>>startxref\n")),
       kBadFirst},
      {"first negative", HandWritten(section("xref\n-2 4\nENTRIEStrailer<<>>startxref\n")), kBadFirst},
      {"first beyond the object limit", HandWritten(section("xref\n8388608 0\ntrailer<<>>startxref\n")),
       kBadFirst},
      {"first at the 32-bit limit", HandWritten(section("xref\n2147483647 1\nENTRIES")), kBadFirst},
      {"count not a number", HandWritten(section("xref\n0 x\nENTRIEStrailer<<>>startxref\n")), kBadCount},
      {"count negative", HandWritten(section("xref\n0 -2\nENTRIEStrailer<<>>startxref\n")), kBadCount},
      {"first and count beyond the object limit",
       HandWritten(section("xref\n8388600 8\nENTRIEStrailer<<>>startxref\n")), kBadCount},
      {"first and count beyond 32 bits", HandWritten(section("xref\n1 2147483647\nENTRIES")), kBadCount},
  };
  AnalystFiles files;
  for (const auto& c : cases) {
    TPDFAnalyst analyst;
    if (c.message.empty()) {
      EXPECT_NO_THROW(files.Load(analyst, c.bytes)) << c.name;
      EXPECT_EQ(analyst.FirstPageID(), 3) << c.name;
    } else {
      EXPECT_EQ(files.LoadError(analyst, c.bytes), c.message) << c.name;
      EXPECT_TRUE(analyst.Broken()) << c.name;
    }
  }
}

TEST(Xref, OffsetFieldsOfEveryFormAreReadAsTheCheckedConversionReadsThem) {
  // Ten plain digits are added up at once; every other field goes to the checked conversion,
  // which a byte just outside the digits in any place, or a NUL, must reach.
  using std::string_literals::operator""s;
  struct Case {
    std::string field;  // ten bytes
    int64_t offset;     // -1: the file is refused
  } cases[] = {
      {"0000000123", 123},
      {"1234567890", 1234567890},
      {"0987654321", 987654321},
      {"4294967296", 4294967296},
      {"9999999999", 9999999999},
      {"      +123", 123},
      {"-000000005", -5},
      {"00000001\0"s + "9", 1},
      {"0000000:00", -1},
      {"/000000000", -1},
      {"00000000:0", -1},
      {"000000000/", -1},
  };
  AnalystFiles files;
  for (const auto& c : cases) {
    ASSERT_EQ(c.field.size(), 10u);
    const std::string bytes = HandWritten([&](const std::string& entries) {
      return "xref\n0 5\n" + entries + c.field + " 00000 n\r\ntrailer<</Root 1 0 R>>startxref\n";
    });
    TPDFAnalyst analyst;
    if (c.offset == -1) {
      EXPECT_EQ(files.LoadError(analyst, bytes), kBadCount) << c.field;
    } else {
      files.Load(analyst, bytes);
      ASSERT_EQ(analyst.Offsets().size(), 5u) << c.field;
      EXPECT_EQ(analyst.Offsets()[4], c.offset) << c.field;
      EXPECT_EQ(analyst.FirstPageID(), 3) << c.field;
    }
  }
}

TEST(Xref, SubsectionsUpToTheObjectLimitAreAccepted) {
  const std::string tail = Entry(0, 'f') + Entry(0, 'f') + Entry(0, 'f') + Entry(0, 'f') +
                           Entry(0, 'f') + Entry(0, 'f') + Entry(0, 'f');
  const std::string bytes = HandWritten([&](const std::string& entries) {
    return "xref\n0 4\n" + entries + "8388600 7\n" + tail + "trailer<</Root 1 0 R>>startxref\n";
  });
  AnalystFiles files;
  TPDFAnalyst analyst;
  files.Load(analyst, bytes);
  EXPECT_EQ(analyst.ObjectCount(), 8388607);
  EXPECT_EQ(analyst.Offsets().size(), 8388607u);
}

TEST(Xref, LongTablesAcrossTheReadWindowsKeepEveryEntry) {
  // A table far longer than what one read holds, of 19- and 20-byte entries in turn or of
  // 19-byte ones alone, is read entry by entry wherever the reads cut it; cut inside its last
  // entry, the file fails as a short read.
  constexpr int kCount = 6000;
  const std::vector<std::vector<std::string>> endings = {{"\r\n", "\n", " ", "\r", " \n"},
                                                         {"\n"}};
  AnalystFiles files;
  for (const auto& ending : endings) {
    // Objects 4 on, free, each with its number times 7 in its offset field.
    std::string rest;
    for (int k = 4; k < kCount; ++k) {
      char line[24];
      std::snprintf(line, sizeof line, "%010d 00000 f%s", k * 7,
                    ending[static_cast<size_t>(k) % ending.size()].c_str());
      rest += line;
    }
    const std::string head = "xref\n0 " + std::to_string(kCount) + "\n";
    const std::string bytes = HandWritten([&](const std::string& entries) {
      return head + entries + rest + "trailer<</Root 1 0 R>>startxref\n";
    });
    TPDFAnalyst analyst;
    files.Load(analyst, bytes);
    ASSERT_EQ(analyst.Offsets().size(), static_cast<size_t>(kCount));
    for (int k = 4; k < kCount; ++k) {
      ASSERT_EQ(analyst.Offsets()[static_cast<size_t>(k)], k * 7) << k;
    }
    EXPECT_EQ(analyst.FirstPageID(), 3);

    // One entry more than the table holds: the file ends in it, after the section's offset.
    PdfBuilder pdf;
    AddOnePage(pdf);
    const int64_t offset = pdf.Offset();
    pdf.Raw("xref\n0 " + std::to_string(kCount - 3) + "\n" + rest + std::to_string(offset) +
            " %%EOF");
    TPDFAnalyst cut;
    EXPECT_THROW(files.Load(cut, pdf.Bytes()), EReadError);
    EXPECT_FALSE(cut.Broken());
  }
}

TEST(Xref, ReadErrorsPassUnchanged) {
  // The file ends inside the only entry, or the trailer has no "startxref" before the end.
  struct Case {
    std::string name;
    std::string section;  // followed by the section's offset and " %%EOF"
  } cases[] = {
      {"file ends inside an entry", "xref\n0 1\n"},
      {"no startxref after the trailer", "xref\n0 1\n0000000000 65535 f\r\ntrailer<</Root 1 0 R>>\nxx\n"},
  };
  AnalystFiles files;
  for (const auto& c : cases) {
    PdfBuilder pdf;
    AddOnePage(pdf);
    const int64_t offset = pdf.Offset();
    pdf.Raw(c.section + std::to_string(offset) + " %%EOF");
    TPDFAnalyst analyst;
    EXPECT_THROW(files.Load(analyst, pdf.Bytes()), EReadError) << c.name;
    EXPECT_FALSE(analyst.Broken()) << c.name;
    EXPECT_EQ(analyst.XrefPositions().Count(), 1) << c.name;
  }
}

}  // namespace
}  // namespace folioscope
