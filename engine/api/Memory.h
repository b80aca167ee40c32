/* Velmora::Memory: the engine allocator for a host program.
 *
 * Blocks that the host hands to the engine to keep, or takes from it to free,
 * go through here so that both sides use the same allocator.
 */

#ifndef __VELMORA_API_MEMORY_H__
#define __VELMORA_API_MEMORY_H__

#include "base/Base.h"

namespace Velmora {

/*
 */
class VELMORA_API Memory {
		
	public:
		
		// size 0 gives a null pointer; a failed allocation ends the process
		static void *allocate(unsigned int size);
		// a null pointer is ignored; the sized form takes the size the block was
		// allocated with
		static void deallocate(void *pointer);
		static void deallocate(void *pointer,unsigned int size);
		
	private:
		
		Memory() = delete;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_MEMORY_H__ */
