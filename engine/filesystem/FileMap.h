/* FileMap: a whole file mapped read-only into memory.
 */

#ifndef __VELMORA_FILE_MAP_H__
#define __VELMORA_FILE_MAP_H__

#include "filesystem/FileMemory.h"

class FileMap : public FileMemory {
	public:
		// null when the file cannot be opened, is empty or cannot be mapped
		static FileMap *create(const char *name);
		
		virtual ~FileMap();
		
	private:
		
		FileMap(const char *name,void *address,int length,int descriptor);
		
		void *address;
		int length;
		int descriptor;
};

#endif /* __VELMORA_FILE_MAP_H__ */
