/* CRC32: the 32-bit cyclic redundancy check of IEEE 802.3.
 *
 * Reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final complement.
 * A checksum over several blocks is begin, one update per block, end, get; it
 * equals calculate over the blocks joined.
 */

#ifndef __VELMORA_CRC32_H__
#define __VELMORA_CRC32_H__

#include "base/Base.h"

/*
 */
class CRC32 {
	public:
		
		CRC32();
		~CRC32();
		
		void begin();
		void update(const void *data,int size);
		void end();
		unsigned int get() const;
		
		static unsigned int calculate(const void *data,int size);
		
		// the two kernels on the raw register: the portable one and the carry-less
		// multiply one (which falls back to the portable one without processor support)
		static unsigned int update_generic(unsigned int value,const void *data,int size);
		static unsigned int update_simd(unsigned int value,const void *data,int size);
		static int hasSimd();
		
	private:
		
		unsigned int value;
};

#endif /* __VELMORA_CRC32_H__ */
