// What the modern reading takes from a file beyond the header and the first trailer's
// references: the catalog's /Version when it is newer than the header, and the one page of a
// catalog whose /Pages names a page leaf.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "AnalystTestSupport.h"
#include "PdfBuilder.h"

namespace folioscope {
namespace {

using test::AnalystFiles;
using test::PdfBuilder;
using test::SimplePdf;

struct VersionCase {
  const char* name;
  const char* header;
  std::string catalogExtra;
  const char* version;         // Version() with the modern reading
  const char* catalogVersion;  // CatalogVersion() with it
};

TEST(AnalystModernValues, TheCatalogsVersionWhenNewerThanTheHeader) {
  const VersionCase cases[] = {
      {"newer", "1.4", "/Version /1.7", "1.7", "1.7"},
      {"2.0 over 1.5", "1.5", "/Version /2.0", "2.0", "2.0"},
      {"older", "1.7", "/Version /1.4", "1.7", "1.4"},
      {"the same", "1.6", "/Version /1.6", "1.6", "1.6"},
      {"1.0", "1.4", "/Version /1.0", "1.4", "1.0"},
      {"the later of two", "1.3", "/Version /1.7 /Version /1.5", "1.5", "1.5"},
      {"no such version", "1.4", "/Version /1.9", "1.4", ""},
      {"not digit dot digit", "1.4", "/Version /1.70", "1.4", ""},
      {"a string", "1.4", "/Version (1.7)", "1.4", ""},
      {"a reference", "1.4", "/Version 3 0 R", "1.4", ""},
      {"none", "1.4", "", "1.4", ""},
  };
  AnalystFiles files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A key after the value shows that the scan of the catalog goes on where it should.
    const std::string bytes = SimplePdf(c.header, c.catalogExtra + " /Outlines 2 0 R");
    TPDFAnalyst modern;
    modern.SetModern(true);
    files.Load(modern, bytes);
    EXPECT_EQ(modern.Version(), c.version);
    EXPECT_EQ(modern.CatalogVersion(), c.catalogVersion);
    EXPECT_EQ(modern.HeaderVersion(), c.header);
    EXPECT_EQ(modern.OutlinesID(), 2);

    // The classic reading reads versions up to 1.4 only, and takes the header's alone.
    if (std::string_view(c.header) > "1.4") continue;
    TPDFAnalyst classic;
    files.Load(classic, bytes);
    EXPECT_EQ(classic.Version(), c.header);
    EXPECT_EQ(classic.CatalogVersion(), "");
  }
}

struct PagesRootCase {
  const char* name;
  std::string pagesRoot;  // object 2, which the catalog's /Pages names
  int32_t modernCount;
  int32_t classicCount;
};

TEST(AnalystModernValues, ACatalogWhosePagesNamesAPageLeafHasThatOnePage) {
  // Object 3 is a page of the usual tree; object 2 is what the catalog names as the root.
  const PagesRootCase cases[] = {
      {"a page leaf without /Count", "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 300 400] >>", 1, -1},
      {"a page leaf that says its /Count", "<< /Type /Page /MediaBox [0 0 300 400] /Count 7 >>", 7, 7},
      {"a node without /Count", "<< /Type /Pages /Kids [3 0 R] >>", -1, -1},
      {"a node with /Count", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", 1, 1},
  };
  AnalystFiles files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, c.pagesRoot);
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    pdf.Object(4, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
    pdf.Finish("/Size 5 /Root 1 0 R");
    for (const bool modern : {true, false}) {
      TPDFAnalyst analyst;
      analyst.SetModern(modern);
      files.Load(analyst, pdf.Bytes());
      EXPECT_EQ(analyst.PageCount(), modern ? c.modernCount : c.classicCount) << modern;
      // The first page is the leaf itself, or the node's kid, in both readings.
      const bool leaf = c.pagesRoot.find("/Page ") != std::string::npos;
      EXPECT_EQ(analyst.FirstPageID(), leaf ? 2 : 3) << modern;
    }
  }
}

}  // namespace
}  // namespace folioscope
