#!/usr/bin/env python3
"""Which cut-off and startxref-damaged files Folioscope reads, against pdfinfo, qpdf and mutool.

    tools/damage_coverage.py [--cli PATH] [--work DIR] [--jobs N] FOLDER [FOLDER ...]

Every PDF file of the folders (not their subfolders) is read as it is (the row "as-is"). Every
one whose header says version 1.5 or later, and that at least one of the four programs reads
whole, is then damaged in six ways, each variant written to WORK (default
/tmp/folioscope-damage):

  cut-25, cut-50, cut-75, cut-90, cut-99   the first 25, 50, 75, 90 or 99 % of the file, as a
                                           download or a copy that stopped
  startxref-corrupt                        the digits after the last startxref overwritten by
                                           x (the file keeps its size and every object its place)

Each variant is read by `folioscope-cli structure --modern`, `pdfinfo`, `qpdf --show-npages` and
`mutool info -M`; a program reads a file when it gives a page count. The script prints, per
kind of damage and in total, how many files each program reads; then every variant that
another program reads and Folioscope does not (with our message), every variant whose page
count differs from the one most of the other programs give, and every crash or hang of ours
(exit by a signal, or more than 20 seconds). Exit status 1 when we crashed or hung on any file.
A developer tool: CI does not run it. Needs poppler-utils, qpdf and mupdf-tools.
"""
import argparse
import concurrent.futures
import re
import subprocess
import sys
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TIMEOUT = 20
TOOLS = ("ours", "pdfinfo", "qpdf", "mutool")
CUTS = (25, 50, 75, 90, 99)


def run(command):
    """(exit status, standard output, standard error); status None for a hang."""
    try:
        done = subprocess.run(command, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, b"", b"timeout"
    return done.returncode, done.stdout, done.stderr


def pages(pattern, text):
    m = re.search(pattern, text, re.M)
    return int(m.group(1)) if m else None


def read_ours(cli, path):
    status, out, err = run([cli, "structure", "--modern", str(path)])
    count = pages(rb"^PageCount: (-?\d+)$", out) if status == 0 else None
    return {"status": status, "pages": count, "read": status == 0,
            "message": err.decode("utf-8", "replace").strip()}


def read_pdfinfo(path):
    status, out, _ = run(["pdfinfo", str(path)])
    count = pages(rb"^Pages:\s+(\d+)", out) if status == 0 else None
    return {"status": status, "pages": count, "read": count is not None}


def read_qpdf(path):
    # Exit status 3 is a success with warnings (a repaired file); 0 pages with warnings is the
    # count of a page tree qpdf did not find.
    status, out, _ = run(["qpdf", "--show-npages", str(path)])
    count = pages(rb"^(\d+)\s*$", out) if status in (0, 3) else None
    if status == 3 and count == 0:
        count = None
    return {"status": status, "pages": count, "read": count is not None}


def read_mutool(path):
    status, out, _ = run(["mutool", "info", "-M", str(path)])
    count = pages(rb"^Pages:\s+(\d+)", out) if status == 0 else None
    return {"status": status, "pages": count, "read": count is not None}


def read_all(cli, path):
    return {"ours": read_ours(cli, path), "pdfinfo": read_pdfinfo(path),
            "qpdf": read_qpdf(path), "mutool": read_mutool(path)}


# ---- damage --------------------------------------------------------------------------------

def header_version(data):
    m = re.search(rb"%PDF-(\d+)\.(\d+)", data[:1024])
    return (int(m.group(1)), int(m.group(2))) if m else None


def startxref_corrupt(data):
    at = data.rfind(b"startxref")
    m = re.compile(rb"startxref\s*(\d+)").match(data, at) if at >= 0 else None
    if not m:
        return None
    return data[:m.start(1)] + b"x" * (m.end(1) - m.start(1)) + data[m.end(1):]


def variants(data):
    for cut in CUTS:
        yield f"cut-{cut}", data[: len(data) * cut // 100]
    damaged = startxref_corrupt(data)
    if damaged is not None:
        yield "startxref-corrupt", damaged


# ---- comparison ----------------------------------------------------------------------------

def majority(results):
    """The page count most of the other programs give (None when they do not agree on one)."""
    counts = Counter(r["pages"] for tool, r in results.items() if tool != "ours" and r["read"])
    if not counts:
        return None
    (best, n), *rest = counts.most_common()
    return best if not rest or rest[0][1] < n else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="+", type=Path)
    parser.add_argument("--cli", default=str(ROOT / "build" / "bin" / "folioscope-cli"))
    parser.add_argument("--work", type=Path, default=Path("/tmp/folioscope-damage"))
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()

    args.work.mkdir(parents=True, exist_ok=True)
    sources, written = [], []
    for folder in args.folders:
        for path in sorted(folder.glob("*.pdf")):
            sources.append(path)
            data = path.read_bytes()
            version = header_version(data)
            if version is None or version < (1, 5):
                continue
            for kind, damaged in variants(data):
                target = args.work / f"{folder.name}__{path.stem}.{kind}.pdf"
                target.write_bytes(damaged)
                written.append((path, kind, target))

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        sound = dict(zip(sources, pool.map(lambda p: read_all(args.cli, p), sources)))
        # A variant counts only when its sound file is read whole by some program.
        written = [w for w in written if any(r["read"] for r in sound[w[0]].values())]
        results = list(pool.map(lambda w: read_all(args.cli, w[2]), written))
    written = [(path, "as-is", path) for path in sources] + written
    results = [sound[path] for path in sources] + results

    kinds = ["as-is"] + [f"cut-{cut}" for cut in CUTS] + ["startxref-corrupt"]
    table = {kind: Counter() for kind in kinds + ["damaged"]}
    missed, differ, faults = [], [], []
    for (source, kind, path), result in zip(written, results):
        for row in (table[kind],) if kind == "as-is" else (table[kind], table["damaged"]):
            row["files"] += 1
            for tool in TOOLS:
                row[tool] += result[tool]["read"]
        ours = result["ours"]
        if ours["status"] is None or ours["status"] not in (0, 1):
            faults.append((path, ours["status"], ours["message"]))
        others = [tool for tool in TOOLS[1:] if result[tool]["read"]]
        if others and not ours["read"]:
            missed.append((path, others, ours["message"]))
        expected = majority(result)
        if ours["read"] and expected is not None and ours["pages"] != expected:
            differ.append((path, ours["pages"], {t: result[t]["pages"] for t in others}))

    print(f"{len(sources)} files, {len(written) - len(sources)} damaged variants of those of 1.5 or later")
    print(f"{'damage':<20}{'files':>9}" + "".join(f"{tool:>9}" for tool in TOOLS))
    for kind, row in table.items():
        print(f"{kind:<20}{row['files']:>9}" + "".join(f"{row[tool]:>9}" for tool in TOOLS))
    for path, others, message in missed:
        print(f"read by {'/'.join(others)}, not by us: {path.name}: {message}")
    for path, mine, theirs in differ:
        print(f"pages differ (ours {mine}, others {theirs}): {path.name}")
    for path, status, message in faults:
        print(f"CRASH OR HANG (status {status}): {path.name}: {message}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
