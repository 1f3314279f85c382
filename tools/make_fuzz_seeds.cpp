// Writes the analyzer's seed corpus: small PDF files built in code, each showing one feature
// the analyzer reads (or one way a file is refused), so that the fuzzer starts from every
// road through the reader. Usage: make_fuzz_seeds FOLDER (fuzz/seeds/analyst).
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PdfBuilder.h"

using folioscope::test::ObjectStreamOptions;
using folioscope::test::PdfBuilder;
using folioscope::test::SimplePdf;
using folioscope::test::SimplePdfWithStreams;
using folioscope::test::XrefStreamOptions;

namespace {

std::string WithInformation() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /StructTreeRoot 6 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] >>");
  pdf.Object(4,
             "<< /Title (Plain \\(nested\\) \\101\\n) /Subject <48656C6C6F> "
             "/Author <FEFF5C717530> /Keywords (\xFE\xFF\x30\x42) /Creator (\x93\xfa\x96\x7b) "
             "/Producer (a\\\r\nb) /CreationDate (D:20030405060708+09'00') /ModDate 7 0 R "
             "/Trapped /True >>");
  pdf.Object(5, "<< /Type /Metadata /Subtype /XML /Length 8 >>\nstream\n<x:x/>\n\nendstream");
  pdf.Object(6, "<< /Type /StructTreeRoot >>");
  pdf.Object(7, "(D:19991231235959Z)");
  pdf.Finish("/Size 8 /Root 1 0 R /Info 4 0 R");
  return pdf.Bytes();
}

// PDF 2.0 without an information dictionary: its values in a deflated XMP packet, as elements
// and attributes.
std::string WithXmpOnly() {
  PdfBuilder pdf("2.0");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Stream(4, "/Type /Metadata /Subtype /XML",
             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
             "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
             "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" pdf:Producer=\"P\" "
             "xmp:CreateDate=\"2024-04-01T09:30:00+09:00\"><dc:title><rdf:Alt><rdf:li "
             "xml:lang=\"x-default\">T</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq>"
             "<rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator></rdf:Description>"
             "</rdf:RDF></x:xmpmeta>",
             true);
  pdf.Finish("/Size 5 /Root 1 0 R");
  return pdf.Bytes();
}

std::string WithOutline() {
  PdfBuilder pdf("1.3");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(4, "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 3 >>");
  pdf.Object(5, "<< /Title (Chapter \"1\") /Parent 4 0 R /First 6 0 R /Next 7 0 R "
                "/Dest (named) >>");
  pdf.Object(6, "<< /Title <FEFF30423044> /Parent 5 0 R /Next 5 0 R >>");
  pdf.Object(7, "<< /Title (Part\\nTwo) /Parent 4 0 R /Next 99 0 R /First 4 0 R >>");
  pdf.Finish("/Size 8 /Root 1 0 R");
  return pdf.Bytes();
}

// Bookmarks that lead to pages in every way the listing with pages reads: an explicit array,
// a name in /Dests, a string in a name tree with kids, /GoTo and named actions, with page
// labels in a number tree.
std::string WithDestinationsAndLabels() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /Dests << /old [3 0 R /Fit] >> "
                "/Names << /Dests 10 0 R >> /PageLabels 13 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(9, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Object(4, "<< /Type /Outlines /First 5 0 R >>");
  pdf.Object(5, "<< /Title (A) /Dest [9 0 R /XYZ 0 0 null] /Next 6 0 R /First 8 0 R >>");
  pdf.Object(6, "<< /Title (B) /Dest /old /Next 7 0 R >>");
  pdf.Object(7, "<< /Title (C) /A << /S /GoTo /D (sec.1) >> /Next 15 0 R >>");
  pdf.Object(8, "<< /Title (D) /A << /S /Named /N /LastPage >> >>");
  pdf.Object(10, "<< /Kids [11 0 R] >>");
  pdf.Object(11, "<< /Limits [(a) (z)] /Names [(sec.1) 12 0 R] >>");
  pdf.Object(12, "<< /D [9 0 R /Fit] >>");
  pdf.Object(13, "<< /Kids [14 0 R] >>");
  pdf.Object(14, "<< /Limits [0 1] /Nums [0 << /S /r >> 1 << /S /A /P (p-) /St 27 >>] >>");
  pdf.Object(15, "<< /Title (E) /A << /S /URI /URI (https://example.org/) >> >>");
  pdf.Finish("/Size 16 /Root 1 0 R");
  return pdf.Bytes();
}

std::string Updated() {
  PdfBuilder pdf("1.2");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  pdf.Object(4, "<< /Title (old) >>");
  const int64_t first = pdf.Xref("/Size 5 /Root 1 0 R /Info 4 0 R");
  pdf.Object(4, "<< /Title (new) >>");
  pdf.Free(3);
  pdf.Object(5, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 /MediaBox [0 0 842 595] >>");
  const int64_t second = pdf.Xref("/Size 6 /Root 1 0 R /Info 4 0 R /Prev " + std::to_string(first),
                                  "\n");
  pdf.End(second);
  return pdf.Bytes();
}

std::string DeepPageTree() {
  PdfBuilder pdf("1.4");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids 3 0 R /Count 9 0 R /MediaBox 8 0 R >>");
  pdf.Object(3, "[4 0 R 6 0 R]");
  pdf.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>");
  pdf.Object(5, "<< /Type /Page /Parent 4 0 R /Contents 7 0 R >>");
  pdf.Object(6, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Object(7, "<< /Length 10 0 R >>\nstream\nBT endobj ET\nendstream");
  pdf.Object(8, "[0 0 419.5 595.5]");
  pdf.Object(9, "2");
  pdf.Object(10, "12");
  pdf.Finish("/Size 11 /Root 1 0 R");
  return pdf.Bytes();
}

std::string WebOptimized() {
  // The first section starts at byte 173, as in a linearized file.
  PdfBuilder pdf("1.4");
  pdf.Raw("%\xE2\xE3\xCF\xD3\n");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Raw(std::string(static_cast<size_t>(173 - pdf.Offset() - 1), '%') + "\n");
  pdf.Finish("/Size 4 /Root 1 0 R /ID [<00112233> <00112233>]");
  return pdf.Bytes();
}

std::string Edited(std::string bytes, const std::function<void(std::string&)>& edit) {
  edit(bytes);
  return bytes;
}

// The simple document in uncompressed object and cross-reference streams (the fuzzer mutates
// their bytes directly), or in a hybrid file.
std::string PlainStreams(bool hybrid) {
  PdfBuilder pdf("1.5");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>");
  pdf.Compressed(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", 4);
  pdf.Compressed(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", 4);
  pdf.Compressed(6, "<< /First 7 0 R /Count 1 >>", 4);
  pdf.Compressed(7, "<< /Title (One) /Parent 6 0 R >>", 4);
  ObjectStreamOptions stream;
  stream.compress = false;
  pdf.ObjectStream(4, stream);
  if (hybrid) {
    pdf.End(pdf.HybridXref(5, "/Size 8 /Root 1 0 R"));
  } else {
    XrefStreamOptions xref;
    xref.compress = false;
    xref.predictor = false;
    pdf.End(pdf.XrefStream(5, "/Size 8 /Root 1 0 R", xref));
  }
  return pdf.Bytes();
}

// A file cut inside the compressed data of its last object stream, after the page tree's root
// and page but before the end of the long dictionary that follows them.
std::string CutInsideObjectStream() {
  PdfBuilder pdf("1.5");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Compressed(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", 4);
  pdf.Compressed(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", 4);
  std::string filler;
  for (unsigned seed = 1; filler.size() < 2000; seed = seed * 1103515245u + 12345u) {
    filler += static_cast<char>('a' + (seed >> 16) % 26);
  }
  pdf.Compressed(5, "<< /Producer (" + filler + ") >>", 4);
  const int64_t stream = pdf.ObjectStream(4);
  pdf.End(pdf.XrefStream(6, "/Size 7 /Root 1 0 R"));
  const std::string bytes = pdf.Bytes();
  const size_t data = bytes.find("stream\n", static_cast<size_t>(stream)) + 7;
  return bytes.substr(0, data + (bytes.find("\nendstream", data) - data) / 2);
}

void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

std::vector<std::pair<std::string, std::string>> Seeds() {
  const std::string simple = SimplePdf();
  return {
      {"simple.pdf", simple},
      {"simple_10.pdf", SimplePdf("1.0", "/PageMode /UseNone")},
      {"information.pdf", WithInformation()},
      {"xmp_only.pdf", WithXmpOnly()},
      {"outline.pdf", WithOutline()},
      {"destinations_and_labels.pdf", WithDestinationsAndLabels()},
      {"updated.pdf", Updated()},
      {"deep_page_tree.pdf", DeepPageTree()},
      {"web_optimized.pdf", WebOptimized()},
      {"encrypted.pdf", SimplePdf("1.4", "/Outlines 1 0 R", "/Encrypt << /Filter /Standard >>")},
      {"version_15.pdf", SimplePdf("1.5")},
      {"catalog_version.pdf", SimplePdf("1.3", "/Version /1.7")},
      {"trailer_information.pdf",
       SimplePdf("1.4", "", "/Info << /Title (In (the) trailer) /ModDate 3 0 R /Author <41> >>")},
      {"object_streams.pdf", SimplePdfWithStreams()},
      {"plain_streams.pdf", PlainStreams(false)},
      {"hybrid.pdf", PlainStreams(true)},
      {"no_root.pdf", Edited(simple, [](std::string& b) { ReplaceFirst(b, "/Root", "/Toor"); })},
      {"no_pages.pdf", Edited(simple, [](std::string& b) { ReplaceFirst(b, "/Pages 2", "/Pagez 2"); })},
      {"bad_startxref.pdf", Edited(simple, [](std::string& b) { ReplaceFirst(b, "startxref\n", "startxref\nx"); })},
      {"no_eof.pdf", simple.substr(0, simple.size() - 3)},
      {"eof_only.pdf", "%PDF-1.4%%EOF"},
      // Damage that the modern reading repairs by scanning the file.
      {"repair_truncated.pdf", WithInformation().substr(0, WithInformation().size() * 9 / 10)},
      {"repair_shifted.pdf", Edited(WithInformation(), [](std::string& b) { ReplaceFirst(b, "1 0 obj\n", "1 0 obj\n\n\n"); })},
      // A cut-off file whose catalog survives only in an object stream near its start.
      {"repair_cut_object_streams.pdf", PlainStreams(false).substr(0, PlainStreams(false).find("5 0 obj") + 20)},
      // A cut-off file whose page tree survives in the part of its last object stream's data
      // that the cut left.
      {"repair_cut_inside_object_stream.pdf", CutInsideObjectStream()},
      // A catalog whose /Pages names a page leaf without /Count.
      {"pages_root_is_a_page.pdf", Edited(simple, [](std::string& b) {
         ReplaceFirst(b, "/Pages 2 0 R", "/Pages 3 0 R");
       })},
      // Headers: after junk (offsets from the header), missing, mangled, of a newer version.
      {"header_late.pdf", "junk\n" + WithOutline()},
      {"header_missing.pdf", WithOutline().substr(9)},
      {"header_mangled.pdf", Edited(simple, [](std::string& b) { ReplaceFirst(b, "%PDF-1.4", "%PDF-1.x"); })},
      {"header_newer.pdf", SimplePdfWithStreams("2.1")},
      // An object stream named by the cross-reference stream, of another /Type.
      {"object_stream_by_role.pdf", Edited(PlainStreams(false), [](std::string& b) { ReplaceFirst(b, "/Type /ObjStm", "/Type /Junk  "); })},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : Seeds()) {
    folioscope::test::PdfBuilder raw("");
    raw.Raw(bytes).WriteTo(folder / name);
  }
  return 0;
}
