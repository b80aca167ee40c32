/* FileMap: a whole file mapped read-only into memory.
 */

#include <fcntl.h>
#include <unistd.h>
#include <limits.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "filesystem/FileMap.h"

/* Maps a regular, non-empty file of at most limit bytes; the descriptor is
 * left open for the caller.
 */
static void *filemap_map(const char *name,unsigned long long limit,unsigned long long &size,int &descriptor) {
	if(name == NULL) return NULL;
	descriptor = ::open(name,O_RDONLY | O_CLOEXEC);
	if(descriptor < 0) return NULL;
	struct stat st;
	// empty files are never mapped
	if(fstat(descriptor,&st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || (unsigned long long)st.st_size > limit) {
		::close(descriptor);
		return NULL;
	}
	size = (unsigned long long)st.st_size;
	void *address = mmap(NULL,(size_t)size,PROT_READ,MAP_PRIVATE,descriptor,0);
	if(address == MAP_FAILED) {
		::close(descriptor);
		return NULL;
	}
	return address;
}

/*
 */
FileMap *FileMap::create(const char *name) {
	// sizes of the file interface are int wide
	unsigned long long size = 0;
	int descriptor = -1;
	void *address = filemap_map(name,INT_MAX,size,descriptor);
	if(address == NULL) return NULL;
	return new FileMap(name,address,(int)size,descriptor);
}

FileMap::FileMap(const char *name,void *address,int length,int descriptor)
	: FileMemory(name,(unsigned char*)address,length,0), address(address), length(length), descriptor(descriptor) {
	
}

FileMap::~FileMap() {
	munmap(address,(size_t)length);
	::close(descriptor);
}

/*
 */
const unsigned char *FileMap::map(const char *name,unsigned long long &size) {
	size = 0;
	int descriptor = -1;
	void *address = filemap_map(name,SIZE_MAX,size,descriptor);
	if(address == NULL) return NULL;
	// the mapping outlives the descriptor
	::close(descriptor);
	return (const unsigned char*)address;
}

void FileMap::unmap(const unsigned char *data,unsigned long long size) {
	if(data) munmap((void*)data,(size_t)size);
}
