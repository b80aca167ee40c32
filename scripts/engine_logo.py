#!/usr/bin/env python3
# Draws the engine's 512 x 64 logo, a "Velmora" wordmark in the bottom-left
# of a clear picture, and writes it as the compiled-in resource.
#
#   python3 scripts/engine_logo.py engine/engine/EngineLogo.cpp [preview.png]
#
# The letters are strokes (lines and circle arcs) measured by distance, so
# their edges are smooth without a font; a soft shadow keeps them readable
# on bright scenes.

import base64, math, struct, sys, zlib

WIDTH, HEIGHT = 512, 64
CAP, TOP, BASE = 14, 26, 50       # cap height, x-height and baseline rows
RADIUS = 12                       # the round letters' bowls
HALF = 2.75                       # half the stroke width
GAP = 10                          # space between letters

def seg(x0, y0, x1, y1):
	return ("seg", x0, y0, x1, y1)

def arc(cx, cy, r, a0, a1):
	# angles in degrees, counter-clockwise from the right, y up
	return ("arc", cx, cy, r, a0, a1)

def glyphs():
	cy = BASE - RADIUS
	letters = [
		(30, [seg(0, CAP, 15, BASE), seg(15, BASE, 30, CAP)]),
		(24, [seg(0, cy, 24, cy), arc(12, cy, RADIUS, 0, 320)]),
		(0, [seg(0, CAP - 2, 0, BASE)]),
		(36, [seg(0, TOP, 0, BASE), arc(9, TOP + 9, 9, 0, 180), seg(18, TOP + 9, 18, BASE),
			arc(27, TOP + 9, 9, 0, 180), seg(36, TOP + 9, 36, BASE)]),
		(24, [arc(12, cy, RADIUS, 0, 360)]),
		(15, [seg(0, TOP, 0, BASE), arc(11, cy, 11, 70, 180)]),
		(24, [arc(12, cy, RADIUS, 0, 360), seg(24, TOP, 24, BASE)]),
	]
	ret, x = [], 14
	for advance, strokes in letters:
		for s in strokes:
			if s[0] == "seg": ret.append(("seg", s[1] + x, s[2], s[3] + x, s[4]))
			else: ret.append(("arc", s[1] + x, s[2], s[3], s[4], s[5]))
		x += advance + GAP
	# a short accent bar after the word
	ret.append(("bar", x + 2, BASE - 3, x + 22, BASE))
	return ret

def distance(s, px, py):
	if s[0] == "seg":
		_, x0, y0, x1, y1 = s
		dx, dy = x1 - x0, y1 - y0
		t = ((px - x0) * dx + (py - y0) * dy) / float(dx * dx + dy * dy)
		t = max(0.0, min(1.0, t))
		return math.hypot(px - x0 - t * dx, py - y0 - t * dy)
	_, cx, cy, r, a0, a1 = s
	a = math.degrees(math.atan2(cy - py, px - cx)) % 360.0
	if a1 - a0 >= 360 or a0 <= a <= a1:
		return abs(math.hypot(px - cx, py - cy) - r)
	ends = [(cx + r * math.cos(math.radians(e)), cy - r * math.sin(math.radians(e))) for e in (a0, a1)]
	return min(math.hypot(px - ex, py - ey) for ex, ey in ends)

def coverage(strokes, bars, px, py, grow):
	d = min(distance(s, px, py) for s in strokes)
	a = max(0.0, min(1.0, HALF + grow - d + 0.5))
	for _, x0, y0, x1, y1 in bars:
		# the bar's own edges, a pixel wide
		cx = max(0.0, min(1.0, min(px - x0, x1 - px) + 0.5 + grow))
		cy = max(0.0, min(1.0, min(py - y0, y1 - py) + 0.5 + grow))
		a = max(a, cx * cy)
	return a

def draw():
	items = glyphs()
	strokes = [s for s in items if s[0] != "bar"]
	bars = [s for s in items if s[0] == "bar"]
	text, accent, shadow = (240, 242, 245), (96, 164, 224), (0, 0, 0)
	rows = []
	for y in range(HEIGHT):
		row = []
		for x in range(WIDTH):
			px, py = x + 0.5, y + 0.5
			if px > 260 or py < CAP - 8 or py > BASE + 8:
				row.append((0, 0, 0, 0))
				continue
			d = min(distance(s, px, py) for s in strokes)
			ta = max(0.0, min(1.0, HALF - d + 0.5)) * 0.92
			ba = 0.0
			for _, x0, y0, x1, y1 in bars:
				cx = max(0.0, min(1.0, min(px - x0, x1 - px) + 0.5))
				cyy = max(0.0, min(1.0, min(py - y0, y1 - py) + 0.5))
				ba = max(ba, cx * cyy * 0.92)
			sa = coverage(strokes, bars, px - 1.0, py - 1.5, 1.0) * 0.4
			# letters over the accent over the shadow
			color, alpha = shadow, sa
			for c, a in ((accent, ba), (text, ta)):
				out = a + alpha * (1.0 - a)
				if out > 0.0:
					color = tuple((c[i] * a + color[i] * alpha * (1.0 - a)) / out for i in range(3))
				alpha = out
			row.append(tuple(int(round(v)) for v in color) + (int(round(alpha * 255)),))
		rows.append(row)
	return rows

def png(rows):
	raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
	def chunk(kind, body):
		return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
	data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
	return data + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")

def resource(name, data):
	packed = zlib.compress(data)
	text = base64.b64encode(packed).decode()
	lines = ["\t\"%s\"," % text[i:i + 160] for i in range(0, len(text), 160)]
	return ("/* The engine's logo: a 512x64 RGBA PNG compiled into the engine,\n"
		" * made by scripts/engine_logo.py.\n */\n\n#include <stddef.h>\n\n"
		"extern const char *%s[];\n\nconst char *%s[] = { \"%d %d\",\n%s\n\tNULL\n};\n"
		% (name, name, len(packed), len(data), "\n".join(lines)))

if __name__ == "__main__":
	if len(sys.argv) < 2: raise SystemExit("usage: engine_logo.py OUT.cpp [preview.png]")
	data = png(draw())
	open(sys.argv[1], "w").write(resource("engine_logo_png", data))
	if len(sys.argv) > 2: open(sys.argv[2], "wb").write(data)
