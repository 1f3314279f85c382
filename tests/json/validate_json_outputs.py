#!/usr/bin/env python3
"""The JSON documents the test suites captured, validated against doc/json-schema.json.

Usage: validate_json_outputs.py SCHEMA FOLDER     every *.json (one document) and *.jsonl
                                                  (one per line) file of FOLDER
       validate_json_outputs.py SCHEMA --self-test
                                                  the schema rejects what the program never
                                                  writes

Prints each document that does not validate and the counts; exits 1 on any failure, 77
(skipped) when FOLDER holds no document.
"""

import copy
import json
import os
import sys

import jsonschema


def load_validator(path):
    with open(path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def documents(folder):
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        # Strict UTF-8: the program's JSON is always valid UTF-8.
        text = data.decode("utf-8")
        if name.endswith(".jsonl"):
            for number, line in enumerate(text.split("\n")[:-1], 1):
                yield f"{name}:{number}", json.loads(line)
        elif name.endswith(".json"):
            yield name, json.loads(text)


def validate(validator, folder):
    count = failed = 0
    for where, document in documents(folder):
        count += 1
        errors = list(validator.iter_errors(document))
        if errors:
            failed += 1
            # oneOf gives one error; its context names the faults against each kind.
            details = [e.message for e in errors]
            for e in errors:
                details += [c.message for c in e.context]
            print(f"{where}: {document!r}\n  " + "\n  ".join(details[:8]))
    print(f"{count} documents, {failed} do not validate")
    if count == 0:
        return 77
    return 1 if failed else 0


SAMPLES = {
    "structure": {
        "schemaVersion": 1, "version": "1.4", "objectCount": 9, "rootId": 1, "infoId": None,
        "metadataId": None, "firstPagesId": 2, "firstPageId": 3, "outlinesId": None,
        "pageCount": 1, "mediaBox": [0, 0, 595, 842], "encrypted": False, "broken": False,
        "webOptimized": False, "tagged": False, "xrefPositions": [1234],
    },
    "report": {
        "schemaVersion": 1, "file": "a.pdf", "title": "T", "subject": None, "author": None,
        "keywords": None, "creator": None, "producer": None,
        "creationDate": "D:20240401093000+09'00'", "creationDateIso": "2024-04-01T09:30:00+09:00",
        "modDate": None, "modDateIso": None, "trapped": None, "fileSize": 758,
        "encrypted": False, "version": "1.3",
        "paperSize": {"widthMm": 210, "heightMm": 297, "widthPt": 595, "heightPt": 842},
        "pageCount": 1, "webOptimized": False, "tagged": False,
    },
    "bookmarks": {
        "schemaVersion": 1, "file": "a.pdf",
        "bookmarks": [{"title": "1", "children": [{"title": "1.1", "children": []}]}],
    },
    "error": {"schemaVersion": 1, "file": "a.pdf", "error": "message"},
}


def self_test(validator):
    """Each sample validates; each change the program never makes is rejected."""
    faults = []
    for kind, sample in SAMPLES.items():
        if not validator.is_valid(sample):
            faults.append(f"{kind}: the sample does not validate")

    def rejected(description, kind, change):
        document = copy.deepcopy(SAMPLES[kind])
        change(document)
        if validator.is_valid(document):
            faults.append(f"{kind}: accepted {description}")

    for kind in SAMPLES:
        for key in SAMPLES[kind]:
            rejected(f"without {key}", kind, lambda d, key=key: d.pop(key))
        rejected("an unknown key", kind, lambda d: d.update(unknown=1))
        rejected("schemaVersion 2", kind, lambda d: d.update(schemaVersion=2))
    rejected("a text title that is a number", "report", lambda d: d.update(title=1))
    rejected("a pageCount that is null", "report", lambda d: d.update(pageCount=None))
    rejected("a date that is not ISO 8601", "report",
             lambda d: d.update(creationDateIso="2024.04.01 09:30:00"))
    rejected("a paper size without heightPt", "report", lambda d: d["paperSize"].pop("heightPt"))
    rejected("a media box of three numbers", "structure", lambda d: d.update(mediaBox=[0, 0, 1]))
    rejected("an object number below 0", "structure", lambda d: d.update(rootId=-1))
    rejected("a bookmark without children", "bookmarks",
             lambda d: d["bookmarks"][0]["children"][0].pop("children"))
    rejected("an empty message", "error", lambda d: d.update(error=""))
    modern = copy.deepcopy(SAMPLES["report"])
    modern["sources"] = {"title": "xmp"}
    modern["xmp"] = {"title": "T", "subject": None, "author": None, "keywords": None,
                     "creator": None, "producer": None, "creationDate": None, "modDate": None,
                     "pdfaPart": 2, "pdfaConformance": "B", "pdfuaPart": None}
    if not validator.is_valid(modern):
        faults.append("report: the modern reading's sources and xmp do not validate")
    for description, change in (
            ("a source other than info and xmp", lambda d: d["sources"].update(title="file")),
            ("a source of an unknown value", lambda d: d["sources"].update(pages="xmp")),
            ("xmp without pdfuaPart", lambda d: d["xmp"].pop("pdfuaPart")),
            ("a pdfaPart that is a text", lambda d: d["xmp"].update(pdfaPart="2"))):
        document = copy.deepcopy(modern)
        change(document)
        if validator.is_valid(document):
            faults.append(f"report: accepted {description}")
    for fault in faults:
        print(fault)
    print(f"self-test: {len(faults)} faults")
    return 1 if faults else 0


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    validator = load_validator(sys.argv[1])
    if sys.argv[2] == "--self-test":
        return self_test(validator)
    return validate(validator, sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
