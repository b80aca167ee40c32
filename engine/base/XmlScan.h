/* XmlScan: the writer's search for the bytes that plain text can't carry.
 *
 * A kernel copies s[0..n) to d up to the first byte of its set and returns
 * that byte's index, or n when there is none. It reads s[0..n) only and
 * writes only d[0..n) (bytes after the one found may be written too, and are
 * overwritten by the caller). Short texts, the most common, take two
 * overlapping loads instead of a loop. The word-at-a-time kernel is the
 * generic twin of the SSE2 one; both give the same answers.
 *
 * Sets: ENCODED, the bytes written as entities ("&'<>); BARE, those, '/',
 * '=' and every byte up to the blank, where a bare word may have to stop
 * (the caller decides on the byte found).
 *
 * Included by the Xml sources and their tests only.
 */

#ifndef __VELMORA_XML_SCAN_H__
#define __VELMORA_XML_SCAN_H__

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__) && !defined(VELMORA_NO_SSE)
	#include <emmintrin.h>
	#define VELMORA_XML_SCAN_SSE2 1
#endif

namespace XmlScan {

enum {
	ENCODED = 0,
	BARE = 1,
};

// the sets byte by byte: the definition the kernels must agree with
inline int isStop(int set,unsigned char c) {
	if(c == '"' || c == '&' || c == '\'' || c == '<' || c == '>') return 1;
	return (set == BARE && (c <= 0x20 || c == '/' || c == '='));
}

/******************************************************************************\
*
* Generic
*
\******************************************************************************/

const uint64_t ONES = 0x0101010101010101ull;
const uint64_t HIGHS = 0x8080808080808080ull;

/* The high bit of each byte that is c. A borrow only runs upwards from a
 * byte that matches, so the lowest mark is always exact.
 */
inline uint64_t marksOf(uint64_t word,unsigned char c) {
	uint64_t v = word ^ (ONES * c);
	return (v - ONES) & ~v & HIGHS;
}

template <int set> inline uint64_t stopMarks(uint64_t word) {
	uint64_t ret = marksOf(word,'"') | marksOf(word,'&') | marksOf(word,'\'') | marksOf(word,'<') | marksOf(word,'>');
	if(set == BARE) ret |= ((word - ONES * 0x21) & ~word & HIGHS) | marksOf(word,'/') | marksOf(word,'=');
	return ret;
}

inline size_t lowestMark(uint64_t marks) {
	return (size_t)__builtin_ctzll(marks) >> 3;
}

// texts under eight bytes, shared by both kernels
template <int set> inline size_t copyShort(char *d,const char *s,size_t n) {
	if(n >= 4) {
		uint32_t a,b;
		memcpy(&a,s,4);
		memcpy(&b,s + n - 4,4);
		memcpy(d,&a,4);
		memcpy(d + n - 4,&b,4);
		uint64_t marks = stopMarks<set>(a | ((uint64_t)b << 32));
		if(marks == 0) return n;
		size_t k = lowestMark(marks);
		// bytes of the second word that the first holds are plain
		return (k < 4) ? k : n - 8 + k;
	}
	if(n == 0) return 0;
	// the first, middle and last byte, in order, padded with letters
	unsigned char a = (unsigned char)s[0];
	unsigned char b = (unsigned char)s[n >> 1];
	unsigned char c = (unsigned char)s[n - 1];
	d[0] = (char)a;
	d[n >> 1] = (char)b;
	d[n - 1] = (char)c;
	uint64_t word = a | ((uint64_t)b << 8) | ((uint64_t)c << 16) | 0x6161616161000000ull;
	uint64_t marks = stopMarks<set>(word);
	if(marks == 0) return n;
	size_t k = lowestMark(marks);
	return (k == 0) ? 0 : (k == 1) ? (n >> 1) : n - 1;
}

template <int set> inline size_t copyGeneric(char *d,const char *s,size_t n) {
	if(n < 8) return copyShort<set>(d,s,n);
	size_t i = 0;
	for(; i + 8 <= n; i += 8) {
		uint64_t word;
		memcpy(&word,s + i,8);
		memcpy(d + i,&word,8);
		uint64_t marks = stopMarks<set>(word);
		if(marks) return i + lowestMark(marks);
	}
	if(i == n) return n;
	// the rest in one word that overlaps bytes known to be plain
	i = n - 8;
	uint64_t word;
	memcpy(&word,s + i,8);
	memcpy(d + i,&word,8);
	uint64_t marks = stopMarks<set>(word);
	return marks ? i + lowestMark(marks) : n;
}

/******************************************************************************\
*
* SSE2
*
\******************************************************************************/

#ifdef VELMORA_XML_SCAN_SSE2

template <int set> inline unsigned int stopMask(__m128i x) {
	__m128i m = _mm_or_si128(_mm_cmpeq_epi8(x,_mm_set1_epi8('"')),_mm_cmpeq_epi8(x,_mm_set1_epi8('&')));
	m = _mm_or_si128(m,_mm_cmpeq_epi8(x,_mm_set1_epi8('\'')));
	m = _mm_or_si128(m,_mm_cmpeq_epi8(x,_mm_set1_epi8('<')));
	m = _mm_or_si128(m,_mm_cmpeq_epi8(x,_mm_set1_epi8('>')));
	if(set == BARE) {
		// unsigned x <= 0x20 where the minimum leaves x as it was
		m = _mm_or_si128(m,_mm_cmpeq_epi8(_mm_min_epu8(x,_mm_set1_epi8(0x20)),x));
		m = _mm_or_si128(m,_mm_cmpeq_epi8(x,_mm_set1_epi8('/')));
		m = _mm_or_si128(m,_mm_cmpeq_epi8(x,_mm_set1_epi8('=')));
	}
	return (unsigned int)_mm_movemask_epi8(m);
}

// texts under eight bytes: the same loads as the generic twin, one test
template <int set> inline size_t copyShortSSE2(char *d,const char *s,size_t n) {
	if(n >= 4) {
		uint32_t a,b;
		memcpy(&a,s,4);
		memcpy(&b,s + n - 4,4);
		memcpy(d,&a,4);
		memcpy(d + n - 4,&b,4);
		unsigned int mask = stopMask<set>(_mm_cvtsi64_si128((long long)(a | ((uint64_t)b << 32)))) & 0xffu;
		if(mask == 0) return n;
		size_t k = (size_t)__builtin_ctz(mask);
		return (k < 4) ? k : n - 8 + k;
	}
	if(n == 0) return 0;
	unsigned char a = (unsigned char)s[0];
	unsigned char b = (unsigned char)s[n >> 1];
	unsigned char c = (unsigned char)s[n - 1];
	d[0] = (char)a;
	d[n >> 1] = (char)b;
	d[n - 1] = (char)c;
	unsigned int mask = stopMask<set>(_mm_cvtsi32_si128((int)(a | (b << 8) | (c << 16)))) & 0x7u;
	if(mask == 0) return n;
	size_t k = (size_t)__builtin_ctz(mask);
	return (k == 0) ? 0 : (k == 1) ? (n >> 1) : n - 1;
}

template <int set> inline __attribute__((always_inline)) size_t copySSE2(char *d,const char *s,size_t n) {
	if(n < 8) return copyShortSSE2<set>(d,s,n);
	if(n < 16) {
		__m128i a = _mm_loadl_epi64((const __m128i*)s);
		__m128i b = _mm_loadl_epi64((const __m128i*)(s + n - 8));
		_mm_storel_epi64((__m128i*)d,a);
		_mm_storel_epi64((__m128i*)(d + n - 8),b);
		unsigned int mask = stopMask<set>(_mm_unpacklo_epi64(a,b));
		if(mask == 0) return n;
		size_t k = (size_t)__builtin_ctz(mask);
		return (k < 8) ? k : n - 16 + k;
	}
	size_t i = 0;
	for(; i + 16 <= n; i += 16) {
		__m128i x = _mm_loadu_si128((const __m128i*)(s + i));
		_mm_storeu_si128((__m128i*)(d + i),x);
		unsigned int mask = stopMask<set>(x);
		if(mask) return i + (size_t)__builtin_ctz(mask);
	}
	if(i == n) return n;
	i = n - 16;
	__m128i x = _mm_loadu_si128((const __m128i*)(s + i));
	_mm_storeu_si128((__m128i*)(d + i),x);
	unsigned int mask = stopMask<set>(x);
	return mask ? i + (size_t)__builtin_ctz(mask) : n;
}

#endif

/* The kernel the writer uses.
 */
template <int set> inline __attribute__((always_inline)) size_t copyPlain(char *d,const char *s,size_t n) {
	#ifdef VELMORA_XML_SCAN_SSE2
		return copySSE2<set>(d,s,n);
	#else
		return copyGeneric<set>(d,s,n);
	#endif
}

} // namespace XmlScan

#endif /* __VELMORA_XML_SCAN_H__ */
