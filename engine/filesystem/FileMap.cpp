/* FileMap: a whole file mapped read-only into memory.
 */

#include <fcntl.h>
#include <unistd.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "filesystem/FileMap.h"

/*
 */
FileMap *FileMap::create(const char *name) {
	if(name == NULL) return NULL;
	int descriptor = ::open(name,O_RDONLY | O_CLOEXEC);
	if(descriptor < 0) return NULL;
	struct stat st;
	// empty files are never mapped; sizes are int wide
	if(fstat(descriptor,&st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > INT_MAX) {
		::close(descriptor);
		return NULL;
	}
	int length = (int)st.st_size;
	void *address = mmap(NULL,(size_t)length,PROT_READ,MAP_PRIVATE,descriptor,0);
	if(address == MAP_FAILED) {
		::close(descriptor);
		return NULL;
	}
	return new FileMap(name,address,length,descriptor);
}

FileMap::FileMap(const char *name,void *address,int length,int descriptor)
	: FileMemory(name,(unsigned char*)address,length,0), address(address), length(length), descriptor(descriptor) {
	
}

FileMap::~FileMap() {
	munmap(address,(size_t)length);
	::close(descriptor);
}
