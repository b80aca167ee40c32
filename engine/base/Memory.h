/* Memory: the engine allocator facade.
 *
 * Small blocks come from fixed-size pools, medium and large ones from two heaps
 * of 32 MB pools, anything else from the C library behind a guarded header.
 */

#ifndef __VELMORA_MEMORY_H__
#define __VELMORA_MEMORY_H__

#include "base/Base.h"

class Memory {
	public:
		static int init();
		static int shutdown();
		
		// size 0 gives a null pointer; failures end the process
		static void *allocate(unsigned int size);
		static void deallocate(void *ptr);
		static void deallocate(void *ptr,unsigned int size);
		
		static void *systemAllocate(unsigned int size);
		static void systemDeallocate(void *ptr);
		
		static int getMemoryUsage();
		static int getNumAllocations();
		static int getNumFrameAllocations();
		
		static void info();
		static void dump();
};

#endif /* __VELMORA_MEMORY_H__ */
