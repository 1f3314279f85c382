#!/usr/bin/env python3
"""Which damaged files the modern reading reads, against poppler's pdfinfo.

    tools/repair_coverage.py [--cli PATH] [--corpus DIR] [--work DIR] [--sound N]

Runs `folioscope-cli structure --modern FILE` and `pdfinfo FILE` over every PDF file of the
corpus (default /work/shared/corpus/qpdf, read in place) and over damaged variants of sound
files, written by this script into WORK/variants: the first N files (default 40) of the corpus
that both programs read, plus the project's samples, each damaged in the ways real files are:

  crlf-to-lf       every CR LF turned into LF (or, in a file without CR LF, every LF into
                   CR LF): every offset after the first change is wrong
  startxref-wrong  the number after the last startxref moved 7 bytes back
  startxref-gone   the last startxref and its number removed
  table-cut        the last classic cross-reference section loses the second half of its
                   entries (files with such a section only)
  eof-gone         the last %%EOF removed
  truncated-90     the first 90 % of the file
  newest-broken    an incremental update (the information dictionary written anew) whose
                   table lists wrong offsets
  prev-broken      a file whose cross-reference stream has a /Prev, that /Prev moved
                   (files with one only)

It prints the counts (read by us, by pdfinfo, by both), the page-count agreement on the files
both read, and every file pdfinfo reads and we do not, every page-count mismatch, and every
crash or hang (exit by a signal, or more than 10 seconds), with our message. Exit status 1 when
we crashed or hung on any file. A developer tool: CI does not run it.
"""
import argparse
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TIMEOUT = 10


def run(command):
    """(exit status, standard output, standard error); status None for a hang."""
    try:
        done = subprocess.run(command, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, b"", b"timeout"
    return done.returncode, done.stdout, done.stderr


def ours(cli, path):
    status, out, err = run([cli, "structure", "--modern", str(path)])
    result = {"status": status, "message": err.decode("utf-8", "replace").strip()}
    if status == 0:
        text = out.decode("utf-8", "replace")
        pages = re.search(r"^PageCount: (-?\d+)$", text, re.M)
        repaired = re.search(r"^Repaired: (\w+)$", text, re.M)
        result["pages"] = int(pages.group(1)) if pages else None
        result["repaired"] = repaired.group(1) == "true" if repaired else None
    return result


def poppler(path):
    status, out, err = run(["pdfinfo", str(path)])
    pages = re.search(rb"^Pages:\s+(\d+)", out, re.M)
    return {"read": status == 0 and pages is not None,
            "pages": int(pages.group(1)) if pages else None,
            "message": err.decode("utf-8", "replace").strip().splitlines()[-1:] }


# ---- damage --------------------------------------------------------------------------------

def crlf_to_lf(data):
    if b"\r\n" in data:
        return data.replace(b"\r\n", b"\n")
    return data.replace(b"\n", b"\r\n")


def startxref_wrong(data):
    at = data.rfind(b"startxref")
    m = re.compile(rb"startxref\s+(\d+)").match(data, at) if at >= 0 else None
    if not m:
        return None
    moved = str(max(0, int(m.group(1)) - 7)).encode()
    return data[:m.start(1)] + moved + data[m.end(1):]


def startxref_gone(data):
    at = data.rfind(b"startxref")
    m = re.compile(rb"startxref\s+\d+\s*").match(data, at) if at >= 0 else None
    return data[:m.start()] + data[m.end():] if m else None


def table_cut(data):
    at = data.rfind(b"\nxref")
    trailer = data.find(b"trailer", at) if at >= 0 else -1
    if at < 0 or trailer < 0:
        return None
    entries = list(re.finditer(rb"\d{10} \d{5} [nf]\s*", data[at:trailer]))
    if len(entries) < 2:
        return None
    cut = at + entries[len(entries) // 2].start()
    return data[:cut] + data[at + entries[-1].end():]


def eof_gone(data):
    at = data.rfind(b"%%EOF")
    return data[:at] + data[at + 5:] if at >= 0 else None


def truncated(data):
    return data[: len(data) * 9 // 10]


def newest_broken(data):
    # An update that writes a new information dictionary, with a table whose offset is wrong.
    m = re.search(rb"/Root\s+(\d+)\s+(\d+)\s+R", data[-4096:]) or re.search(rb"/Root\s+(\d+)\s+(\d+)\s+R", data)
    size = re.search(rb"/Size\s+(\d+)", data[-4096:]) or re.search(rb"/Size\s+(\d+)", data)
    last = data.rfind(b"startxref")
    prev = re.compile(rb"startxref\s+(\d+)").match(data, last) if last >= 0 else None
    if not (m and size and prev):
        return None
    number = int(size.group(1))
    if not data.endswith(b"\n"):
        data += b"\n"
    obj_at = len(data)
    data += b"%d 0 obj\n<< /Title (Updated) >>\nendobj\n" % number
    xref_at = len(data)
    data += b"xref\n%d 1\n%010d 00000 n\r\n" % (number, obj_at + 3)
    data += b"trailer\n<< /Size %d /Root %s %s R /Info %d 0 R /Prev %s >>\n" % (
        number + 1, m.group(1), m.group(2), number, prev.group(1))
    data += b"startxref\n%d\n%%%%EOF\n" % xref_at
    return data


def prev_broken(data):
    if b"/XRef" not in data:
        return None
    m = None
    for m in re.finditer(rb"/Prev\s+(\d+)", data):
        pass
    if not m:
        return None
    moved = str(int(m.group(1)) + 5).encode().rjust(len(m.group(1)))
    if len(moved) != len(m.group(1)):
        return None  # the same length keeps the stream's /Length and every offset right
    return data[:m.start(1)] + moved + data[m.end(1):]


DAMAGE = {
    "crlf-to-lf": crlf_to_lf,
    "startxref-wrong": startxref_wrong,
    "startxref-gone": startxref_gone,
    "table-cut": table_cut,
    "eof-gone": eof_gone,
    "truncated-90": truncated,
    "newest-broken": newest_broken,
    "prev-broken": prev_broken,
}


def write_variants(sources, folder):
    folder.mkdir(parents=True, exist_ok=True)
    written = []
    for source in sources:
        data = source.read_bytes()
        for kind, damage in DAMAGE.items():
            damaged = damage(data)
            if damaged is None or damaged == data:
                continue
            path = folder / f"{source.stem}.{kind}.pdf"
            path.write_bytes(damaged)
            written.append(path)
    return written


# ---- comparison ----------------------------------------------------------------------------

def compare(cli, files, title):
    counts = {"files": 0, "ours": 0, "pdfinfo": 0, "both": 0, "repaired": 0, "pages agree": 0}
    missed, mismatched, faults, extra = [], [], [], []
    for path in files:
        a, b = ours(cli, path), poppler(path)
        counts["files"] += 1
        read = a["status"] == 0
        counts["ours"] += read
        counts["pdfinfo"] += b["read"]
        counts["repaired"] += bool(read and a.get("repaired"))
        if a["status"] is None or (a["status"] not in (0, 1)):
            faults.append((path, a["status"], a["message"]))
        if read and b["read"]:
            counts["both"] += 1
            if a["pages"] == b["pages"]:
                counts["pages agree"] += 1
            else:
                mismatched.append((path, a["pages"], b["pages"]))
        elif b["read"]:
            missed.append((path, a["message"], b["pages"]))
        elif read:
            extra.append((path, a["pages"], " ".join(b["message"])))
    print(f"== {title}")
    print("   " + ", ".join(f"{k}: {v}" for k, v in counts.items()))
    for path, message, pages in missed:
        print(f"   read by pdfinfo only ({pages} pages): {path.name}: {message}")
    for path, mine, theirs in mismatched:
        print(f"   pages differ (ours {mine}, pdfinfo {theirs}): {path.name}")
    for path, status, message in faults:
        print(f"   CRASH OR HANG (status {status}): {path.name}: {message}")
    for path, pages, message in extra:
        print(f"   read by us only ({pages} pages): {path.name} (pdfinfo: {message})")
    return counts, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=str(ROOT / "build" / "bin" / "folioscope-cli"))
    parser.add_argument("--corpus", default="/work/shared/corpus/qpdf")
    parser.add_argument("--work", default="/tmp/folioscope-repair")
    parser.add_argument("--sound", type=int, default=40)
    args = parser.parse_args()

    corpus = sorted(Path(args.corpus).glob("*.pdf"))
    total_faults = []
    _, faults = compare(args.cli, corpus, f"corpus {args.corpus}")
    total_faults += faults

    # Sound sources: files both read without a repair and pdfinfo reads without a complaint.
    sources = sorted((ROOT / "samples").glob("*.pdf"))
    for path in corpus:
        if len(sources) >= args.sound + 3:
            break
        a = ours(args.cli, path)
        if a["status"] == 0 and a.get("repaired") is False:
            status, _, err = run(["pdfinfo", str(path)])
            if status == 0 and not err.strip():
                sources.append(path)
    variants = write_variants(sources, Path(args.work) / "variants")
    _, faults = compare(args.cli, variants, f"{len(variants)} damaged variants of {len(sources)} sound files")
    total_faults += faults
    return 1 if total_faults else 0


if __name__ == "__main__":
    sys.exit(main())
