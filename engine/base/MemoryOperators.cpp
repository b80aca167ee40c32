/* MemoryOperators: the engine's global allocation operators.
 *
 * Built into the shared library only. Every operator is marked hidden at the
 * symbol level, so engine code binds to these while the library exports no
 * replacement of the process-wide operators: a host keeps its own.
 *
 * The declarations in <new> (and the compiler's implicit ones) carry default
 * visibility and a visibility attribute would be ignored, hence the assembler
 * directives below.
 */

#include <new>
#include <stdint.h>

#include "base/Memory.h"

#if defined(__SANITIZE_ADDRESS__)
	#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
	#if __has_feature(address_sanitizer)
		#define VELMORA_ADDRESS_SANITIZER 1
	#endif
#endif
#ifdef VELMORA_ADDRESS_SANITIZER
	#include <sanitizer/asan_interface.h>
#endif

__asm__(".hidden _Znwm");
__asm__(".hidden _Znam");
__asm__(".hidden _ZnwmRKSt9nothrow_t");
__asm__(".hidden _ZnamRKSt9nothrow_t");
__asm__(".hidden _ZdlPv");
__asm__(".hidden _ZdaPv");
__asm__(".hidden _ZdlPvm");
__asm__(".hidden _ZdaPvm");
__asm__(".hidden _ZdlPvRKSt9nothrow_t");
__asm__(".hidden _ZdaPvRKSt9nothrow_t");
__asm__(".hidden _ZnwmSt11align_val_t");
__asm__(".hidden _ZnamSt11align_val_t");
__asm__(".hidden _ZnwmSt11align_val_tRKSt9nothrow_t");
__asm__(".hidden _ZnamSt11align_val_tRKSt9nothrow_t");
__asm__(".hidden _ZdlPvSt11align_val_t");
__asm__(".hidden _ZdaPvSt11align_val_t");
__asm__(".hidden _ZdlPvmSt11align_val_t");
__asm__(".hidden _ZdaPvmSt11align_val_t");
__asm__(".hidden _ZdlPvSt11align_val_tRKSt9nothrow_t");
__asm__(".hidden _ZdaPvSt11align_val_tRKSt9nothrow_t");

namespace {

/* Memory takes 32-bit sizes. A larger request becomes 0xffffffff, which the
 * allocator refuses through its fatal path, instead of being truncated into a
 * smaller block. A request of 0 gets a real block: operator new never
 * returns null.
 */
inline void *engine_allocate(size_t size) {
	if(size > 0xffffffffu) size = 0xffffffffu;
	if(size == 0) size = 1;
	return Memory::allocate((unsigned int)size);
}

/* Blocks of Memory are 16-byte aligned. A stricter alignment takes a larger
 * block and keeps the block's own address in the word before the result.
 */
inline void *engine_allocate(size_t size,std::align_val_t align) {
	size_t alignment = (size_t)align;
	if(alignment <= 16) return engine_allocate(size);
	size_t length = size + alignment + sizeof(void*);
	if(length < size) length = ~(size_t)0;
	unsigned char *data = (unsigned char*)engine_allocate(length);
	uintptr_t ptr = ((uintptr_t)data + sizeof(void*) + alignment - 1) & ~(uintptr_t)(alignment - 1);
	((void**)ptr)[-1] = data;
	return (void*)ptr;
}

inline void engine_deallocate(void *ptr) {
	Memory::deallocate(ptr);
}

/* clang's address sanitizer marks the element count in front of an array made
 * by new[] as unreadable, and only its own allocator clears the mark: the block
 * goes back to ours, so the mark is cleared before the block is handed out
 * again (the count lies in the block's first alignment of bytes).
 */
inline void clear_array_count(void *ptr,size_t size) {
#ifdef VELMORA_ADDRESS_SANITIZER
	if(ptr) ASAN_UNPOISON_MEMORY_REGION(ptr,size);
#endif
}

inline void engine_deallocate(void *ptr,std::align_val_t align) {
	if(ptr == nullptr) return;
	if((size_t)align <= 16) Memory::deallocate(ptr);
	else Memory::deallocate(((void**)ptr)[-1]);
}

} /* namespace */

void *operator new(size_t size) { return engine_allocate(size); }
void *operator new[](size_t size) { return engine_allocate(size); }
void *operator new(size_t size,const std::nothrow_t&) noexcept { return engine_allocate(size); }
void *operator new[](size_t size,const std::nothrow_t&) noexcept { return engine_allocate(size); }

void operator delete(void *ptr) noexcept { engine_deallocate(ptr); }
void operator delete[](void *ptr) noexcept { clear_array_count(ptr,16); engine_deallocate(ptr); }
void operator delete(void *ptr,size_t) noexcept { engine_deallocate(ptr); }
void operator delete[](void *ptr,size_t) noexcept { clear_array_count(ptr,16); engine_deallocate(ptr); }
void operator delete(void *ptr,const std::nothrow_t&) noexcept { engine_deallocate(ptr); }
void operator delete[](void *ptr,const std::nothrow_t&) noexcept { clear_array_count(ptr,16); engine_deallocate(ptr); }

void *operator new(size_t size,std::align_val_t align) { return engine_allocate(size,align); }
void *operator new[](size_t size,std::align_val_t align) { return engine_allocate(size,align); }
void *operator new(size_t size,std::align_val_t align,const std::nothrow_t&) noexcept { return engine_allocate(size,align); }
void *operator new[](size_t size,std::align_val_t align,const std::nothrow_t&) noexcept { return engine_allocate(size,align); }

void operator delete(void *ptr,std::align_val_t align) noexcept { engine_deallocate(ptr,align); }
void operator delete[](void *ptr,std::align_val_t align) noexcept { clear_array_count(ptr,(size_t)align); engine_deallocate(ptr,align); }
void operator delete(void *ptr,size_t,std::align_val_t align) noexcept { engine_deallocate(ptr,align); }
void operator delete[](void *ptr,size_t,std::align_val_t align) noexcept { clear_array_count(ptr,(size_t)align); engine_deallocate(ptr,align); }
void operator delete(void *ptr,std::align_val_t align,const std::nothrow_t&) noexcept { engine_deallocate(ptr,align); }
void operator delete[](void *ptr,std::align_val_t align,const std::nothrow_t&) noexcept { clear_array_count(ptr,(size_t)align); engine_deallocate(ptr,align); }
