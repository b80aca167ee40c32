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
	const unsigned char *clamp = t.clamp + 256;
	for(int y = 0; y < planes.height; y++) {
		const unsigned char *ys = planes.y + (long)planes.y_stride * y;
		long uv_row = (long)planes.uv_stride * (y >> planes.y_shift);
		const unsigned char *us = planes.u + uv_row;
		const unsigned char *vs = planes.v + uv_row;
		for(int x = 0; x < planes.width; x++) {
			int c = x >> planes.x_shift;
			int l = ys[x];
			int u = us[c];
			int v = vs[c];
			dest[0] = clamp[l + t.red[v]];
			dest[1] = clamp[l - t.green[(u << 8) | v]];
			dest[2] = clamp[l + t.blue[u]];
			dest += 3;
		}
	}
}

void video_convert_rgb_pixel(int y,int u,int v,unsigned char *rgb) {
	unsigned char l = (unsigned char)y;
	unsigned char cu = (unsigned char)u;
	unsigned char cv = (unsigned char)v;
	VideoPlanes planes = { &l, &cu, &cv, 1, 1, 1, 1, 0, 0 };
	video_convert_rgb(planes,rgb);
}
