/* Velmora::Memory: forwards to the engine allocator.
 */

#include "base/Memory.h"
#include "api/Memory.h"

namespace Velmora {

/*
 */
void *Memory::allocate(unsigned int size) {
	return ::Memory::allocate(size);
}

void Memory::deallocate(void *pointer) {
	::Memory::deallocate(pointer);
}

void Memory::deallocate(void *pointer,unsigned int size) {
	::Memory::deallocate(pointer,size);
}

} /* namespace Velmora */
