/* FileMap: a plain data file opened for reading.
 */

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>

#include "base/Memory.h"
#include "filesystem/FileMap.h"

enum {
	// reads up to this size go through the buffer
	FILEMAP_BUFFER = 32768,
	// a read away from the buffer (after a seek) fills only this much: a
	// reader that jumps about takes a few bytes at each place
	FILEMAP_JUMP = 4096,
	// one positioned read moves at most this much
	FILEMAP_READ_LIMIT = 1 << 30,
};

/*
 */
FileMap *FileMap::create(const char *name) {
	if(name == nullptr) return nullptr;
	int descriptor = ::open(name,O_RDONLY | O_CLOEXEC);
	if(descriptor < 0) return nullptr;
	struct stat st;
	// empty files are left to the stdio back end; sizes of the file
	// interface are int wide
	if(fstat(descriptor,&st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > INT_MAX) {
		::close(descriptor);
		return nullptr;
	}
	return new FileMap(name,descriptor,(int)st.st_size);
}

FileMap::FileMap(const char *name,int descriptor,int size)
	: name(name), descriptor(descriptor), size(size), position(0),
	buffer(nullptr), buffer_capacity(0), buffer_offset(0), buffer_length(0) {
	
}

FileMap::~FileMap() {
	if(buffer) Memory::deallocate(buffer);
	::close(descriptor);
}

/*
 */
const char *FileMap::getName() {
	return name.get();
}

int FileMap::getSize() {
	return size;
}

/*
 */
unsigned long long FileMap::readAt(int descriptor,unsigned char *dest,unsigned long long length,unsigned long long offset) {
	unsigned long long done = 0;
	while(done < length) {
		unsigned long long part = length - done;
		if(part > FILEMAP_READ_LIMIT) part = FILEMAP_READ_LIMIT;
		ssize_t ret = pread(descriptor,dest + done,(size_t)part,(off_t)(offset + done));
		if(ret < 0 && errno == EINTR) continue;
		if(ret <= 0) break;
		done += (unsigned long long)ret;
	}
	return done;
}

int FileMap::read_at(unsigned char *dest,long long offset,int length) {
	int done = (int)readAt(descriptor,dest,(unsigned long long)length,(unsigned long long)offset);
	if(done < length) {
		// the file was made shorter since it was opened (or cannot be read
		// on): it ends here
		long long end = offset + done;
		if(end < size) size = (int)end;
		if(position > size) position = size;
	}
	return done;
}

int FileMap::fill(int wanted) {
	if(buffer == nullptr) {
		buffer_capacity = (size < FILEMAP_BUFFER) ? size : FILEMAP_BUFFER;
		buffer = (unsigned char*)Memory::allocate((unsigned int)buffer_capacity);
	}
	// reading on from the buffer fills it whole
	int length = (position == buffer_offset + buffer_length) ? buffer_capacity : FILEMAP_JUMP;
	if(length < wanted) length = wanted;
	if(length > buffer_capacity) length = buffer_capacity;
	long long left = (long long)size - position;
	if(left < length) length = (int)left;
	buffer_offset = position;
	buffer_length = 0;
	if(length > 0) buffer_length = read_at(buffer,position,length);
	return buffer_length;
}

/*
 */
int FileMap::eof() {
	return (position >= size);
}

int FileMap::getc() {
	// the buffer may hold bytes past an end found since it was filled
	if(position >= size) return -1;
	if(position < buffer_offset || position >= buffer_offset + buffer_length) {
		if(fill(1) == 0) return -1;
	}
	return buffer[position++ - buffer_offset];
}

/*
 */
void FileMap::set_position(long long offset) {
	if(offset < 0) offset = 0;
	if(offset > size) offset = size;
	position = offset;
}

int FileMap::seekSet(int offset) {
	set_position(offset);
	return 1;
}

int FileMap::seekEnd(int offset) {
	set_position((long long)size - offset);
	return 1;
}

int FileMap::seekCur(int offset) {
	set_position(position + offset);
	return 1;
}

int FileMap::tell() {
	return (int)position;
}

/*
 */
int FileMap::flush() {
	return 1;
}

/* A trailing partial item is copied and consumed but not counted.
 */
int FileMap::read(void *data,unsigned int item_size,unsigned int count) {
	if(item_size == 0 || count == 0) return 0;
	unsigned char *dest = (unsigned char*)data;
	unsigned long long wanted = (unsigned long long)item_size * count;
	unsigned long long left = (unsigned long long)(size - position);
	if(wanted > left) wanted = left;
	unsigned long long done = 0;
	
	// what the buffer already holds
	if(position >= buffer_offset && position < buffer_offset + buffer_length) {
		unsigned long long part = (unsigned long long)(buffer_offset + buffer_length - position);
		if(part > wanted) part = wanted;
		memcpy(dest,buffer + (position - buffer_offset),(size_t)part);
		position += part;
		done = part;
	}
	
	// the rest straight from the disk when it is large, else through the buffer
	unsigned long long rest = wanted - done;
	if(rest >= FILEMAP_BUFFER) {
		int got = read_at(dest + done,position,(int)rest);
		position += got;
		done += (unsigned long long)got;
	} else if(rest > 0 && fill((int)rest) > 0) {
		unsigned long long part = (unsigned long long)buffer_length;
		if(part > rest) part = rest;
		memcpy(dest + done,buffer,(size_t)part);
		position += part;
		done += part;
	}
	return (int)(done / item_size);
}

int FileMap::write(const void *data,unsigned int item_size,unsigned int count) {
	return 0;
}
