#!/usr/bin/env python3
"""Holds folioscope-cli's report, CSV line and bookmarks against pdfinfo, mutool and pdftk.

    tools/compare_with_oracles.py --cli PATH --work DIR FOLDER [FOLDER ...]

Every *.pdf file directly in each FOLDER is compared (folders are only read). For each file:

  * `folioscope-cli report -o` (code page 932 bytes) field by field with `pdfinfo -enc UTF-8
    -rawdates` and, for the page size, the first page's MediaBox from `pdfinfo -f 1 -l 1 -box`;
  * the CSV line of `folioscope-cli csv --no-subfolders FOLDER` with the same values;
  * `folioscope-cli bookmarks --csv -o` and `bookmarks -o` title for title and depth for depth
    with `mutool show FILE outline` and `pdftk FILE dump_data_utf8`.

A third opinion decides whether a mismatch is one of our deliberate differences: the raw bytes
of every information value and bookmark title, read with mutool's scripting interface, turned
into what our rules make of them (bookmark titles that are not UTF-16 masked to ASCII, text
outside code page 932 as "?", dates of fewer than 14 characters empty, web-optimized meaning a
cross-reference section at byte 173, Tagged meaning /StructTreeRoot, the header's version, the
page size from the media box rounded to whole points and then to whole millimetres). A mismatch
that these rules explain is listed as "on purpose" with its reason; any other as "SUSPECT".

All texts are compared as code page 932 bytes, converted through glibc's converter, the same
source as the program's tables; the table shows them as UTF-8.
"""
import argparse
import collections
import ctypes
import fractions
import html
import json
import os
import re
import subprocess
import sys

TIMEOUT = 60

# ---- code page 932 through glibc's iconv -----------------------------------------------------
_libc = ctypes.CDLL("libc.so.6", use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
_FAIL = ctypes.c_size_t(-1).value


def _converter(to, frm):
    cd = _libc.iconv_open(to.encode(), frm.encode())
    cache = {}

    def convert(data):
        if data in cache:
            return cache[data]
        _libc.iconv(cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16)
        inp, outp = ctypes.c_char_p(ctypes.addressof(inbuf)), ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft, outleft = ctypes.c_size_t(len(data)), ctypes.c_size_t(16)
        r = _libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        ok = r != _FAIL and inleft.value == 0 and _libc.iconv(cd, None, None, ctypes.byref(outp),
                                                                 ctypes.byref(outleft)) != _FAIL
        cache[data] = outbuf.raw[:16 - outleft.value] if ok else None
        return cache[data]
    return convert


_to_cp932 = _converter("CP932", "UTF-16BE")
_from_cp932 = _converter("UTF-16BE", "CP932")


def unit_to_cp932(unit):
    """One UTF-16 code unit as code page 932 bytes, b"?" when it has no code of its own."""
    if unit == 0:
        return b""
    if 0xD800 <= unit <= 0xDFFF:
        return b"?"
    out = _to_cp932(unit.to_bytes(2, "big"))
    return out if out else b"?"


def show(cp932):
    """Code page 932 bytes as readable UTF-8 for the table (U+FFFD for bytes without a mapping)."""
    out, i = [], 0
    while i < len(cp932):
        b = cp932[i]
        width = 2 if (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) and i + 1 < len(cp932) else 1
        unit = _from_cp932(cp932[i:i + width])
        out.append(unit.decode("utf-16-be") if unit else "\ufffd")
        i += width
    return "".join(out)


# ---- what our rules make of raw string bytes --------------------------------------------------
def is_display(cp):
    if len(cp) == 1:
        return cp[0] in (0x0A, 0x0D) or 0x20 <= cp[0] <= 0x7E or 0xA1 <= cp[0] <= 0xDF
    if len(cp) >= 2:
        return (0x80 <= cp[0] <= 0x9F or 0xE0 <= cp[0] <= 0xFC) and (0x40 <= cp[1] <= 0x7E or 0x80 <= cp[1] <= 0xFC)
    return False


def decode_raw(raw, keep):
    """Display text (code page 932) of a string value's bytes, and the rules that changed it."""
    reasons = set()
    if raw[:2] == b"\xfe\xff":
        body = raw[2:]
        if len(body) >= 6 and body[0:2] == b"\x00\x1b" and body[4:6] == b"\x00\x1b":
            body = body[6:]
        out = bytearray()
        for i in range(0, len(body) - 1, 2):
            unit = (body[i] << 8) | body[i + 1]
            cp = unit_to_cp932(unit)
            if cp == b"?" and unit != 0x3F:
                out += cp
                reasons.add("character outside code page 932 as ?")
            elif is_display(cp):
                out += cp
                if _from_cp932(cp) != unit.to_bytes(2, "big"):
                    reasons.add("character shown as its code page 932 equivalent")
            else:
                out += b"?"
                reasons.add("character outside code page 932 as ?" if cp in (b"?", b"")
                            else "control character as ?")
        return bytes(out), reasons
    if keep:
        if any(b >= 0x80 for b in raw):
            reasons.add("non-UTF-16 bytes kept as code page 932")
        return raw, reasons
    text = raw.split(b"\x00", 1)[0]
    out = bytes(b if b in (0x0A, 0x0D) or 0x20 <= b <= 0x7E else 0x3F for b in text)
    if out != raw:
        reasons.add("non-UTF-16 title masked to ASCII")
    return out, reasons


def paren_cut(text):
    """A literal string as our scanner reads it when its body holds an unescaped "(...)" pair:
    parentheses are not counted, so the first ")" ends it."""
    close = text.find(b")")
    return text[:close] if close > 0 and b"(" in text[:close] else text


def csv_cut(text):
    """A text up to its first NUL, CR or LF, as a CSV field keeps it (bytes or str)."""
    return re.split(rb"[\x00\r\n]" if isinstance(text, bytes) else "[\x00\r\n]", text, maxsplit=1)[0]


def raw_date(raw):
    return bytes(b for b in raw if b in b"'+-0123456789Zz")


def format_date(chars):
    if len(chars) < 14:
        return b""
    c = chars[:14]
    return b"%s.%s.%s %s:%s:%s" % (c[0:4], c[4:6], c[6:8], c[8:10], c[10:12], c[12:14])


def round_even(x):
    return int(round(fractions.Fraction(x)))  # Python rounds ties to even


def points_to_mm(points):
    return round(fractions.Fraction(points * 127, 360))


# ---- running the tools ------------------------------------------------------------------------
def run(args, binary=True):
    try:
        p = subprocess.run(args, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return 124, b"" if binary else "", b"timeout"
    return p.returncode, p.stdout if binary else p.stdout.decode("utf-8", "replace"), p.stderr


RAW_JS = r"""
var doc = new PDFDocument(scriptArgs[0]);
var out = {};
function val(v) {
  if (v === undefined || v === null) return null;
  var r = {indirect: v.isIndirect()};
  var rv = v.isIndirect() ? v.resolve() : v;
  if (rv !== undefined && rv !== null && rv.isString()) r.bytes = rv.asByteString(); else r.other = true;
  return r;
}
if (doc.needsPassword() && !doc.authenticatePassword("")) {
  out.error = "password";
} else {
  var trailer = doc.getTrailer();
  out.encrypt = trailer.get("Encrypt") !== undefined;
  var info = trailer.get("Info");
  out.info = {};
  if (info !== undefined && info.isDictionary()) {
    var keys = ["Title", "Subject", "Author", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"];
    for (var i = 0; i < keys.length; ++i) out.info[keys[i]] = val(info.get(keys[i]));
  }
  var root = trailer.get("Root");
  out.structTreeRoot = root.get("StructTreeRoot") !== undefined;
  var pages = root.get("Pages");
  out.pagesHasCount = pages !== undefined && pages.get("Count") !== undefined;
  var version = root.get("Version");
  out.catalogVersion = version === undefined ? null : String(version);
  try {
    var node = doc.findPage(0), box = undefined;
    for (var hops = 0; node !== undefined && box === undefined && hops < 64; ++hops) {
      box = node.get("MediaBox");
      node = node.get("Parent");
    }
    out.mediaBoxIndirect = box !== undefined && box.isIndirect();
    out.mediaBoxMissing = box === undefined;
  } catch (e) { out.mediaBoxIndirect = null; }
  out.outline = [];
  var top = root.get("Outlines");
  out.outlinesDirect = top !== undefined && !top.isIndirect();
  if (top !== undefined && top.isIndirect()) {
    var stack = [[top, -1]], seen = {};
    while (stack.length > 0 && out.outline.length < 1000000) {
      var item = stack.pop(), obj = item[0], depth = item[1];
      if (obj === undefined || !obj.isIndirect() || seen[obj.asIndirect()]) continue;
      seen[obj.asIndirect()] = true;
      var title = obj.get("Title");
      if (title !== undefined) out.outline.push({depth: depth, title: val(title)});
      stack.push([obj.get("Next"), depth]);
      stack.push([obj.get("First"), depth + 1]);
    }
  }
}
print(JSON.stringify(out));
"""

LABELS = ["タイトル      : ", "サブタイトル  : ", "作成者        : ", "キーワード    : ", "作成          : ",
          "PDF変換       : ", "作成日時      : ", "変更日時      : ", "ファイルサイズ        : ",
          "セキュリティ(暗号化)  : ", "PDFバージョン         : ", "用紙サイズ            : ",
          "ページ数              : ", "Web表示用に最適化     : ", "タグ付きPDF           : "]
LABELS = [label.encode("cp932") for label in LABELS]
NAMES = ["Title", "Subject", "Author", "Keywords", "Creator", "Producer", "CreationDate", "ModDate", "FileSize",
         "Encrypted", "Version", "PaperSize", "Pages", "WebOptimized", "Tagged"]
PAREN_REASON = "a literal string ends at its first unescaped ')' (parentheses are not counted)"
YES, NO, ENCRYPTED = "はい".encode("cp932"), "いいえ".encode("cp932"), "暗号化".encode("cp932")


def parse_report(data):
    """The fifteen values of a report written with -o; a value may hold line breaks."""
    values, pos = [], 0
    for i, label in enumerate(LABELS):
        if data[pos:pos + len(label)] != label:
            return None
        start = pos + len(label)
        if i + 1 < len(LABELS):
            end = data.find(b"\r\n" + LABELS[i + 1], start)
            if end < 0:
                return None
            pos = end + 2
        else:
            end = len(data) - 2
        values.append(data[start:end])
    return dict(zip(NAMES, values))


def parse_csv_line(line):
    fields, pos = [], 0
    while pos < len(line):
        if line[pos:pos + 1] == b",":
            fields.append(b"")
            pos += 1
            continue
        if line[pos:pos + 1] != b'"':
            return None
        pos, text = pos + 1, bytearray()
        while pos < len(line):
            if line[pos:pos + 2] == b'""':
                text += b'"'
                pos += 2
            elif line[pos:pos + 1] == b'"':
                break
            else:
                text.append(line[pos])
                pos += 1
        if line[pos + 1:pos + 2] != b",":
            return None
        fields.append(bytes(text))
        pos += 2
    return fields


PDFINFO_KEYS = ["Title", "Subject", "Keywords", "Author", "Creator", "Producer", "CreationDate", "ModDate",
                "Custom Metadata", "Metadata Stream", "Tagged", "UserProperties", "Suspects", "Form",
                "JavaScript", "Pages", "Encrypted", "Page size", "Page rot", "File size", "Optimized",
                "PDF version"]


def parse_pdfinfo(text):
    values, last = {}, None
    for line in text.split("\n"):
        key = line.split(":", 1)[0]
        if key in PDFINFO_KEYS and len(line) >= 16 and line[len(key) + 1:17].strip() == "":
            last = key
            values[key] = line[17:]
        elif last in ("Title", "Subject", "Keywords", "Author", "Creator", "Producer") and line:
            values[last] += "\n" + line
    return values


def parse_mutool_outline(text):
    items, pending = [], None
    for line in text.split("\n"):
        if pending is not None:
            pending += "\n" + line
        elif re.match(r'^[-+|]\t+"', line):
            pending = line
        else:
            continue
        m = re.match(r'^[-+|](\t+)"(.*)"\t[^\t]*$', pending, re.S)
        if m:
            items.append((len(m.group(1)) - 1, re.sub(r'\\(["\\])', r"\1", m.group(2))))
            pending = None
    return items


def parse_pdftk(text):
    items, title = [], None
    for line in text.split("\n"):
        if line.startswith("BookmarkTitle: "):
            title = html.unescape(line[len("BookmarkTitle: "):])
        elif line.startswith("BookmarkLevel: ") and title is not None:
            items.append((int(line.split(": ")[1]) - 1, title))
            title = None
    return items


# ---- comparing one file -----------------------------------------------------------------------
class Table:
    def __init__(self):
        self.rows = []

    def add(self, path, item, ours, theirs, verdict):
        self.rows.append((os.path.basename(path), item, ours, theirs, verdict))


def clip(text, width=38):
    text = text.replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t")
    return text if len(text) <= width else text[:width - 1] + "…"


def file_header(path):
    with open(path, "rb") as f:
        head = f.read(1024)
        f.seek(max(0, os.path.getsize(path) - 1024))
        tail = f.read()
    version = re.match(rb"%PDF-([^\s%]*)", head)
    startxref = re.findall(rb"startxref\s+(\d+)", tail)
    return (version.group(1).decode("latin-1") if version else ""), (int(startxref[-1]) if startxref else None)


def load_failure_reason(path, message):
    version, startxref = file_header(path)
    if re.match(r"^\d\.\d", version) and (version[0] + version[2:3]) >= "15":
        return "on purpose: PDF %s (only up to 1.4 is read)" % version
    if startxref is not None:
        with open(path, "rb") as f:
            f.seek(startxref)
            if re.match(rb"\d+\s+\d+\s+obj", f.read(32)):
                return "on purpose: cross-reference stream"
    return "no repair of damaged files (%s)" % message.strip()


def compare_file(path, cli, csv_rows, table, stats, tmp):
    rc, structure, err = run([cli, "structure", path])
    if rc != 0:
        return "not loaded", load_failure_reason(path, err.decode("utf-8", "replace"))
    struct = dict(line.split(": ", 1) for line in structure.decode().splitlines() if ": " in line)
    rc, _, err = run([cli, "report", "-o", tmp + "/report.txt", path])
    report = parse_report(open(tmp + "/report.txt", "rb").read()) if rc == 0 else None
    if report is None:
        table.add(path, "report", "exit %d" % rc, "", "SUSPECT: report not readable")
        return "compared", None
    rc, raw_json, err = run(["mutool", "run", tmp + "/raw.js", path], binary=False)
    try:
        raw = json.loads(raw_json.strip().splitlines()[-1])
    except (ValueError, IndexError):
        raw = {"error": "mutool: " + err.decode("utf-8", "replace").strip()[:60]}
    rc, info_text, _ = run(["pdfinfo", "-enc", "UTF-8", "-rawdates", path], binary=False)
    info = parse_pdfinfo(info_text) if rc == 0 else {}
    if rc != 0:
        table.add(path, "pdfinfo", "", "exit %d" % rc, "oracle failed")
    encrypted = report["Encrypted"] == YES
    compare_info(path, report, info, raw, encrypted, table, stats)
    compare_structure(path, report, struct, info, raw, table, stats)
    compare_csv(path, report, csv_rows.get(os.path.basename(path)), table)
    compare_bookmarks(path, cli, raw, encrypted, table, stats, tmp)
    return "compared", None


def judge(path, item, ours, theirs, expected, reasons, table, stats):
    """One value (code page 932 bytes) against the oracle's text: equal as shown, explained by our
    rules (expected: what they give, None when they give nothing to check), or a suspect."""
    stats["titles" if " title " in item else "values"] += 1
    if show(ours) == theirs:
        return
    if expected is None and not reasons:
        table.add(path, item, show(ours), theirs, "SUSPECT")
    elif expected is None:
        table.add(path, item, show(ours), theirs, "on purpose?: " + "; ".join(sorted(reasons)))
    elif ours == expected:
        table.add(path, item, show(ours), theirs,
                  "on purpose: " + ("; ".join(sorted(reasons)) or "the oracle differs, our rules agree"))
    else:
        table.add(path, item, show(ours), theirs, "SUSPECT (our rules give %s)" % clip(show(expected), 30))


def compare_info(path, report, info, raw, encrypted, table, stats):
    if encrypted:
        stats["values"] += 8
        wrong = [n for n in NAMES[:8] if report[n] != ENCRYPTED]
        if wrong:
            table.add(path, ",".join(wrong), "", "", "SUSPECT: encrypted file without 暗号化")
        elif any(info.get(k) for k in PDFINFO_KEYS[:8]):
            table.add(path, "Title..ModDate", "暗号化", clip(info.get("Title", "")), "on purpose: encrypted")
        return
    for name in NAMES[:8]:
        value = (raw.get("info") or {}).get(name)
        theirs_text = info.get(name, "")
        if name in ("CreationDate", "ModDate"):
            theirs = show(format_date(raw_date(theirs_text.encode("latin-1", "replace"))))
            expected, reasons = b"", {"date is not a string"}
            if value and "bytes" in value:
                chars = raw_date(bytes(value["bytes"]))
                expected = format_date(chars)
                reasons = {"date of %d characters shown empty" % len(chars)} if len(chars) < 14 else set()
            if report[name] == b"" and theirs == "" and theirs_text:
                table.add(path, name, "", clip(theirs_text), "on purpose: date of fewer than 14 characters")
            judge(path, name, report[name], theirs, expected, reasons, table, stats)
            continue
        expected, reasons = b"", {"value is not a string: shown empty"}
        if value is None:
            reasons = set()
        elif "bytes" in value:
            expected, reasons = decode_raw(bytes(value["bytes"]), keep=True)
            if report[name] != expected and report[name] == paren_cut(expected):
                expected, reasons = report[name], reasons | {PAREN_REASON}
        if "error" in raw:
            expected, reasons = None, {raw["error"]}
        judge(path, name, report[name], theirs_text, expected, reasons, table, stats)


def paper_from_pdfinfo(path):
    rc, text, _ = run(["pdfinfo", "-f", "1", "-l", "1", "-box", path], binary=False)
    m = re.search(r"Page\s+1 MediaBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)", text)
    if not m:
        return None
    x1, y1, x2, y2 = (round_even(fractions.Fraction(v)) for v in m.groups())
    return b"%d \x83\x7e\x83\x8a x %d \x83\x7e\x83\x8a" % (points_to_mm(abs(x2 - x1)), points_to_mm(abs(y2 - y1)))


def compare_structure(path, report, struct, info, raw, table, stats):
    size = os.path.getsize(path)
    judge(path, "FileSize", report["FileSize"], "{:,} バイト".format(size), None, set(), table, stats)
    yes_no = lambda flag: YES if flag else NO  # noqa: E731
    said = lambda flag: "はい" if flag else "いいえ"  # noqa: E731
    if info:
        judge(path, "Encrypted", report["Encrypted"], said(info.get("Encrypted", "").startswith("yes")), None,
              set(), table, stats)
        version, _ = file_header(path)
        reasons = {"the header's version (catalog /Version %s)" % raw.get("catalogVersion")}
        judge(path, "Version", report["Version"], info.get("PDF version", ""), version.encode(), reasons,
              table, stats)
        if raw.get("pagesHasCount", True):
            judge(path, "Pages", report["Pages"], info.get("Pages", ""), None, set(), table, stats)
        else:
            judge(path, "Pages", report["Pages"], info.get("Pages", ""), b"-1",
                  {"the root page-tree node has no /Count"}, table, stats)
        xrefs = struct.get("XrefPositions", "").split(",")
        _, startxref = file_header(path)
        if xrefs[0] != str(startxref):
            table.add(path, "XrefPositions", xrefs[0], "startxref %s" % startxref, "SUSPECT")
        with open(path, "rb") as f:
            f.seek(173)
            at173 = f.read(4) == b"xref" and "173" in xrefs
        judge(path, "WebOptimized", report["WebOptimized"], said(info.get("Optimized") == "yes"), yes_no(at173),
              {"web-optimized means a cross-reference section at byte 173"}, table, stats)
        judge(path, "Tagged", report["Tagged"], said(info.get("Tagged") == "yes"),
              yes_no(raw.get("structTreeRoot")) if "error" not in raw else None,
              {"Tagged means /StructTreeRoot (pdfinfo: /MarkInfo /Marked)"}, table, stats)
    paper = paper_from_pdfinfo(path)
    if paper is not None and raw.get("mediaBoxMissing"):
        judge(path, "PaperSize", report["PaperSize"], show(paper), "0 ミリ x 0 ミリ".encode("cp932"),
              {"the first page has no media box (pdfinfo assumes Letter)"}, table, stats)
    elif paper is not None:
        reasons = {"MediaBox is an indirect reference"} if raw.get("mediaBoxIndirect") else set()
        judge(path, "PaperSize", report["PaperSize"], show(paper), None if reasons else paper, reasons, table,
              stats)


def compare_csv(path, report, fields, table):
    if fields is None:
        table.add(path, "csv", "no line", "", "SUSPECT: file missing from the CSV file")
        return
    if len(fields) != 16:
        table.add(path, "csv", "%d fields" % len(fields), "16", "SUSPECT")
        return
    paper = re.match(rb"(-?\d+) .* x (-?\d+) ", report["PaperSize"])
    expected = [csv_cut(report[n]) for n in NAMES[:8]] + [
        report["FileSize"].split(b" ")[0], report["Encrypted"], report["Version"],
        paper.group(1) + b"x" + paper.group(2) if paper else b"?", report["Pages"], report["WebOptimized"],
        report["Tagged"]]
    for i, (ours, want) in enumerate(zip(fields, expected)):
        if ours != want:
            table.add(path, "csv:" + (NAMES[i] if i < 15 else "path"), show(ours), show(want),
                      "SUSPECT (the report line's value)")
    if os.path.basename(fields[15].decode("utf-8", "replace")) != os.path.basename(path):
        table.add(path, "csv:path", show(fields[15]), path, "SUSPECT")


def expected_outline(raw):
    """(depth, full title, CSV title, reasons) for each item, as our listing should give them."""
    items = []
    for entry in raw.get("outline", []):
        title = entry["title"]
        if "bytes" in title:
            text, reasons = decode_raw(bytes(title["bytes"]), keep=False)
            if csv_cut(text) != text:
                reasons.add("the CSV line ends at a line break")
            items.append((entry["depth"], text, csv_cut(text), reasons))
        else:
            items.append((entry["depth"], b"", b"", {"/Title is not a string: shown empty"}))
    return items


def compare_bookmarks(path, cli, raw, encrypted, table, stats, tmp):
    rc, _, err = run([cli, "bookmarks", "--csv", "-o", tmp + "/bm.csv", path])
    if encrypted:
        if rc == 0:
            table.add(path, "bookmarks", "listed", "", "SUSPECT: encrypted file listed")
        elif "暗号化されているファイルには対応していません" not in err.decode("utf-8", "replace"):
            table.add(path, "bookmarks", clip(err.decode("utf-8", "replace")), "", "SUSPECT: message")
        elif raw.get("outline"):
            table.add(path, "bookmarks", "refused", "%d items" % len(raw["outline"]),
                      "on purpose: encrypted files are not listed")
        return
    if rc != 0:
        table.add(path, "bookmarks", clip(err.decode("utf-8", "replace")), "", "SUSPECT: listing failed")
        return
    ours = []
    for line in open(tmp + "/bm.csv", "rb").read().split(b"\r\n")[:-1]:
        depth = len(line) - len(line.lstrip(b","))
        fields = parse_csv_line(line[depth:]) if line[depth:] else [b""]
        ours.append((depth, fields[0] if fields else None))
    if "error" in raw:
        table.add(path, "bookmarks", "%d items" % len(ours), "", "not checked: " + raw["error"])
        return
    expected = expected_outline(raw)
    if len(expected) == len(ours):
        for i, ((_, got), (depth, text, cut, reasons)) in enumerate(zip(ours, expected)):
            if got != cut and got == csv_cut(paren_cut(text)):
                expected[i] = (depth, paren_cut(text), got, reasons | {PAREN_REASON})
    if len(expected) == len(ours):
        check_indented(path, cli, expected, table, tmp)
    stats["bookmarks"] += len(ours)
    if raw.get("outlinesDirect") and not ours:
        table.add(path, "bookmarks", "0 items", "a direct /Outlines dictionary",
                  "on purpose: the outline root is not an object of its own, nothing is listed")
        return
    with open(path, "rb") as f:
        comment_title = re.search(rb"%[^\r\n]*/Title", f.read()) is not None
    count_verdict = ("on purpose?: a comment holds /Title (outline objects are scanned without skipping "
                     "comments)" if comment_title else "SUSPECT: count differs")
    # The outline root's own title is listed by us and by neither oracle.
    if expected and expected[0][0] == -1:
        table.add(path, "bookmark root", show(ours[0][1] or b""), "(not listed)",
                  "on purpose: the outline root's title is listed")
        expected, ours = expected[1:], ours[1:]
    listed = [(d, t) for d, _, t, _ in expected]
    if len(ours) != len(listed) or any(o[0] != e[0] for o, e in zip(ours, listed)):
        table.add(path, "bookmarks", "%d items" % len(ours), "%d items (raw walk)" % len(listed),
                  count_verdict if len(ours) != len(listed) else "SUSPECT: depths differ")
    else:
        for i, ((_, got), (_, want)) in enumerate(zip(ours, listed)):
            if want is not None and got != want:
                table.add(path, "bookmark %d" % (i + 1), show(got), show(want), "SUSPECT (our rules)")
    for oracle, items in (("mutool", mutool_outline(path)), ("pdftk", pdftk_outline(path))):
        if items is None:
            table.add(path, oracle, "", "failed", "oracle failed")
            continue
        if len(items) != len(ours):
            table.add(path, oracle, "%d items" % len(ours), "%d items" % len(items), count_verdict)
            continue
        for i, ((depth, got), (their_depth, their_title), exp) in enumerate(zip(ours, items, expected)):
            if depth != their_depth:
                table.add(path, "%s depth %d" % (oracle, i + 1), str(depth), str(their_depth), "SUSPECT")
            else:
                judge(path, "%s title %d" % (oracle, i + 1), got, their_title, exp[2], exp[3], table, stats)


def check_indented(path, cli, expected, table, tmp):
    """The indented listing holds the same items, four spaces per level, titles unabridged."""
    rc, _, _ = run([cli, "bookmarks", "-o", tmp + "/bm.txt", path])
    if rc != 0:
        return
    want = b"".join(b"    " * max(d, 0) + title + b"\r\n" for d, title, _, _ in expected)
    got = open(tmp + "/bm.txt", "rb").read()
    if got != want:
        table.add(path, "bookmarks (indented)", "%d bytes" % len(got), "%d bytes" % len(want),
                  "SUSPECT: indented listing differs")
    rc, out, _ = run([cli, "bookmarks", path])
    if rc == 0 and out.decode("utf-8", "replace") != show(got).replace("\r\n", "\n"):
        table.add(path, "bookmarks (UTF-8)", "", "", "SUSPECT: terminal listing differs from the saved one")


def mutool_outline(path):
    rc, text, _ = run(["mutool", "show", path, "outline"], binary=False)
    return parse_mutool_outline(text) if rc == 0 else None


def pdftk_outline(path):
    rc, text, _ = run(["pdftk", path, "dump_data_utf8"], binary=False)
    return parse_pdftk(text) if rc == 0 else None


def csv_lines(cli, folder, out):
    rc, _, err = run([cli, "csv", "--no-subfolders", folder, out])
    rows = {}
    if rc != 0:
        print("csv run failed for %s: %s" % (folder, err.decode("utf-8", "replace")))
        return rows
    for line in open(out, "rb").read().split(b"\r\n")[:-1]:
        fields = parse_csv_line(line)
        if fields:
            rows[os.path.basename(fields[-1].decode("utf-8", "replace"))] = fields
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    tmp = os.path.join(args.work, "compare")
    os.makedirs(tmp, exist_ok=True)
    with open(tmp + "/raw.js", "w") as f:
        f.write(RAW_JS)
    table, stats = Table(), collections.Counter()
    not_loaded = collections.Counter()
    for n, folder in enumerate(args.folders):
        rows = csv_lines(args.cli, folder, "%s/batch%d.csv" % (tmp, n))
        names = sorted(f for f in os.listdir(folder) if f.lower().endswith(".pdf"))
        for name in names:
            path = os.path.join(folder, name)
            state, reason = compare_file(path, args.cli, rows, table, stats, tmp)
            stats[state] += 1
            if state == "not loaded":
                not_loaded[(folder, reason)] += 1
                if n == 0:  # the files written here must all load
                    table.add(path, "load", "failed", "", reason if reason.startswith("on purpose")
                              else "SUSPECT: " + reason)
            print("\r%s: %d/%d" % (os.path.basename(folder), names.index(name) + 1, len(names)), end="",
                  file=sys.stderr, flush=True)
        print(file=sys.stderr)
    print_table(table, stats, not_loaded)
    return 1 if any(row[4].startswith("SUSPECT") for row in table.rows) else 0


def print_table(table, stats, not_loaded):
    print("\n%-44s %-20s %-38s %-38s %s" % ("file", "item", "folioscope", "oracle", "verdict"))
    for path, item, ours, theirs, verdict in table.rows:
        print("%-44s %-20s %-38s %-38s %s" % (clip(path, 44), clip(item, 20), clip(ours), clip(theirs), verdict))
    print("\nfiles compared: %d, values compared: %d, bookmark titles compared: %d"
          % (stats["compared"], stats["values"], stats["titles"]))
    print("mismatches by verdict:")
    for verdict, count in collections.Counter(re.sub(r" \(our rules give.*", "", r[4])
                                              for r in table.rows).most_common():
        print("  %5d  %s" % (count, verdict))
    if not_loaded:
        print("files not loaded by the analyzer (not compared):")
        for (folder, reason), count in sorted(not_loaded.items(), key=lambda kv: -kv[1]):
            print("  %5d  %s: %s" % (count, os.path.basename(folder.rstrip("/")), reason))


if __name__ == "__main__":
    sys.exit(main())
