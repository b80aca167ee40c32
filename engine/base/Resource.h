/* Resource: small binary files compiled into the engine as text.
 *
 * A resource is an array of lines: "compressed uncompressed" sizes, then
 * Base64 lines (at most 160 characters) of the zlib-compressed bytes.
 * save() writes the C source of such an array; load() gives the bytes back.
 */

#ifndef __VELMORA_RESOURCE_H__
#define __VELMORA_RESOURCE_H__

#include "base/Base.h"

class Resource {
	public:
		Resource() { }
		
		// the source text of the array; freed with Memory::deallocate, null on failure
		static char *save(const char *name,const unsigned char *data,int size);
		
		// the bytes, freed with Memory::deallocate; null and size 0 on failure
		static unsigned char *load(const char **lines,int &size);
};

#endif /* __VELMORA_RESOURCE_H__ */
