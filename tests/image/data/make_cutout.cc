// Writes cutout.dds, an 8x8 DXT1 picture with cut-out texels compressed by
// libsquish, and cutout.rgba, libsquish's own decoding of its blocks.
//   g++ -O2 make_cutout.cc -lsquish -o make_cutout && ./make_cutout
#include <squish.h>

#include <stdio.h>
#include <string.h>

static void put32(unsigned char *p, unsigned v) {
	for(int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
}

int main() {
	unsigned char rgba[8 * 8 * 4];
	for(int y = 0; y < 8; y++) {
		for(int x = 0; x < 8; x++) {
			unsigned char *p = rgba + (y * 8 + x) * 4;
			int bx = x / 4, by = y / 4;
			int r = 200, g = 50, b = 100, a = 255;
			if(bx == 0 && by == 0) {
				// one colour with a cut-out diagonal: equal endpoints
				if(x == y) a = 0;
			} else if(bx == 1 && by == 0) {
				// two colours and a cut-out column
				if(x == 7) a = 0;
				else if(y & 1) { r = 20; g = 220; b = 40; }
			} else if(bx == 0 && by == 1) {
				// opaque ramp
				r = x * 60; g = 255 - y * 30; b = 128;
			} else {
				a = 0;
			}
			p[0] = (unsigned char)r; p[1] = (unsigned char)g; p[2] = (unsigned char)b; p[3] = (unsigned char)a;
		}
	}
	unsigned char blocks[32];
	squish::CompressImage(rgba, 8, 8, blocks, squish::kDxt1 | squish::kColourClusterFit);
	unsigned char header[128];
	memset(header, 0, sizeof(header));
	memcpy(header, "DDS ", 4);
	put32(header + 4, 124);
	put32(header + 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
	put32(header + 12, 8);
	put32(header + 16, 8);
	put32(header + 20, sizeof(blocks));
	put32(header + 76, 32);
	put32(header + 80, 0x4);
	memcpy(header + 84, "DXT1", 4);
	put32(header + 108, 0x1000);
	FILE *file = fopen("cutout.dds", "wb");
	if(file == nullptr) return 1;
	fwrite(header, 1, sizeof(header), file);
	fwrite(blocks, 1, sizeof(blocks), file);
	fclose(file);
	unsigned char decoded[8 * 8 * 4];
	squish::DecompressImage(decoded, 8, 8, blocks, squish::kDxt1);
	file = fopen("cutout.rgba", "wb");
	if(file == nullptr) return 1;
	fwrite(decoded, 1, sizeof(decoded), file);
	fclose(file);
	return 0;
}
