#!/usr/bin/env python3
"""Writes the small TrueType seeds of fuzz_gui_ttf: a handful of outlines,
a format-4 character map and the tables a face needs, a few hundred bytes.

Run from this folder: python3 make_tiny_ttf.py
"""

import struct


def glyph(points):
    """One closed contour of on-curve points, coordinates as int16 deltas."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    data = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    data += struct.pack(">H", len(points) - 1) + struct.pack(">H", 0)
    data += bytes([0x01] * len(points))
    px = py = 0
    for x, _ in points:
        data += struct.pack(">h", x - px)
        px = x
    for _, y in points:
        data += struct.pack(">h", y - py)
        py = y
    if len(data) % 2:
        data += b"\0"
    return data


def cmap(segments):
    """segments: (start, end, first glyph); the closing 0xFFFF one is added."""
    segs = segments + [(0xFFFF, 0xFFFF, 0)]
    n = len(segs)
    search = 2 * (1 << (n.bit_length() - 1))
    ends = b"".join(struct.pack(">H", e) for _, e, _ in segs)
    starts = b"".join(struct.pack(">H", s) for s, _, _ in segs)
    deltas = b"".join(struct.pack(">H", ((g - s) if s != 0xFFFF else 1) & 0xFFFF) for s, _, g in segs)
    offsets = b"\0\0" * n
    body = struct.pack(">HHH", n * 2, search, (search.bit_length() - 2)) + struct.pack(">H", n * 2 - search)
    body += ends + b"\0\0" + starts + deltas + offsets
    sub = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def font(glyphs, segments, advance=600, em=1000):
    glyf = b""
    loca = []
    for g in glyphs:
        loca.append(len(glyf) // 2)
        glyf += g
    loca.append(len(glyf) // 2)
    n = len(glyphs)
    tables = {
        b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, em,
                             0, 0, 0, -200, advance, 800, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, advance, 0, 0, advance,
                             1, 0, 0, 0, 0, 0, 0, 0, n),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, 16, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": b"".join(struct.pack(">Hh", advance - 100 * (i % 3), 0) for i in range(n)),
        b"loca": b"".join(struct.pack(">H", o) for o in loca),
        b"glyf": glyf,
        b"cmap": cmap(segments),
        b"post": struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    tags = sorted(tables)
    count = len(tags)
    search = 16 * (1 << (count.bit_length() - 1))
    out = struct.pack(">IHHHH", 0x00010000, count, search, count.bit_length() - 1, count * 16 - search)
    offset = 12 + 16 * count
    records = b""
    body = b""
    for tag in tags:
        data = tables[tag]
        padded = data + b"\0" * (-len(data) % 4)
        checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        records += tag + struct.pack(">III", checksum, offset + len(body), len(data))
        body += padded
    return out + records + body


square = glyph([(50, 0), (50, 700), (450, 700), (450, 0)])
triangle = glyph([(0, 0), (250, 700), (500, 0)])
bar = glyph([(200, -150), (200, 750), (300, 750), (300, -150)])
wide = glyph([(0, 0), (0, 300), (4000, 300), (4000, 0)])
# at 16 units to the em: 1000 pixels a side per pixel of size
giant = glyph([(-8000, -8000), (-8000, 8000), (8000, 8000), (8000, -8000)])

with open("corpus/fuzz_gui_ttf/tiny.ttf", "wb") as f:
    f.write(font([b"", square, triangle, bar], [(0x30, 0x39, 1), (0x41, 0x5A, 2), (0x7C, 0x7C, 3)]))
with open("corpus/fuzz_gui_ttf/wide.ttf", "wb") as f:
    f.write(font([b"", wide, square], [(0x20, 0x20, 1), (0x61, 0x7A, 2), (0xE9, 0xE9, 1)], 4100))
with open("corpus/fuzz_gui_ttf/giant.ttf", "wb") as f:
    f.write(font([b"", square, giant], [(0x41, 0x5A, 1), (0x61, 0x7A, 2)], 300, 16))
