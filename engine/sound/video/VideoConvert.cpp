/* VideoConvert: Y, U, V planes to 3-byte pixels.
 */

#include <string.h>

#include "math/Math.h"
#include "sound/video/VideoConvert.h"

#ifdef VELMORA_SSE
	#include <emmintrin.h>
#endif

/* The luma, the three colour terms and a clamp, indexed by the sum plus
 * 384. Limited-range luma expands as x + floor(x * 10773 / 65536) with
 * x = Y - 16, which the packed kernel forms the same way. A function-local
 * static is built once, and safely when two decoders convert their first
 * frames at once.
 */
namespace {

enum {
	VIDEO_CLAMP_BIAS = 384,
};

struct VideoTables {
	short luma[256];
	short red[256];				// by V
	short blue[256];			// by U
	short green[65536];			// by U * 256 + V
	unsigned char clamp[1024];
	
	explicit VideoTables(int limited) {
		const float kr = 1.402f;
		const float kgu = 0.34414f;
		const float kgv = 0.71414f;
		const float kb = 1.772f;
		const double chroma = limited ? 255.0 / 224.0 : 1.0;
		for(int i = 0; i < 256; i++) {
			int x = i - 16;
			luma[i] = (short)(limited ? x + ((x * 10773) >> 16) : i);
			// products in double, truncated toward zero
			red[i] = (short)(int)((double)kr * chroma * (i - 128));
			blue[i] = (short)(int)((double)kb * chroma * (i - 128));
		}
		for(int u = 0; u < 256; u++) {
			for(int v = 0; v < 256; v++) {
				green[u * 256 + v] = (short)(int)(((double)kgu * (u - 128) + (double)kgv * (v - 128)) * chroma);
			}
		}
		for(int i = 0; i < 1024; i++) {
			int value = i - VIDEO_CLAMP_BIAS;
			clamp[i] = (unsigned char)(value < 0 ? 0 : (value > 255 ? 255 : value));
		}
	}
};

const VideoTables &video_tables(int limited) {
	static const VideoTables full(0);
	static const VideoTables expanded(1);
	return limited ? expanded : full;
}

}

/*
 */
void video_convert_yuv(const VideoPlanes &planes,unsigned char *dest) {
	for(int y = 0; y < planes.height; y++) {
		const unsigned char *ys = planes.y + (long)planes.y_stride * y;
		long uv_row = (long)planes.uv_stride * ((y + planes.y_phase) >> planes.y_shift);
		const unsigned char *us = planes.u + uv_row;
		const unsigned char *vs = planes.v + uv_row;
		for(int x = 0; x < planes.width; x++) {
			int c = (x + planes.x_phase) >> planes.x_shift;
			dest[0] = ys[x];
			dest[1] = us[c];
			dest[2] = vs[c];
			dest += 3;
		}
	}
}

/* One row of RGB pixels from x on; the output never overlaps the planes or
 * the tables.
 */
static void video_convert_rgb_row(const VideoTables &t,const unsigned char *__restrict ys,const unsigned char *__restrict us,
	const unsigned char *__restrict vs,int x_shift,int x,int width,unsigned char *__restrict d) {
	const unsigned char *__restrict clamp = t.clamp + VIDEO_CLAMP_BIAS;
	const short *__restrict luma = t.luma;
	const short *__restrict red = t.red;
	const short *__restrict green = t.green;
	const short *__restrict blue = t.blue;
	if(x_shift) {
		// two pixels share one chroma sample: its terms are looked up once
		for(; x + 1 < width && (x & 1) == 0; x += 2) {
			int u = us[x >> 1];
			int v = vs[x >> 1];
			int r = red[v];
			int g = green[(u << 8) | v];
			int b = blue[u];
			int l0 = luma[ys[x]];
			int l1 = luma[ys[x + 1]];
			d[0] = clamp[l0 + r];
			d[1] = clamp[l0 - g];
			d[2] = clamp[l0 + b];
			d[3] = clamp[l1 + r];
			d[4] = clamp[l1 - g];
			d[5] = clamp[l1 + b];
			d += 6;
		}
	}
	for(; x < width; x++) {
		int c = x >> x_shift;
		int l = luma[ys[x]];
		int u = us[c];
		int v = vs[c];
		d[0] = clamp[l + red[v]];
		d[1] = clamp[l - green[(u << 8) | v]];
		d[2] = clamp[l + blue[u]];
		d += 3;
	}
}

void video_convert_rgb_generic(const VideoPlanes &planes,unsigned char *dest) {
	const VideoTables &t = video_tables(planes.limited);
	for(int y = 0; y < planes.height; y++) {
		const unsigned char *ys = planes.y + (long)planes.y_stride * y;
		long uv_row = (long)planes.uv_stride * ((y + planes.y_phase) >> planes.y_shift);
		// an odd start is the row one column earlier, from its second pixel
		if(planes.x_phase) video_convert_rgb_row(t,ys - 1,planes.u + uv_row,planes.v + uv_row,planes.x_shift,1,planes.width + 1,dest);
		else video_convert_rgb_row(t,ys,planes.u + uv_row,planes.v + uv_row,planes.x_shift,0,planes.width,dest);
		dest += (size_t)planes.width * 3;
	}
}

#ifdef VELMORA_SSE

/* Four R, G, B, 0 pixels to twelve bytes followed by four zeros.
 */
static inline __m128i video_pack_rgb(__m128i p) {
	const __m128i even = _mm_set_epi32(0,-1,0,-1);
	const __m128i odd = _mm_set_epi32(-1,0,-1,0);
	// each 64-bit half: two pixels in six bytes, then two zeros
	__m128i q = _mm_or_si128(_mm_and_si128(p,even),_mm_srli_epi64(_mm_and_si128(p,odd),8));
	const __m128i low = _mm_set_epi32(0,0,0x0000ffff,-1);
	const __m128i high = _mm_set_epi32(0,-1,(int)0xffff0000,0);
	return _mm_or_si128(_mm_and_si128(q,low),_mm_and_si128(_mm_srli_si128(q,2),high));
}

/* Sixteen pixels of one row from luma l and the terms of their eight chroma
 * samples: the sums are formed in 16 bits and saturated to bytes, which is
 * what the clamp table gives; 48 bytes are written.
 */
static inline void video_convert_rgb_block(__m128i l,__m128i rv,__m128i gv,__m128i bv,int limited,unsigned char *d) {
	const __m128i zero = _mm_setzero_si128();
	__m128i l0 = _mm_unpacklo_epi8(l,zero);
	__m128i l1 = _mm_unpackhi_epi8(l,zero);
	if(limited) {
		// x + floor(x * 10773 / 65536) with x = Y - 16, as in the table
		const __m128i black = _mm_set1_epi16(16);
		const __m128i gain = _mm_set1_epi16(10773);
		l0 = _mm_sub_epi16(l0,black);
		l1 = _mm_sub_epi16(l1,black);
		l0 = _mm_add_epi16(l0,_mm_mulhi_epi16(l0,gain));
		l1 = _mm_add_epi16(l1,_mm_mulhi_epi16(l1,gain));
	}
	__m128i rc = _mm_packus_epi16(_mm_add_epi16(l0,_mm_unpacklo_epi16(rv,rv)),_mm_add_epi16(l1,_mm_unpackhi_epi16(rv,rv)));
	__m128i gc = _mm_packus_epi16(_mm_sub_epi16(l0,_mm_unpacklo_epi16(gv,gv)),_mm_sub_epi16(l1,_mm_unpackhi_epi16(gv,gv)));
	__m128i bc = _mm_packus_epi16(_mm_add_epi16(l0,_mm_unpacklo_epi16(bv,bv)),_mm_add_epi16(l1,_mm_unpackhi_epi16(bv,bv)));
	// R, G, B, 0 per pixel
	__m128i rg0 = _mm_unpacklo_epi8(rc,gc);
	__m128i rg1 = _mm_unpackhi_epi8(rc,gc);
	__m128i b00 = _mm_unpacklo_epi8(bc,zero);
	__m128i b01 = _mm_unpackhi_epi8(bc,zero);
	__m128i p0 = video_pack_rgb(_mm_unpacklo_epi16(rg0,b00));
	__m128i p1 = video_pack_rgb(_mm_unpackhi_epi16(rg0,b00));
	__m128i p2 = video_pack_rgb(_mm_unpacklo_epi16(rg1,b01));
	__m128i p3 = video_pack_rgb(_mm_unpackhi_epi16(rg1,b01));
	_mm_storeu_si128((__m128i*)(d + 0),_mm_or_si128(p0,_mm_slli_si128(p1,12)));
	_mm_storeu_si128((__m128i*)(d + 16),_mm_or_si128(_mm_srli_si128(p1,4),_mm_slli_si128(p2,8)));
	_mm_storeu_si128((__m128i*)(d + 32),_mm_or_si128(_mm_srli_si128(p2,8),_mm_slli_si128(p3,4)));
}

/* Where two pixels share a chroma sample the terms still come from the
 * tables, once per sample, and for 4:2:0 once for both rows that share it.
 */
void video_convert_rgb_sse(const VideoPlanes &planes,unsigned char *dest) {
	if(planes.x_shift == 0 || planes.x_phase || planes.y_phase) {
		video_convert_rgb_generic(planes,dest);
		return;
	}
	const VideoTables &t = video_tables(planes.limited);
	size_t row_bytes = (size_t)planes.width * 3;
	for(int y = 0; y < planes.height;) {
		int rows = (planes.y_shift && y + 1 < planes.height) ? 2 : 1;
		const unsigned char *y0 = planes.y + (long)planes.y_stride * y;
		const unsigned char *y1 = y0 + (rows == 2 ? (long)planes.y_stride : 0);
		long uv_row = (long)planes.uv_stride * (y >> planes.y_shift);
		const unsigned char *us = planes.u + uv_row;
		const unsigned char *vs = planes.v + uv_row;
		unsigned char *d0 = dest;
		unsigned char *d1 = dest + row_bytes;
		int x = 0;
		for(; x + 16 <= planes.width; x += 16) {
			alignas(16) short r[8];
			alignas(16) short g[8];
			alignas(16) short b[8];
			for(int i = 0; i < 8; i++) {
				int u = us[(x >> 1) + i];
				int v = vs[(x >> 1) + i];
				r[i] = t.red[v];
				g[i] = t.green[(u << 8) | v];
				b[i] = t.blue[u];
			}
			__m128i rv = _mm_load_si128((const __m128i*)r);
			__m128i gv = _mm_load_si128((const __m128i*)g);
			__m128i bv = _mm_load_si128((const __m128i*)b);
			video_convert_rgb_block(_mm_loadu_si128((const __m128i*)(y0 + x)),rv,gv,bv,planes.limited,d0);
			if(rows == 2) video_convert_rgb_block(_mm_loadu_si128((const __m128i*)(y1 + x)),rv,gv,bv,planes.limited,d1);
			d0 += 48;
			d1 += 48;
		}
		video_convert_rgb_row(t,y0,us,vs,planes.x_shift,x,planes.width,d0);
		if(rows == 2) video_convert_rgb_row(t,y1,us,vs,planes.x_shift,x,planes.width,d1);
		dest += row_bytes * rows;
		y += rows;
	}
}

#endif

void video_convert_rgb(const VideoPlanes &planes,unsigned char *dest) {
#ifdef VELMORA_SSE
	video_convert_rgb_sse(planes,dest);
#else
	video_convert_rgb_generic(planes,dest);
#endif
}

void video_convert_rgb_pixel(int y,int u,int v,unsigned char *rgb,int limited) {
	unsigned char l = (unsigned char)y;
	unsigned char cu = (unsigned char)u;
	unsigned char cv = (unsigned char)v;
	VideoPlanes planes = { &l, &cu, &cv, 1, 1, 1, 1, 0, 0, 0, 0, limited };
	video_convert_rgb(planes,rgb);
}
