/* VideoConvert: Y, U, V planes to 3-byte pixels.
 */

#include "sound/VideoConvert.h"

/* The three colour terms and a clamp, indexed by the sum plus 256. A
 * function-local static is built once, and safely when two decoders convert
 * their first frames at once.
 */
namespace {

struct VideoTables {
	short red[256];				// by V
	short blue[256];			// by U
	short green[65536];			// by U * 256 + V
	unsigned char clamp[768];
	
	VideoTables() {
		const float kr = 1.402f;
		const float kgu = 0.34414f;
		const float kgv = 0.71414f;
		const float kb = 1.772f;
		for(int i = 0; i < 256; i++) {
			// products in double, truncated toward zero
			red[i] = (short)(int)((double)kr * (i - 128));
			blue[i] = (short)(int)((double)kb * (i - 128));
		}
		for(int u = 0; u < 256; u++) {
			for(int v = 0; v < 256; v++) {
				green[u * 256 + v] = (short)(int)((double)kgu * (u - 128) + (double)kgv * (v - 128));
			}
		}
		for(int i = 0; i < 768; i++) {
			int value = i - 256;
			clamp[i] = (unsigned char)(value < 0 ? 0 : (value > 255 ? 255 : value));
		}
	}
};

const VideoTables &video_tables() {
	static const VideoTables tables;
	return tables;
}

}

/*
 */
void video_convert_yuv(const VideoPlanes &planes,unsigned char *dest) {
	for(int y = 0; y < planes.height; y++) {
		const unsigned char *ys = planes.y + (long)planes.y_stride * y;
		long uv_row = (long)planes.uv_stride * (y >> planes.y_shift);
		const unsigned char *us = planes.u + uv_row;
		const unsigned char *vs = planes.v + uv_row;
		for(int x = 0; x < planes.width; x++) {
			int c = x >> planes.x_shift;
			dest[0] = ys[x];
			dest[1] = us[c];
			dest[2] = vs[c];
			dest += 3;
		}
	}
}

void video_convert_rgb(const VideoPlanes &planes,unsigned char *dest) {
	const VideoTables &t = video_tables();
	// the output never overlaps the planes or the tables
	const unsigned char *__restrict clamp = t.clamp + 256;
	const short *__restrict red = t.red;
	const short *__restrict green = t.green;
	const short *__restrict blue = t.blue;
	for(int y = 0; y < planes.height; y++) {
		const unsigned char *__restrict ys = planes.y + (long)planes.y_stride * y;
		long uv_row = (long)planes.uv_stride * (y >> planes.y_shift);
		const unsigned char *__restrict us = planes.u + uv_row;
		const unsigned char *__restrict vs = planes.v + uv_row;
		unsigned char *__restrict d = dest;
		int x = 0;
		if(planes.x_shift) {
			// two pixels share one chroma sample: its terms are looked up once
			for(; x + 1 < planes.width; x += 2) {
				int u = us[x >> 1];
				int v = vs[x >> 1];
				int r = red[v];
				int g = green[(u << 8) | v];
				int b = blue[u];
				int l0 = ys[x];
				int l1 = ys[x + 1];
				d[0] = clamp[l0 + r];
				d[1] = clamp[l0 - g];
				d[2] = clamp[l0 + b];
				d[3] = clamp[l1 + r];
				d[4] = clamp[l1 - g];
				d[5] = clamp[l1 + b];
				d += 6;
			}
		}
		for(; x < planes.width; x++) {
			int c = x >> planes.x_shift;
			int l = ys[x];
			int u = us[c];
			int v = vs[c];
			d[0] = clamp[l + red[v]];
			d[1] = clamp[l - green[(u << 8) | v]];
			d[2] = clamp[l + blue[u]];
			d += 3;
		}
		dest = d;
	}
}

void video_convert_rgb_pixel(int y,int u,int v,unsigned char *rgb) {
	unsigned char l = (unsigned char)y;
	unsigned char cu = (unsigned char)u;
	unsigned char cv = (unsigned char)v;
	VideoPlanes planes = { &l, &cu, &cv, 1, 1, 1, 1, 0, 0 };
	video_convert_rgb(planes,rgb);
}
