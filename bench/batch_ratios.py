#!/usr/bin/env python3
"""The ratios of the batch run and of the two large files, side by side in one run.

Runs every command once per round, the rounds one after another (so that a change in the
machine's load falls on all commands alike), and prints for each the median wall time and the
median CPU time (user + system, from the process's own accounting), then the ratios against
their targets. On a machine others share, the CPU ratios are the steadier figures.

Usage: bench/batch_ratios.py [ROUNDS]   (default 15)

The files come from the other scripts, which must have run once:
  bench/bench_batch.sh      the corpus (/tmp/folioscope-bench-batch/corpus), batch_floor
  bench/analyzer.sh         build-bench/bench-data/large.pdf
  bench/outline.sh          /tmp/folioscope-bench-outline/outline-100k.pdf
Environment: BUILD_DIR (default build-bench-batch, as bench_batch.sh), LARGE_PDF, OUTLINE_PDF,
CORPUS. Needs pdfinfo (poppler-utils) and mutool (mupdf-tools).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.environ.get("BUILD_DIR", os.path.join(root, "build-bench-batch"))
corpus = os.environ.get("CORPUS", "/tmp/folioscope-bench-batch/corpus")
large = os.environ.get("LARGE_PDF", os.path.join(root, "build-bench", "bench-data", "large.pdf"))
outline = os.environ.get("OUTLINE_PDF", "/tmp/folioscope-bench-outline/outline-100k.pdf")
rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 15
cli = os.path.join(build, "bin", "folioscope-cli")
floor = os.path.join(build, "bin", "batch_floor")
for path in (cli, floor, corpus, large, outline):
    if not os.path.exists(path):
        sys.exit(f"missing {path}: run the script that makes it first (see the top of this file)")

out = tempfile.mkdtemp(prefix="folioscope-ratios-")
empty = os.path.join(out, "empty")
os.mkdir(empty)
# name, files removed before each run (so the run writes new outputs), command
commands = [
    ("floor", [], [floor, corpus]),
    ("csv one job", [], [cli, "csv", "--jobs", "1", corpus, f"{out}/one.csv"]),
    ("csv one job, new outputs", [f"{out}/new.csv", f"{out}/new.log"],
     [cli, "csv", "--jobs", "1", corpus, f"{out}/new.csv"]),
    ("csv default jobs", [], [cli, "csv", corpus, f"{out}/default.csv"]),
    ("floor, empty folder", [], [floor, empty]),
    ("csv, empty folder", [], [cli, "csv", "--jobs", "1", empty, f"{out}/empty.csv"]),
    ("structure", [], [cli, "structure", large]),
    ("pdfinfo", [], ["pdfinfo", large]),
    ("bookmarks", [], [cli, "bookmarks", outline]),
    ("mutool outline", [], ["mutool", "show", outline, "outline"]),
]
wall = {name: [] for name, _, _ in commands}
cpu = {name: [] for name, _, _ in commands}
for _ in range(rounds):
    for name, remove, command in commands:
        for path in remove:
            if os.path.exists(path):
                os.unlink(path)
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        wall[name].append(time.perf_counter() - start)
        cpu[name].append(usage.ru_utime + usage.ru_stime)
        if status != 0:
            sys.exit(f"{name} failed: {' '.join(command)}")

median = {kind: {name: statistics.median(values[name]) * 1000 for name in values}
          for kind, values in (("wall", wall), ("cpu", cpu))}
print(f"load average at the end: {os.getloadavg()[0]:.2f}; {rounds} rounds")
for name, _, _ in commands:
    print(f"{name:26s} median wall {median['wall'][name]:8.1f} ms, cpu {median['cpu'][name]:8.1f} ms")
for mine, theirs, target in (("csv one job", "floor", "<= 2"),
                             ("csv one job, new outputs", "floor", "<= 2"),
                             ("csv default jobs", "floor", "<= 1.2"),
                             ("structure", "pdfinfo", "<= 0.125"),
                             ("bookmarks", "mutool outline", "<= 0.125")):
    print(f"{mine} / {theirs}: wall {median['wall'][mine] / median['wall'][theirs]:5.2f}, "
          f"cpu {median['cpu'][mine] / median['cpu'][theirs]:5.2f} (target {target})")
