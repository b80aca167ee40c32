// The block encoders' kernels against their plain twins, and the parts of
// the encoders and the decoder whose results are exact, against small
// reference forms written from the block definitions.

#include "ImageTestUtil.h"

#include "math/Math.h"

#include <algorithm>
#include <cstdlib>
#include <random>

// Checks compression by computing each result twice, once through the image code and once through
// short integer routines kept here, and requiring exact equality. The kernel tests hand the same
// random arrays to the generic form and, under VELMORA_SSE, to the SSE form. The encoder tests
// send 4x4 texels through Image::compress, read the endpoints and indices back as little-endian
// words and compare them with the reference routines; the decoder test goes the other way, from
// patterned blocks to texels. The references share one weighted distance, one 565 packing and two
// palette builders, so a rounding change in those shifts the expected results of several tests
// together.
int image_colour_fit_generic(const short *rg, const short *b0, const int *palette, unsigned char *indices);
// Takes 16 values and two palettes of eight entries laid end to end. Each palette n gets its
// squared error in errors[n] and sixteen 3-bit codes in codes[n].
void image_single_fit_generic(const unsigned char *values, const unsigned char *palettes, int *errors, unsigned long long *codes);
#ifdef VELMORA_SSE
int image_colour_fit_sse(const short *rg, const short *b0, const int *palette, unsigned char *indices);
void image_single_fit_sse(const unsigned char *values, const unsigned char *palettes, int *errors, unsigned long long *codes);
#endif

namespace {

unsigned imageCompressSpeedTwinRead16(const unsigned char *p) { return p[0] | (p[1] << 8); }
// The top byte is cast first because p[3] promotes to a signed int, and a value of 128 or more
// shifted by 24 would not fit in it.
unsigned imageCompressSpeedTwinRead32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24); }
// Widens the upper 16 bits before shifting, since a 32-bit value can't be shifted by 32. The
// result holds sixteen 3-bit codes, texel 0 in the lowest bits.
unsigned long long read48(const unsigned char *p) { return imageCompressSpeedTwinRead32(p) | ((unsigned long long)imageCompressSpeedTwinRead16(p + 4) << 32); }

// Squared distance with weights that add up to 100, left unscaled. The largest value for byte
// colours is 100 * 255 * 255 = 6,502,500, so a sum over 16 texels still fits in an int.
int weighted(const int *a, const int *b) {
	int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
	return 30 * dr * dr + 59 * dg * dg + 11 * db * db;
}

// Rounds with a bias below half a step for green and red alike: red 5 to 12 gives 1, while 4 gives
// 0 and 13 gives 2. The upper limits matter because red 253 would otherwise give 256 >> 3 = 32 and
// green 255 would give 64, spilling into the neighbouring field.
unsigned pack565(const int *v) {
	unsigned r = v[0] > 251 ? 31 : (v[0] + 3) >> 3;
	unsigned g = v[1] > 253 ? 63 : (v[1] + 1) >> 2;
	unsigned b = v[2] > 251 ? 31 : (v[2] + 3) >> 3;
	return (r << 11) | (g << 5) | b;
}

// Expands by a truncating division, so 31 gives 255 and 1 gives 8 in red or blue, and 4 in green.
// Replicating bits instead would give slightly different palettes and break the exact comparisons.
void unpack565(unsigned c, int *v) {
	v[0] = ((c >> 11) & 31) * 255 / 31;
	v[1] = ((c >> 5) & 63) * 255 / 63;
	v[2] = (c & 31) * 255 / 31;
}

// palette of a colour block as r, g, b, a; DXT3 and DXT5 are always four-colour
void colourPalette(unsigned c0, unsigned c1, bool four, int p[4][4]) {
	unpack565(c0, p[0]);
	unpack565(c1, p[1]);
	p[0][3] = p[1][3] = p[2][3] = p[3][3] = 255;
	for(int i = 0; i < 3; i++) {
		// The order of the two words selects the mode. Equal words fall into the four-colour
		// branch, where all four entries come out as the same colour. With red ends 255 and 0 that
		// branch gives 170 and 85; with the ends reversed, the other one gives the midpoint 127
		// and black.
		if(c0 < c1 && !four) {
			p[2][i] = (p[0][i] + p[1][i]) / 2;
			p[3][i] = 0;
		} else {
			p[2][i] = (2 * p[0][i] + p[1][i]) / 3;
			p[3][i] = (p[0][i] + 2 * p[1][i]) / 3;
		}
	}
	// Entry 3 of the three-colour mode is transparent black, the one case where alpha is not 255.
	if(c0 < c1 && !four) p[3][3] = 0;
}

// The order of the ends picks the mode here too. 70 and 0 give eight values, with 60 at code 2
// down to 10 at code 7; 0 and 50 give 10, 20, 30, 40 at codes 2 to 5, then the constants 0 and
// 255. Equal ends take the first branch and fill the palette with one value.
void singlePalette(int e0, int e1, int p[8]) {
	p[0] = e0;
	p[1] = e1;
	if(e0 >= e1) {
		for(int c = 2; c < 8; c++) p[c] = ((8 - c) * e0 + (c - 1) * e1) / 7;
	} else {
		for(int c = 2; c < 6; c++) p[c] = ((6 - c) * e0 + (c - 1) * e1) / 5;
		p[6] = 0;
		p[7] = 255;
	}
}

// the single-channel encoder as the block format defines it
void referenceSingle(const int v[16], unsigned char out[8]) {
	int lo = *std::min_element(v, v + 16), hi = *std::max_element(v, v + 16);
	int a[8], b[8];
	// Larger end first builds the eight-value palette, smaller end first the six-value one. Both
	// are tried in full. A flat block makes them identical.
	singlePalette(hi, lo, a);
	singlePalette(lo, hi, b);
	long long error_a = 0, error_b = 0;
	unsigned long long codes_a = 0, codes_b = 0;
	for(int k = 0; k < 16; k++) {
		int best_a = 0, best_b = 0;
		for(int c = 1; c < 8; c++) {
			// The strict comparison leaves a tie with the lowest code, which the byte comparison
			// of whole blocks depends on.
			if(std::abs(v[k] - a[c]) < std::abs(v[k] - a[best_a])) best_a = c;
			if(std::abs(v[k] - b[c]) < std::abs(v[k] - b[best_b])) best_b = c;
		}
		error_a += (v[k] - a[best_a]) * (v[k] - a[best_a]);
		error_b += (v[k] - b[best_b]) * (v[k] - b[best_b]);
		codes_a |= (unsigned long long)best_a << (3 * k);
		codes_b |= (unsigned long long)best_b << (3 * k);
	}
	// The six-value palette must be strictly better, so equal errors keep the larger end first. It
	// can win: with values from 0 to 50, a texel of 10 is hit exactly by the six-value palette,
	// while the nearest eight-value entry is 7, an error of 9.
	bool six = error_b < error_a;
	// The ends are stored in the order that built the chosen palette, since a reader recovers the
	// mode from that order alone.
	out[0] = six ? lo : hi;
	out[1] = six ? hi : lo;
	unsigned long long codes = six ? codes_b : codes_a;
	for(int i = 0; i < 6; i++) out[2 + i] = (unsigned char)(codes >> (8 * i));
}

// indices of a four-colour pair with the error diffused to the next texels
unsigned referenceDiffusion(const int texels[16][3], unsigned c0, unsigned c1) {
	int p[4][4];
	colourPalette(c0, c1, true, p);
	int e[16][3];
	// Works on a copy, because the spread error changes later texels. The copy is not clamped, so
	// its values may leave 0 to 255.
	memcpy(e, texels, sizeof(e));
	unsigned indices = 0;
	for(int y = 0; y < 4; y++) {
		for(int x = 0; x < 4; x++) {
			int k = y * 4 + x, best = 0;
			for(int i = 1; i < 4; i++) if(weighted(e[k], p[i]) < weighted(e[k], p[best])) best = i;
			indices |= (unsigned)best << (2 * k);
			for(int c = 0; c < 3; c++) {
				// The error is taken from the adjusted texel, so what earlier texels passed on is
				// carried further.
				int d = e[k][c] - p[best][c];
				// Right and lower neighbours get about an eighth each and the diagonal one a
				// quarter, so about half of the error is passed on: a difference of 8 sends 1, 1
				// and 2. The right shift rounds negative sums down, which a division would not.
				// The bounds keep error from wrapping to the next row or leaving the block.
				if(x < 3) e[k + 1][c] += (d + 3) >> 3;
				if(y < 3) e[k + 4][c] += (d + 3) >> 3;
				if(x < 3 && y < 3) e[k + 5][c] += (d + 1) >> 2;
			}
		}
	}
	return indices;
}

// the first pair of largest distance, and whether it packs into one word
bool farthestPairPacksEqual(const int texels[16][3], unsigned *word) {
	int ia = 0, ib = 1, best = -1;
	// Starting at -1 lets a block of identical texels, with distance 0, still choose texels 0 and
	// 1. Later pairs of equal distance don't replace the first.
	for(int i = 0; i < 16; i++) {
		for(int j = i + 1; j < 16; j++) {
			int d = weighted(texels[i], texels[j]);
			if(d > best) { best = d; ia = i; ib = j; }
		}
	}
	*word = pack565(texels[ia]);
	// The word is set from the first texel even when the result is false; callers use it only when
	// the words match.
	return *word == pack565(texels[ib]);
}

// the summed distance of every texel to its nearest colour of the
// four-colour palette of c0 and c1, taken in that order
int referencePaletteError(const int texels[16][3], unsigned c0, unsigned c1) {
	int p[4][4];
	colourPalette(c0, c1, true, p);
	int error = 0;
	for(int k = 0; k < 16; k++) {
		int best = weighted(texels[k], p[0]);
		for(int i = 1; i < 4; i++) best = std::min(best, weighted(texels[k], p[i]));
		error += best;
	}
	return error;
}

// the endpoints of the colour encoder: the farthest pair, then a search of
// 9 steps x 3 variants around it, kept when below 1,000,000 and the best so far
void referenceEndpoints(const int texels[16][3], unsigned *c0, unsigned *c1) {
	int ia = 0, ib = 1, far = -1;
	for(int i = 0; i < 16; i++) {
		for(int j = i + 1; j < 16; j++) {
			int d = weighted(texels[i], texels[j]);
			if(d > far) { far = d; ia = i; ib = j; }
		}
	}
	const int *a = texels[ia], *b = texels[ib];
	*c0 = pack565(a);
	*c1 = pack565(b);
	// A pair that packs into one word ends the work here, with both endpoints equal and no search.
	if(*c0 == *c1) return;
	int s[3];
	// Half the distance per channel, but at least 1, so a channel in which the ends agree is still
	// searched. A difference of 10 gives steps of 5 and shifts from -20 to 20.
	for(int c = 0; c < 3; c++) s[c] = std::max(std::abs(a[c] - b[c]), 2) / 2;
	int best = 1000000;
	for(int k = -4; k <= 4; k++) {
		// Variant 0 moves both ends in opposite directions, 1 moves only the first and 2 only the
		// second. At k = 0 all three give the starting pair.
		for(int variant = 0; variant < 3; variant++) {
			int p[3], q[3];
			for(int c = 0; c < 3; c++) {
				p[c] = std::min(255, std::max(0, a[c] + (variant == 2 ? 0 : k * s[c])));
				q[c] = std::min(255, std::max(0, b[c] - (variant == 1 ? 0 : k * s[c])));
			}
			unsigned w0 = pack565(p), w1 = pack565(q);
			// Shifted ends can pack into the same word, which would leave one colour, so such
			// candidates are passed over.
			if(w0 == w1) continue;
			int error = referencePaletteError(texels, w0, w1);
			// Only a strict improvement replaces the pair, so among equal errors the earliest step
			// and variant win. If no candidate gets below 1,000,000, the packed farthest pair
			// stays.
			if(error < best) { best = error; *c0 = w0; *c1 = w1; }
		}
	}
	// The larger word goes first so that the block reads as four-colour. Swapping only exchanges
	// entries 0 with 1 and 2 with 3, so the error found above still holds.
	if(*c0 < *c1) std::swap(*c0, *c1);
}

// encodes one 4x4 RGB8 block
std::vector<unsigned char> encodeColourBlock(const int texels[16][3]) {
	Image image;
	image.create2D(4, 4, IMAGE_FORMAT_RGB8, 1, 0);
	for(int k = 0; k < 16; k++) for(int c = 0; c < 3; c++) image.getPixels()[k * 3 + c] = (unsigned char)texels[k][c];
	// Uses EXPECT because the ASSERT macros return without a value and can't be used in a function
	// that returns one.
	EXPECT_EQ(image.compress(IMAGE_FORMAT_DXT1), 1);
	return imagetest::bytesOf(image);
}

// texels of a 4x4 block: noise around a colour, a gradient, or few colours
void randomBlock(std::mt19937 &rng, int kind, int texels[16][3]) {
	std::uniform_int_distribution<int> any(0, 255);
	int base[3] = { any(rng), any(rng), any(rng) };
	// Each step lies between -16 and 15. The gradient multiplies it by column plus row, 0 to 6, so
	// a channel can drift by up to 96 before clamping.
	int step[3] = { any(rng) / 8 - 16, any(rng) / 8 - 16, any(rng) / 8 - 16 };
	int spread = (kind == 0) ? 1 + any(rng) % 40 : 4;
	int colours[3][3];
	for(auto &c : colours) for(int &v : c) v = any(rng);
	for(int k = 0; k < 16; k++) {
		for(int c = 0; c < 3; c++) {
			int v;
			if(kind == 0) v = base[c] + any(rng) % spread - spread / 2;
			else if(kind == 1) v = base[c] + step[c] * (k % 4 + k / 4) + any(rng) % spread;
			else v = colours[any(rng) % 3][c];
			// Each channel picks one of the three colours by itself in the last kind, so a texel
			// may mix them.
			texels[k][c] = std::min(255, std::max(0, v));
		}
	}
}

}

TEST(ImageCompressKernels, ColourFitTwinsAgree) {
	std::mt19937 rng(7);
	std::uniform_int_distribution<int> any(0, 255);
	for(int round = 0; round < 3000; round++) {
		SCOPED_TRACE(round);
		// Both arrays hold one pair per texel: red with green, and blue with zero. The kernels get
		// them aligned to 16 bytes.
		alignas(16) short rg[32];
		alignas(16) short b0[32];
		int texels[16][3];
		for(int k = 0; k < 16; k++) {
			for(int c = 0; c < 3; c++) texels[k][c] = (round % 7 == 0) ? (any(rng) & 1) * 255 : any(rng);
			rg[2 * k] = (short)texels[k][0];
			rg[2 * k + 1] = (short)texels[k][1];
			b0[2 * k] = (short)texels[k][2];
			b0[2 * k + 1] = 0;
		}
		// palettes with repeated colours and extremes exercise the ties
		int palette[4][3];
		for(int i = 0; i < 4; i++) for(int c = 0; c < 3; c++) palette[i][c] = (round % 5 == 0) ? (any(rng) & 1) * 255 : any(rng);
		if(round % 3 == 0) memcpy(palette[2], palette[1], sizeof(palette[1]));
		if(round % 11 == 0) memcpy(palette[3], palette[0], sizeof(palette[0]));
		
		// The kernels return the fit without the sum of the texels' own weighted squares, which
		// doesn't depend on the palette. Adding it back gives the full error that the plain loop
		// computes.
		int energy = 0;
		int expected = 0;
		unsigned char nearest[16];
		for(int k = 0; k < 16; k++) {
			int e = 0;
			const int zero[3] = { 0, 0, 0 };
			e = weighted(texels[k], zero);
			energy += e;
			int best = 0;
			// Among repeated palette colours the lowest index must win, and both kernels are held
			// to that.
			for(int i = 1; i < 4; i++) if(weighted(texels[k], palette[i]) < weighted(texels[k], palette[best])) best = i;
			nearest[k] = (unsigned char)best;
			expected += weighted(texels[k], palette[best]);
		}
		
		unsigned char generic[16];
		ASSERT_EQ(energy + image_colour_fit_generic(rg, b0, &palette[0][0], generic), expected);
		ASSERT_EQ(memcmp(generic, nearest, 16), 0);
#ifdef VELMORA_SSE
		unsigned char sse[16];
		ASSERT_EQ(energy + image_colour_fit_sse(rg, b0, &palette[0][0], sse), expected);
		ASSERT_EQ(memcmp(sse, nearest, 16), 0);
#endif
	}
}

TEST(ImageCompressKernels, SingleFitTwinsAgree) {
	std::mt19937 rng(11);
	std::uniform_int_distribution<int> any(0, 255);
	for(int round = 0; round < 3000; round++) {
		SCOPED_TRACE(round);
		unsigned char values[16];
		// Every fourth round uses only 0, 127 and 254, which gives wide ranges with many equal
		// values.
		for(unsigned char &v : values) v = (unsigned char)((round % 4 == 0) ? any(rng) % 3 * 127 : any(rng));
		unsigned char palettes[16];
		if(round % 2 == 0) {
			// the encoder's own pair of palettes over the range
			int lo = *std::min_element(values, values + 16), hi = *std::max_element(values, values + 16);
			int p[8];
			singlePalette(hi, lo, p);
			for(int i = 0; i < 8; i++) palettes[i] = (unsigned char)p[i];
			singlePalette(lo, hi, p);
			for(int i = 0; i < 8; i++) palettes[8 + i] = (unsigned char)p[i];
		} else {
			// arbitrary values with repeats: ties between codes
			for(unsigned char &p : palettes) p = (unsigned char)(any(rng) % 9 * 31);
		}
		int expected_errors[2] = { 0, 0 };
		unsigned long long expected_codes[2] = { 0, 0 };
		for(int n = 0; n < 2; n++) {
			for(int k = 0; k < 16; k++) {
				int best = 0;
				for(int c = 1; c < 8; c++) if(std::abs(values[k] - palettes[n * 8 + c]) < std::abs(values[k] - palettes[n * 8 + best])) best = c;
				int d = values[k] - palettes[n * 8 + best];
				expected_errors[n] += d * d;
				expected_codes[n] |= (unsigned long long)best << (3 * k);
			}
		}
		int errors[2];
		unsigned long long codes[2];
		// The same output arrays are used again for the SSE form, so the generic results have to
		// be checked before that call overwrites them.
		image_single_fit_generic(values, palettes, errors, codes);
		ASSERT_EQ(errors[0], expected_errors[0]);
		ASSERT_EQ(errors[1], expected_errors[1]);
		ASSERT_EQ(codes[0], expected_codes[0]);
		ASSERT_EQ(codes[1], expected_codes[1]);
#ifdef VELMORA_SSE
		image_single_fit_sse(values, palettes, errors, codes);
		ASSERT_EQ(errors[0], expected_errors[0]);
		ASSERT_EQ(errors[1], expected_errors[1]);
		ASSERT_EQ(codes[0], expected_codes[0]);
		ASSERT_EQ(codes[1], expected_codes[1]);
#endif
	}
}

TEST(ImageCompressEncoder, IndicesAreDiffusedOverTheChosenPair) {
	// whatever pair the fit picks, the block is four-colour and its indices
	// are the diffused ones of that pair
	std::mt19937 rng(3);
	for(int round = 0; round < 600; round++) {
		SCOPED_TRACE(round);
		int texels[16][3];
		randomBlock(rng, round % 3, texels);
		std::vector<unsigned char> block = encodeColourBlock(texels);
		unsigned c0 = imageCompressSpeedTwinRead16(&block[0]), c1 = imageCompressSpeedTwinRead16(&block[2]);
		// Equal words are allowed: the palette is then a single colour, ties go to index 0, and
		// the reference gives 0 for all indices.
		ASSERT_GE(c0, c1);
		EXPECT_EQ(imageCompressSpeedTwinRead32(&block[4]), referenceDiffusion(texels, c0, c1));
	}
	
	// blocks of a photograph-like picture, through the whole image walk
	Image photo;
	imagetest::makePhoto(photo, 64, 64, 3, 9);
	// Compresses a copy, as the uncompressed picture is needed below for the reference.
	Image image = photo;
	ASSERT_EQ(image.compress(IMAGE_FORMAT_DXT1), 1);
	for(int by = 0; by < 16; by++) {
		for(int bx = 0; bx < 16; bx++) {
			int texels[16][3];
			for(int k = 0; k < 16; k++) {
				// Turns block and texel numbers into a byte offset in a 64-wide RGB picture. Block
				// (2, 1), texel 5 is column 9 of row 5, at (5 * 64 + 9) * 3 = 987; its compressed
				// block starts at (16 + 2) * 8 = 144.
				const unsigned char *p = photo.getPixels() + ((by * 4 + k / 4) * 64 + bx * 4 + k % 4) * 3;
				for(int c = 0; c < 3; c++) texels[k][c] = p[c];
			}
			const unsigned char *block = image.getPixels() + (by * 16 + bx) * 8;
			unsigned c0 = imageCompressSpeedTwinRead16(block), c1 = imageCompressSpeedTwinRead16(block + 2);
			ASSERT_GE(c0, c1) << bx << " " << by;
			EXPECT_EQ(imageCompressSpeedTwinRead32(block + 4), referenceDiffusion(texels, c0, c1)) << bx << " " << by;
		}
	}
}

TEST(ImageCompressEncoder, NearlyUniformBlocksFollowTheFarthestPair) {
	struct Case { const char *name; int a[3], b[3], c[3]; unsigned word; bool uniform; };
	const Case cases[] = {
		// every texel packs into 0x0800 | 0x0020
		{ "one word", { 5, 4, 0 }, { 12, 6, 0 }, { 9, 5, 0 }, 0x0820, true },
		// the corners pack apart (green 2 and 3), the farthest pair (a, b) does not
		{ "pair packs equal", { 5, 2, 0 }, { 12, 2, 0 }, { 9, 3, 0 }, 0x0800, true },
		// a small spread whose farthest pair packs into two words
		{ "pair packs apart", { 4, 2, 0 }, { 13, 2, 0 }, { 9, 2, 0 }, 0, false },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		int texels[16][3];
		for(int k = 0; k < 16; k++) {
			// Texel 3 holds b, texel 9 holds c and the rest a, so the first farthest pair is
			// texels 0 and 3. In the second case a to b is 30 * 49 = 1470, against 539 from a to
			// c.
			const int *v = (k == 3) ? c.b : (k == 9) ? c.c : c.a;
			memcpy(texels[k], v, sizeof(texels[k]));
		}
		unsigned word;
		ASSERT_EQ(farthestPairPacksEqual(texels, &word), c.uniform);
		std::vector<unsigned char> block = encodeColourBlock(texels);
		if(c.uniform) {
			EXPECT_EQ(word, c.word);
			EXPECT_EQ(imageCompressSpeedTwinRead16(&block[0]), c.word);
			EXPECT_EQ(imageCompressSpeedTwinRead16(&block[2]), c.word);
			EXPECT_EQ(imageCompressSpeedTwinRead32(&block[4]), 0u);
		} else {
			// Red 4 packs to 0 and 13 to 2, so the block must keep two different words, the larger
			// first.
			EXPECT_GT(imageCompressSpeedTwinRead16(&block[0]), imageCompressSpeedTwinRead16(&block[2]));
		}
	}
	
	// many small blocks: the pair alone decides
	std::mt19937 rng(5);
	std::uniform_int_distribution<int> any(0, 255);
	int uniform = 0;
	for(int round = 0; round < 2000; round++) {
		int texels[16][3];
		int base[3] = { any(rng), any(rng), any(rng) };
		// Spreads of up to 10, 7 and 16 values stay close to one 565 step, so that a fair share of
		// the pairs pack equal.
		int spread[3] = { 1 + any(rng) % 10, 1 + any(rng) % 7, 1 + any(rng) % 16 };
		for(int k = 0; k < 16; k++) {
			for(int c = 0; c < 3; c++) texels[k][c] = std::min(255, base[c] + any(rng) % spread[c]);
		}
		unsigned word;
		if(farthestPairPacksEqual(texels, &word) == false) continue;
		uniform++;
		std::vector<unsigned char> block = encodeColourBlock(texels);
		ASSERT_EQ(imageCompressSpeedTwinRead16(&block[0]), word) << round;
		ASSERT_EQ(imageCompressSpeedTwinRead16(&block[2]), word) << round;
		ASSERT_EQ(imageCompressSpeedTwinRead32(&block[4]), 0u) << round;
	}
	// Rounds whose pair packs apart are skipped, so this makes sure that the checks above ran
	// often enough to mean something.
	EXPECT_GT(uniform, 50);
}

TEST(ImageCompressEncoder, EndpointsComeFromTheSearchAroundTheFarthestPair) {
	// noise, gradients and few-colour blocks, then blocks of a photograph
	std::mt19937 rng(11);
	for(int round = 0; round < 900; round++) {
		SCOPED_TRACE(round);
		int texels[16][3];
		randomBlock(rng, round % 3, texels);
		std::vector<unsigned char> block = encodeColourBlock(texels);
		unsigned c0, c1;
		// Blocks whose farthest pair packs equal are compared too; the reference then returns that
		// word twice.
		referenceEndpoints(texels, &c0, &c1);
		ASSERT_EQ(imageCompressSpeedTwinRead16(&block[0]), c0);
		ASSERT_EQ(imageCompressSpeedTwinRead16(&block[2]), c1);
	}
	Image photo;
	imagetest::makePhoto(photo, 64, 64, 3, 4);
	Image image = photo;
	ASSERT_EQ(image.compress(IMAGE_FORMAT_DXT1), 1);
	for(int n = 0; n < 256; n++) {
		int texels[16][3];
		for(int k = 0; k < 16; k++) {
			const unsigned char *p = photo.getPixels() + (((n / 16) * 4 + k / 4) * 64 + (n % 16) * 4 + k % 4) * 3;
			for(int c = 0; c < 3; c++) texels[k][c] = p[c];
		}
		unsigned c0, c1;
		referenceEndpoints(texels, &c0, &c1);
		const unsigned char *block = image.getPixels() + n * 8;
		ASSERT_EQ(imageCompressSpeedTwinRead16(block), c0) << n;
		ASSERT_EQ(imageCompressSpeedTwinRead16(block + 2), c1) << n;
	}
}

TEST(ImageCompressEncoder, SingleChannelBlocksMatchTheirDefinition) {
	// ATI1 carries red, ATI2 red then green, DXT5 alpha before the colour
	std::mt19937 rng(13);
	std::uniform_int_distribution<int> any(0, 255);
	for(int round = 0; round < 500; round++) {
		SCOPED_TRACE(round);
		Image image;
		ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_RGBA8, 1, 0), 1);
		// Every fourth round keeps the values within 8 of each other, where the palette steps
		// collapse and ties are common. A width of 1 gives a flat block.
		int lo = any(rng), width = 1 + any(rng) % ((round % 4 == 0) ? 8 : 256);
		for(int i = 0; i < 64; i++) image.getPixels()[i] = (unsigned char)std::min(255, lo + any(rng) % width);
		int channels[4][16];
		for(int k = 0; k < 16; k++) for(int c = 0; c < 4; c++) channels[c][k] = image.getPixels()[k * 4 + c];
		unsigned char expected[8];
		
		Image dxt5 = image;
		ASSERT_EQ(dxt5.compress(IMAGE_FORMAT_DXT5), 1);
		referenceSingle(channels[3], expected);
		// Only the first 8 bytes, the alpha half, are compared; the colour half follows them.
		ASSERT_EQ(memcmp(dxt5.getPixels(), expected, 8), 0);
		
		Image rg;
		ASSERT_EQ(rg.create2D(4, 4, IMAGE_FORMAT_RG8, 1, 0), 1);
		for(int k = 0; k < 16; k++) { rg.getPixels()[k * 2] = (unsigned char)channels[0][k]; rg.getPixels()[k * 2 + 1] = (unsigned char)channels[1][k]; }
		// Passing 0 leaves the format to compress, which has to choose ATI2 for two channels.
		ASSERT_EQ(rg.compress(0), 1);
		ASSERT_EQ(rg.getFormat(), IMAGE_FORMAT_ATI2);
		referenceSingle(channels[0], expected);
		ASSERT_EQ(memcmp(rg.getPixels(), expected, 8), 0);
		referenceSingle(channels[1], expected);
		ASSERT_EQ(memcmp(rg.getPixels() + 8, expected, 8), 0);
	}
}

TEST(ImageCompressDecoder, BlocksDecodeToTheirPalettes) {
	// random blocks over a mip chain down to 1x1: whole blocks and the
	// covered texels of edge blocks, at their standard positions
	for(int format : { IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT3, IMAGE_FORMAT_DXT5, IMAGE_FORMAT_ATI1, IMAGE_FORMAT_ATI2 }) {
		for(int opaque = 0; opaque < 2; opaque++) {
			SCOPED_TRACE(std::string(Image::getFormatName(format)) + (opaque ? " opaque" : ""));
			Image image;
			ASSERT_EQ(image.create2D(12, 8, format, 4, 0), 1);
			imagetest::fillPattern(image, (unsigned)format * 2 + opaque);
			int block_size = image.getBlockSize();
			if(format == IMAGE_FORMAT_DXT1 && opaque) {
				// four-colour blocks only: the result has no alpha channel
				for(size_t i = 0; i < image.getSize(); i += 8) {
					unsigned char *b = image.getPixels() + i;
					// Swaps the two endpoint words bytewise and leaves the indices alone. Equal
					// words need no swap, as they already read as four-colour.
					if(imageCompressSpeedTwinRead16(b) < imageCompressSpeedTwinRead16(b + 2)) { std::swap(b[0], b[2]); std::swap(b[1], b[3]); }
				}
			}
			Image compressed = image;
			ASSERT_EQ(image.decompress(), 1);
			int channels = image.getPixelSize();
			if(format == IMAGE_FORMAT_DXT1) {
				EXPECT_EQ(channels, opaque ? 3 : 4);
			}
			for(int level = 0; level < 4; level++) {
				int w = compressed.getWidth(level), h = compressed.getHeight(level);
				const unsigned char *blocks = compressed.getPixels2D(level);
				const unsigned char *pixels = image.getPixels2D(level);
				for(int y = 0; y < h; y++) {
					for(int x = 0; x < w; x++) {
						// Rows of blocks are rounded up to whole blocks. The levels are 12x8, 6x4,
						// 3x2 and 1x1, with 3, 2, 1 and 1 blocks across; at width 6, texel (5, 1)
						// lies in block 1 as its texel 5.
						const unsigned char *b = blocks + ((y / 4) * ((w + 3) / 4) + x / 4) * block_size;
						int k = (y % 4) * 4 + x % 4;
						int expected[4] = { 0, 0, 0, 255 };
						if(format == IMAGE_FORMAT_ATI1 || format == IMAGE_FORMAT_ATI2) {
							for(int c = 0; c < (format == IMAGE_FORMAT_ATI1 ? 1 : 2); c++) {
								int p[8];
								singlePalette(b[c * 8], b[c * 8 + 1], p);
								expected[c] = p[(read48(b + c * 8 + 2) >> (3 * k)) & 7];
							}
						} else {
							// DXT3 and DXT5 blocks hold 8 bytes of alpha before the colour, and
							// their colour half ignores the order of the words.
							const unsigned char *colour = (format == IMAGE_FORMAT_DXT1) ? b : b + 8;
							int p[4][4];
							colourPalette(imageCompressSpeedTwinRead16(colour), imageCompressSpeedTwinRead16(colour + 2), format != IMAGE_FORMAT_DXT1, p);
							memcpy(expected, p[(imageCompressSpeedTwinRead32(colour + 4) >> (2 * k)) & 3], sizeof(expected));
							// Two texels share a byte, the even one in the low half. Multiplying
							// by 17 spreads 0 to 15 exactly over 0 to 255, so 8 becomes 136. This
							// replaces the palette's alpha, so it must follow the copy above.
							if(format == IMAGE_FORMAT_DXT3) expected[3] = ((b[k / 2] >> ((k & 1) * 4)) & 15) * 17;
							if(format == IMAGE_FORMAT_DXT5) {
								int p8[8];
								singlePalette(b[0], b[1], p8);
								expected[3] = p8[(read48(b + 2) >> (3 * k)) & 7];
							}
						}
						const unsigned char *got = pixels + (y * w + x) * channels;
						// Compares just the channels the decoded format has, so the defaults in
						// expected go unread for narrower formats.
						for(int c = 0; c < channels; c++) {
							ASSERT_EQ(got[c], expected[c]) << "level " << level << " texel " << x << "," << y << " channel " << c;
						}
					}
				}
			}
		}
	}
}
