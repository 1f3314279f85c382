#!/usr/bin/env python3
"""report --json against the text report, for every file of a folder of PDF files.

Usage: check_corpus_json.py FOLIOSCOPE_CLI CORPUS_FOLDER [SCHEMA]

For each file and each reading (default and --modern) runs `report FILE` and
`report --json FILE`. The JSON must be valid UTF-8 JSON as `python3 -m json.tool` reads it,
the exit status and standard error must be the text command's, a refused file must give
{"schemaVersion", "file", "error"} with the message, every value must agree with its text line,
and (given SCHEMA, doc/json-schema.json) every document must validate against the schema. Prints one
line per disagreement and the counts; exits 1 on any disagreement, 77 (skipped) when the
folder does not exist.
"""

import concurrent.futures
import json
import os
import subprocess
import sys

LABELS = [
    "タイトル      : ", "サブタイトル  : ", "作成者        : ", "キーワード    : ",
    "作成          : ", "PDF変換       : ", "作成日時      : ", "変更日時      : ",
    "ファイルサイズ        : ", "セキュリティ(暗号化)  : ", "PDFバージョン         : ",
    "用紙サイズ            : ", "ページ数              : ", "Web表示用に最適化     : ",
    "タグ付きPDF           : ",
]
TEXTS = ["title", "subject", "author", "keywords", "creator", "producer"]
DATES = ["creationDate", "modDate"]


def run(args):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return result.returncode, result.stdout, result.stderr


def report_values(text):
    """The fifteen values of the text report, found by their labels in order (a value may hold
    a line break)."""
    values = []
    starts = []
    position = 0
    for i, label in enumerate(LABELS):
        at = text.find(label if i == 0 else "\n" + label, position)
        if at < 0 or (i == 0 and at != 0):
            return None
        start = at + len(label) + (0 if i == 0 else 1)
        starts.append((at, start))
        position = start
    for i, (_, start) in enumerate(starts):
        end = starts[i + 1][0] if i + 1 < len(starts) else len(text) - 1
        values.append(text[start:end])
    if not text.endswith("\n"):
        return None
    return values


def is_display(data):
    """Whether the code page 932 bytes of one code unit are shown (else the report shows "?")."""
    if len(data) == 1:
        b = data[0]
        return b in (0x0A, 0x0D) or 0x20 <= b <= 0x7E or 0xA1 <= b <= 0xDF
    first, second = data[0], data[1]
    return ((0x80 <= first <= 0x9F or 0xE0 <= first <= 0xFC)
            and (0x40 <= second <= 0x7E or 0x80 <= second <= 0xFC))


def display_text(text):
    """A UTF-16 string as the report shows it: each code unit in code page 932, "?" for one it
    cannot show."""
    units = text.encode("utf-16-be", "surrogatepass")
    shown = bytearray()
    for i in range(0, len(units), 2):
        unit = (units[i] << 8) | units[i + 1]
        data = b"?"
        if not 0xD800 <= unit <= 0xDFFF:
            try:
                converted = chr(unit).encode("cp932")
                if is_display(converted):
                    data = converted
            except UnicodeEncodeError:
                pass
        shown += data
    return shown.decode("cp932", "replace")


def terminal(text):
    """What the text command prints of a value: a CR (or CR LF) ends a line as LF."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


def report_date(iso):
    return iso[0:4] + "." + iso[5:7] + "." + iso[8:10] + " " + iso[11:19]


def yes_no(flag):
    return "はい" if flag else "いいえ"


def compare(values, j, modern):
    """The disagreements of one JSON report with the fifteen text values, and of its sources
    with its values (the modern reading only)."""
    faults = []

    def expect(name, shown, wanted):
        if shown != wanted:
            faults.append(f"{name}: text {shown!r}, JSON gives {wanted!r}")

    encrypted = j["encrypted"]
    # An encrypted file's texts are read only where the modern reading decrypts them; else every
    # one of the eight shows the same word and the JSON has none.
    locked = encrypted and all(value == "暗号化" for value in values[0:8])
    for i, name in enumerate(TEXTS):
        value = j[name]
        if locked:
            expect(name, values[i], "暗号化")
            if value is not None:
                faults.append(f"{name}: not null for an encrypted file")
        elif value is None:
            expect(name, values[i], "")
        elif values[i] not in (terminal(display_text(value)), terminal(value)):
            # A UTF-16 string is shown as its display text, a byte string as written.
            faults.append(f"{name}: text {values[i]!r}, JSON {value!r}")
    for i, name in enumerate(DATES):
        shown = values[6 + i]
        iso = j[name + "Iso"]
        if locked:
            expect(name, shown, "暗号化")
            if j[name] is not None:
                faults.append(f"{name}: not null for an encrypted file")
        elif j[name] is None:
            expect(name, shown, "")
        elif shown:
            # The report shows only dates written with all six parts; the ISO form also shorter.
            if iso is None:
                faults.append(f"{name}: text {shown!r}, JSON {j[name]!r} gives no ISO date")
            else:
                expect(name, shown, report_date(iso))
    expect("fileSize", values[8], f"{j['fileSize']:,} バイト")
    expect("encrypted", values[9], yes_no(encrypted))
    expect("version", values[10], terminal(j["version"]))
    paper = j["paperSize"]
    expect("paperSize", values[11], f"{paper['widthMm']} ミリ x {paper['heightMm']} ミリ")
    expect("pageCount", values[12], str(j["pageCount"]))
    expect("webOptimized", values[13], yes_no(j["webOptimized"]))
    expect("tagged", values[14], yes_no(j["tagged"]))
    if not modern:
        if "sources" in j or "xmp" in j:
            faults.append("sources or xmp without the modern reading")
        return faults
    if "sources" not in j or "xmp" not in j:
        return faults + ["no sources or no xmp under the modern reading"]
    present = {name for name in TEXTS + DATES if j[name] is not None}
    if set(j["sources"]) != present:
        faults.append(f"sources {j['sources']!r} for the values {sorted(present)!r}")
    for name, source in j["sources"].items():
        if source == "xmp" and (j["xmp"] is None or j["xmp"][name] != j[name]):
            faults.append(f"{name}: from XMP, but XMP gives {j['xmp'] and j['xmp'][name]!r}")
        elif source not in ("xmp", "info"):
            faults.append(f"{name}: source {source!r}")
    return faults


VALIDATOR = None


def check(cli, path, modern):
    """(kind, faults) of one file in one reading; kind is "report", "refused" or "no lines"."""
    options = ["--modern"] if modern else []
    text_status, text_out, text_err = run([cli, "report", *options, path])
    json_status, json_out, json_err = run([cli, "report", "--json", *options, path])
    try:
        j = json.loads(json_out.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        return "invalid", [f"not valid JSON: {e}"]
    faults = []
    if (json_status, json_err) != (text_status, text_err):
        faults.append(f"status or message differ: text {text_status} {text_err!r}, "
                      f"JSON {json_status} {json_err!r}")
    if not isinstance(j, dict):
        return "invalid", faults + ["not an object"]
    if VALIDATOR is not None:
        faults += [f"schema: {e.message}" for e in VALIDATOR.iter_errors(j)]
    if j.get("file") != path:
        faults.append(f"file: {j.get('file')!r}")
    if text_status != 0:
        # The message is the first line; a refused newer version adds a line naming --modern.
        if set(j) != {"schemaVersion", "file", "error"} or j["error"].encode() != text_err.split(b"\n")[0]:
            faults.append(f"refused file: JSON {j!r}, message {text_err!r}")
        return "refused", faults
    text = text_out.decode("utf-8")
    if text == "":
        # A file whose table holds no object: the text command prints nothing.
        return "no lines", faults
    values = report_values(text)
    if values is None:
        return "report", faults + [f"text report not understood: {text!r}"]
    return "report", faults + compare(values, j, modern)


def main():
    global VALIDATOR
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    cli, corpus = sys.argv[1], sys.argv[2]
    if len(sys.argv) == 4:
        import jsonschema
        with open(sys.argv[3], encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        VALIDATOR = jsonschema.Draft202012Validator(schema)
    if not os.path.isdir(corpus):
        print(f"no corpus at {corpus}: skipped")
        return 77
    files = sorted(os.path.join(root, name) for root, _, names in os.walk(corpus)
                   for name in names)
    jobs = [(path, modern) for path in files for modern in (False, True)]
    counts = {}
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        results = pool.map(lambda job: check(cli, *job), jobs)
        for (path, modern), (kind, faults) in zip(jobs, results):
            mode = "modern" if modern else "default"
            counts[(mode, kind)] = counts.get((mode, kind), 0) + 1
            if faults:
                failed += 1
                for fault in faults:
                    print(f"{path} ({mode}): {fault}")
    print(f"{len(files)} files, {len(jobs)} runs of report and report --json")
    for (mode, kind), count in sorted(counts.items()):
        print(f"  {mode}: {count} {kind}")
    print(f"{len(jobs) - failed} agree, {failed} disagree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
