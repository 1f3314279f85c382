#!/usr/bin/env python3
"""Writes a PDF 1.4 file with a large outline, for bench/outline.sh.

    bench/outline_make_pdf.py OUTPUT.pdf [CHAPTERS [SECTIONS]]

The outline has CHAPTERS top-level bookmarks (default 1000), each with SECTIONS children
(default 99): 100,000 bookmarks by default, every title a UTF-16BE hexadecimal string with
Japanese text, as Ghostscript writes them. Each item carries /Parent, /Prev, /Next, /First,
/Last, /Count and a /Dest to one of 100 pages, and the file ends in one classic
cross-reference table.
"""
import sys

PAGES = 100


def utf16_hex(text):
    return "<FEFF" + text.encode("utf-16-be").hex().upper() + ">"


class Writer:
    def __init__(self, out):
        self.out = out
        self.offsets = {}
        self.position = 0

    def write(self, data):
        self.out.write(data)
        self.position += len(data)

    def obj(self, number, body):
        self.offsets[number] = self.position
        self.write(b"%d 0 obj\n%s\nendobj\n" % (number, body.encode("ascii")))

    def finish(self, size, root):
        xref = self.position
        lines = [b"xref\n0 %d\n" % size, b"0000000000 65535 f\r\n"]
        lines += [b"%010d 00000 n\r\n" % self.offsets[n] for n in range(1, size)]
        self.write(b"".join(lines))
        self.write(b"trailer\n<< /Size %d /Root %d 0 R /Info 3 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                   % (size, root, xref))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    chapters = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    sections = int(sys.argv[3]) if len(sys.argv) > 3 else 99
    # Numbers: 1 catalog, 2 page tree, 3 information, 4 outline root, 5 content, pages, items.
    first_page = 6
    first_item = first_page + PAGES
    chapter_numbers = []
    number = first_item
    for _ in range(chapters):
        chapter_numbers.append(number)
        number += 1 + sections
    size = number

    with open(sys.argv[1], "wb") as f:
        w = Writer(f)
        w.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        w.obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageMode /UseOutlines >>")
        kids = " ".join("%d 0 R" % (first_page + i) for i in range(PAGES))
        w.obj(2, "<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 595 842] >>" % (kids, PAGES))
        w.obj(3, "<< /Title %s /Producer (outline_make_pdf) >>" % utf16_hex("大きな目次の試験文書"))
        w.obj(4, "<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>"
              % (chapter_numbers[0], chapter_numbers[-1], chapters))
        content = b"BT /F1 12 Tf 72 770 Td (Outline benchmark) Tj ET"
        w.offsets[5] = w.position
        w.write(b"5 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (len(content), content))
        for i in range(PAGES):
            w.obj(first_page + i, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>")
        for c, chapter in enumerate(chapter_numbers):
            links = ""
            if c > 0:
                links += " /Prev %d 0 R" % chapter_numbers[c - 1]
            if c + 1 < chapters:
                links += " /Next %d 0 R" % chapter_numbers[c + 1]
            if sections:
                links += " /First %d 0 R /Last %d 0 R /Count -%d" % (chapter + 1, chapter + sections, sections)
            page = first_page + c % PAGES
            w.obj(chapter, "<< /Title %s /Parent 4 0 R%s /Dest [%d 0 R /XYZ 0 842 null] >>"
                  % (utf16_hex("第%d章 大きな目次の見出し" % (c + 1)), links, page))
            for s in range(1, sections + 1):
                item = chapter + s
                links = (" /Prev %d 0 R" % (item - 1) if s > 1 else "") + \
                        (" /Next %d 0 R" % (item + 1) if s < sections else "")
                w.obj(item, "<< /Title %s /Parent %d 0 R%s /Dest [%d 0 R /XYZ 0 %d null] >>"
                      % (utf16_hex("%d.%d 節の題名「日本語」" % (c + 1, s)), chapter, links, page,
                         800 - s * 7))
        w.finish(size, 1)


if __name__ == "__main__":
    main()
