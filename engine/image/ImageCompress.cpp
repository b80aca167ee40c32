/* Image: block compression and decompression.
 *
 * Sections:
 *   Blocks             palettes and block decoders
 *   Encoders           the colour and single-channel block encoders
 *   Compression        compress() over every layer, level and slice
 *   Decompression      decompress()
 *   Block rewrites     DXT1 <-> ATI1 and DXT5 <-> ATI2 without decoding
 *
 * Blocks at the edge of small levels keep the standard texel positions
 * (4 y + x), so that the GPU and other tools read them as they were written.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"

/******************************************************************************\
*
* Blocks
*
\******************************************************************************/

/*
 */
static inline unsigned int read16(const unsigned char *s) {
	return (unsigned int)s[0] | ((unsigned int)s[1] << 8);
}

static inline unsigned int read32(const unsigned char *s) {
	return (unsigned int)s[0] | ((unsigned int)s[1] << 8) | ((unsigned int)s[2] << 16) | ((unsigned int)s[3] << 24);
}

static inline void write16(unsigned char *d,unsigned int v) {
	d[0] = (unsigned char)v;
	d[1] = (unsigned char)(v >> 8);
}

static inline void write32(unsigned char *d,unsigned int v) {
	d[0] = (unsigned char)v;
	d[1] = (unsigned char)(v >> 8);
	d[2] = (unsigned char)(v >> 16);
	d[3] = (unsigned char)(v >> 24);
}

static inline unsigned long long read48(const unsigned char *s) {
	unsigned long long ret = 0;
	for(int i = 5; i >= 0; i--) ret = (ret << 8) | s[i];
	return ret;
}

static inline void write48(unsigned char *d,unsigned long long v) {
	for(int i = 0; i < 6; i++) d[i] = (unsigned char)(v >> (8 * i));
}

/* R5G6B5 packing with rounding and saturation, and the expansion back.
 */
static inline unsigned int pack565(int r,int g,int b) {
	unsigned int r5 = (r > 251) ? 31 : ((unsigned int)(r + 3) >> 3);
	unsigned int g6 = (g > 253) ? 63 : ((unsigned int)(g + 1) >> 2);
	unsigned int b5 = (b > 251) ? 31 : ((unsigned int)(b + 3) >> 3);
	return (r5 << 11) | (g6 << 5) | b5;
}

static inline void unpack565(unsigned int c,int *rgb) {
	rgb[0] = (int)(((c >> 11) & 31) * 255 / 31);
	rgb[1] = (int)(((c >> 5) & 63) * 255 / 63);
	rgb[2] = (int)((c & 31) * 255 / 31);
}

/* Palette of a colour block: three-colour mode when c0 < c1 unless the
 * block belongs to DXT3 or DXT5, whose colour blocks are always four-colour.
 */
static void colour_palette(unsigned int c0,unsigned int c1,int four_colour,int palette[4][4]) {
	unpack565(c0,palette[0]);
	unpack565(c1,palette[1]);
	palette[0][3] = 255;
	palette[1][3] = 255;
	if(c0 < c1 && four_colour == 0) {
		for(int i = 0; i < 3; i++) {
			palette[2][i] = (palette[0][i] + palette[1][i]) / 2;
			palette[3][i] = 0;
		}
		palette[2][3] = 255;
		palette[3][3] = 0;
	} else {
		for(int i = 0; i < 3; i++) {
			palette[2][i] = (2 * palette[0][i] + palette[1][i]) / 3;
			palette[3][i] = (palette[0][i] + 2 * palette[1][i]) / 3;
		}
		palette[2][3] = 255;
		palette[3][3] = 255;
	}
}

static void single_palette(int e0,int e1,int palette[8]) {
	palette[0] = e0;
	palette[1] = e1;
	if(e0 >= e1) {
		for(int c = 2; c < 8; c++) palette[c] = ((8 - c) * e0 + (c - 1) * e1) / 7;
	} else {
		for(int c = 2; c < 6; c++) palette[c] = ((6 - c) * e0 + (c - 1) * e1) / 5;
		palette[6] = 0;
		palette[7] = 255;
	}
}

/* Decoders write the 16 texels of a block into out[16][4] (r, g, b, a).
 */
static void decode_colour(const unsigned char *block,int four_colour,unsigned char out[16][4]) {
	int palette[4][4];
	colour_palette(read16(block),read16(block + 2),four_colour,palette);
	unsigned int indices = read32(block + 4);
	for(int k = 0; k < 16; k++) {
		const int *p = palette[(indices >> (2 * k)) & 3];
		out[k][0] = (unsigned char)p[0];
		out[k][1] = (unsigned char)p[1];
		out[k][2] = (unsigned char)p[2];
		out[k][3] = (unsigned char)p[3];
	}
}

static void decode_single(const unsigned char *block,unsigned char out[16][4],int channel) {
	int palette[8];
	single_palette(block[0],block[1],palette);
	unsigned long long codes = read48(block + 2);
	for(int k = 0; k < 16; k++) {
		out[k][channel] = (unsigned char)palette[(codes >> (3 * k)) & 7];
	}
}

static void decode_explicit(const unsigned char *block,unsigned char out[16][4]) {
	for(int k = 0; k < 16; k++) {
		int n = (block[k >> 1] >> ((k & 1) * 4)) & 15;
		out[k][3] = (unsigned char)(n * 17);
	}
}

/******************************************************************************\
*
* Encoders
*
\******************************************************************************/

/*
 */
static inline int colour_distance(const int *a,const int *b) {
	int dr = a[0] - b[0];
	int dg = a[1] - b[1];
	int db = a[2] - b[2];
	return 30 * dr * dr + 59 * dg * dg + 11 * db * db;
}

static inline int clamp255(int v) {
	return (v < 0) ? 0 : ((v > 255) ? 255 : v);
}

/* Sum over the entries of the distance to the nearest colour of the
 * four-colour palette of (c0, c1), taken in the given order.
 */
static int palette_error(unsigned int c0,unsigned int c1,const int entries[16][4]) {
	int palette[4][4];
	colour_palette(c0,c1,1,palette);
	int ret = 0;
	for(int k = 0; k < 16; k++) {
		int best = colour_distance(entries[k],palette[0]);
		for(int i = 1; i < 4; i++) {
			int d = colour_distance(entries[k],palette[i]);
			if(d < best) best = d;
		}
		ret += best;
	}
	return ret;
}

/* Least-squares endpoints for the indices that a pair gives: the two
 * endpoints that best explain the entries under those indices.
 */
static void refine_pair(const int entries[16][4],unsigned int &c0,unsigned int &c1) {
	int error = palette_error(c0,c1,entries);
	for(int iteration = 0; iteration < 2; iteration++) {
		int palette[4][4];
		colour_palette(c0,c1,1,palette);
		// weight of the first endpoint in thirds for each index
		static const int weights[4] = { 3, 0, 2, 1 };
		int aa = 0, ab = 0, bb = 0;
		int ax[3] = { 0, 0, 0 };
		int bx[3] = { 0, 0, 0 };
		for(int k = 0; k < 16; k++) {
			int index = 0;
			int best = colour_distance(entries[k],palette[0]);
			for(int i = 1; i < 4; i++) {
				int d = colour_distance(entries[k],palette[i]);
				if(d < best) { best = d; index = i; }
			}
			int a = weights[index];
			int b = 3 - a;
			aa += a * a;
			ab += a * b;
			bb += b * b;
			for(int c = 0; c < 3; c++) {
				ax[c] += a * entries[k][c];
				bx[c] += b * entries[k][c];
			}
		}
		int det = aa * bb - ab * ab;
		if(det == 0) return;
		float f = 3.0f / (float)det;
		int a[3],b[3];
		for(int c = 0; c < 3; c++) {
			a[c] = clamp255((int)floorf(((float)ax[c] * bb - (float)bx[c] * ab) * f + 0.5f));
			b[c] = clamp255((int)floorf(((float)bx[c] * aa - (float)ax[c] * ab) * f + 0.5f));
		}
		unsigned int n0 = pack565(a[0],a[1],a[2]);
		unsigned int n1 = pack565(b[0],b[1],b[2]);
		if(n0 == n1) return;
		int e = palette_error(n0,n1,entries);
		if(e >= error) return;
		error = e;
		c0 = n0;
		c1 = n1;
	}
}


/* Exhaustive split of the entries, ordered along the principal axis, into the
 * four palette positions, with least-squares endpoints for every split.
 */
static int cluster_pair(const int entries[16][4],unsigned int &c0,unsigned int &c1) {
	float mean[3] = { 0, 0, 0 };
	for(int k = 0; k < 16; k++) for(int c = 0; c < 3; c++) mean[c] += entries[k][c];
	for(int c = 0; c < 3; c++) mean[c] *= 1.0f / 16.0f;
	float cov[6] = { 0, 0, 0, 0, 0, 0 };
	for(int k = 0; k < 16; k++) {
		float r = entries[k][0] - mean[0], g = entries[k][1] - mean[1], bl = entries[k][2] - mean[2];
		cov[0] += r * r; cov[1] += r * g; cov[2] += r * bl; cov[3] += g * g; cov[4] += g * bl; cov[5] += bl * bl;
	}
	float v[3] = { 1.0f, 1.0f, 1.0f };
	for(int i = 0; i < 8; i++) {
		float x = cov[0] * v[0] + cov[1] * v[1] + cov[2] * v[2];
		float y = cov[1] * v[0] + cov[3] * v[1] + cov[4] * v[2];
		float z = cov[2] * v[0] + cov[4] * v[1] + cov[5] * v[2];
		float m = fabsf(x); if(fabsf(y) > m) m = fabsf(y); if(fabsf(z) > m) m = fabsf(z);
		if(m <= 0.0f) break;
		v[0] = x / m; v[1] = y / m; v[2] = z / m;
	}
	int order[16];
	float t[16];
	for(int k = 0; k < 16; k++) {
		t[k] = entries[k][0] * v[0] + entries[k][1] * v[1] + entries[k][2] * v[2];
		int i = k;
		while(i > 0 && t[order[i - 1]] > t[k]) { order[i] = order[i - 1]; i--; }
		order[i] = k;
	}
	// prefix sums of the ordered entries per channel
	static const float w[3] = { 30.0f, 59.0f, 11.0f };
	float sum[3][17];
	for(int c = 0; c < 3; c++) {
		sum[c][0] = 0.0f;
		for(int k = 0; k < 16; k++) sum[c][k + 1] = sum[c][k] + entries[order[k]][c];
	}
	// the best few splits by their unquantised error
	const int KEEP = 8;
	float keep_error[KEEP];
	int keep_split[KEEP][3];
	for(int n = 0; n < KEEP; n++) { keep_error[n] = 1e30f; keep_split[n][0] = -1; }
	for(int i = 0; i <= 16; i++) {
		for(int j = i; j <= 16; j++) {
			for(int k = j; k <= 16; k++) {
				float n0 = (float)i, n1 = (float)(j - i), n2 = (float)(k - j), n3 = (float)(16 - k);
				float aa = n3 + n2 * (4.0f / 9.0f) + n1 * (1.0f / 9.0f);
				float bb = n0 + n1 * (4.0f / 9.0f) + n2 * (1.0f / 9.0f);
				float ab = (n1 + n2) * (2.0f / 9.0f);
				float det = aa * bb - ab * ab;
				if(det < 1e-6f) continue;
				float id = 1.0f / det;
				float error = 0.0f;
				for(int c = 0; c < 3; c++) {
					float g1 = sum[c][j] - sum[c][i];
					float g2 = sum[c][k] - sum[c][j];
					float sa = (sum[c][16] - sum[c][k]) + g2 * (2.0f / 3.0f) + g1 * (1.0f / 3.0f);
					float sb = sum[c][i] + g1 * (2.0f / 3.0f) + g2 * (1.0f / 3.0f);
					// at the least-squares endpoints the error term is -(sa a + sb b)
					error -= w[c] * (sa * (sa * bb - sb * ab) + sb * (sb * aa - sa * ab)) * id;
				}
				if(error < keep_error[KEEP - 1]) {
					int n = KEEP - 1;
					while(n > 0 && keep_error[n - 1] > error) {
						keep_error[n] = keep_error[n - 1];
						keep_split[n][0] = keep_split[n - 1][0]; keep_split[n][1] = keep_split[n - 1][1]; keep_split[n][2] = keep_split[n - 1][2];
						n--;
					}
					keep_error[n] = error;
					keep_split[n][0] = i; keep_split[n][1] = j; keep_split[n][2] = k;
				}
			}
		}
	}
	// the kept splits with their endpoints on the 565 grid
	float best = 1e30f;
	int found = 0;
	for(int n = 0; n < KEEP; n++) {
		if(keep_split[n][0] < 0) break;
		int i = keep_split[n][0], j = keep_split[n][1], k = keep_split[n][2];
		float n0 = (float)i, n1 = (float)(j - i), n2 = (float)(k - j), n3 = (float)(16 - k);
		float aa = n3 + n2 * (4.0f / 9.0f) + n1 * (1.0f / 9.0f);
		float bb = n0 + n1 * (4.0f / 9.0f) + n2 * (1.0f / 9.0f);
		float ab = (n1 + n2) * (2.0f / 9.0f);
		float id = 1.0f / (aa * bb - ab * ab);
		float error = 0.0f;
		unsigned int q0[3],q1[3];
		for(int c = 0; c < 3; c++) {
			float g1 = sum[c][j] - sum[c][i];
			float g2 = sum[c][k] - sum[c][j];
			float sa = (sum[c][16] - sum[c][k]) + g2 * (2.0f / 3.0f) + g1 * (1.0f / 3.0f);
			float sb = sum[c][i] + g1 * (2.0f / 3.0f) + g2 * (1.0f / 3.0f);
			float a = (sa * bb - sb * ab) * id;
			float b = (sb * aa - sa * ab) * id;
			float levels = (c == 1) ? 63.0f : 31.0f;
			float qa = floorf(a * (levels / 255.0f) + 0.5f);
			float qb = floorf(b * (levels / 255.0f) + 0.5f);
			qa = (qa < 0.0f) ? 0.0f : ((qa > levels) ? levels : qa);
			qb = (qb < 0.0f) ? 0.0f : ((qb > levels) ? levels : qb);
			q0[c] = (unsigned int)qa;
			q1[c] = (unsigned int)qb;
			a = qa * (255.0f / levels);
			b = qb * (255.0f / levels);
			error += w[c] * (a * a * aa + 2.0f * a * b * ab + b * b * bb - 2.0f * (a * sa + b * sb));
		}
		if(error < best) {
			best = error;
			c0 = (q0[0] << 11) | (q0[1] << 5) | q0[2];
			c1 = (q1[0] << 11) | (q1[1] << 5) | q1[2];
			found = 1;
		}
	}
	return found && (c0 != c1);
}

/* Colour block: the farthest pair of entries and a local search around it,
 * refined by least squares and compared with the best split along the
 * principal axis; then indices chosen with the error diffused to the
 * following texels.
 */
static void encode_colour(const int source[16][4],unsigned char *block) {
	int entries[16][4];
	memcpy(entries,source,sizeof(entries));
	
	// endpoint pair of the largest distance, the first of equals
	int ia = 0;
	int ib = 1;
	int best_distance = -1;
	for(int i = 0; i < 16; i++) {
		for(int j = i + 1; j < 16; j++) {
			int d = colour_distance(entries[i],entries[j]);
			if(d > best_distance) {
				best_distance = d;
				ia = i;
				ib = j;
			}
		}
	}
	const int *a0 = entries[ia];
	const int *b0 = entries[ib];
	
	unsigned int ca = pack565(a0[0],a0[1],a0[2]);
	unsigned int cb = pack565(b0[0],b0[1],b0[2]);
	if(ca == cb) {
		write16(block,ca);
		write16(block + 2,ca);
		write32(block + 4,0);
		return;
	}
	
	// local search along the pair's axis
	int step[3];
	for(int i = 0; i < 3; i++) {
		int d = a0[i] - b0[i];
		if(d < 0) d = -d;
		step[i] = ((d > 2) ? d : 2) / 2;
	}
	int best_error = 1000000;
	unsigned int best0 = ca;
	unsigned int best1 = cb;
	for(int k = -4; k <= 4; k++) {
		for(int variant = 0; variant < 3; variant++) {
			int a[3],b[3];
			for(int i = 0; i < 3; i++) {
				a[i] = (variant != 2) ? clamp255(a0[i] + k * step[i]) : a0[i];
				b[i] = (variant != 1) ? clamp255(b0[i] - k * step[i]) : b0[i];
			}
			unsigned int c0 = pack565(a[0],a[1],a[2]);
			unsigned int c1 = pack565(b[0],b[1],b[2]);
			if(c0 == c1) continue;
			int error = palette_error(c0,c1,entries);
			if(error < best_error) {
				best_error = error;
				best0 = c0;
				best1 = c1;
			}
		}
	}
	
	// least-squares endpoints for the pair, and for blocks that it leaves
	// with a visible error, the best split of the entries along their axis
	refine_pair(entries,best0,best1);
	if(palette_error(best0,best1,entries) > 16 * 100) {
		unsigned int c0,c1;
		if(cluster_pair(entries,c0,c1)) {
			refine_pair(entries,c0,c1);
			if(palette_error(c0,c1,entries) < palette_error(best0,best1,entries)) {
				best0 = c0;
				best1 = c1;
			}
		}
	}
	
	// always the four-colour mode
	if(best0 < best1) {
		unsigned int c = best0;
		best0 = best1;
		best1 = c;
	}
	int palette[4][4];
	colour_palette(best0,best1,1,palette);
	
	unsigned int indices = 0;
	for(int y = 0; y < 4; y++) {
		for(int x = 0; x < 4; x++) {
			int k = y * 4 + x;
			int index = 0;
			int best = colour_distance(entries[k],palette[0]);
			for(int i = 1; i < 4; i++) {
				int d = colour_distance(entries[k],palette[i]);
				if(d < best) {
					best = d;
					index = i;
				}
			}
			indices |= (unsigned int)index << (2 * k);
			for(int c = 0; c < 3; c++) {
				int e = entries[k][c] - palette[index][c];
				if(x < 3) entries[k + 1][c] += (e + 3) >> 3;
				if(y < 3) entries[k + 4][c] += (e + 3) >> 3;
				if(x < 3 && y < 3) entries[k + 5][c] += (e + 1) >> 2;
			}
		}
	}
	
	write16(block,best0);
	write16(block + 2,best1);
	write32(block + 4,indices);
}

/* Single-channel block: the eight-value and the six-value palette over the
 * range of the entries, whichever has the smaller squared error.
 */
static void encode_single(const int source[16][4],int channel,unsigned char *block) {
	int min = source[0][channel];
	int max = min;
	for(int k = 1; k < 16; k++) {
		int v = source[k][channel];
		if(v < min) min = v;
		if(v > max) max = v;
	}
	int palette_a[8],palette_b[8];
	single_palette(max,min,palette_a);
	// with equal endpoints the six-value palette never wins (its error is not smaller)
	single_palette(min,max,palette_b);
	if(min == max) {
		for(int c = 2; c < 6; c++) palette_b[c] = min;
		palette_b[6] = 0;
		palette_b[7] = 255;
	}
	int error_a = 0;
	int error_b = 0;
	unsigned long long codes_a = 0;
	unsigned long long codes_b = 0;
	for(int k = 0; k < 16; k++) {
		int v = source[k][channel];
		int best_a = 0;
		int best_b = 0;
		int diff_a = 1 << 30;
		int diff_b = 1 << 30;
		for(int c = 0; c < 8; c++) {
			int da = v - palette_a[c];
			if(da < 0) da = -da;
			if(da < diff_a) { diff_a = da; best_a = c; }
			int db = v - palette_b[c];
			if(db < 0) db = -db;
			if(db < diff_b) { diff_b = db; best_b = c; }
		}
		error_a += diff_a * diff_a;
		error_b += diff_b * diff_b;
		codes_a |= (unsigned long long)best_a << (3 * k);
		codes_b |= (unsigned long long)best_b << (3 * k);
	}
	if(error_b < error_a) {
		block[0] = (unsigned char)min;
		block[1] = (unsigned char)max;
		write48(block + 2,codes_b);
	} else {
		block[0] = (unsigned char)max;
		block[1] = (unsigned char)min;
		write48(block + 2,codes_a);
	}
}

static void encode_explicit(const int source[16][4],unsigned char *block) {
	memset(block,0,8);
	for(int k = 0; k < 16; k++) {
		int a = source[k][3];
		int n = (a > 247) ? 15 : ((a + 7) >> 4);
		block[k >> 1] |= (unsigned char)(n << ((k & 1) * 4));
	}
}

/******************************************************************************\
*
* Compression
*
\******************************************************************************/

/* Walks one slice of a level in 4x4 blocks; edge blocks of levels smaller
 * than 4 pixels cover the remaining texels.
 */
static void compress_slice(const unsigned char *src,int channels,int width,int height,int format,unsigned char *dest) {
	int block_size = Image::getPixelSize(format);
	for(int by = 0; by < height; by += 4) {
		for(int bx = 0; bx < width; bx += 4) {
			int entries[16][4];
			const unsigned char *first = src + ((size_t)by * width + bx) * channels;
			for(int k = 0; k < 16; k++) {
				for(int c = 0; c < 4; c++) entries[k][c] = (c < channels) ? first[c] : 255;
			}
			int cw = (width - bx < 4) ? width - bx : 4;
			int ch = (height - by < 4) ? height - by : 4;
			for(int y = 0; y < ch; y++) {
				const unsigned char *s = src + ((size_t)(by + y) * width + bx) * channels;
				for(int x = 0; x < cw; x++, s += channels) {
					for(int c = 0; c < channels; c++) entries[y * 4 + x][c] = s[c];
				}
			}
			switch(format) {
				case IMAGE_FORMAT_ATI1:
					encode_single(entries,0,dest);
					break;
				case IMAGE_FORMAT_ATI2:
					encode_single(entries,0,dest);
					encode_single(entries,1,dest + 8);
					break;
				case IMAGE_FORMAT_DXT1:
					encode_colour(entries,dest);
					break;
				case IMAGE_FORMAT_DXT3:
					encode_explicit(entries,dest);
					encode_colour(entries,dest + 8);
					break;
				case IMAGE_FORMAT_DXT5:
					encode_single(entries,3,dest);
					encode_colour(entries,dest + 8);
					break;
			}
			dest += block_size;
		}
	}
}

/*
 */
int Image::compress(int target) {
	if(isLoaded() == 0) {
		Log::error("Image::compress(): image is not loaded\n");
		return 0;
	}
	Image image;
	if(compress_to(image,target) == 0) return 0;
	exchange(image);
	return 1;
}

int Image::compress_to(Image &dst,int target) const {
	if(getWidth(0) % 4 != 0 || getHeight(0) % 4 != 0) {
		Log::error("Image::compress(): can't compress %dx%d image\n",getWidth(0),getHeight(0));
		return 0;
	}
	int compressed;
	switch(format) {
		case IMAGE_FORMAT_R8: compressed = IMAGE_FORMAT_ATI1; break;
		case IMAGE_FORMAT_RG8: compressed = IMAGE_FORMAT_ATI2; break;
		case IMAGE_FORMAT_RGB8: compressed = IMAGE_FORMAT_DXT1; break;
		case IMAGE_FORMAT_RGBA8: compressed = (target == IMAGE_FORMAT_DXT3) ? IMAGE_FORMAT_DXT3 : IMAGE_FORMAT_DXT5; break;
		default:
			Log::error("Image::compress(): can't compress %s image\n",getFormatName());
			return 0;
	}
	if(dst.create("Image::compress()",type,width,height,depth,num_layers,compressed,num_mipmaps,0) == 0) return 0;
	if(data == 0 || dst.data == 0) return 1;
	
	int channels = getPixelSize();
	size_t src_layer = getSize() / num_layers;
	size_t dst_layer = dst.getSize() / num_layers;
	for(int layer = 0; layer < num_layers; layer++) {
		for(int level = 0; level < num_mipmaps; level++) {
			const unsigned char *s = data + src_layer * layer + getOffset(level);
			unsigned char *d = dst.data + dst_layer * layer + dst.getOffset(level);
			size_t src_slice = getSize(level) / getDepth(level);
			size_t dst_slice = dst.getSize(level) / getDepth(level);
			for(int z = 0; z < getDepth(level); z++) {
				compress_slice(s + src_slice * z,channels,getWidth(level),getHeight(level),compressed,d + dst_slice * z);
			}
		}
	}
	return 1;
}

/******************************************************************************\
*
* Decompression
*
\******************************************************************************/

/*
 */
static void decompress_slice(const unsigned char *src,int format,int width,int height,int channels,unsigned char *dest) {
	int block_size = Image::getPixelSize(format);
	for(int by = 0; by < height; by += 4) {
		for(int bx = 0; bx < width; bx += 4) {
			unsigned char texels[16][4];
			switch(format) {
				case IMAGE_FORMAT_DXT1:
					decode_colour(src,0,texels);
					break;
				case IMAGE_FORMAT_DXT3:
					decode_colour(src + 8,1,texels);
					decode_explicit(src,texels);
					break;
				case IMAGE_FORMAT_DXT5:
					decode_colour(src + 8,1,texels);
					decode_single(src,texels,3);
					break;
				case IMAGE_FORMAT_ATI1:
					decode_single(src,texels,0);
					break;
				case IMAGE_FORMAT_ATI2:
					decode_single(src,texels,0);
					decode_single(src + 8,texels,1);
					break;
			}
			int cw = (width - bx < 4) ? width - bx : 4;
			int ch = (height - by < 4) ? height - by : 4;
			for(int y = 0; y < ch; y++) {
				unsigned char *d = dest + ((size_t)(by + y) * width + bx) * channels;
				for(int x = 0; x < cw; x++, d += channels) {
					for(int c = 0; c < channels; c++) d[c] = texels[y * 4 + x][c];
				}
			}
			src += block_size;
		}
	}
}

/* An opaque DXT1 image decodes without an alpha channel: a texel is
 * transparent only under index 3 of a three-colour block, so the blocks tell
 * without decoding. Edge blocks count their covered texels only.
 */
static int has_transparent_texels(const Image &image) {
	if(image.getPixels() == 0) return 0;
	size_t layer_size = image.getSize() / image.getNumLayers();
	for(int layer = 0; layer < image.getNumLayers(); layer++) {
		for(int level = 0; level < image.getNumMipmaps(); level++) {
			int width = image.getWidth(level);
			int height = image.getHeight(level);
			const unsigned char *block = image.getPixels() + layer_size * layer + image.getOffset(level);
			for(int z = 0; z < image.getDepth(level); z++) {
				for(int by = 0; by < height; by += 4) {
					for(int bx = 0; bx < width; bx += 4, block += 8) {
						if(read16(block) >= read16(block + 2)) continue;
						unsigned int indices = read32(block + 4);
						int cw = (width - bx < 4) ? width - bx : 4;
						int ch = (height - by < 4) ? height - by : 4;
						for(int y = 0; y < ch; y++) {
							for(int x = 0; x < cw; x++) {
								if(((indices >> (2 * (y * 4 + x))) & 3) == 3) return 1;
							}
						}
					}
				}
			}
		}
	}
	return 0;
}

/*
 */
int Image::decompress() {
	if(isLoaded() == 0) {
		Log::error("Image::decompress(): image is not loaded\n");
		return 0;
	}
	Image image;
	if(decompress_to(image) == 0) return 0;
	exchange(image);
	return 1;
}

int Image::decompress_to(Image &dst) const {
	if(getWidth(0) % 4 != 0 || getHeight(0) % 4 != 0) {
		Log::error("Image::decompress(): can't decompress %dx%d image\n",getWidth(0),getHeight(0));
		return 0;
	}
	int decompressed;
	switch(format) {
		case IMAGE_FORMAT_DXT1: decompressed = has_transparent_texels(*this) ? IMAGE_FORMAT_RGBA8 : IMAGE_FORMAT_RGB8; break;
		case IMAGE_FORMAT_DXT3:
		case IMAGE_FORMAT_DXT5: decompressed = IMAGE_FORMAT_RGBA8; break;
		case IMAGE_FORMAT_ATI1: decompressed = IMAGE_FORMAT_R8; break;
		case IMAGE_FORMAT_ATI2: decompressed = IMAGE_FORMAT_RG8; break;
		default:
			Log::error("Image::decompress(): can't decompress %s image\n",getFormatName());
			return 0;
	}
	Image image;
	if(image.create("Image::decompress()",type,width,height,depth,num_layers,decompressed,num_mipmaps,0) == 0) return 0;
	if(data == 0 || image.data == 0) {
		dst.exchange(image);
		return 1;
	}
	
	int channels = image.getPixelSize();
	size_t src_layer = getSize() / num_layers;
	size_t dst_layer = image.getSize() / num_layers;
	for(int layer = 0; layer < num_layers; layer++) {
		for(int level = 0; level < num_mipmaps; level++) {
			const unsigned char *s = data + src_layer * layer + getOffset(level);
			unsigned char *d = image.data + dst_layer * layer + image.getOffset(level);
			size_t src_slice = getSize(level) / getDepth(level);
			size_t dst_slice = image.getSize(level) / getDepth(level);
			for(int z = 0; z < getDepth(level); z++) {
				decompress_slice(s + src_slice * z,format,getWidth(level),getHeight(level),channels,d + dst_slice * z);
			}
		}
	}
	
	dst.exchange(image);
	return 1;
}

/******************************************************************************\
*
* Block rewrites
*
\******************************************************************************/

/* ATI1 block to a DXT1 colour block carrying the value in green.
 */
static inline unsigned int green565(int v) {
	return ((v > 253) ? 63u : ((unsigned int)(v + 1) >> 2)) << 5;
}

static void single_to_colour(const unsigned char *src,unsigned char *dest) {
	static const unsigned char map_8[8] = { 0, 1, 2, 2, 2, 3, 3, 3 };
	static const unsigned char map_6[8] = { 1, 0, 3, 3, 2, 2, 1, 0 };
	int e0 = src[0];
	int e1 = src[1];
	unsigned long long codes = read48(src + 2);
	const unsigned char *map;
	unsigned int c0,c1;
	if(e0 >= e1) {
		c0 = green565(e0);
		c1 = green565(e1);
		map = map_8;
	} else {
		c0 = green565(e1);
		c1 = green565(e0);
		map = map_6;
	}
	unsigned int indices = 0;
	for(int k = 0; k < 16; k++) {
		indices |= (unsigned int)map[(codes >> (3 * k)) & 7] << (2 * k);
	}
	write16(dest,c0);
	write16(dest + 2,c1);
	write32(dest + 4,indices);
}

/* DXT1 colour block to an ATI1 block holding its green channel. A
 * four-colour block whose green rises from c0 to c1 takes the endpoints in
 * the other order, so that it stays in the eight-value mode.
 */
static void colour_to_single(const unsigned char *src,int four_colour,unsigned char *dest) {
	static const unsigned char map_4[4] = { 0, 1, 3, 6 };
	static const unsigned char map_4_swapped[4] = { 1, 0, 6, 3 };
	static const unsigned char map_3[4] = { 1, 0, 4, 4 };
	unsigned int c0 = read16(src);
	unsigned int c1 = read16(src + 2);
	unsigned int indices = read32(src + 4);
	int g0 = (int)(((c0 >> 5) & 63) * 255 / 63);
	int g1 = (int)(((c1 >> 5) & 63) * 255 / 63);
	const unsigned char *map;
	if(c0 >= c1 || four_colour) {
		if(g0 >= g1) {
			dest[0] = (unsigned char)g0;
			dest[1] = (unsigned char)g1;
			map = map_4;
		} else {
			dest[0] = (unsigned char)g1;
			dest[1] = (unsigned char)g0;
			map = map_4_swapped;
		}
	} else {
		dest[0] = (unsigned char)g1;
		dest[1] = (unsigned char)g0;
		map = map_3;
	}
	unsigned long long codes = 0;
	for(int k = 0; k < 16; k++) {
		codes |= (unsigned long long)map[(indices >> (2 * k)) & 3] << (3 * k);
	}
	write48(dest + 2,codes);
}

/*
 */
int Image::transcode_to(Image &dst,int target) const {
	if(dst.create("Image::convertToFormat()",type,width,height,depth,num_layers,target,num_mipmaps,0) == 0) return 0;
	if(data == 0 || dst.data == 0) return 1;
	size_t size = getSize();
	const unsigned char *s = data;
	unsigned char *d = dst.data;
	if(format == IMAGE_FORMAT_ATI1) {
		for(size_t i = 0; i + 8 <= size; i += 8) single_to_colour(s + i,d + i);
	} else if(format == IMAGE_FORMAT_DXT1) {
		for(size_t i = 0; i + 8 <= size; i += 8) colour_to_single(s + i,0,d + i);
	} else if(format == IMAGE_FORMAT_ATI2) {
		for(size_t i = 0; i + 16 <= size; i += 16) {
			memcpy(d + i,s + i,8);
			single_to_colour(s + i + 8,d + i + 8);
		}
	} else {
		for(size_t i = 0; i + 16 <= size; i += 16) {
			memcpy(d + i,s + i,8);
			colour_to_single(s + i + 8,1,d + i + 8);
		}
	}
	return 1;
}
