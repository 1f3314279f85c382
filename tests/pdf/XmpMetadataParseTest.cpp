// The XMP packet reader on packets written in code: which values it takes from the forms
// writers use, what it refuses outright (and that a refusal costs little), and the two
// conversions its values go through (dates, display text).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/CodePage932.h"
#include "pdf/XmpMetadata.h"
#include "PdfBuilder.h"

namespace folioscope {
namespace {

// A packet as writers wrap it: the xpacket instructions, x:xmpmeta and rdf:RDF with the usual
// namespaces declared, around `descriptions`.
std::string Packet(const std::string& descriptions) {
  // The begin attribute holds the UTF-8 byte-order mark as writers emit it, and the namespaces are
  // declared once on rdf:RDF, so every description placed inside inherits the dc, pdf, xmp, pdfaid
  // and pdfuaid prefixes.
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\n"
         " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
         " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n"
         " xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\">\n" +
         descriptions + "\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string Description(const std::string& body, const std::string& attributes = "") {
  // The attributes are spliced in just before the closing '>'; with the default the tag keeps a
  // trailing blank, which XML allows.
  return "<rdf:Description rdf:about=\"\" " + attributes + ">" + body + "</rdf:Description>";
}

using Value = std::optional<std::string>;

// Every field defaults to absent, so a case names only what it expects with designated
// initializers, and all the others must come out absent too.
struct Expected {
  Value title{}, subject{}, author{}, keywords{}, creator{}, producer{}, creationDate{}, modDate{},
      pdfaPart{}, pdfaConformance{}, pdfuaPart{};
};

// Checks all eleven fields, so a value read where the case expects none fails as much as a wrong
// or missing one.
void ExpectValues(const TXmpValues& v, const Expected& e) {
  EXPECT_EQ(v.title, e.title);
  EXPECT_EQ(v.subject, e.subject);
  EXPECT_EQ(v.author, e.author);
  EXPECT_EQ(v.keywords, e.keywords);
  EXPECT_EQ(v.creator, e.creator);
  EXPECT_EQ(v.producer, e.producer);
  EXPECT_EQ(v.creationDate, e.creationDate);
  EXPECT_EQ(v.modDate, e.modDate);
  EXPECT_EQ(v.pdfaPart, e.pdfaPart);
  EXPECT_EQ(v.pdfaConformance, e.pdfaConformance);
  EXPECT_EQ(v.pdfuaPart, e.pdfuaPart);
}

TEST(XmpParse, EveryValueAsElementsAndAsAttributes) {
  const std::string elements = Description(
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Title</rdf:li></rdf:Alt></dc:title>"
      "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">About</rdf:li></rdf:Alt>"
      "</dc:description>"
      "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>"
      "<pdf:Keywords>a, b</pdf:Keywords><xmp:CreatorTool>Writer 1.0</xmp:CreatorTool>"
      "<pdf:Producer>Maker (2.0)</pdf:Producer><xmp:CreateDate>2024-04-01T09:30:00+09:00"
      "</xmp:CreateDate><xmp:ModifyDate>2024-04-02T10:00:00Z</xmp:ModifyDate>"
      "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"
      "<pdfuaid:part>1</pdfuaid:part>");
  // Shared by both layouts below: the reader must give the same record whether a simple value is
  // an element or an attribute.
  const Expected all{"Title", "About", "Ann", "a, b", "Writer 1.0", "Maker (2.0)",
                     "2024-04-01T09:30:00+09:00", "2024-04-02T10:00:00Z", "2", "B", "1"};
  auto values = ParseXmp(Packet(elements));
  ASSERT_TRUE(values);
  ExpectValues(*values, all);

  // The simple values as attributes of rdf:Description, the list values as elements of another
  // rdf:Description: several descriptions share the work.
  const std::string attributes =
      Description("", "pdf:Keywords=\"a, b\" xmp:CreatorTool=\"Writer 1.0\" "
                      "pdf:Producer=\"Maker (2.0)\" xmp:CreateDate=\"2024-04-01T09:30:00+09:00\" "
                      "xmp:ModifyDate=\"2024-04-02T10:00:00Z\" pdfaid:part=\"2\" "
                      "pdfaid:conformance=\"B\" pdfuaid:part=\"1\"") +
      Description(
          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Title</rdf:li></rdf:Alt></dc:title>"
          "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">About</rdf:li></rdf:Alt>"
          "</dc:description><dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>");
  // Here no single description holds everything, so the reader has to gather values across sibling
  // descriptions rather than stop at the first one.
  values = ParseXmp(Packet(attributes));
  ASSERT_TRUE(values);
  ExpectValues(*values, all);
}

TEST(XmpParse, WhichTextAValueTakes) {
  const std::string dc = " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
  // In the namespace case p is bound to the pdf URI without its trailing slash, so p:Producer is
  // not taken and only the title is found: namespaces are matched exactly.
  struct Case {
    const char* name;
    std::string descriptions;
    Expected expected;
  } cases[] = {
      {"the x-default item of a language alternative wins wherever it stands",
       Description("<dc:title><rdf:Alt><rdf:li xml:lang=\"ja\">\xE9\xA1\x8C</rdf:li>"
                   "<rdf:li xml:lang=\"X-Default\">Title</rdf:li></rdf:Alt></dc:title>"),
       {.title = "Title"}},
      {"without x-default the first item",
       Description("<dc:description><rdf:Alt><rdf:li xml:lang=\"de\">Erste</rdf:li>"
                   "<rdf:li xml:lang=\"en\">First</rdf:li></rdf:Alt></dc:description>"),
       {.subject = "Erste"}},
      {"an empty x-default item gives way to the first non-empty one",
       Description("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\"/>"
                   "<rdf:li xml:lang=\"en\">English</rdf:li></rdf:Alt></dc:title>"),
       {.title = "English"}},
      {"the authors of a sequence are joined, empty ones left out",
       Description("<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li></rdf:li>"
                   "<rdf:li>Bob &amp; Co</rdf:li><rdf:li>C\xC3\xA9line</rdf:li></rdf:Seq>"
                   "</dc:creator>"),
       {.author = "Ann; Bob & Co; C\xC3\xA9line"}},
      {"a bag of authors as a sequence",
       Description("<dc:creator><rdf:Bag><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Bag></dc:creator>"),
       {.author = "A; B"}},
      {"a list value written as plain text is taken as it stands",
       Description("<dc:title>Plain</dc:title><dc:creator>Solo</dc:creator>"),
       {.title = "Plain", .author = "Solo"}},
      {"text keeps its blanks, line breaks and character references",
       Description("<pdf:Keywords> two\nlines &#x263A; </pdf:Keywords>"),
       {.keywords = " two\nlines \xE2\x98\xBA "}},
      {"the first non-empty value in document order wins",
       Description("<pdf:Producer></pdf:Producer>") +
           Description("<pdf:Producer>second</pdf:Producer>") +
           Description("", "pdf:Producer=\"third\""),
       {.producer = "second"}},
      {"an attribute before a later element",
       Description("<pdf:Producer>element</pdf:Producer>", "pdf:Producer=\"attribute\""),
       {.producer = "attribute"}},
      {"prefixes do not matter, namespaces do",
       "<rdf:Description xmlns:d=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:p=\"http://ns.adobe.com/pdf/1.3\">"
       "<d:title><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></d:title><p:Producer>no</p:Producer>"
       "</rdf:Description>",
       {.title = "T"}},
      {"a description nested in a value, or not right under rdf:RDF, gives nothing",
       Description("<xmp:Other><rdf:Description><pdf:Producer>inner</pdf:Producer>"
                   "</rdf:Description></xmp:Other>") +
           "<x:other xmlns:x=\"urn:x\"><rdf:Description" + dc +
           "><dc:title>outside</dc:title></rdf:Description></x:other>",
       {}},
      {"text inside an item's own elements is not the item's",
       Description("<dc:creator><rdf:Seq><rdf:li><x:b xmlns:x=\"urn:x\">bold</x:b></rdf:li>"
                   "<rdf:li>Plain</rdf:li></rdf:Seq></dc:creator>"),
       {.author = "Plain"}},
      {"blank text is no value", Description("<dc:title>\n  \n</dc:title>"), {}},
  };
  // ASSERT_TRUE leaves the test at the first case the reader refuses; SCOPED_TRACE names that case
  // in the failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto values = ParseXmp(Packet(c.descriptions));
    ASSERT_TRUE(values);
    ExpectValues(*values, c.expected);
  }
}

TEST(XmpParse, PacketsInOtherEncodingsAndWithoutRdf) {
  // UTF-16 with its byte-order mark: the values come out as UTF-8.
  const std::string utf8 = Packet(Description("<pdf:Producer>\xE6\x97\xA5\xE6\x9C\xAC</pdf:Producer>"));
  // FF FE is the little-endian UTF-16 byte-order mark; each code unit that follows is written low
  // byte first.
  std::string utf16 = "\xFF\xFE";
  // The declaration is ASCII only, so each high byte written here is zero.
  for (const char c : std::u16string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>")) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  // The packet itself, converted unit by unit (it holds BMP characters only).
  const std::u16string body = u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                              u"xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"><rdf:Description "
                              u"pdf:Producer=\"\u65E5\u672C\"/></rdf:RDF>";
  // Unlike the declaration, the body holds two non-ASCII units, whose high bytes are not zero;
  // this packet has neither xpacket nor x:xmpmeta, and rdf:RDF is the root.
  for (const char16_t c : body) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  // The UTF-8 packet carries the producer as an element, the UTF-16 one as an attribute; both must
  // give the same UTF-8 bytes.
  for (const std::string& packet : {utf8, utf16}) {
    const auto values = ParseXmp(packet);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->producer, "\xE6\x97\xA5\xE6\x9C\xAC");
  }

  // Well-formed XML that is no RDF is readable metadata without values.
  const auto none = ParseXmp("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
  // A value with every field absent, unlike a refusal, which gives no value at all.
  ASSERT_TRUE(none);
  ExpectValues(*none, {});
}

// Hostile and broken packets give nothing (bench/ shows what they cost).
TEST(XmpParse, RefusedPackets) {
  test::TempDir dir;
  // The file's content is never compared; the case only requires that a packet naming it is
  // refused.
  const std::string secret = dir.Write("secret.txt", "LEAKED").string();
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  // Each level refers ten times to the one before, so lol9 stands for 10^9 copies of "lol", about
  // 3 GB of text.
  for (int i = 1; i <= 9; ++i) {
    const std::string prev = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&" + prev + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n" + Packet(Description("<pdf:Producer>&lol9;</pdf:Producer>"));
  std::string deep;
  // Well-formed, and XML that is not RDF is otherwise accepted, so only the depth can refuse this
  // one.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  std::string huge = Packet(Description("<pdf:Producer>x</pdf:Producer>"));
  // Twenty bytes from the end is the newline before the closing xpacket instruction, so the spaces
  // sit after the root element where blanks are allowed; only the length can refuse the packet.
  huge.insert(huge.size() - 20, std::string(kMaxXmpBytes, ' '));

  struct Case {
    const char* name;
    std::string packet;
  } cases[] = {
      {"not well-formed", Packet(Description("<pdf:Producer>x</pdf:Other>"))},
      {"cut short", Packet(Description("<pdf:Producer>x</pdf:Producer>")).substr(0, 300)},
      {"junk after the root", Packet(Description("<pdf:Producer>x</pdf:Producer>")) + "<b/>"},
      {"invalid UTF-8", Packet(Description("<pdf:Producer>\xC3\x28</pdf:Producer>"))},
      {"an undeclared entity", Packet(Description("<pdf:Producer>&nbsp;</pdf:Producer>"))},
      {"a billion laughs", laughs},
      {"an internal entity, however small",
       "<!DOCTYPE x [<!ENTITY e \"E\">]>" + Packet(Description("<pdf:Producer>&e;</pdf:Producer>"))},
      {"an external entity naming a file",
       "<!DOCTYPE x [<!ENTITY e SYSTEM \"file://" + secret + "\">]>" +
           Packet(Description("<pdf:Producer>&e;</pdf:Producer>"))},
      {"an external parameter entity", "<!DOCTYPE x [<!ENTITY % p SYSTEM \"" + secret +
                                           "\"> %p;]>" + Packet(Description(""))},
      {"100,000 nested elements", deep},
      {"longer than the bound", huge},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Refusal means no value at all, not a value with empty fields.
    EXPECT_FALSE(ParseXmp(c.packet).has_value());
  }
}

TEST(XmpParse, DepthAndTextBounds) {
  // Nesting up to the bound is read; one level more is refused.
  const auto nestedTo = [](size_t depth) {
    // x:xmpmeta, rdf:RDF, rdf:Description and pdf:Producer are four of the levels.
    std::string open, close;
    // The loop adds depth - 4 x:a elements, so the deepest reaches exactly `depth` levels; for a
    // depth of 6, two x:a elements nest inside pdf:Producer. The x prefix is still in scope from
    // x:xmpmeta.
    for (size_t i = 4; i < depth; ++i) {
      open += "<x:a>";
      close = "</x:a>" + close;
    }
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"><rdf:Description><pdf:Producer>P" +
           open + close + "</pdf:Producer></rdf:Description></rdf:RDF></x:xmpmeta>";
  };
  const auto atBound = ParseXmp(nestedTo(kMaxXmpDepth));
  ASSERT_TRUE(atBound);
  // The x:a elements inside pdf:Producer add no text, so the value stays the single character
  // before them.
  EXPECT_EQ(atBound->producer, "P");
  // One extra x:a level refuses the whole packet, not just the value that holds it.
  EXPECT_FALSE(ParseXmp(nestedTo(kMaxXmpDepth + 1)).has_value());

  // A value longer than its budget is cut where a character begins: three-byte characters
  // after two ASCII bytes do not fill the budget exactly.
  std::string title = "ab";
  // The title is 2 + 3 * kMaxXmpValueBytes bytes, well over the budget. Character boundaries fall
  // at 2, 5, 8 and so on, so with a budget of 10 the cut would keep 8 bytes: more than 10 - 3 and
  // no more than 10.
  for (size_t i = 0; i < kMaxXmpValueBytes; ++i) title += "\xE3\x81\x82";
  const auto values = ParseXmp(
      Packet(Description("<dc:title><rdf:Alt><rdf:li>" + title + "</rdf:li></rdf:Alt></dc:title>"
                         "<dc:creator><rdf:Seq><rdf:li>" + title + "</rdf:li><rdf:li>more</rdf:li>"
                         "</rdf:Seq></dc:creator>",
                         "pdf:Producer=\"" + title + "\"")));
  ASSERT_TRUE(values);
  // The same overlong text is tried as a language alternative, as the first item of a sequence and
  // as an attribute, and each is cut the same way.
  for (const Value* value : {&values->title, &values->author, &values->producer}) {
    ASSERT_TRUE(*value);
    EXPECT_LE((*value)->size(), kMaxXmpValueBytes);
    EXPECT_GT((*value)->size(), kMaxXmpValueBytes - 3);
    // The source text holds no '?', so any '?' after conversion marks bytes that conversion could
    // not read.
    EXPECT_EQ(Utf8ToCp932(**value).find('?'), std::string::npos);  // no character cut in two
  }
  // The items of a list share one budget: the second author finds it spent.
  EXPECT_EQ(values->author->find("more"), std::string::npos);
}

TEST(XmpParse, DatesAsRawPDFDates) {
  struct Case {
    const char* xmp;
    const char* raw;
  } cases[] = {
      {"2024-04-01T09:30:00+09:00", "20240401093000+09'00'"},
      {"2024-04-01T09:30:00-05:30", "20240401093000-05'30'"},
      {"2024-04-01T09:30:00Z", "20240401093000Z"},
      {"2024-04-01T09:30:00.123456Z", "20240401093000Z"},
      {"2024-04-01T09:30+01:00", "20240401093000+01'00'"},
      {"2024-04-01T09:30:00", "20240401093000"},
      {"2024-04-01", "20240401000000"},
      {" 2024-02-29T00:00:00Z\n", "20240229000000Z"},
      {"2024", ""},
      {"2024-04", ""},
      {"2023-02-29", ""},
      {"2024-13-01", ""},
      {"2024-04-01T24:00:00Z", ""},
      {"2024-04-01T09:30:00+0900", ""},
      {"2024-04-01T09", ""},
      {"2024-04-01T09:30:00.Z", ""},
      {"2024-04-01 09:30:00", ""},
      {"D:20240401093000", ""},
      {"", ""},
  };
  // An empty result means the text is rejected. Fractions of a second are dropped, missing seconds
  // become 00, a date alone gets 000000 and no zone, and surrounding blanks are trimmed. An
  // impossible date such as February 29 of 2023, an hour of 24, a zone without its colon or a
  // dangling '.' all give nothing.
  for (const auto& c : cases) EXPECT_EQ(XmpDateToPDFDate(c.xmp), c.raw) << c.xmp;
}

TEST(XmpParse, DisplayTextAsUtf16StringsShowIt) {
  // Japanese as code page 932; the hangul syllable and each half of the emoji's surrogate pair
  // as "?", as a UTF-16 string of the file shows them; a broken sequence as "?".
  EXPECT_EQ(Utf8ToDisplayText("A\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1"), "A\x93\xFA\x96{\xB1");
  // The '|' separators keep each piece apart in the result: the three-byte syllable gives one '?',
  // the four-byte emoji gives two, one for each half of its surrogate pair, the two-byte fragment
  // gives two, and CR LF pass through unchanged.
  EXPECT_EQ(Utf8ToDisplayText("\xED\x95\x9C|\xF0\x9F\x98\x80|\xE6\x97|\r\n"), "?|??|??|\r\n");
}

}  // namespace
}  // namespace folioscope
