#!/usr/bin/env python3
"""Writes the seed corpora of the decoder fuzz targets: fuzz/seeds/stream_data/ (a stream
dictionary, then its data) and fuzz/seeds/decrypt/ (an /Encrypt dictionary, 16 bytes of the
first /ID, then an object stream's data, taken from the encrypted fixtures of tests/fixtures/).
Usage: tools/make_decoder_seeds.py (from anywhere)."""
import pathlib
import re
import zlib

root = pathlib.Path(__file__).resolve().parent.parent


def png_rows(data, columns, tags):
    """Rows of `columns` bytes, each behind a tag byte taken in turn from `tags` (the bytes are
    written as they are: any bytes are valid differences)."""
    out = b""
    for i in range(0, len(data), columns):
        out += bytes([tags[(i // columns) % len(tags)]]) + data[i:i + columns]
    return out


def stream_seeds():
    xref_rows = bytes([1, 0, 0x10, 0, 1, 0, 0x40, 0, 2, 0, 5, 0, 2, 0, 5, 1])
    flate = b"<< /Filter /FlateDecode >>"
    return {
        "flate": flate + zlib.compress(b"1 0 2 12 << /Type /Catalog >> << /Count 0 >>"),
        "flate_trailing_eol": flate + zlib.compress(b"abc") + b"\r\n",
        "png_up_xref": b"<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >> >>"
                       + zlib.compress(png_rows(xref_rows, 4, [2])),
        "png_every_tag_three_colors": b"<< /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns 2 >> >>"
                                      + zlib.compress(png_rows(bytes(range(60)), 6, [0, 1, 2, 3, 4])),
        "png_16_bits": b"<< /Filter [/FlateDecode] /DecodeParms [<< /Predictor 10 /BitsPerComponent 16 /Columns 3 >>] >>"
                       + zlib.compress(png_rows(bytes(range(36)), 6, [1, 4])),
        "png_1_bit": b"<< /Filter /FlateDecode /DecodeParms << /Predictor 11 /BitsPerComponent 1 /Columns 10 >> >>"
                     + zlib.compress(png_rows(bytes(range(8)), 2, [3])),
        "tiff_8_bits": b"<< /Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 /Columns 2 >> >>"
                       + zlib.compress(bytes(range(24))),
        "tiff_4_bits": b"<< /Filter /FlateDecode /DecodeParms << /Predictor 2 /BitsPerComponent 4 /Columns 4 >> >>"
                       + zlib.compress(bytes(range(8))),
        "two_flates": b"<< /Filter [/FlateDecode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 4 >>] >>"
                      + zlib.compress(zlib.compress(png_rows(xref_rows, 4, [2]))),
        "no_filter": b"<< /Length 5 >>plain",
        "other_filter": b"<< /Filter /LZWDecode >>\x80\x0b\x60\x50",
        "truncated": flate + zlib.compress(b"abcdefghijklmnopqrstuvwxyz" * 4)[:-9],
        "beyond_limit": flate + zlib.compress(bytes(2 << 20), 9),
        "row_longer_than_data": b"<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 6 >> >>"
                                + zlib.compress(png_rows(xref_rows, 4, [2])),
    }


def decrypt_seeds():
    seeds = {}
    for pdf in sorted((root / "tests" / "fixtures").glob("encrypted-*.pdf")):
        data = pdf.read_bytes()
        encrypt = re.search(rb"\d+ 0 obj\n(<< /CF .*?/Filter /Standard.*?>>)\nendobj", data, re.S)
        if encrypt is None:
            encrypt = re.search(rb"\d+ 0 obj\n(<<[^\n]*/Filter /Standard[^\n]*>>)\nendobj", data)
        first_id = bytes.fromhex(re.search(rb"/ID \[<([0-9a-f]+)>", data).group(1).decode())
        stream = re.search(rb"/Type /ObjStm /Length (\d+)[^\n]*\nstream\n", data)
        payload = data[stream.end():stream.end() + int(stream.group(1))]
        seeds[pdf.stem] = encrypt.group(1) + first_id + payload
    return seeds


for name, seeds in (("stream_data", stream_seeds()), ("decrypt", decrypt_seeds())):
    folder = root / "fuzz" / "seeds" / name
    folder.mkdir(parents=True, exist_ok=True)
    for seed, data in seeds.items():
        (folder / seed).write_bytes(data)
    print(f"{folder}: {len(seeds)} seeds")
