/* FileMemory: a read-only file back end over a block of bytes.
 */

#include <string.h>

#include "base/Memory.h"
#include "filesystem/FileMemory.h"

/*
 */
FileMemory::FileMemory(const char *name,unsigned char *data,int size,int owner)
	: name(name), data(data), position(data), size(size < 0 ? 0 : size), disk_size(-1), owner(owner) {
	
}

FileMemory::~FileMemory() {
	// Without owner the block stays the caller's and must outlive this object, since reads copy
	// straight from it.
	if(owner && data) Memory::deallocate(data);
}

/*
 */
const char *FileMemory::getName() {
	return name.get();
}

int FileMemory::getSize() {
	return size;
}

// a block read as it lay on disk took its own size there
int FileMemory::getDiskSize() {
	return (disk_size < 0) ? size : disk_size;
}

void FileMemory::setDiskSize(int s) {
	// A negative value would read as "not set" in getDiskSize(), so it is stored as 0.
	disk_size = (s < 0) ? 0 : s;
}

/*
 */
int FileMemory::eof() {
	return (position - data >= size);
}

int FileMemory::getc() {
	if(position - data >= size) return -1;
	// Bytes are unsigned, 0 to 255, so a 0xff byte is not mistaken for the -1 at the end.
	return *position++;
}

/*
 */
void FileMemory::set_position(long long offset) {
	// Keeps position between data and data + size; read() relies on it, as its unsigned count of
	// bytes left would wrap past the end.
	if(offset < 0) offset = 0;
	if(offset > size) offset = size;
	position = data + offset;
}

int FileMemory::seekSet(int offset) {
	set_position(offset);
	return 1;
}

int FileMemory::seekEnd(int offset) {
	set_position((long long)size - offset);
	return 1;
}

int FileMemory::seekCur(int offset) {
	// Widened before adding, so a large offset clamps instead of overflowing int.
	set_position((long long)(position - data) + offset);
	return 1;
}

int FileMemory::tell() {
	return (int)(position - data);
}

/*
 */
int FileMemory::flush() {
	return 1;
}

/*
 */
int FileMemory::read(void *dest,unsigned int item_size,unsigned int count) {
	if(item_size == 0 || count == 0) return 0;
	unsigned long long wanted = (unsigned long long)item_size * count;
	unsigned long long left = (unsigned long long)(size - (position - data));
	if(wanted <= left) {
		memcpy(dest,position,(size_t)wanted);
		position += wanted;
		return (int)count;
	}
	// a trailing partial item is copied and consumed but not counted
	if(left) memcpy(dest,position,(size_t)left);
	position += left;
	// With 10 bytes left and items of 4, all 10 are copied and 2 is returned.
	return (int)(left / item_size);
}

int FileMemory::write(const void *src,unsigned int item_size,unsigned int count) {
	return 0;
}
