/*
 * Builds the hostile PDF shapes. HostilePdf switches on the shape and grows one feature of an
 * otherwise ordinary one-page document by `scale`. HostileShapes pairs each shape with the name
 * used for test cases and the benchmark. OnePage writes the shared catalog, page tree and page,
 * and Outline builds both flat-outline shapes. Most shapes end with a classic table through
 * Finish. The shapes marked modern use version 1.5 object streams, and two of those end without
 * any cross-reference section.
 */
#include "HostileFixtures.h"

#include "PdfBuilder.h"

namespace folioscope::test {

namespace {

// An indirect reference to object n, generation 0.
std::string Ref(int n) { return std::to_string(n) + " 0 R"; }

// Catalog 1 with `catalogExtra`, pages 2 with one page 3, then whatever the shape adds.
void OnePage(PdfBuilder& pdf, const std::string& catalogExtra) {
  // catalogExtra goes verbatim into the dictionary before its closing >>.
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
}

// An outline root 5 whose items are objects 10 on, each item the /Next of the one before.
std::string Outline(int count, const std::string& title, bool withEndobj) {
  PdfBuilder pdf;
  OnePage(pdf, "/Outlines 5 0 R");
  // Object 4 is a literal string of 1 MiB (1 << 20 bytes) of T's. OutlineSharedTitle's items name
  // it through "4 0 R". The endobj-less shape writes it too but never names it.
  pdf.Object(4, "(" + std::string(1 << 20, 'T') + ")");
  pdf.Object(5, "<< /Type /Outlines /First 10 0 R /Count " + std::to_string(count) + " >>");
  for (int i = 0; i < count; ++i) {
    const int n = 10 + i;
    // An empty title gives each item its own literal "(Item i)".
    std::string body = "<< /Title " + (title.empty() ? "(Item " + std::to_string(i) + ")" : title) +
                       " /Parent 5 0 R";
    // Only the last item lacks /Next, which ends the chain.
    if (i + 1 < count) body += " /Next " + Ref(n + 1);
    body += " >>";
    if (withEndobj) {
      pdf.Object(n, body);
    } else {
      // Object always writes endobj, so the item is listed with Entry first and then written with
      // Raw.
      pdf.Entry(n, pdf.Offset());
      pdf.Raw(std::to_string(n) + " 0 obj\n" + body + "\n");
    }
  }
  // An ordinary object after the last item, so that every item has an object after it.
  pdf.Object(10 + count, "<< /Producer (end) >>");
  // Objects run up to 10 + count, so /Size is 11 + count.
  pdf.Finish("/Size " + std::to_string(11 + count) + " /Root 1 0 R");
  return pdf.Bytes();
}

}  // namespace

const std::vector<THostileShape>& HostileShapes() {
  // A function-local static is built once, on the first call. The four entries with a trailing
  // true are the modern shapes.
  static const std::vector<THostileShape> shapes = {
      {THostile::LengthReferences, "length-references"},
      {THostile::InfoTitleReferences, "info-title-references"},
      {THostile::SharedKids, "shared-kids"},
      {THostile::OutlineSharedTitle, "outline-shared-title"},
      {THostile::OutlineWithoutEndobj, "outline-without-endobj"},
      {THostile::DeepOutline, "deep-outline"},
      {THostile::LongToken, "long-token"},
      {THostile::XmpNesting, "xmp-nesting"},
      {THostile::XmpLargePacket, "xmp-large-packet"},
      {THostile::InflatedBookmarks, "inflated-bookmarks", true},
      {THostile::ManyObjectStreams, "many-object-streams", true},
      {THostile::CatalogClaimedOften, "catalog-claimed-often", true},
      {THostile::JunkBeforeHeader, "junk-before-header", true},
      {THostile::HeaderEveryKilobyte, "header-every-kilobyte", true},
  };
  return shapes;
}

std::string HostilePdf(THostile kind, int scale) {
  PdfBuilder pdf;
  switch (kind) {
    case THostile::LengthReferences: {
      std::string keys;
      // Every key is the same "/Length 4 0 R", and object 4 holds `scale` "0 " tokens before its
      // number 7.
      for (int i = 0; i < scale; ++i) keys += "/Length 4 0 R ";
      OnePage(pdf, keys);
      std::string tokens;
      for (int i = 0; i < scale; ++i) tokens += "0 ";
      pdf.Object(4, tokens + "7");
      pdf.Finish("/Size 5 /Root 1 0 R");
      return pdf.Bytes();
    }
    case THostile::InfoTitleReferences: {
      OnePage(pdf, "");
      // A title of scale bytes named by scale keys: reading it once per key would touch scale ×
      // scale bytes, e.g. 1,000 × 1,000 = 1,000,000.
      pdf.Object(4, "(" + std::string(static_cast<size_t>(scale), 'T') + ")");
      std::string keys = "<<";
      for (int i = 0; i < scale; ++i) keys += " /Title 4 0 R";
      pdf.Object(5, keys + " /Author (A) >>");
      pdf.Finish("/Size 6 /Root 1 0 R /Info 5 0 R");
      return pdf.Bytes();
    }
    case THostile::SharedKids: {
      // Nodes 10 .. 10 + scale - 1 all name array 5, which names them all and then page 3.
      pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
      // /Kids is an indirect reference to array 5, not an inline array.
      pdf.Object(2, "<< /Type /Pages /Kids 5 0 R /Count 1 >>");
      // Page 3 has no /Parent.
      pdf.Object(3, "<< /Type /Page /MediaBox [0 0 100 200] >>");
      std::string array = "[";
      for (int i = 0; i < scale; ++i) array += Ref(10 + i) + " ";
      pdf.Object(5, array + "3 0 R]");
      // Each node's /Kids is array 5 again, so the tree refers back into itself through every
      // node.
      for (int i = 0; i < scale; ++i) pdf.Object(10 + i, "<< /Type /Pages /Kids 5 0 R >>");
      // Node numbers end at 9 + scale, so /Size is 10 + scale.
      pdf.Finish("/Size " + std::to_string(10 + scale) + " /Root 1 0 R");
      return pdf.Bytes();
    }
    case THostile::OutlineSharedTitle:
      return Outline(scale, "4 0 R", true);
    case THostile::OutlineWithoutEndobj:
      return Outline(scale, "", false);
    case THostile::DeepOutline: {
      OnePage(pdf, "/Outlines 5 0 R");
      // Each level links down through /First only. No item has /Next or /Parent, so the chain is
      // `scale` levels deep with one item per level.
      pdf.Object(5, "<< /Type /Outlines /First 10 0 R >>");
      for (int i = 0; i < scale; ++i) {
        std::string body = "<< /Title (Level " + std::to_string(i) + ")";
        if (i + 1 < scale) body += " /First " + Ref(11 + i);
        pdf.Object(10 + i, body + " >>");
      }
      pdf.Finish("/Size " + std::to_string(10 + scale) + " /Root 1 0 R");
      return pdf.Bytes();
    }
    case THostile::XmpNesting:
    case THostile::XmpLargePacket: {
      OnePage(pdf, "/Metadata 5 0 R");
      pdf.Object(4, "<< /Title (Info) >>");
      // Both XMP shapes share the opening of a packet whose pdf:Producer element starts with the
      // text Xmp.
      std::string packet =
          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
          "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"><pdf:Producer>Xmp";
      std::string tail = "</pdf:Producer></rdf:Description></rdf:RDF></x:xmpmeta>";
      if (kind == THostile::XmpNesting) {
        std::string closing;
        // The <a> elements nest inside pdf:Producer; the matching closings go before the shared
        // tail.
        for (int i = 0; i < scale; ++i) packet += "<a>";
        for (int i = 0; i < scale; ++i) closing += "</a>";
        tail = closing + tail;
      }
      packet += tail;
      // Blanks are added only when the packet is shorter than scale, so a small scale leaves the
      // packet at its natural length.
      if (packet.size() < static_cast<size_t>(scale) && kind == THostile::XmpLargePacket) {
        packet.append(static_cast<size_t>(scale) - packet.size(), ' ');
      }
      pdf.Stream(5, "/Type /Metadata /Subtype /XML", packet);
      pdf.Finish("/Size 6 /Root 1 0 R /Info 4 0 R");
      return pdf.Bytes();
    }
    case THostile::LongToken:
      // One run of `scale` x's directly after /Junk, forming a single token.
      OnePage(pdf, "/Junk " + std::string(static_cast<size_t>(scale), 'x'));
      pdf.Finish("/Size 4 /Root 1 0 R");
      return pdf.Bytes();
    case THostile::InflatedBookmarks: {
      // Items 10 on alternate between streams 6 and 7; 8 and 9 are their 30 MiB of padding.
      PdfBuilder streams("1.5");
      OnePage(streams, "/Outlines 5 0 R");
      streams.Object(5, "<< /Type /Outlines /First 10 0 R /Count " + std::to_string(scale) + " >>");
      for (int i = 0; i < scale; ++i) {
        std::string body = "<< /Title (Item " + std::to_string(i) + ") /Parent 5 0 R";
        if (i + 1 < scale) body += " /Next " + Ref(11 + i);
        // Even items go to stream 6 and odd items to stream 7, so consecutive items always sit in
        // different streams.
        streams.Compressed(10 + i, body + " >>", i % 2 == 0 ? 6 : 7);
      }
      for (const int s : {6, 7}) {
        // Object 8 lands in stream 6 and object 9 in stream 7. Each is a string of size_t{30} <<
        // 20 = 31,457,280 blanks.
        streams.Compressed(s + 2, "(" + std::string(size_t{30} << 20, ' ') + ")", s);
        // ObjectStream writes only the bodies kept so far, so it has to come after every
        // Compressed call for that stream.
        streams.ObjectStream(s);
      }
      // The cross-reference stream takes number 10 + scale, just past the last item 9 + scale, and
      // /Size 11 + scale covers it.
      streams.End(streams.XrefStream(10 + scale, "/Size " + std::to_string(11 + scale) + " /Root 1 0 R"));
      return streams.Bytes();
    }
    case THostile::ManyObjectStreams: {
      // Streams 10 on each hold one object numbered after all the streams; the last holds the
      // catalog. The file ends without a cross-reference section.
      PdfBuilder streams("1.5");
      streams.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
      streams.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
      for (int i = 0; i < scale; ++i) {
        // Held objects are numbered from 10 + scale, after the stream numbers 10 to 9 + scale, so
        // no held object clashes with a stream.
        const int held = 10 + scale + i;
        const std::string body =
            i + 1 < scale ? "<< /Item " + std::to_string(i) + " >>" : "<< /Type /Catalog /Pages 2 0 R >>";
        // Only the last stream holds object 1, the catalog.
        streams.Compressed(i + 1 < scale ? held : 1, body, 10 + i);
        streams.ObjectStream(10 + i);
      }
      // Neither Xref nor End is called, so the file has no table and no startxref.
      return streams.Bytes();
    }
    case THostile::CatalogClaimedOften: {
      // Objects 10 on, all at the one catalog's place; no cross-reference section.
      PdfBuilder streams("1.5");
      streams.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
      streams.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
      std::string head;
      // Every pair lists offset 0, so every number claims the same catalog text at /First.
      for (int i = 0; i < scale; ++i) head += std::to_string(10 + i) + " 0 ";
      const std::string data = head + "<< /Type /Catalog /Pages 2 0 R >>";
      // Written as an ordinary stream, with /N and /First set by hand rather than through
      // Compressed and ObjectStream.
      streams.Stream(4, "/Type /ObjStm /N " + std::to_string(scale) + " /First " +
                            std::to_string(head.size()), data, true);
      return streams.Bytes();
    }
    case THostile::JunkBeforeHeader:
    case THostile::HeaderEveryKilobyte: {
      std::string bytes;
      if (kind == THostile::JunkBeforeHeader) {
        // Bytes that begin nothing a scan looks for, in lines, as a text file would have them.
        std::string line(63, 'j');
        line += '\n';
        while (bytes.size() < static_cast<size_t>(scale)) bytes += line;
        bytes.resize(static_cast<size_t>(scale));
      } else {
        // "%PDF-1.4 " is 9 bytes, plus 1,014 h's and a newline, giving 1,024 bytes per line.
        std::string line = "%PDF-1.4 " + std::string(1014, 'h');
        line += '\n';
        for (int i = 0; i < scale; ++i) bytes += line;
      }
      OnePage(pdf, "");
      pdf.Finish("/Size 4 /Root 1 0 R");
      // The document's offsets count from its own first byte, so the prefix shifts every real
      // position by its length.
      return bytes + pdf.Bytes();
    }
  }
  // Reached only for a value outside the enumeration, which yields an empty file.
  return {};
}

}  // namespace folioscope::test
