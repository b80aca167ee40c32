/* ZipDirectory: the central directory of a zip package.
 */

#include <fcntl.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>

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
	// the directory is parsed through a window of this size
	ZIP_WINDOW = 1 << 20,
	// a member's local header is read with this many bytes from its start,
	// or with this many when the member follows the last one read
	ZIP_HEAD = 4096,
	ZIP_ONWARD = 65536,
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
ZipDirectory::ZipDirectory() : descriptor(-1), size(0), window_offset(0), head_offset(0) {
	
}

ZipDirectory::~ZipDirectory() {
	close();
}

/*
 */
int ZipDirectory::open(const char *name) {
	close();
	if(name == nullptr) return 0;
	descriptor = ::open(name,O_RDONLY | O_CLOEXEC);
	if(descriptor < 0) return 0;
	struct stat st;
	if(fstat(descriptor,&st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
		close();
		return 0;
	}
	size = (unsigned long long)st.st_size;
	if(read_directory() == 0) {
		close();
		return 0;
	}
	return 1;
}

void ZipDirectory::close() {
	if(descriptor >= 0) ::close(descriptor);
	descriptor = -1;
	size = 0;
	entries.destroy();
	window.destroy();
	window_offset = 0;
	head.destroy();
	head_offset = 0;
}

/*
 */
int ZipDirectory::read(unsigned long long offset,unsigned char *dest,unsigned long long length) {
	// what the last local header's read brought along
	if(offset >= head_offset && offset - head_offset < (unsigned long long)head.size()) {
		unsigned long long part = (unsigned long long)head.size() - (offset - head_offset);
		if(part > length) part = length;
		memcpy(dest,head.get() + (offset - head_offset),(size_t)part);
		dest += part;
		offset += part;
		length -= part;
	}
	return (FileMap::readAt(descriptor,dest,length,offset) == length);
}

const unsigned char *ZipDirectory::fetch(unsigned long long offset,unsigned int length) {
	if(offset > size || size - offset < length) return nullptr;
	if(offset >= window_offset && offset - window_offset <= (unsigned long long)window.size() && (unsigned long long)window.size() - (offset - window_offset) >= length) {
		return window.get() + (offset - window_offset);
	}
	unsigned long long bytes = (length > ZIP_WINDOW) ? length : (unsigned long long)ZIP_WINDOW;
	if(bytes > size - offset) bytes = size - offset;
	window.resize((int)bytes);
	window_offset = offset;
	if(read(offset,window.get(),bytes) == 0) {
		window.clear();
		return nullptr;
	}
	return window.get();
}

/*
 */
int ZipDirectory::read_directory() {
	// the end record is the last one within its size and a comment's
	if(size < ZIP_END_SIZE) return 0;
	unsigned long long end = size - ZIP_END_SIZE;
	unsigned long long first = (end > ZIP_COMMENT_SIZE) ? end - ZIP_COMMENT_SIZE : 0;
	// one read holds every place of the end record and the zip64 locator in front of it
	unsigned long long start = (first > ZIP64_LOCATOR_SIZE) ? first - ZIP64_LOCATOR_SIZE : 0;
	const unsigned char *tail = fetch(start,(unsigned int)(size - start));
	if(tail == nullptr) return 0;
	while(zip_u32(tail + (end - start)) != ZIP_END_SIGNATURE) {
		if(end == first) return 0;
		end--;
	}
	const unsigned char *e = tail + (end - start);
	unsigned long long number = zip_u16(e + 10);
	unsigned long long directory_size = zip_u32(e + 12);
	unsigned long long directory_offset = zip_u32(e + 16);
	// packages that span disks are not read
	if(zip_u16(e + 4) != 0 || zip_u16(e + 6) != 0 || zip_u16(e + 8) != number) return 0;
	unsigned long long record = end;
	
	// zip64 end records, found through the locator just before the end record
	if(end >= ZIP64_LOCATOR_SIZE && zip_u32(tail + (end - ZIP64_LOCATOR_SIZE - start)) == ZIP64_LOCATOR_SIGNATURE) {
		const unsigned char *l = tail + (end - ZIP64_LOCATOR_SIZE - start);
		unsigned long long position = zip_u64(l + 8);
		unsigned int locator_disk = zip_u32(l + 4);
		if(position <= end - ZIP64_LOCATOR_SIZE && end - ZIP64_LOCATOR_SIZE - position >= ZIP64_END_SIZE) {
			// the locator's bytes are not used past this fetch
			const unsigned char *z = fetch(position,ZIP64_END_SIZE);
			if(z == nullptr) return 0;
			if(zip_u32(z) == ZIP64_END_SIGNATURE) {
				if(locator_disk != 0 || zip_u32(z + 16) != 0 || zip_u32(z + 20) != 0 || zip_u64(z + 24) != zip_u64(z + 32)) return 0;
				number = zip_u64(z + 32);
				directory_size = zip_u64(z + 40);
				directory_offset = zip_u64(z + 48);
				record = position;
			}
		}
	}
	
	// bytes in front of the package (a self-extracting stub) shift every offset
	if(directory_offset > record || directory_size > record - directory_offset) return 0;
	unsigned long long shift = record - directory_offset - directory_size;
	
	unsigned long long position = directory_offset + shift;
	for(unsigned long long i = 0; i < number; i++) {
		if(size - position < ZIP_CENTRAL_SIZE) break;
		const unsigned char *c = fetch(position,ZIP_CENTRAL_SIZE);
		if(c == nullptr || zip_u32(c) != ZIP_CENTRAL_SIGNATURE) break;
		unsigned int name_size = zip_u16(c + 28);
		unsigned int extra_size = zip_u16(c + 30);
		unsigned int comment_size = zip_u16(c + 32);
		unsigned long long record_size = (unsigned long long)ZIP_CENTRAL_SIZE + name_size + extra_size + comment_size;
		if(size - position < record_size) break;
		c = fetch(position,(unsigned int)record_size);
		if(c == nullptr) break;
		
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
	window.destroy();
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
int ZipDirectory::getDataOffset(int number,unsigned long long &offset) {
	const Entry &entry = entries[number];
	if(entry.offset > size || size - entry.offset < ZIP_LOCAL_SIZE) {
		head.clear();
		return 0;
	}
	// the header and, in the same read, the bytes after it: all of a small
	// member, and of the next ones when members are read in file order
	unsigned long long head_end = head_offset + (unsigned long long)head.size();
	if(entry.offset < head_offset || head_end < ZIP_LOCAL_SIZE || entry.offset > head_end - ZIP_LOCAL_SIZE) {
		int onward = (head.size() && entry.offset >= head_offset && entry.offset <= head_end + ZIP_HEAD);
		unsigned long long length = size - entry.offset;
		if(length > (unsigned long long)(onward ? ZIP_ONWARD : ZIP_HEAD)) length = onward ? ZIP_ONWARD : ZIP_HEAD;
		head.resize((int)length);
		head_offset = entry.offset;
		head.resize((int)FileMap::readAt(descriptor,head.get(),length,entry.offset));
		if(head.size() < ZIP_LOCAL_SIZE) return 0;
	}
	const unsigned char *l = head.get() + (entry.offset - head_offset);
	// the local header repeats the method; its sizes may be left to a data
	// descriptor after the bytes
	if(zip_u32(l) != ZIP_LOCAL_SIGNATURE || zip_u16(l + 8) != (unsigned int)entry.method) return 0;
	offset = entry.offset + ZIP_LOCAL_SIZE + zip_u16(l + 26) + zip_u16(l + 28);
	return 1;
}

unsigned long long ZipDirectory::getSize() const {
	return size;
}
