#!/usr/bin/env python3
"""Writes a PDF 1.4 file of many pages and bookmarks with named destinations, for bench/pages.sh.

    bench/pages_make_pdf.py [--direct] OUTPUT.pdf [PAGES [CHAPTERS [SECTIONS]]]

PAGES pages (default 100,000) under a page tree of ten kids per node; an outline of CHAPTERS
top-level bookmarks (default 1,000) of SECTIONS children each (default 99): 100,000 bookmarks
by default. Each bookmark leads to its own page through a /GoTo action written by reference
whose /D is a string, named in the /Names /Dests name tree (leaves of six names, nodes of six
kids, with /Limits), whose values are dictionaries by reference whose /D is the page array:
the way pdfTeX and hyperref write them. With --direct each bookmark has /Dest and the string
instead, and the name tree's values are the page arrays themselves (no object of their own).
The catalog has /PageLabels: Roman numerals for the
first ten pages, then decimal numbers with the prefix "p-". One classic cross-reference table.
"""
import sys


class Writer:
    def __init__(self, out):
        self.out = out
        self.offsets = {}
        self.position = 0
        self.next = 1

    def number(self):
        n = self.next
        self.next += 1
        return n

    def obj(self, number, body):
        self.offsets[number] = self.position
        data = b"%d 0 obj\n%s\nendobj\n" % (number, body.encode("ascii"))
        self.out.write(data)
        self.position += len(data)

    def raw(self, data):
        self.out.write(data)
        self.position += len(data)

    def finish(self, root):
        size = self.next
        xref = self.position
        lines = [b"xref\n0 %d\n" % size, b"0000000000 65535 f\r\n"]
        lines += [b"%010d 00000 n\r\n" % self.offsets[n] for n in range(1, size)]
        self.raw(b"".join(lines))
        self.raw(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, xref))


def balanced(w, leaves, fanout, make_node):
    """Groups `leaves` (object numbers) under nodes of `fanout` kids until one root is left;
    make_node(kids, number) writes a node. Returns the root's number."""
    level = leaves
    while len(level) > 1:
        parents = []
        for i in range(0, len(level), fanout):
            number = w.number()
            make_node(level[i:i + fanout], number)
            parents.append(number)
        level = parents
    return level[0]


def main():
    args = sys.argv[1:]
    direct = bool(args) and args[0] == "--direct"
    if direct:
        args = args[1:]
    if not args:
        sys.exit(__doc__)
    output = args[0]
    pages = int(args[1]) if len(args) > 1 else 100000
    chapters = int(args[2]) if len(args) > 2 else 1000
    sections = int(args[3]) if len(args) > 3 else 99
    items = chapters * (1 + sections)

    with open(output, "wb") as f:
        w = Writer(f)
        w.raw(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        catalog, content = w.number(), w.number()
        data = b"BT /F1 12 Tf 72 770 Td (Pages benchmark) Tj ET"
        w.offsets[content] = w.position
        w.raw(b"%d 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (content, len(data), data))

        # The page tree: leaves first, their /Parent written as the node numbers they will get.
        page_numbers = [w.number() for _ in range(pages)]
        first_node = w.next
        node_of = {}
        level, n = page_numbers, first_node
        parents_by_level = []
        while len(level) > 1 or not parents_by_level:
            parents = list(range(n, n + (len(level) + 9) // 10))
            for i, kid in enumerate(level):
                node_of[kid] = parents[i // 10]
            parents_by_level.append((level, parents))
            n += len(parents)
            level = parents
        pages_root = level[0]
        for page in page_numbers:
            w.obj(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Contents %d 0 R >>"
                  % (node_of[page], content))
        w.next = n
        # Counts of leaves below each node, bottom up.
        leaves_below = {p: 1 for p in page_numbers}
        for kids, parents in parents_by_level:
            for i, parent in enumerate(parents):
                group = kids[i * 10:(i + 1) * 10]
                leaves_below[parent] = sum(leaves_below[k] for k in group)
                up = "" if parent == pages_root else " /Parent %d 0 R" % node_of[parent]
                w.obj(parent, "<< /Type /Pages /Kids [%s] /Count %d%s >>"
                      % (" ".join("%d 0 R" % k for k in group), leaves_below[parent], up))

        # Destinations: one named destination per bookmark, on its own page.
        names = ["sec.%06d" % i for i in range(items)]
        dests = []
        for i in range(items):
            array = "[%d 0 R /XYZ 72 %d null]" % (page_numbers[i % pages], 800 - i % 700)
            if direct:
                dests.append(array)
                continue
            d = w.number()
            w.obj(d, "<< /D %s >>" % array)
            dests.append("%d 0 R" % d)
        leaves = []
        limits = {}
        for i in range(0, items, 6):
            leaf = w.number()
            pairs = " ".join("(%s) %s" % (names[j], dests[j]) for j in range(i, min(i + 6, items)))
            limits[leaf] = (names[i], names[min(i + 6, items) - 1])
            w.obj(leaf, "<< /Names [%s] /Limits [(%s) (%s)] >>" % (pairs, *limits[leaf]))
            leaves.append(leaf)

        def name_node(kids, number):
            limits[number] = (limits[kids[0]][0], limits[kids[-1]][1])
            w.obj(number, "<< /Kids [%s] /Limits [(%s) (%s)] >>"
                  % (" ".join("%d 0 R" % k for k in kids), *limits[number]))

        tree_root = balanced(w, leaves, 6, name_node)
        names_dict = w.number()
        w.obj(names_dict, "<< /Dests %d 0 R >>" % tree_root)

        # The outline: chapters of sections, each with its /GoTo action by reference.
        outlines = w.number()
        chapter_numbers = []
        step = 1 if direct else 2  # an item, and its action unless --direct
        for c in range(chapters):
            chapter_numbers.append(w.next)
            w.next += step * (1 + sections)

        def target(item, number):
            """The item's key that leads to its page, and writes the action it names."""
            if direct:
                return "/Dest (%s)" % names[item]
            w.obj(number + 1, "<< /S /GoTo /D (%s) >>" % names[item])
            return "/A %d 0 R" % (number + 1)
        for c, chapter in enumerate(chapter_numbers):
            item = c * (1 + sections)
            links = ""
            if c > 0:
                links += " /Prev %d 0 R" % chapter_numbers[c - 1]
            if c + 1 < chapters:
                links += " /Next %d 0 R" % chapter_numbers[c + 1]
            if sections:
                links += " /First %d 0 R /Last %d 0 R /Count -%d" % (
                    chapter + step, chapter + step * sections, sections)
            w.obj(chapter, "<< /Title (Chapter %d) /Parent %d 0 R%s %s >>"
                  % (c + 1, outlines, links, target(item, chapter)))
            for s in range(1, sections + 1):
                number = chapter + step * s
                links = (" /Prev %d 0 R" % (number - step) if s > 1 else "") + \
                        (" /Next %d 0 R" % (number + step) if s < sections else "")
                w.obj(number, "<< /Title (Section %d.%d) /Parent %d 0 R%s %s >>"
                      % (c + 1, s, chapter, links, target(item + s, number)))
        w.obj(outlines, "<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>"
              % (chapter_numbers[0], chapter_numbers[-1], chapters))
        w.obj(catalog, "<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R /Names %d 0 R "
              "/PageLabels << /Nums [0 << /S /r >> 10 << /S /D /P (p-) >>] >> /PageMode /UseOutlines >>"
              % (pages_root, outlines, names_dict))
        w.finish(catalog)


if __name__ == "__main__":
    main()
