/* CRC32: table-driven checksum, eight bytes per step, with a carry-less
 * multiply kernel for large blocks on processors that have it.
 */

#include <string.h>
#include <immintrin.h>

#include "base/CRC32.h"

namespace {
	
	/* Table 0 is the classic byte table: entry n is the register after shifting
	 * n through the polynomial eight times. Table k advances entry n by k more
	 * zero bytes, so eight bytes are folded with eight lookups.
	 */
	struct Tables {
		unsigned int table[8][256];
		
		constexpr Tables() : table() {
			for(unsigned int n = 0; n < 256; n++) {
				unsigned int c = n;
				for(int k = 0; k < 8; k++) {
					c = (c & 1) ? (0xedb88320u ^ (c >> 1)) : (c >> 1);
				}
				table[0][n] = c;
			}
			for(unsigned int n = 0; n < 256; n++) {
				unsigned int c = table[0][n];
				for(int k = 1; k < 8; k++) {
					c = table[0][c & 0xff] ^ (c >> 8);
					table[k][n] = c;
				}
			}
		}
	};
	
	constexpr Tables tables;
	
	static_assert(tables.table[0][1] == 0x77073096u,"byte table");
	static_assert(tables.table[0][255] == 0x2d02ef8du,"byte table");
	
	inline unsigned int update_bytes(unsigned int crc,const unsigned char *p,size_t size) {
		const unsigned int (&t)[256] = tables.table[0];
		while(size--) {
			crc = t[(crc ^ *p++) & 0xff] ^ (crc >> 8);
		}
		return crc;
	}
	
	unsigned int update_table(unsigned int crc,const unsigned char *p,size_t size) {
		const unsigned int (*t)[256] = tables.table;
		while(size >= 8) {
			unsigned int lo;
			unsigned int hi;
			memcpy(&lo,p,4);
			memcpy(&hi,p + 4,4);
			lo ^= crc;
			crc = t[7][lo & 0xff] ^ t[6][(lo >> 8) & 0xff] ^ t[5][(lo >> 16) & 0xff] ^ t[4][lo >> 24] ^
				t[3][hi & 0xff] ^ t[2][(hi >> 8) & 0xff] ^ t[1][(hi >> 16) & 0xff] ^ t[0][hi >> 24];
			p += 8;
			size -= 8;
		}
		return update_bytes(crc,p,size);
	}
	
	/* Folding constants: bit-reflected x^e mod P, shifted left by one, for
	 * e = 544 and 480 (four 16-byte lanes apart) and e = 160 and 96 (one lane).
	 */
	const long long FOLD4_LO = 0x154442bd4LL;
	const long long FOLD4_HI = 0x1c6e41596LL;
	const long long FOLD1_LO = 0x1751997d0LL;
	const long long FOLD1_HI = 0x0ccaa009eLL;
	
	// below this many bytes the table is faster than setting up the lanes
	const size_t CLMUL_MIN_SIZE = 128;
	
	__attribute__((target("pclmul,sse4.1")))
	inline __m128i fold(__m128i x,__m128i k,__m128i next) {
		__m128i lo = _mm_clmulepi64_si128(x,k,0x00);
		__m128i hi = _mm_clmulepi64_si128(x,k,0x11);
		return _mm_xor_si128(_mm_xor_si128(lo,hi),next);
	}
	
	/* The register is folded into the first four bytes; four lanes of 16 bytes
	 * move forward 64 bytes at a time, then merge into one. What is left is a
	 * 16-byte message with the same remainder, finished by the table.
	 */
	__attribute__((target("pclmul,sse4.1")))
	unsigned int update_clmul(unsigned int crc,const unsigned char *p,size_t size) {
		__m128i x0 = _mm_loadu_si128((const __m128i*)(p + 0));
		__m128i x1 = _mm_loadu_si128((const __m128i*)(p + 16));
		__m128i x2 = _mm_loadu_si128((const __m128i*)(p + 32));
		__m128i x3 = _mm_loadu_si128((const __m128i*)(p + 48));
		x0 = _mm_xor_si128(x0,_mm_cvtsi32_si128((int)crc));
		p += 64;
		size -= 64;
		
		__m128i k = _mm_set_epi64x(FOLD4_HI,FOLD4_LO);
		while(size >= 64) {
			x0 = fold(x0,k,_mm_loadu_si128((const __m128i*)(p + 0)));
			x1 = fold(x1,k,_mm_loadu_si128((const __m128i*)(p + 16)));
			x2 = fold(x2,k,_mm_loadu_si128((const __m128i*)(p + 32)));
			x3 = fold(x3,k,_mm_loadu_si128((const __m128i*)(p + 48)));
			p += 64;
			size -= 64;
		}
		
		k = _mm_set_epi64x(FOLD1_HI,FOLD1_LO);
		__m128i x = fold(x0,k,x1);
		x = fold(x,k,x2);
		x = fold(x,k,x3);
		while(size >= 16) {
			x = fold(x,k,_mm_loadu_si128((const __m128i*)p));
			p += 16;
			size -= 16;
		}
		
		unsigned char rest[16];
		_mm_storeu_si128((__m128i*)rest,x);
		crc = update_table(0,rest,16);
		return update_table(crc,p,size);
	}
	
	int detect_clmul() {
		__builtin_cpu_init();
		return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
	}
	
	inline int has_clmul() {
		static const int ret = detect_clmul();
		return ret;
	}
}

/*
 */
CRC32::CRC32() : value(0) {
	
}

CRC32::~CRC32() {
	
}

/*
 */
void CRC32::begin() {
	value = 0xffffffffu;
}

void CRC32::update(const void *data,int size) {
	value = update_simd(value,data,size);
}

void CRC32::end() {
	value ^= 0xffffffffu;
}

unsigned int CRC32::get() const {
	return value;
}

/*
 */
unsigned int CRC32::calculate(const void *data,int size) {
	CRC32 crc;
	crc.begin();
	crc.update(data,size);
	crc.end();
	return crc.get();
}

/*
 */
unsigned int CRC32::update_generic(unsigned int value,const void *data,int size) {
	if(data == nullptr || size <= 0) return value;
	return update_table(value,(const unsigned char*)data,(size_t)size);
}

unsigned int CRC32::update_simd(unsigned int value,const void *data,int size) {
	if(data == nullptr || size <= 0) return value;
	if((size_t)size >= CLMUL_MIN_SIZE && has_clmul()) return update_clmul(value,(const unsigned char*)data,(size_t)size);
	return update_table(value,(const unsigned char*)data,(size_t)size);
}

int CRC32::hasSimd() {
	return has_clmul();
}
