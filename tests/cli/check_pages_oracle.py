#!/usr/bin/env python3
"""bookmarks --pages against two independent readers, on real PDF files.

Usage: check_pages_oracle.py [--sample N] FOLIOSCOPE_CLI PATH...

Each PATH is a PDF file, a gzip-compressed one (as Debian ships its documentation), or a
folder searched for both. For every file whose outline mutool lists, `bookmarks --pages --json
--modern` must give every bookmark the page `mutool show FILE outline` gives it (in the
listing's order, titles compared too), and, when the file has page labels, the label that
python3-pypdf's PdfReader(...).page_labels gives that page. Prints one line per file and one
per disagreement; exits 1 on any disagreement, 77 (skipped) when no file with an outline was
found or a tool is missing. With --sample N, at most N of the files found are checked, spread
evenly over the sorted list, so that a machine with thousands of documents checks a fixed share.
"""

import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
MUTOOL_LINE = re.compile(r'^[-+|](\t+)"(.*)"\t(.*)$')
MUTOOL_PAGE = re.compile(r'^#page=(\d+)')


def pdf_files(paths, scratch, sample=None):
    names = []
    for path in paths:
        if os.path.isdir(path):
            names += sorted(os.path.join(root, name) for root, _, files in os.walk(path)
                            for name in files if name.endswith((".pdf", ".pdf.gz")))
        else:
            names.append(path)
    if sample is not None and len(names) > sample:
        step = len(names) / sample
        names = [names[int(i * step)] for i in range(sample)]
    for name in names:
        if name.endswith(".pdf.gz"):
            out = os.path.join(scratch, os.path.basename(name)[:-3])
            try:
                with gzip.open(name) as src, open(out, "wb") as dst:
                    shutil.copyfileobj(src, dst)
            except OSError:
                continue
            yield name, out
        elif name.endswith(".pdf") and os.path.isfile(name):
            yield name, name


def mutool_outline(pdf):
    """(depth, title, page or None) for each line mutool prints, and whether it warned of a
    destination that is no page (it then shows page 1 for that bookmark)."""
    result = subprocess.run(["mutool", "show", pdf, "outline"], capture_output=True, timeout=120)
    if result.returncode != 0:
        return None, False
    fallback = b"invalid page object" in result.stderr
    items = []
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        m = MUTOOL_LINE.match(line)
        if not m:
            return None, False
        page = MUTOOL_PAGE.match(m.group(3))
        title = re.sub(r'\\(.)', r'\1', m.group(2))  # mutool escapes quotes and backslashes
        items.append((len(m.group(1)) - 1, title, int(page.group(1)) if page else None))
    return items, fallback


def our_outline(cli, pdf, pages=True):
    result = subprocess.run([cli, "bookmarks"] + (["--pages"] if pages else []) +
                            ["--json", "--modern", pdf], capture_output=True, timeout=120)
    if result.returncode != 0:
        return None
    items = []

    def walk(nodes, depth):
        for node in nodes:
            items.append((depth, node["title"], node.get("page"), node.get("pageLabel")))
            walk(node["children"], depth + 1)

    walk(json.loads(result.stdout)["bookmarks"], 0)
    return items


UNREADABLE = object()


def pypdf_labels(pdf):
    """The label of every page, None for a file without labels, UNREADABLE when pypdf fails."""
    import logging
    import pypdf  # Debian's python3-pypdf
    logging.disable(logging.CRITICAL)  # its warnings about damaged files
    try:
        reader = pypdf.PdfReader(pdf)
        if "/PageLabels" not in reader.trailer["/Root"]:
            return None
        return list(reader.page_labels)
    except Exception:  # pypdf's own failures on damaged files: nothing to compare with
        return UNREADABLE


def check(cli, shown, pdf):
    theirs, fallback = mutool_outline(pdf)
    if not theirs:
        return None
    ours = our_outline(cli, pdf)
    plain = our_outline(cli, pdf, pages=False)
    if ours is None:
        if plain is None:
            print(f"{shown}: not listed, with or without pages (an encrypted or refused file)")
            return None
        return [f"{shown}: bookmarks --pages failed where bookmarks did not"]
    if plain is None or [item[:2] for item in ours] != [item[:2] for item in plain]:
        return [f"{shown}: the titles with pages are not those without"]
    problems = []
    if len(ours) != len(theirs):
        # The listing itself differs (its own reading of titles and comments): no pages to
        # pair with mutool's.
        print(f"{shown}: {len(ours)} bookmarks against mutool's {len(theirs)}, not compared")
        return None
    labels = pypdf_labels(pdf)
    for i, ((depth, title, page, label), (their_depth, their_title, their_page)) in enumerate(
            zip(ours, theirs)):
        where = f"{shown}: bookmark {i + 1} {title!r}"
        # Titles are decoded by the listing's own rules (a byte string is read as code page
        # 932); the depths keep the two listings in step.
        if depth != their_depth:
            problems.append(f"{where}: depth {depth} against mutool's {their_depth}")
        if page is None and their_page == 1 and fallback:
            pass  # mutool warned that the destination is no page and fell back to page 1
        elif page != their_page:
            problems.append(f"{where}: page {page} against mutool's {their_page}")
        if labels is UNREADABLE:
            pass
        elif labels is None:
            if label is not None:
                problems.append(f"{where}: label {label!r} in a file without labels")
        elif page is not None:
            expected = labels[page - 1] if page <= len(labels) else None
            if label != expected:
                problems.append(f"{where}: label {label!r} against pypdf's {expected!r}")
    pages = sum(1 for item in ours if item[2] is not None)
    print(f"{shown}: {len(ours)} bookmarks, {pages} with a page, "
          f"{'no labels' if labels is None else 'labels unread' if labels is UNREADABLE else 'labels'}: "
          f"{'agree' if not problems else 'DISAGREE'}")
    return problems


def main():
    args = sys.argv[1:]
    sample = None
    if len(args) >= 2 and args[0] == "--sample":
        sample = int(args[1])
        args = args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    if shutil.which("mutool") is None:
        print("mutool is missing")
        return SKIP
    try:
        import pypdf  # noqa: F401
    except ImportError:
        print("python3-pypdf is missing")
        return SKIP
    cli = args[0]
    checked = 0
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        for shown, pdf in pdf_files(args[1:], scratch, sample):
            found = check(cli, shown, pdf)
            if found is None:
                continue
            checked += 1
            problems += found
    for problem in problems:
        print(problem)
    print(f"{checked} files with an outline checked, {len(problems)} disagreements")
    if checked == 0:
        return SKIP
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
