#!/usr/bin/env python3
"""The modern reading over a whole corpus: no crash, no hang, page counts against pdfinfo.

    tools/modern_corpus.py [--cli PATH] [--corpus DIR] [--timeout SECONDS]

Runs `folioscope-cli structure --modern`, `report --modern` and `bookmarks --modern` on every
file under the corpus (default /work/shared/corpus, every file whatever its name, read in
place), each with a timeout (default 10 s), and `pdfinfo` on each. A run that exits with
anything but 0 or 1, ends by a signal, times out, or writes a sanitizer report or an abort on
standard error is a fault. It prints the counts (read by us, by pdfinfo, by both), every file
whose page counts differ, every file pdfinfo reads and we refuse (with our message) and every
fault. Exit status 1 when there is a fault. Run it with an AddressSanitizer build's
folioscope-cli (--cli build-asan/bin/folioscope-cli) to catch memory faults too. A developer
tool: CI does not run it.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

SANITIZER = re.compile(rb"AddressSanitizer|UndefinedBehaviorSanitizer|runtime error:|LeakSanitizer|"
                       rb"terminate called|Aborted")


def run(args, timeout):
    try:
        p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return None, b"", b""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "bin", "folioscope-cli"))
    parser.add_argument("--corpus", default="/work/shared/corpus")
    parser.add_argument("--timeout", type=float, default=10.0)
    args = parser.parse_args()

    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(args.corpus) for f in fs)
    faults, mismatches, refused = [], [], []
    messages = collections.Counter()
    ours_read = theirs_read = both = agree = 0
    for path in files:
        pages = None
        for command in ("structure", "report", "bookmarks"):
            status, out, err = run([args.cli, command, "--modern", path], args.timeout)
            if status is None:
                faults.append((path, command, "hang (more than %.0f s)" % args.timeout))
            elif status not in (0, 1) or SANITIZER.search(err):
                faults.append((path, command, "status %d: %s" % (status, err[-300:].decode("utf-8", "replace"))))
            if command == "structure":
                if status == 0:
                    m = re.search(rb"^PageCount: (-?\d+)$", out, re.M)
                    pages = int(m.group(1)) if m else None
                elif status == 1:
                    message = err.decode("utf-8", "replace").strip()
                    messages[message] += 1
        status, out, _ = run(["pdfinfo", path], args.timeout)
        theirs = None
        if status == 0:
            m = re.search(rb"^Pages:\s+(\d+)$", out, re.M)
            theirs = int(m.group(1)) if m else None
        ours_read += pages is not None
        theirs_read += theirs is not None
        if pages is not None and theirs is not None:
            both += 1
            if pages == theirs:
                agree += 1
            else:
                mismatches.append((path, pages, theirs))
        elif theirs is not None:
            _, _, err = run([args.cli, "structure", "--modern", path], args.timeout)
            refused.append((path, err.decode("utf-8", "replace").strip()))

    print("files: %d; read by us: %d, by pdfinfo: %d, by both: %d; page counts agree on %d"
          % (len(files), ours_read, theirs_read, both, agree))
    print("\nour messages (structure --modern):")
    for message, count in messages.most_common():
        print("  %4d  %s" % (count, message))
    print("\npage counts that differ (ours, pdfinfo):")
    for path, ours, theirs in mismatches:
        print("  %s: %d, %d" % (os.path.relpath(path, args.corpus), ours, theirs))
    print("\nread by pdfinfo, refused by us:")
    for path, message in refused:
        print("  %s: %s" % (os.path.relpath(path, args.corpus), message))
    print("\nfaults:")
    for path, command, what in faults:
        print("  %s %s: %s" % (command, os.path.relpath(path, args.corpus), what))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
