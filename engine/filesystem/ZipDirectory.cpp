/* ZipDirectory: the central directory of a zip package.
 */

#include <string.h>

#include "filesystem/FileMap.h"
#include "filesystem/ZipDirectory.h"

enum {
	ZIP_LOCAL_SIGNATURE = 0x04034b50,
	ZIP_CENTRAL_SIGNATURE = 0x02014b50,
	ZIP_END_SIGNATURE = 0x06054b50,
	ZIP64_END_SIGNATURE = 0x06064b50,
	ZIP64_LOCATOR_SIGNATURE = 0x07064b50,
	ZIP64_EXTRA_ID = 0x0001,
	ZIP_LOCAL_SIZE = 30,
	ZIP_CENTRAL_SIZE = 46,
	ZIP_END_SIZE = 22,
	ZIP64_END_SIZE = 56,
	ZIP64_LOCATOR_SIZE = 20,
	ZIP_COMMENT_SIZE = 0xffff,
};

// a 32-bit field with this value is held in the zip64 extra field
#define ZIP64_FIELD 0xffffffffull

static inline unsigned int zip_u16(const unsigned char *p) {
	return (unsigned int)p[0] | ((unsigned int)p[1] << 8);
}

static inline unsigned int zip_u32(const unsigned char *p) {
	return zip_u16(p) | (zip_u16(p + 2) << 16);
}

static inline unsigned long long zip_u64(const unsigned char *p) {
	return (unsigned long long)zip_u32(p) | ((unsigned long long)zip_u32(p + 4) << 32);
}

/*
 */
ZipDirectory::ZipDirectory() : data(NULL), size(0) {
	
}

ZipDirectory::~ZipDirectory() {
	close();
}

/*
 */
int ZipDirectory::open(const char *name) {
	close();
	data = FileMap::map(name,size);
	if(data == NULL) return 0;
	if(read_directory() == 0) {
		close();
		return 0;
	}
	return 1;
}

void ZipDirectory::close() {
	FileMap::unmap(data,size);
	data = NULL;
	size = 0;
	entries.destroy();
}

/*
 */
int ZipDirectory::read_directory() {
	// the end record is the last one within its size and a comment's
	if(size < ZIP_END_SIZE) return 0;
	unsigned long long end = size - ZIP_END_SIZE;
	unsigned long long first = (end > ZIP_COMMENT_SIZE) ? end - ZIP_COMMENT_SIZE : 0;
	while(zip_u32(data + end) != ZIP_END_SIGNATURE) {
		if(end == first) return 0;
		end--;
	}
	const unsigned char *e = data + end;
	unsigned long long number = zip_u16(e + 10);
	unsigned long long directory_size = zip_u32(e + 12);
	unsigned long long directory_offset = zip_u32(e + 16);
	// packages that span disks are not read
	if(zip_u16(e + 4) != 0 || zip_u16(e + 6) != 0 || zip_u16(e + 8) != number) return 0;
	unsigned long long record = end;
	
	// zip64 end records, found through the locator just before the end record
	if(end >= ZIP64_LOCATOR_SIZE && zip_u32(data + end - ZIP64_LOCATOR_SIZE) == ZIP64_LOCATOR_SIGNATURE) {
		const unsigned char *l = data + end - ZIP64_LOCATOR_SIZE;
		unsigned long long position = zip_u64(l + 8);
		if(position <= end - ZIP64_LOCATOR_SIZE && end - ZIP64_LOCATOR_SIZE - position >= ZIP64_END_SIZE && zip_u32(data + position) == ZIP64_END_SIGNATURE) {
			const unsigned char *z = data + position;
			if(zip_u32(l + 4) != 0 || zip_u32(z + 16) != 0 || zip_u32(z + 20) != 0 || zip_u64(z + 24) != zip_u64(z + 32)) return 0;
			number = zip_u64(z + 32);
			directory_size = zip_u64(z + 40);
			directory_offset = zip_u64(z + 48);
			record = position;
		}
	}
	
	// bytes in front of the package (a self-extracting stub) shift every offset
	if(directory_offset > record || directory_size > record - directory_offset) return 0;
	unsigned long long shift = record - directory_offset - directory_size;
	
	unsigned long long position = directory_offset + shift;
	for(unsigned long long i = 0; i < number; i++) {
		if(size - position < ZIP_CENTRAL_SIZE) break;
		const unsigned char *c = data + position;
		if(zip_u32(c) != ZIP_CENTRAL_SIGNATURE) break;
		unsigned int name_size = zip_u16(c + 28);
		unsigned int extra_size = zip_u16(c + 30);
		unsigned int comment_size = zip_u16(c + 32);
		unsigned long long record_size = (unsigned long long)ZIP_CENTRAL_SIZE + name_size + extra_size + comment_size;
		if(size - position < record_size) break;
		
		Entry entry;
		entry.name.append((const char*)c + ZIP_CENTRAL_SIZE,(int)name_size);
		entry.flag = (int)zip_u16(c + 8);
		entry.method = (int)zip_u16(c + 10);
		entry.time = zip_u32(c + 12);
		entry.crc = zip_u32(c + 16);
		entry.compressed = zip_u32(c + 20);
		entry.uncompressed = zip_u32(c + 24);
		unsigned long long offset = zip_u32(c + 42);
		
		// the zip64 extra field holds, in this order, the 64-bit values of the
		// fields stored as 0xffffffff
		const unsigned char *x = c + ZIP_CENTRAL_SIZE + name_size;
		const unsigned char *x_end = x + extra_size;
		while(x_end - x >= 4) {
			unsigned int id = zip_u16(x);
			unsigned int length = zip_u16(x + 2);
			if(length > (unsigned int)(x_end - x - 4)) break;
			if(id == ZIP64_EXTRA_ID) {
				const unsigned char *v = x + 4;
				const unsigned char *v_end = v + length;
				if(entry.uncompressed == ZIP64_FIELD && v_end - v >= 8) { entry.uncompressed = zip_u64(v); v += 8; }
				if(entry.compressed == ZIP64_FIELD && v_end - v >= 8) { entry.compressed = zip_u64(v); v += 8; }
				if(offset == ZIP64_FIELD && v_end - v >= 8) { offset = zip_u64(v); v += 8; }
				break;
			}
			x += 4 + length;
		}
		// an offset past the end stays past it; getDataOffset refuses it
		entry.offset = (offset > size - shift) ? size : offset + shift;
		
		entries.append(entry);
		position += record_size;
	}
	return 1;
}

/*
 */
int ZipDirectory::getNumEntries() const {
	return entries.size();
}

const ZipDirectory::Entry &ZipDirectory::getEntry(int number) const {
	return entries[number];
}

/*
 */
int ZipDirectory::getDataOffset(int number,unsigned long long &offset) const {
	const Entry &entry = entries[number];
	if(entry.offset > size || size - entry.offset < ZIP_LOCAL_SIZE) return 0;
	const unsigned char *l = data + entry.offset;
	// the local header repeats the method; its sizes may be left to a data
	// descriptor after the bytes
	if(zip_u32(l) != ZIP_LOCAL_SIGNATURE || zip_u16(l + 8) != (unsigned int)entry.method) return 0;
	offset = entry.offset + ZIP_LOCAL_SIZE + zip_u16(l + 26) + zip_u16(l + 28);
	return 1;
}

/*
 */
const unsigned char *ZipDirectory::getData() const {
	return data;
}

unsigned long long ZipDirectory::getSize() const {
	return size;
}
