/* Image: the inner kernels of the block encoders, each in a four-lane (SSE2)
 * form beside its plain C++ twin. The twins compute the same integers and
 * are always compiled; VELMORA_NO_SSE makes the encoders use them alone.
 *
 * Colour fit: for 16 texels and a 4-colour palette, the nearest palette
 * colour of every texel under the weights 30, 59, 11 (the first of equal
 * distances) and the sum of those distances less the texels' own energy
 * (sum of 30 r^2 + 59 g^2 + 11 b^2), which the caller adds back once:
 * distance = energy(texel) + energy(colour) - 2 (30 r cr + 59 g cg + 11 b cb).
 *
 * Single fit: for 16 values and two 8-value palettes, the first code of the
 * smallest absolute difference in each palette, its squared error and the
 * 48-bit code field.
 */

#include "math/Math.h"

// texels as (r, g) and (b, 0) pairs of 16-bit words, 16-byte aligned
int image_colour_fit_generic(const short *rg,const short *b0,const int *palette,unsigned char *indices);
void image_single_fit_generic(const unsigned char *values,const unsigned char *palettes,int *errors,unsigned long long *codes);
#ifdef VELMORA_SSE
int image_colour_fit_sse(const short *rg,const short *b0,const int *palette,unsigned char *indices);
void image_single_fit_sse(const unsigned char *values,const unsigned char *palettes,int *errors,unsigned long long *codes);
#endif

/******************************************************************************\
*
* Plain forms
*
\******************************************************************************/

/*
 */
int image_colour_fit_generic(const short *rg,const short *b0,const int *palette,unsigned char *indices) {
	int coefficient[4][3];
	int energy[4];
	for(int i = 0; i < 4; i++) {
		const int *p = palette + i * 3;
		coefficient[i][0] = -60 * p[0];
		coefficient[i][1] = -118 * p[1];
		coefficient[i][2] = -22 * p[2];
		energy[i] = 30 * p[0] * p[0] + 59 * p[1] * p[1] + 11 * p[2] * p[2];
	}
	int ret = 0;
	for(int k = 0; k < 16; k++) {
		int r = rg[2 * k];
		int g = rg[2 * k + 1];
		int b = b0[2 * k];
		int best = energy[0] + r * coefficient[0][0] + g * coefficient[0][1] + b * coefficient[0][2];
		int index = 0;
		for(int i = 1; i < 4; i++) {
			int d = energy[i] + r * coefficient[i][0] + g * coefficient[i][1] + b * coefficient[i][2];
			if(d < best) {
				best = d;
				index = i;
			}
		}
		indices[k] = (unsigned char)index;
		ret += best;
	}
	return ret;
}

/*
 */
static inline unsigned long long pack_codes(const unsigned char *codes) {
	unsigned long long ret = 0;
	for(int k = 15; k >= 0; k--) ret = (ret << 3) | codes[k];
	return ret;
}

void image_single_fit_generic(const unsigned char *values,const unsigned char *palettes,int *errors,unsigned long long *codes) {
	for(int n = 0; n < 2; n++) {
		const unsigned char *palette = palettes + n * 8;
		unsigned char best_codes[16];
		int error = 0;
		for(int k = 0; k < 16; k++) {
			int v = values[k];
			int best = 0;
			int diff = v - palette[0];
			if(diff < 0) diff = -diff;
			for(int c = 1; c < 8; c++) {
				int d = v - palette[c];
				if(d < 0) d = -d;
				if(d < diff) {
					diff = d;
					best = c;
				}
			}
			best_codes[k] = (unsigned char)best;
			error += diff * diff;
		}
		errors[n] = error;
		codes[n] = pack_codes(best_codes);
	}
}

/******************************************************************************\
*
* Four-lane forms
*
\******************************************************************************/

#ifdef VELMORA_SSE

/* Four texels per lane group: madd of the (r, g) pairs with (-60 pr, -118 pg)
 * and of the (b, 0) pairs with (-22 pb, 0) gives the dot product part of the
 * distance in 32 bits; the coefficients stay within 16 bits (118 x 255).
 */
int image_colour_fit_sse(const short *rg,const short *b0,const int *palette,unsigned char *indices) {
	__m128i best[4];
	__m128i index[4];
	for(int i = 0; i < 4; i++) {
		const int *p = palette + i * 3;
		__m128i crg = _mm_set1_epi32((int)(((unsigned int)(-60 * p[0]) & 0xffffu) | ((unsigned int)(-118 * p[1]) << 16)));
		__m128i cb = _mm_set1_epi32((int)((unsigned int)(-22 * p[2]) & 0xffffu));
		__m128i energy = _mm_set1_epi32(30 * p[0] * p[0] + 59 * p[1] * p[1] + 11 * p[2] * p[2]);
		__m128i number = _mm_set1_epi32(i);
		for(int j = 0; j < 4; j++) {
			__m128i x = _mm_load_si128((const __m128i*)(rg + 8 * j));
			__m128i y = _mm_load_si128((const __m128i*)(b0 + 8 * j));
			__m128i d = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(x,crg),_mm_madd_epi16(y,cb)),energy);
			if(i == 0) {
				best[j] = d;
				index[j] = _mm_setzero_si128();
			} else {
				// strictly smaller replaces: the first of equal distances stays
				__m128i less = _mm_cmplt_epi32(d,best[j]);
				best[j] = _mm_or_si128(_mm_and_si128(less,d),_mm_andnot_si128(less,best[j]));
				index[j] = _mm_or_si128(_mm_and_si128(less,number),_mm_andnot_si128(less,index[j]));
			}
		}
	}
	__m128i packed = _mm_packus_epi16(_mm_packs_epi32(index[0],index[1]),_mm_packs_epi32(index[2],index[3]));
	_mm_storeu_si128((__m128i*)indices,packed);
	__m128i sum = _mm_add_epi32(_mm_add_epi32(best[0],best[1]),_mm_add_epi32(best[2],best[3]));
	sum = _mm_add_epi32(sum,_mm_shuffle_epi32(sum,_MM_SHUFFLE(1,0,3,2)));
	sum = _mm_add_epi32(sum,_mm_shuffle_epi32(sum,_MM_SHUFFLE(2,3,0,1)));
	return _mm_cvtsi128_si32(sum);
}

/* All 16 values in one register of bytes: |v - p| from two saturated
 * subtractions, v < best from the unsigned minimum.
 */
void image_single_fit_sse(const unsigned char *values,const unsigned char *palettes,int *errors,unsigned long long *codes) {
	__m128i v = _mm_loadu_si128((const __m128i*)values);
	for(int n = 0; n < 2; n++) {
		const unsigned char *palette = palettes + n * 8;
		__m128i p = _mm_set1_epi8((char)palette[0]);
		__m128i best = _mm_or_si128(_mm_subs_epu8(v,p),_mm_subs_epu8(p,v));
		__m128i code = _mm_setzero_si128();
		for(int c = 1; c < 8; c++) {
			p = _mm_set1_epi8((char)palette[c]);
			__m128i d = _mm_or_si128(_mm_subs_epu8(v,p),_mm_subs_epu8(p,v));
			__m128i low = _mm_min_epu8(d,best);
			__m128i not_less = _mm_cmpeq_epi8(low,best);
			code = _mm_or_si128(_mm_and_si128(not_less,code),_mm_andnot_si128(not_less,_mm_set1_epi8((char)c)));
			best = low;
		}
		// squared differences summed in 32 bits
		__m128i zero = _mm_setzero_si128();
		__m128i lo = _mm_unpacklo_epi8(best,zero);
		__m128i hi = _mm_unpackhi_epi8(best,zero);
		__m128i sum = _mm_add_epi32(_mm_madd_epi16(lo,lo),_mm_madd_epi16(hi,hi));
		sum = _mm_add_epi32(sum,_mm_shuffle_epi32(sum,_MM_SHUFFLE(1,0,3,2)));
		sum = _mm_add_epi32(sum,_mm_shuffle_epi32(sum,_MM_SHUFFLE(2,3,0,1)));
		errors[n] = _mm_cvtsi128_si32(sum);
		// 3-bit codes folded pairwise: bytes to 6 bits, words to 12, to 24
		__m128i x = _mm_or_si128(_mm_and_si128(code,_mm_set1_epi16(0x00ff)),_mm_srli_epi16(code,5));
		x = _mm_and_si128(x,_mm_set1_epi16(0x003f));
		x = _mm_or_si128(_mm_and_si128(x,_mm_set1_epi32(0x0000ffff)),_mm_srli_epi32(x,10));
		x = _mm_and_si128(x,_mm_set1_epi32(0x00000fff));
		x = _mm_or_si128(_mm_and_si128(x,_mm_set_epi32(0,-1,0,-1)),_mm_srli_epi64(x,20));
		unsigned long long low_half = (unsigned long long)(unsigned int)_mm_cvtsi128_si32(x) & 0xffffffull;
		unsigned long long high_half = (unsigned long long)(unsigned int)_mm_cvtsi128_si32(_mm_unpackhi_epi64(x,x)) & 0xffffffull;
		codes[n] = low_half | (high_half << 24);
	}
}

#endif
