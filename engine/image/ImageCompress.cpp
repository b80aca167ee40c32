/* Image: block compression and decompression.
 *
 * Sections:
 *   Blocks             palettes and block helpers
 *   Decoders           whole blocks straight into the destination rows
 *   Colour encoder     farthest pair, local search around it, diffused indices
 *   Other encoders     single-channel and explicit alpha blocks
 *   Compression        compress() over every layer, level and slice
 *   Decompression      decompress()
 *   Block rewrites     DXT1 <-> ATI1 and DXT5 <-> ATI2 without decoding
 *
 * Blocks at the edge of small levels keep the standard texel positions
 * (4 y + x), so that the GPU and other tools read them as they were written.
 * The inner loops of the encoders are in ImageCompressSSE.cpp.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"
#include "math/Math.h"

// kernels of ImageCompressSSE.cpp
int image_colour_fit_generic(const short *rg,const short *b0,const int *palette,unsigned char *indices);
void image_single_fit_generic(const unsigned char *values,const unsigned char *palettes,int *errors,unsigned long long *codes);
#ifdef VELMORA_SSE
int image_colour_fit_sse(const short *rg,const short *b0,const int *palette,unsigned char *indices);
void image_single_fit_sse(const unsigned char *values,const unsigned char *palettes,int *errors,unsigned long long *codes);
	#define image_colour_fit image_colour_fit_sse
	#define image_single_fit image_single_fit_sse
#else
	#define image_colour_fit image_colour_fit_generic
	#define image_single_fit image_single_fit_generic
#endif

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

// decoded texels leave as whole words in memory order, which the
// little-endian targets of the engine give directly
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,"texel words are stored in little-endian order");

static inline void store32(unsigned char *d,unsigned int v) {
	memcpy(d,&v,4);
}

static inline void store64(unsigned char *d,unsigned long long v) {
	memcpy(d,&v,8);
}

static inline unsigned long long read48(const unsigned char *s) {
	return (unsigned long long)read32(s) | ((unsigned long long)read16(s + 4) << 32);
}

static inline void write48(unsigned char *d,unsigned long long v) {
	write32(d,(unsigned int)v);
	write16(d + 4,(unsigned int)(v >> 32));
}

/* R5G6B5 packing with rounding and saturation, and the expansion back.
 */
static inline unsigned int pack565(int r,int g,int b) {
	unsigned int r5 = (r > 251) ? 31 : ((unsigned int)(r + 3) >> 3);
	unsigned int g6 = (g > 253) ? 63 : ((unsigned int)(g + 1) >> 2);
	unsigned int b5 = (b > 251) ? 31 : ((unsigned int)(b + 3) >> 3);
	return (r5 << 11) | (g6 << 5) | b5;
}

/* Expansion of the 5- and 6-bit fields (truncating).
 */
struct ExpandTable {
	int red[32];
	int green[64];
	constexpr ExpandTable() : red(),green() {
		for(int q = 0; q < 32; q++) red[q] = q * 255 / 31;
		for(int q = 0; q < 64; q++) green[q] = q * 255 / 63;
	}
};

static constexpr ExpandTable expand_table;

static inline void unpack565(unsigned int c,int *rgb) {
	rgb[0] = (int)(((c >> 11) & 31) * 255 / 31);
	rgb[1] = (int)(((c >> 5) & 63) * 255 / 63);
	rgb[2] = (int)((c & 31) * 255 / 31);
}

/* Palette of a colour block: three-colour mode when c0 <= c1 unless the
 * block belongs to DXT3 or DXT5, whose colour blocks are always four-colour.
 * Equal endpoints are three-colour as on every GPU: index 3 is a cut-out.
 */
static void colour_palette(unsigned int c0,unsigned int c1,int four_colour,int palette[4][4]) {
	unpack565(c0,palette[0]);
	unpack565(c1,palette[1]);
	palette[0][3] = 255;
	palette[1][3] = 255;
	if(c0 <= c1 && four_colour == 0) {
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

/******************************************************************************\
*
* Decoders
*
\******************************************************************************/

/* The palette of a colour block as four words holding r, g, b and alpha in
 * their bytes from the lowest; store32() puts them out in texel order.
 */
__attribute__((always_inline)) static inline void colour_words(const unsigned char *block,int four_colour,unsigned int words[4]) {
	unsigned int c0 = read16(block);
	unsigned int c1 = read16(block + 2);
	int r0 = expand_table.red[c0 >> 11];
	int g0 = expand_table.green[(c0 >> 5) & 63];
	int b0 = expand_table.red[c0 & 31];
	int r1 = expand_table.red[c1 >> 11];
	int g1 = expand_table.green[(c1 >> 5) & 63];
	int b1 = expand_table.red[c1 & 31];
	words[0] = (unsigned int)r0 | ((unsigned int)g0 << 8) | ((unsigned int)b0 << 16) | 0xff000000u;
	words[1] = (unsigned int)r1 | ((unsigned int)g1 << 8) | ((unsigned int)b1 << 16) | 0xff000000u;
	if(c0 <= c1 && four_colour == 0) {
		words[2] = (unsigned int)((r0 + r1) / 2) | ((unsigned int)((g0 + g1) / 2) << 8) | ((unsigned int)((b0 + b1) / 2) << 16) | 0xff000000u;
		words[3] = 0;
	} else {
		words[2] = (unsigned int)((2 * r0 + r1) / 3) | ((unsigned int)((2 * g0 + g1) / 3) << 8) | ((unsigned int)((2 * b0 + b1) / 3) << 16) | 0xff000000u;
		words[3] = (unsigned int)((r0 + 2 * r1) / 3) | ((unsigned int)((g0 + 2 * g1) / 3) << 8) | ((unsigned int)((b0 + 2 * b1) / 3) << 16) | 0xff000000u;
	}
}

static inline void single_bytes(const unsigned char *block,unsigned char values[8]) {
	int e0 = block[0];
	int e1 = block[1];
	values[0] = (unsigned char)e0;
	values[1] = (unsigned char)e1;
	if(e0 >= e1) {
		for(int c = 2; c < 8; c++) values[c] = (unsigned char)(((8 - c) * e0 + (c - 1) * e1) / 7);
	} else {
		for(int c = 2; c < 6; c++) values[c] = (unsigned char)(((6 - c) * e0 + (c - 1) * e1) / 5);
		values[6] = 0;
		values[7] = 255;
	}
}

/* Decodes one block into rows of `pitch` bytes holding CHANNELS bytes per
 * texel: RGB8 or RGBA8 for DXT1, RGBA8 for DXT3 and DXT5, R8 for ATI1 and RG8
 * for ATI2. All 16 texels are written.
 */
template <int FORMAT,int CHANNELS>
static inline void decode_block(const unsigned char *src,unsigned char *dest,size_t pitch) {
	if(FORMAT == IMAGE_FORMAT_DXT1) {
		unsigned int words[4];
		colour_words(src,0,words);
		unsigned int indices = read32(src + 4);
		for(int y = 0; y < 4; y++, dest += pitch, indices >>= 8) {
			unsigned int w0 = words[indices & 3];
			unsigned int w1 = words[(indices >> 2) & 3];
			unsigned int w2 = words[(indices >> 4) & 3];
			unsigned int w3 = words[(indices >> 6) & 3];
			if(CHANNELS == 4) {
				store64(dest,w0 | ((unsigned long long)w1 << 32));
				store64(dest + 8,w2 | ((unsigned long long)w3 << 32));
			} else {
				// 12 bytes of r, g, b: the words without their alpha bytes
				unsigned long long w = (w0 & 0x00ffffffu) | ((unsigned long long)(w1 & 0x00ffffffu) << 24) | ((unsigned long long)w2 << 48);
				store64(dest,w);
				store32(dest + 8,((w2 >> 16) & 0xffu) | ((w3 & 0x00ffffffu) << 8));
			}
		}
	} else if(FORMAT == IMAGE_FORMAT_DXT3) {
		unsigned int words[4];
		colour_words(src + 8,1,words);
		unsigned int indices = read32(src + 12);
		unsigned long long alphas = (unsigned long long)read32(src) | ((unsigned long long)read32(src + 4) << 32);
		for(int y = 0; y < 4; y++, dest += pitch) {
			for(int x = 0; x < 4; x++, indices >>= 2, alphas >>= 4) {
				unsigned int alpha = (unsigned int)(alphas & 15) * 17;
				store32(dest + 4 * x,(words[indices & 3] & 0x00ffffffu) | (alpha << 24));
			}
		}
	} else if(FORMAT == IMAGE_FORMAT_DXT5) {
		unsigned int words[4];
		unsigned char alphas[8];
		colour_words(src + 8,1,words);
		single_bytes(src,alphas);
		unsigned int indices = read32(src + 12);
		unsigned long long codes = read48(src + 2);
		for(int y = 0; y < 4; y++, dest += pitch) {
			for(int x = 0; x < 4; x += 2, indices >>= 4, codes >>= 6) {
				unsigned int t0 = (words[indices & 3] & 0x00ffffffu) | ((unsigned int)alphas[codes & 7] << 24);
				unsigned int t1 = (words[(indices >> 2) & 3] & 0x00ffffffu) | ((unsigned int)alphas[(codes >> 3) & 7] << 24);
				store64(dest + 4 * x,t0 | ((unsigned long long)t1 << 32));
			}
		}
	} else if(FORMAT == IMAGE_FORMAT_ATI1) {
		unsigned char values[8];
		single_bytes(src,values);
		unsigned long long codes = read48(src + 2);
		for(int y = 0; y < 4; y++, dest += pitch, codes >>= 12) {
			dest[0] = values[codes & 7];
			dest[1] = values[(codes >> 3) & 7];
			dest[2] = values[(codes >> 6) & 7];
			dest[3] = values[(codes >> 9) & 7];
		}
	} else {
		unsigned char red[8];
		unsigned char green[8];
		single_bytes(src,red);
		single_bytes(src + 8,green);
		unsigned long long codes_r = read48(src + 2);
		unsigned long long codes_g = read48(src + 10);
		for(int y = 0; y < 4; y++, dest += pitch) {
			for(int x = 0; x < 4; x++, codes_r >>= 3, codes_g >>= 3) {
				dest[2 * x] = red[codes_r & 7];
				dest[2 * x + 1] = green[codes_g & 7];
			}
		}
	}
}

/* One slice of a level: whole blocks straight into the level, edge blocks
 * of levels smaller than 4 pixels through a block on the stack.
 */
template <int FORMAT,int CHANNELS>
static void decode_slice(const unsigned char *src,int width,int height,unsigned char *dest) {
	const int block_size = (FORMAT == IMAGE_FORMAT_DXT1 || FORMAT == IMAGE_FORMAT_ATI1) ? 8 : 16;
	size_t pitch = (size_t)width * CHANNELS;
	for(int by = 0; by < height; by += 4) {
		unsigned char *row = dest + (size_t)by * pitch;
		int ch = (height - by < 4) ? height - by : 4;
		for(int bx = 0; bx < width; bx += 4, src += block_size) {
			int cw = (width - bx < 4) ? width - bx : 4;
			if(cw == 4 && ch == 4) {
				decode_block<FORMAT,CHANNELS>(src,row + (size_t)bx * CHANNELS,pitch);
				continue;
			}
			unsigned char texels[16 * CHANNELS];
			decode_block<FORMAT,CHANNELS>(src,texels,(size_t)4 * CHANNELS);
			for(int y = 0; y < ch; y++) {
				memcpy(row + y * pitch + (size_t)bx * CHANNELS,texels + y * 4 * CHANNELS,(size_t)cw * CHANNELS);
			}
		}
	}
}

/******************************************************************************\
*
* Colour encoder
*
\******************************************************************************/

/* The 16 colours of a block in the layouts that the kernels and the search use.
 */
struct ColourSet {
	alignas(16) short rg[32];	// (r, g) of every texel
	alignas(16) short b0[32];	// (b, 0) of every texel
	int colours[16][3];
	int energy;					// sum of 30 r^2 + 59 g^2 + 11 b^2
};

static inline int colour_distance(const int *a,const int *b) {
	int dr = a[0] - b[0];
	int dg = a[1] - b[1];
	int db = a[2] - b[2];
	return 30 * dr * dr + 59 * dg * dg + 11 * db * db;
}

/* Error of the four-colour palette of a pair, with the index of every texel
 * in line order (c0, 2/3 c0 + 1/3 c1, 1/3 c0 + 2/3 c1, c1). The palette is
 * the same whichever word is larger.
 */
static inline int pair_error(const ColourSet &set,unsigned int c0,unsigned int c1,unsigned char indices[16]) {
	int palette[4][3];
	unpack565(c0,palette[0]);
	unpack565(c1,palette[3]);
	for(int i = 0; i < 3; i++) {
		palette[1][i] = (2 * palette[0][i] + palette[3][i]) / 3;
		palette[2][i] = (palette[0][i] + 2 * palette[3][i]) / 3;
	}
	return set.energy + image_colour_fit(set.rg,set.b0,&palette[0][0],indices);
}

/* Endpoints of a block whose farthest pair packs into two words: a local
 * search around that pair, in steps of half its distance per channel, for
 * the four-colour palette with the smallest summed distance. A candidate
 * must beat both the previous best and a fixed bound, so a block whose
 * every candidate lies above the bound keeps the farthest pair.
 */
static void search_colour(const ColourSet &set,const int *a,const int *b,unsigned int &best0,unsigned int &best1) {
	int step[3];
	for(int c = 0; c < 3; c++) {
		int d = a[c] - b[c];
		if(d < 0) d = -d;
		if(d < 2) d = 2;
		step[c] = d / 2;
	}
	best0 = pack565(a[0],a[1],a[2]);
	best1 = pack565(b[0],b[1],b[2]);
	int best_error = 1000000;
	for(int k = -4; k <= 4; k++) {
		// both ends moved, the first alone, the second alone
		for(int variant = 0; variant < 3; variant++) {
			int p[3],q[3];
			for(int c = 0; c < 3; c++) {
				p[c] = a[c] + ((variant != 2) ? k * step[c] : 0);
				q[c] = b[c] - ((variant != 1) ? k * step[c] : 0);
				p[c] = (p[c] < 0) ? 0 : (p[c] > 255) ? 255 : p[c];
				q[c] = (q[c] < 0) ? 0 : (q[c] > 255) ? 255 : q[c];
			}
			unsigned int c0 = pack565(p[0],p[1],p[2]);
			unsigned int c1 = pack565(q[0],q[1],q[2]);
			if(c0 == c1) continue;
			unsigned char unused[16];
			int error = pair_error(set,c0,c1,unused);
			if(error < best_error) {
				best_error = error;
				best0 = c0;
				best1 = c1;
			}
		}
	}
}

/* Colour block. A block whose farthest pair of colours packs into one 565
 * word is written as that word with index 0 everywhere; any other block gets
 * fitted endpoints in the four-colour order (c0 > c1) and indices chosen with
 * the error diffused to the following texels.
 */
static void encode_colour(const unsigned char texels[16][4],unsigned char *block) {
	ColourSet set;
	set.energy = 0;
	for(int k = 0; k < 16; k++) {
		int r = texels[k][0];
		int g = texels[k][1];
		int b = texels[k][2];
		set.colours[k][0] = r;
		set.colours[k][1] = g;
		set.colours[k][2] = b;
		set.rg[2 * k] = (short)r;
		set.rg[2 * k + 1] = (short)g;
		set.b0[2 * k] = (short)b;
		set.b0[2 * k + 1] = 0;
		set.energy += 30 * r * r + 59 * g * g + 11 * b * b;
	}
	
	// the farthest pair of colours, the first of equal distances
	int ia = 0;
	int ib = 1;
	int best_distance = -1;
	for(int i = 0; i < 16; i++) {
		for(int j = i + 1; j < 16; j++) {
			int d = colour_distance(set.colours[i],set.colours[j]);
			if(d > best_distance) {
				best_distance = d;
				ia = i;
				ib = j;
			}
		}
	}
	const int *a = set.colours[ia];
	const int *b = set.colours[ib];
	unsigned int word = pack565(a[0],a[1],a[2]);
	if(word == pack565(b[0],b[1],b[2])) {
		write16(block,word);
		write16(block + 2,word);
		write32(block + 4,0);
		return;
	}
	
	unsigned int best0,best1;
	search_colour(set,a,b,best0,best1);
	
	// always the four-colour mode: the search never ends on equal words
	if(best0 < best1) {
		unsigned int c = best0;
		best0 = best1;
		best1 = c;
	}
	int palette[4][4];
	colour_palette(best0,best1,1,palette);
	
	// distances less the texel's own energy, which does not change the choice
	int coefficient[4][3];
	int energy[4];
	for(int i = 0; i < 4; i++) {
		coefficient[i][0] = -60 * palette[i][0];
		coefficient[i][1] = -118 * palette[i][1];
		coefficient[i][2] = -22 * palette[i][2];
		energy[i] = 30 * palette[i][0] * palette[i][0] + 59 * palette[i][1] * palette[i][1] + 11 * palette[i][2] * palette[i][2];
	}
	int entries[16][3];
	memcpy(entries,set.colours,sizeof(entries));
	unsigned int indices = 0;
	#pragma GCC unroll 4
	for(int y = 0; y < 4; y++) {
		#pragma GCC unroll 4
		for(int x = 0; x < 4; x++) {
			int k = y * 4 + x;
			int r = entries[k][0];
			int g = entries[k][1];
			int b = entries[k][2];
			int index = 0;
			int best = energy[0] + r * coefficient[0][0] + g * coefficient[0][1] + b * coefficient[0][2];
			for(int i = 1; i < 4; i++) {
				int d = energy[i] + r * coefficient[i][0] + g * coefficient[i][1] + b * coefficient[i][2];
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

/******************************************************************************\
*
* Other encoders
*
\******************************************************************************/

/* Single-channel block: the eight-value and the six-value palette over the
 * range of the entries, whichever has the smaller squared error.
 */
static void encode_single(const unsigned char texels[16][4],int channel,unsigned char *block) {
	unsigned char values[16];
	int min = texels[0][channel];
	int max = min;
	for(int k = 0; k < 16; k++) {
		int v = texels[k][channel];
		values[k] = (unsigned char)v;
		if(v < min) min = v;
		if(v > max) max = v;
	}
	// with equal endpoints the six-value palette never wins (its error is not smaller)
	int palette[2][8];
	single_palette(max,min,palette[0]);
	single_palette(min,max,palette[1]);
	if(min == max) {
		for(int c = 2; c < 6; c++) palette[1][c] = min;
		palette[1][6] = 0;
		palette[1][7] = 255;
	}
	unsigned char palettes[16];
	for(int i = 0; i < 16; i++) palettes[i] = (unsigned char)palette[i >> 3][i & 7];
	int errors[2];
	unsigned long long codes[2];
	image_single_fit(values,palettes,errors,codes);
	if(errors[1] < errors[0]) {
		block[0] = (unsigned char)min;
		block[1] = (unsigned char)max;
		write48(block + 2,codes[1]);
	} else {
		block[0] = (unsigned char)max;
		block[1] = (unsigned char)min;
		write48(block + 2,codes[0]);
	}
}

static void encode_explicit(const unsigned char texels[16][4],unsigned char *block) {
	memset(block,0,8);
	for(int k = 0; k < 16; k++) {
		int a = texels[k][3];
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
 * than 4 pixels cover the remaining texels and repeat the first texel in
 * the positions they do not cover.
 */
static void compress_slice(const unsigned char *src,int channels,int width,int height,int format,unsigned char *dest) {
	int block_size = Image::getPixelSize(format);
	for(int by = 0; by < height; by += 4) {
		for(int bx = 0; bx < width; bx += 4) {
			unsigned char texels[16][4];
			int cw = (width - bx < 4) ? width - bx : 4;
			int ch = (height - by < 4) ? height - by : 4;
			if(cw < 4 || ch < 4) {
				const unsigned char *first = src + ((size_t)by * width + bx) * channels;
				for(int k = 0; k < 16; k++) {
					for(int c = 0; c < 4; c++) texels[k][c] = (c < channels) ? first[c] : 255;
				}
			}
			for(int y = 0; y < ch; y++) {
				const unsigned char *s = src + ((size_t)(by + y) * width + bx) * channels;
				if(channels == 4 && cw == 4) {
					memcpy(texels[y * 4],s,16);
					continue;
				}
				for(int x = 0; x < cw; x++, s += channels) {
					unsigned char *t = texels[y * 4 + x];
					t[0] = s[0];
					t[1] = (channels > 1) ? s[1] : 255;
					t[2] = (channels > 2) ? s[2] : 255;
					t[3] = (channels > 3) ? s[3] : 255;
				}
			}
			switch(format) {
				case IMAGE_FORMAT_ATI1:
					encode_single(texels,0,dest);
					break;
				case IMAGE_FORMAT_ATI2:
					encode_single(texels,0,dest);
					encode_single(texels,1,dest + 8);
					break;
				case IMAGE_FORMAT_DXT1:
					encode_colour(texels,dest);
					break;
				case IMAGE_FORMAT_DXT3:
					encode_explicit(texels,dest);
					encode_colour(texels,dest + 8);
					break;
				case IMAGE_FORMAT_DXT5:
					encode_single(texels,3,dest);
					encode_colour(texels,dest + 8);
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
	if(data == nullptr || dst.data == nullptr) return 1;
	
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
	switch(format) {
		case IMAGE_FORMAT_DXT1:
			if(channels == 4) decode_slice<IMAGE_FORMAT_DXT1,4>(src,width,height,dest);
			else decode_slice<IMAGE_FORMAT_DXT1,3>(src,width,height,dest);
			break;
		case IMAGE_FORMAT_DXT3: decode_slice<IMAGE_FORMAT_DXT3,4>(src,width,height,dest); break;
		case IMAGE_FORMAT_DXT5: decode_slice<IMAGE_FORMAT_DXT5,4>(src,width,height,dest); break;
		case IMAGE_FORMAT_ATI1: decode_slice<IMAGE_FORMAT_ATI1,1>(src,width,height,dest); break;
		case IMAGE_FORMAT_ATI2: decode_slice<IMAGE_FORMAT_ATI2,2>(src,width,height,dest); break;
	}
}

/* An opaque DXT1 image decodes without an alpha channel: a texel is
 * transparent only under index 3 of a three-colour block, so the blocks tell
 * without decoding. Edge blocks count their covered texels only.
 */
static int has_transparent_texels(const Image &image) {
	if(image.getPixels() == nullptr) return 0;
	size_t layer_size = image.getSize() / image.getNumLayers();
	for(int layer = 0; layer < image.getNumLayers(); layer++) {
		for(int level = 0; level < image.getNumMipmaps(); level++) {
			int width = image.getWidth(level);
			int height = image.getHeight(level);
			const unsigned char *block = image.getPixels() + layer_size * layer + image.getOffset(level);
			for(int z = 0; z < image.getDepth(level); z++) {
				for(int by = 0; by < height; by += 4) {
					for(int bx = 0; bx < width; bx += 4, block += 8) {
						if(read16(block) > read16(block + 2)) continue;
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
	if(data == nullptr || image.data == nullptr) {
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

/* ATI1 block to a DXT1 colour block carrying the value in green; the
 * result is always opaque.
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
	// endpoints within one green step pack to one word, which decodes in the
	// three-colour mode: index 3 would be transparent black, and every
	// index 0 gives the same opaque colour
	unsigned int indices = 0;
	for(int k = 0; k < 16 && c0 != c1; k++) {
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
	if(data == nullptr || dst.data == nullptr) return 1;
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
