/* FileMap: a whole file mapped read-only into memory.
 */

#ifndef __VELMORA_FILE_MAP_H__
#define __VELMORA_FILE_MAP_H__

#include "filesystem/FileMemory.h"

class FileMap : public FileMemory {
	public:
		// null when the file cannot be opened, is empty or cannot be mapped
		static FileMap *create(const char *name);
		
		// a whole file of any size, for readers with 64-bit offsets: null as
		// above; the bytes stay until unmap
		static const unsigned char *map(const char *name,unsigned long long &size);
		static void unmap(const unsigned char *data,unsigned long long size);
		
		virtual ~FileMap();
		
	private:
		
		FileMap(const char *name,void *address,int length,int descriptor);
		
		void *address;
		int length;
		int descriptor;
};

#endif /* __VELMORA_FILE_MAP_H__ */
