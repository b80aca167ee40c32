#!/usr/bin/env python3
"""Draws the GUI skin and dialog icons of data/core/gui/ as small RGBA PNGs.

Run from the repository root: python3 scripts/gui_skin.py [folder]
Each image is laid out as the widget that draws it reads it (halves, quarters
or stacked cells); the shapes are plain so that they stay easy to redraw.
"""

import math
import os
import struct
import sys
import zlib


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, fill, edge, radius=2):
        """A rounded box with a one-texel edge, corners cut by the radius."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = max(x0 + radius - x, 0, x - (x1 - 1 - radius))
                dy = max(y0 + radius - y, 0, y - (y1 - 1 - radius))
                d = math.hypot(dx, dy)
                if d > radius + 0.5:
                    continue
                on_edge = x in (x0, x1 - 1) or y in (y0, y1 - 1) or d > radius - 0.5
                self.set(x, y, edge if on_edge else fill)

    def gradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(y0, y1):
            t = (y - y0) / max(y1 - y0 - 1, 1)
            c = tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
            for x in range(x0, x1):
                self.set(x, y, c)

    def polygon(self, pts, c, ox=0, oy=0):
        """Fills a polygon by the even-odd rule at texel centres."""
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5 - ox, y + 0.5 - oy
                inside = False
                n = len(pts)
                for i in range(n):
                    ax, ay = pts[i]
                    bx, by = pts[(i + 1) % n]
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.set(x, y, c)

    def save(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


WHITE = (255, 255, 255, 255)
FILL = (255, 255, 255, 200)
EDGE = (255, 255, 255, 255)
DARK = (40, 44, 52, 220)
SHADE = (190, 196, 210, 255)
BLACK = (0, 0, 0, 255)


def box(w, h, fill=FILL, edge=EDGE, radius=2):
    c = Canvas(w, h)
    c.frame(0, 0, w, h, fill, edge, radius)
    return c


def halves_v(w, h, top, bottom):
    """Upper half one state, lower half the other."""
    c = Canvas(w, h)
    c.frame(0, 0, w, h // 2, *top)
    c.frame(0, h // 2, w, h, *bottom)
    return c


def button():
    """Quarters: the button up (top) and down (bottom), each in its base look
    (left) and the highlight drawn over it on hover or focus (right). The
    fills stay dark in every quarter, so that the GUI's pale default text
    reads on all of them, also in the dimmer colour of a disabled button."""
    c = Canvas(32, 32)
    c.frame(0, 0, 16, 16, (44, 52, 68, 235), (150, 162, 190, 255), 3)
    c.frame(16, 0, 32, 16, (70, 92, 132, 255), (190, 205, 235, 255), 3)
    c.frame(0, 16, 16, 32, (26, 30, 40, 240), (120, 130, 150, 255), 3)
    c.frame(16, 16, 32, 32, (52, 70, 104, 255), (170, 185, 215, 255), 3)
    return c


def mouse():
    c = Canvas(128, 128)
    cell = 32

    def at(col, row, pts, color=WHITE):
        c.polygon(pts, BLACK, col * cell, row * cell)
        inner = [(16 + (x - 16) * 0.75, 16 + (y - 16) * 0.75) for x, y in pts]
        c.polygon(inner, color, col * cell, row * cell)

    arrow = [(16, 16), (16, 31), (20, 27), (23, 32), (25, 31), (22, 26), (28, 26)]
    # the hot spot is the cell centre: the arrow's tip sits there
    c.polygon(arrow, BLACK, 0, 0)
    c.polygon([(17, 18), (17, 28.5), (20.3, 25.3), (23.3, 30.5), (23.8, 30.2), (21, 25), (25.5, 25)], WHITE, 0, 0)
    # not allowed: a ring with a bar
    for y in range(cell):
        for x in range(cell):
            d = math.hypot(x + 0.5 - 16, y + 0.5 - 16)
            if 6 <= d <= 10 or (d < 10 and abs((x - 16) + (y - 16)) < 2):
                c.set(32 + x, y, (220, 40, 40, 255))
    # drag and drop: the arrow with a box
    c.polygon(arrow, BLACK, 64, 0)
    c.rect(64 + 20, 20, 64 + 30, 30, BLACK)
    c.rect(64 + 21, 21, 64 + 29, 29, WHITE)
    at(0, 1, [(4, 16), (10, 10), (10, 14), (22, 14), (22, 10), (28, 16), (22, 22), (22, 18), (10, 18), (10, 22)])
    at(1, 1, [(16, 4), (22, 10), (18, 10), (18, 22), (22, 22), (16, 28), (10, 22), (14, 22), (14, 10), (10, 10)])
    at(2, 1, [(26, 6), (26, 14), (23, 11), (11, 23), (14, 26), (6, 26), (6, 18), (9, 21), (21, 9), (18, 6)])
    at(3, 1, [(6, 6), (14, 6), (11, 9), (23, 21), (26, 18), (26, 26), (18, 26), (21, 23), (9, 11), (6, 14)])
    at(0, 2, [(16, 3), (21, 8), (18, 8), (18, 14), (24, 14), (24, 11), (29, 16), (24, 21), (24, 18), (18, 18),
              (18, 24), (21, 24), (16, 29), (11, 24), (14, 24), (14, 18), (8, 18), (8, 21), (3, 16), (8, 11),
              (8, 14), (14, 14), (14, 8), (11, 8)])
    # rotate: an arc with a head
    for y in range(cell):
        for x in range(cell):
            d = math.hypot(x + 0.5 - 16, y + 0.5 - 16)
            a = math.atan2(y + 0.5 - 16, x + 0.5 - 16)
            if 8 <= d <= 11 and a > -2.5:
                c.set(32 + x, 64 + y, BLACK if d < 8.8 or d > 10.2 else WHITE)
    c.polygon([(4, 10), (12, 10), (8, 16)], BLACK, 32, 64)
    at(2, 2, [(6, 6), (16, 6), (16, 9), (9, 9), (9, 16), (6, 16)])
    c.rect(64 + 14, 64 + 14, 64 + 27, 64 + 27, BLACK)
    c.rect(64 + 16, 64 + 16, 64 + 25, 64 + 25, WHITE)
    return c


def icon(draw):
    c = Canvas(16, 16)
    draw(c)
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/core/gui"
    os.makedirs(out, exist_ok=True)
    images = {}
    images["gui_mouse.png"] = mouse()
    bg = Canvas(32, 32)
    bg.gradient(0, 0, 32, 32, (70, 78, 92, 230), (40, 44, 52, 230))
    images["gui_background.png"] = bg
    sel = Canvas(32, 16)
    sel.gradient(0, 0, 16, 16, (255, 255, 255, 120), (255, 255, 255, 60))
    sel.gradient(16, 0, 32, 16, (255, 255, 255, 200), (255, 255, 255, 120))
    images["gui_selection.png"] = sel
    images["gui_tooltip.png"] = box(16, 16, (255, 250, 210, 255), (120, 110, 80, 255), 3)
    # the bar's thickness is the height (vertical box) or width (horizontal box)
    images["gui_vpaned.png"] = box(16, 8, SHADE, EDGE, 1)
    images["gui_hpaned.png"] = box(8, 16, SHADE, EDGE, 1)
    images["gui_border.png"] = box(8, 8, (255, 255, 255, 40), EDGE, 2)
    images["gui_tabbox.png"] = halves_v(32, 32, (FILL, EDGE, 3), ((255, 255, 255, 120), EDGE, 3))
    window = box(32, 32, (60, 66, 80, 235), EDGE, 4)
    window.gradient(2, 2, 30, 12, (120, 130, 160, 255), (80, 88, 110, 255))
    images["gui_window.png"] = window
    images["gui_button.png"] = button()
    check = Canvas(32, 32)
    check.frame(0, 0, 16, 16, FILL, EDGE, 1)
    check.frame(16, 0, 32, 16, FILL, EDGE, 7)
    check.frame(0, 16, 16, 32, FILL, EDGE, 1)
    check.rect(4, 20, 12, 28, BLACK)
    check.frame(16, 16, 32, 32, FILL, EDGE, 7)
    check.frame(20, 20, 28, 28, BLACK, BLACK, 3)
    images["gui_checkbox.png"] = check
    combo = Canvas(16, 32)
    combo.polygon([(3, 5), (13, 5), (8, 11)], WHITE)
    combo.polygon([(3, 21), (13, 21), (8, 27)], SHADE)
    images["gui_combobox.png"] = combo
    tree = Canvas(32, 32)
    tree.frame(3, 3, 13, 13, FILL, EDGE, 1)
    tree.rect(5, 7, 11, 9, BLACK)
    tree.frame(3, 19, 13, 29, FILL, EDGE, 1)
    tree.rect(5, 23, 11, 25, BLACK)
    tree.rect(7, 21, 9, 27, BLACK)
    tree.rect(23, 0, 25, 16, SHADE)
    tree.rect(23, 16, 25, 24, SHADE)
    tree.rect(23, 23, 32, 25, SHADE)
    images["gui_treebox.png"] = tree
    vsp = Canvas(8, 16)
    vsp.rect(3, 0, 5, 16, SHADE)
    images["gui_vspacer.png"] = vsp
    hsp = Canvas(16, 8)
    hsp.rect(0, 3, 16, 5, SHADE)
    images["gui_hspacer.png"] = hsp
    images["gui_vslider.png"] = halves_v(16, 32, (FILL, EDGE, 3), (SHADE, EDGE, 3))
    hsl = Canvas(32, 16)
    hsl.frame(0, 0, 16, 16, FILL, EDGE, 3)
    hsl.frame(16, 0, 32, 16, SHADE, EDGE, 3)
    images["gui_hslider.png"] = hsl
    # scroll bars: a bar is a quarter of the image thick; the first quarter
    # holds the track, the second the knob, each with 2-texel caps, a
    # stretched texel and the grip at 0.25..0.375 along the bar
    hsc = Canvas(64, 64)
    vsc = Canvas(64, 64)
    for row, fill in ((0, (255, 255, 255, 80)), (1, FILL)):
        y0 = row * 16
        hsc.frame(0, y0, 4, y0 + 16, fill, EDGE, 1)
        hsc.rect(16, y0, 24, y0 + 16, fill)
        for x in (18, 20, 22):
            hsc.rect(x, y0 + 4, x + 1, y0 + 12, EDGE)
        vsc.frame(y0, 0, y0 + 16, 4, fill, EDGE, 1)
        vsc.rect(y0, 16, y0 + 16, 24, fill)
        for y in (18, 20, 22):
            vsc.rect(y0 + 4, y, y0 + 12, y + 1, EDGE)
    images["gui_vscroll.png"] = vsc
    images["gui_hscroll.png"] = hsc
    spin = Canvas(16, 32)
    spin.frame(0, 0, 16, 16, FILL, EDGE, 2)
    spin.polygon([(4, 10), (12, 10), (8, 5)], BLACK)
    spin.frame(0, 16, 16, 32, FILL, EDGE, 2)
    spin.polygon([(4, 22), (12, 22), (8, 27)], BLACK)
    images["gui_spinbox.png"] = spin
    # the editor's halves are stretched across the whole field, so an edge
    # column would widen into a band over the text and the caret: edges run
    # along the length only (the edit line's border frames its ends)
    ed = Canvas(32, 32)
    for x0, fill in ((0, (255, 255, 255, 60)), (16, (255, 255, 255, 110))):
        ed.rect(x0, 0, x0 + 16, 32, fill)
        ed.rect(x0, 0, x0 + 16, 1, EDGE)
        ed.rect(x0, 31, x0 + 16, 32, EDGE)
    images["gui_editor.png"] = ed
    white = Canvas(4, 4)
    white.rect(0, 0, 4, 4, WHITE)
    images["gui_white.png"] = white

    green = (60, 190, 80, 255)
    red = (210, 60, 60, 255)
    images["dialog_ok.png"] = icon(lambda c: c.polygon([(2, 8), (5, 5), (7, 8), (12, 2), (14, 5), (7, 13)], green))
    images["dialog_cancel.png"] = icon(lambda c: (c.polygon([(2, 4), (4, 2), (14, 12), (12, 14)], red),
                                                  c.polygon([(12, 2), (14, 4), (4, 14), (2, 12)], red)))
    images["dialog_file_path.png"] = icon(lambda c: c.polygon([(2, 8), (8, 2), (8, 5), (14, 5), (14, 11), (8, 11), (8, 14)], WHITE))
    images["dialog_file_add.png"] = icon(lambda c: (c.rect(7, 2, 9, 14, green), c.rect(2, 7, 14, 9, green)))
    images["dialog_file_remove.png"] = icon(lambda c: c.rect(2, 7, 14, 9, red))
    files = Canvas(16, 32)
    files.rect(1, 3, 7, 5, (230, 190, 90, 255))
    files.rect(1, 5, 15, 14, (230, 190, 90, 255))
    files.polygon([(3, 17), (10, 17), (13, 20), (13, 31), (3, 31)], WHITE)
    images["dialog_file_list.png"] = files
    for name, color in (("r", (255, 0, 0, 255)), ("g", (0, 255, 0, 255)), ("b", (0, 0, 255, 255)), ("a", (255, 255, 255, 255))):
        c = Canvas(16, 16)
        if name == "a":
            for y in range(16):
                for x in range(16):
                    c.set(x, y, WHITE if (x // 4 + y // 4) % 2 else (128, 128, 128, 255))
        else:
            c.frame(1, 1, 15, 15, color, EDGE, 3)
        images["dialog_image_%s.png" % name] = c

    for name, canvas in images.items():
        canvas.save(os.path.join(out, name))


if __name__ == "__main__":
    main()
