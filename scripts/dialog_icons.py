#!/usr/bin/env python3
# Turns the dialogs' single 16 x 16 icon pictures into the 32 x 32 sheets an
# icon widget cuts in four: normal at the top left, pressed (or toggled on)
# at the bottom left, their highlights in the right column.
#
#   python3 scripts/dialog_icons.py data/core/gui
#
# A sheet that is already 32 x 32 is left as it is.

import struct, sys, zlib, os

NAMES = ["dialog_file_path.png", "dialog_file_add.png", "dialog_file_remove.png",
	"dialog_image_r.png", "dialog_image_g.png", "dialog_image_b.png", "dialog_image_a.png"]
# the mask toggles show a ring while their channel is hidden
MASKS = NAMES[3:]

def read_png(name):
	data = open(name, "rb").read()
	width, height = struct.unpack(">II", data[16:24])
	if data[24] != 8 or data[25] != 6:
		raise SystemExit(name + ": not an 8-bit RGBA picture")
	pos, idat = 8, b""
	while pos < len(data):
		length = struct.unpack(">I", data[pos:pos + 4])[0]
		if data[pos + 4:pos + 8] == b"IDAT": idat += data[pos + 8:pos + 8 + length]
		pos += 12 + length
	raw = zlib.decompress(idat)
	stride = width * 4
	rows, prev, p = [], bytearray(stride), 0
	for y in range(height):
		kind = raw[p]; p += 1
		line = bytearray(raw[p:p + stride]); p += stride
		for x in range(stride):
			a = line[x - 4] if x >= 4 else 0
			b = prev[x]
			c = prev[x - 4] if x >= 4 else 0
			if kind == 1: line[x] = (line[x] + a) & 255
			elif kind == 2: line[x] = (line[x] + b) & 255
			elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
			elif kind == 4:
				pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
				line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
		rows.append(line)
		prev = line
	return width, height, [[tuple(r[x * 4:x * 4 + 4]) for x in range(width)] for r in rows]

def write_png(name, pixels):
	height, width = len(pixels), len(pixels[0])
	raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)
	def chunk(kind, body):
		return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
	data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
	data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
	open(name, "wb").write(data)

def shade(px, k):
	return (min(255, int(px[0] * k)), min(255, int(px[1] * k)), min(255, int(px[2] * k)), px[3])

def ring(cell):
	# the outline of the shape: opaque pixels with a clear neighbour
	out = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
	for y in range(16):
		for x in range(16):
			if cell[y][x][3] < 128: continue
			edge = any(not (0 <= x + dx < 16 and 0 <= y + dy < 16) or cell[y + dy][x + dx][3] < 128
				for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
			if edge: out[y][x] = shade(cell[y][x], 0.8)
	return out

def main(folder):
	for name in NAMES:
		path = os.path.join(folder, name)
		width, height, cell = read_png(path)
		if (width, height) == (32, 32): continue
		if (width, height) != (16, 16): raise SystemExit(path + ": neither 16 x 16 nor 32 x 32")
		if name in MASKS:
			normal, pressed = ring(cell), cell
		else:
			normal = cell
			# pressed: one pixel down and right, a little darker
			pressed = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
			for y in range(15):
				for x in range(15): pressed[y + 1][x + 1] = shade(cell[y][x], 0.75)
		def glow(src):
			return [[(255, 255, 255, px[3] // 2) for px in row] for row in src]
		sheet = [normal[y] + glow(normal)[y] for y in range(16)] + [pressed[y] + glow(pressed)[y] for y in range(16)]
		write_png(path, sheet)

main(sys.argv[1] if len(sys.argv) > 1 else "data/core/gui")
