/*
 * Tests how TPDFAnalyst loads files: each test builds bytes with PdfBuilder or OnePage, writes
 * them through AnalystFiles and loads them, then checks the IDs, offsets, box and section
 * positions read, and the messages as code page 932 bytes. They also pin down what survives each
 * failure. Format failures call OnError, then clear the analyzer and mark it Broken. Object-number
 * and read errors leave the state and the open file. A file that cannot be opened clears without
 * Broken. TryLoadFromFile returns false for header refusals and raises for later failures.
 */
#include <gtest/gtest.h>

#include <string>

#include "AnalystTestSupport.h"
#include "pdf/PDFRect.h"

namespace folioscope {
namespace {

using test::AnalystFiles;
using test::Cp932;
using test::kBadObjectID;
using test::kBadTrailer;
using test::kBroken;
using test::kUnsupported;
using test::OnePage;
using test::PdfBuilder;

// Expected messages are compared as byte strings, so each text is turned into its code page 932
// bytes once here and reused by every case.
const std::string kNotPdf = Cp932("このファイルはPDFファイルではありません。");
const std::string kNoEof = Cp932("%%EOFがありません。");
const std::string kNoOffset = Cp932("相互参照テーブルの位置を正確に取得できませんでした。");
const std::string kNoRoot = Cp932("RootIDが正確に取得できませんでした。");
const std::string kNoPages = Cp932("FirstPagesIDが正確に取得できませんでした。");

TEST(Analyst, LoadsADocumentAndKeepsItOpen) {
  PdfBuilder pdf;
  pdf.Object(1,
             "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /Metadata 6 0 R "
             "/StructTreeRoot 7 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] >>");
  pdf.Object(4, "<< /Title (t) >>");
  // Xref returns the offset where the section was written; XrefPositions is later expected to hold
  // just this offset followed by CR LF.
  const int64_t xref = pdf.Xref("/Size 5 /Root 1 0 R /Info 4 0 R");
  pdf.End(xref);
  AnalystFiles files;
  const std::string path = files.Write(pdf.Bytes());

  TPDFAnalyst analyst;
  analyst.LoadFromFile(path);
  EXPECT_NE(analyst.Stream(), nullptr);
  EXPECT_EQ(analyst.FileName(), path);
  EXPECT_EQ(analyst.Version(), "1.4");
  // /Size 5 gives both the object count and the length of the offset table, which is indexed by
  // object number.
  EXPECT_EQ(analyst.ObjectCount(), 5);
  ASSERT_EQ(analyst.Offsets().size(), 5u);
  EXPECT_EQ(analyst.Offsets()[3], pdf.OffsetOf(3));
  EXPECT_EQ(analyst.RootID(), 1);
  EXPECT_EQ(analyst.InfoID(), 4);
  EXPECT_EQ(analyst.OutlinesID(), 5);
  EXPECT_EQ(analyst.MetadataID(), 6);
  EXPECT_TRUE(analyst.Tagged());
  EXPECT_EQ(analyst.FirstPagesID(), 2);
  EXPECT_EQ(analyst.PageCount(), 1);
  EXPECT_EQ(analyst.FirstPageID(), 3);
  // The box is written as 595.276 by 841.89 and read back as 595 by 842, so the values come back
  // rounded to whole numbers.
  EXPECT_EQ(analyst.MediaBox(), (TPDFRect{0, 0, 595, 842}));
  EXPECT_EQ(analyst.XrefPositions().Text(), std::to_string(xref) + "\r\n");
  EXPECT_FALSE(analyst.Encrypted());
  EXPECT_FALSE(analyst.Broken());
  EXPECT_FALSE(analyst.WebOptimized());

  // Clear puts back the unloaded values: -1 for counts and IDs, an empty name and box, no stream,
  // no section positions.
  analyst.Clear();
  EXPECT_EQ(analyst.Stream(), nullptr);
  EXPECT_EQ(analyst.FileName(), "");
  EXPECT_EQ(analyst.ObjectCount(), -1);
  EXPECT_EQ(analyst.RootID(), -1);
  EXPECT_EQ(analyst.PageCount(), -1);
  EXPECT_FALSE(analyst.Tagged());
  EXPECT_EQ(analyst.MediaBox(), TPDFRect{});
  EXPECT_TRUE(analyst.XrefPositions().Empty());
}

// Each case changes one thing of a good file; "" means the file loads.
TEST(Analyst, HeaderVersionAndEndMarkerChecks) {
  // Ended() gives the file with its end marker; `end` is only the startxref part, so the cases can
  // append different markers after it.
  const auto good = OnePage();
  const std::string end = "startxref\n" + std::to_string(good.xref) + "\n";
  // Overwrites one byte of a good ended file; index 3 falls inside the leading "%PDF" and index 4
  // is the byte right after it.
  auto replaced = [&](size_t at, char byte) {
    std::string bytes = good.Ended();
    bytes[at] = byte;
    return bytes;
  };
  // Versions up to 1.4 load and later ones are refused. "version before end marker" has no %%EOF
  // yet still fails with kUnsupported, so the header is judged before the end marker is looked
  // for.
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", kBroken},
      {"four bytes", "%PDF", kBroken},
      {"not a header", replaced(3, 'X'), kNotPdf},
      {"NUL in the header", replaced(4, '\0'), kNotPdf},
      {"version too short", OnePage("1").Ended(), kNotPdf},
      {"1.0", OnePage("1.0").Ended(), ""},
      {"1.3", OnePage("1.3").Ended(), ""},
      {"1.10 gives 11", OnePage("1.10").Ended(), ""},
      {"0.9", OnePage("0.9").Ended(), ""},
      {"comment after the version", OnePage("1.4%comment").Ended(), ""},
      {"1.5", OnePage("1.5").Ended(), kUnsupported},
      {"1.7", OnePage("1.7").Ended(), kUnsupported},
      {"2.0", OnePage("2.0").Ended(), kUnsupported},
      {"1.x", OnePage("1.x").Ended(), kUnsupported},
      {"version before end marker", OnePage("1.5").bytes, kUnsupported},
      {"CR LF after marker", good.bytes + end + "%%EOF\r\n", ""},
      {"spaces after marker", good.bytes + end + "%%EOF   ", ""},
      {"nothing after marker", good.bytes + end + "%%EOF", ""},
      {"NUL after marker", good.bytes + end + std::string("%%EOF\0", 6), kNoEof},
      {"TAB after marker", good.bytes + end + "%%EOF\t", kNoEof},
      {"no marker", good.bytes + end, kNoEof},
      {"other word before the offset",
       good.bytes + "startxref anything\n" + std::to_string(good.xref) + "\n%%EOF\n", ""},
      {"same line", good.bytes + "startxref " + std::to_string(good.xref) + " %%EOF", ""},
      {"offset not a number", good.bytes + "startxref\n12a4\n%%EOF\n", kNoOffset},
      {"offset joined to the keyword",
       good.bytes + "startxref" + std::to_string(good.xref) + "\n%%EOF", kNoOffset},
      {"offset joined to the marker",
       good.bytes + "startxref\n" + std::to_string(good.xref) + "%%EOF", ""},
      {"no blank before the marker anywhere", "%PDF-1.4%%EOF", kNoOffset},
  };
  AnalystFiles files;
  for (const auto& c : cases) {
    TPDFAnalyst analyst;
    // An empty message means the load must not throw; otherwise LoadError returns the raised
    // message and the analyzer must be left Broken.
    if (c.message.empty()) {
      EXPECT_NO_THROW(files.Load(analyst, c.bytes)) << c.name;
    } else {
      EXPECT_EQ(files.LoadError(analyst, c.bytes), c.message) << c.name;
      EXPECT_TRUE(analyst.Broken()) << c.name;
    }
    // The load of a run over many files says the same: what the header decides comes back as
    // false, a later failure is raised; either way the opened file's identity is kept.
    TPDFAnalyst quiet;
    std::string refusal;
    std::string message;
    bool raised = false;
    try {
      // A refusal is reported through the out parameter with a false result; only kNoEof and
      // kNoOffset arrive as exceptions, as the check on `raised` below requires.
      if (!quiet.TryLoadFromFile(files.Write(c.bytes), refusal)) message = refusal;
    } catch (const Exception& e) {
      message = e.Message();
      raised = true;
    }
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(raised, c.message == kNoEof || c.message == kNoOffset) << c.name;
    EXPECT_EQ(quiet.Broken(), !c.message.empty()) << c.name;
    // Even a refused or failed file keeps its identity, so a run over many files can still tell
    // which one it was.
    EXPECT_TRUE(quiet.OpenedFileId().has_value()) << c.name;
  }
  TPDFAnalyst analyst;
  // Text after the version digits is dropped: "1.4%comment" reads as version 1.4.
  files.Load(analyst, OnePage("1.4%comment").Ended());
  EXPECT_EQ(analyst.Version(), "1.4");
}

TEST(Analyst, MissingRootOrPagesFails) {
  AnalystFiles files;
  PdfBuilder noRoot;
  noRoot.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The trailer names no /Root, so the load fails on the root before the catalog is looked at.
  noRoot.Finish("/Size 2");
  EXPECT_EQ(files.LoadError(noRoot.Bytes()), kNoRoot);
  PdfBuilder noPages;
  // The catalog exists but has no /Pages key, which gives the pages message instead.
  noPages.Object(1, "<< /Type /Catalog /Kids [2 0 R] >>");
  noPages.Finish("/Size 2 /Root 1 0 R");
  EXPECT_EQ(files.LoadError(noPages.Bytes()), kNoPages);
}

TEST(Analyst, MessagesAreCodePage932Bytes) {
  AnalystFiles files;
  // Compared against literal bytes so that a change in the messages' encoding shows up; "%PDF"
  // alone is the broken-file case and the unended OnePage file is the missing-marker case.
  EXPECT_EQ(files.LoadError("%PDF"),
            "\x82\xB1\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7");
  EXPECT_EQ(files.LoadError(OnePage().bytes),
            "%%EOF\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42");
}

// The newest section is fine; the older one, reached through /Prev, has a broken trailer.
std::string FailingInOlderSection(int64_t* newest, int64_t* older) {
  // Both offsets are returned so the test can predict XrefPositions, newest first.
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  *older = pdf.Offset();
  // The older section lists only the free entry 0, and its trailer dictionary comes after a stray
  // word.
  pdf.Raw("xref\n0 1\n0000000000 65535 f\r\ntrailer\nx << >>\n");
  pdf.Object(2, "<< /Type /Pages /Kids [] >>");
  *newest = pdf.Xref("/Size 3 /Root 1 0 R /Prev " + std::to_string(*older));
  pdf.End(*newest);
  return pdf.Bytes();
}

TEST(Analyst, FormatFailureShowsTheStateToOnErrorThenClears) {
  int64_t newest = 0;
  int64_t older = 0;
  AnalystFiles files;
  const std::string path = files.Write(FailingInOlderSection(&newest, &older));

  TPDFAnalyst analyst;
  int calls = 0;
  // The handler runs before anything is cleared: the newest section is already read (root 1, three
  // objects) and both section positions are listed. Only the first call checks, because the later
  // "%PDF" load calls it again.
  analyst.SetOnError([&](TPDFAnalyst& sender) {
    if (++calls > 1) return;
    EXPECT_EQ(&sender, &analyst);
    EXPECT_EQ(sender.FileName(), path);
    EXPECT_EQ(sender.Version(), "1.4");
    EXPECT_EQ(sender.XrefPositions().Text(),
              std::to_string(newest) + "\r\n" + std::to_string(older) + "\r\n");
    EXPECT_EQ(sender.RootID(), 1);
    EXPECT_EQ(sender.ObjectCount(), 3);
    EXPECT_NE(sender.Stream(), nullptr);
  });
  try {
    analyst.LoadFromFile(path);
    FAIL() << "the file loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kBadTrailer);
  }
  EXPECT_EQ(calls, 1);
  // After OnError returns, everything the load read is gone and the file is closed, but Broken
  // stays set.
  EXPECT_TRUE(analyst.Broken());
  EXPECT_EQ(analyst.Stream(), nullptr);  // the file is closed
  EXPECT_EQ(analyst.FileName(), "");
  EXPECT_EQ(analyst.Version(), "");
  EXPECT_EQ(analyst.ObjectCount(), -1);
  EXPECT_TRUE(analyst.Offsets().empty());
  EXPECT_EQ(analyst.RootID(), -1);
  EXPECT_TRUE(analyst.XrefPositions().Empty());
  EXPECT_FALSE(analyst.IsValidID(0));

  // The next load starts from Clear: Broken is reset, and OnError stays assigned.
  files.Load(analyst, OnePage().Ended());
  EXPECT_FALSE(analyst.Broken());
  EXPECT_EQ(calls, 1);
  // A second format failure calls the same handler again, so OnError survives loads.
  EXPECT_EQ(files.LoadError(analyst, "%PDF"), kBroken);
  EXPECT_EQ(calls, 2);

  // A file that cannot be opened leaves the analyzer cleared but not broken.
  EXPECT_THROW(analyst.LoadFromFile(path + ".missing"), EFOpenError);
  EXPECT_FALSE(analyst.Broken());
  EXPECT_EQ(analyst.FileName(), "");
  EXPECT_EQ(analyst.Stream(), nullptr);
  EXPECT_EQ(calls, 2);
}

// Object-number failures and read errors are raised directly: the analyzer keeps what it read
// and the file stays open.
TEST(Analyst, ObjectAndReadFailuresKeepTheState) {
  // Builds a three-object file and lets `place` change objects or table entries before the trailer
  // declares 9 entries.
  auto withCatalogAt = [](auto&& place) {
    PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page >>");
    place(pdf);
    pdf.Finish("/Size 9 /Root 1 0 R");
    return pdf.Bytes();
  };
  const std::string catalogPointsIntoObject2 =
      withCatalogAt([](PdfBuilder& pdf) { pdf.Entry(1, pdf.OffsetOf(2)); });
  const std::string pagesUnlisted = withCatalogAt([](PdfBuilder& pdf) {
    pdf.Object(1, "<< /Type /Catalog /Pages 7 0 R >>");
    pdf.Entry(8, 0);  // makes the table 9 entries long, 4 to 7 listed by no section
  });
  PdfBuilder rootFree;
  rootFree.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The catalog is written but its table entry is then marked free.
  rootFree.Free(1);
  rootFree.Finish("/Root 1 0 R");
  PdfBuilder rootBeyond;
  rootBeyond.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The trailer names object 99, past the end of the table.
  rootBeyond.Finish("/Root 99 0 R");

  struct Case {
    std::string name;
    std::string bytes;
    std::string message;  // empty: the stream's read error
  } cases[] = {
      {"catalog entry points into another object", catalogPointsIntoObject2, kBadObjectID},
      {"root beyond the table", rootBeyond.Bytes(), kBadObjectID},
      {"root entry free", rootFree.Bytes(), kBadObjectID},
      {"pages beyond the table", test::SimplePdf("1.4", "/Pages 99 0 R"), kBadObjectID},
      {"pages entry unlisted", pagesUnlisted, kBadObjectID},
      {"section offset beyond the end", OnePage().bytes + "startxref\n99999\n%%EOF\n", ""},
  };
  AnalystFiles files;
  for (const auto& c : cases) {
    TPDFAnalyst analyst;
    bool handlerCalled = false;
    analyst.SetOnError([&](TPDFAnalyst&) { handlerCalled = true; });
    const std::string path = files.Write(c.bytes);
    if (c.message.empty()) {
      // An empty message stands for the stream's own read error, raised because the section offset
      // lies past the file's end.
      EXPECT_THROW(analyst.LoadFromFile(path), EReadError) << c.name;
    } else {
      try {
        analyst.LoadFromFile(path);
        ADD_FAILURE() << c.name << ": the file loaded";
      } catch (const EListError&) {
        ADD_FAILURE() << c.name << ": an index error";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.message) << c.name;
      }
    }
    // These failures bypass OnError and the clearing: the analyzer is not Broken, the stream and
    // name stay, and the sections read so far are still listed.
    EXPECT_FALSE(handlerCalled) << c.name;
    EXPECT_FALSE(analyst.Broken()) << c.name;
    EXPECT_NE(analyst.Stream(), nullptr) << c.name;
    EXPECT_EQ(analyst.FileName(), path) << c.name;
    EXPECT_FALSE(analyst.XrefPositions().Empty()) << c.name;
  }
}

TEST(Analyst, EncryptedFileLoadsNormally) {
  AnalystFiles files;
  TPDFAnalyst analyst;
  // /Encrypt in the trailer only sets Encrypted; the catalog and page tree are still read, giving
  // first page 3.
  files.Load(analyst, test::SimplePdf("1.4", "", "/Encrypt 9 0 R"));
  EXPECT_TRUE(analyst.Encrypted());
  EXPECT_EQ(analyst.FirstPageID(), 3);
}

}  // namespace
}  // namespace folioscope
