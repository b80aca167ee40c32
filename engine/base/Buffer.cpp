/* Buffer: the growable in-memory stream.
 */

#include <string.h>

#include "base/Memory.h"
#include "base/Buffer.h"

/* The position is kept as an offset: seeks may put it anywhere, past the end or
 * before the start, and only the transfers decide what such a position means.
 */
struct BufferData {
	int size;
	int capacity;
	unsigned char *data;
	int position;
};

namespace {
	
	const long long MAX_SIZE = 0x7fffffffLL;
	
	inline int clamp_offset(long long offset) {
		if(offset > MAX_SIZE) return (int)MAX_SIZE;
		if(offset < -MAX_SIZE) return (int)-MAX_SIZE;
		return (int)offset;
	}
	
	// moves the block to a new one of the given capacity, keeping the held bytes
	void grow(BufferData *d,long long capacity) {
		if(capacity > MAX_SIZE) capacity = MAX_SIZE;
		if(capacity <= d->capacity) return;
		unsigned char *data = (unsigned char*)Memory::allocate((unsigned int)capacity);
		if(d->size > 0) memcpy(data,d->data,(size_t)d->size);
		if(d->data) Memory::deallocate(d->data);
		d->data = data;
		d->capacity = (int)capacity;
	}
}

/*
 */
Buffer::Buffer() : data(new BufferData()) {
	data->size = 0;
	data->capacity = 0;
	data->data = nullptr;
	data->position = 0;
}

Buffer::~Buffer() {
	if(data->data) Memory::deallocate(data->data);
	delete data;
}

/*
 */
Buffer &Buffer::operator=(Buffer &buffer) {
	if(this == &buffer) return *this;
	BufferData *d = data;
	data = buffer.data;
	buffer.data = d;
	return *this;
}

/*
 */
int Buffer::isOpened() const {
	return 1;
}

/* A position outside the held bytes reads nothing; a short read copies and
 * consumes the bytes of a trailing partial item too.
 */
int Buffer::read(void *dest,unsigned int size,unsigned int count) const {
	BufferData *d = data;
	if(d->position < 0 || d->position >= d->size) return 0;
	if(size == 0 || count == 0) return 0;
	long long remain = (long long)d->size - d->position;
	unsigned long long length = (unsigned long long)size * count;
	if(length <= (unsigned long long)remain) {
		memcpy(dest,d->data + d->position,(size_t)length);
		d->position += (int)length;
		return (int)count;
	}
	memcpy(dest,d->data + d->position,(size_t)remain);
	d->position += (int)remain;
	return (int)(remain / size);
}

/* Writing at a position past the end zero-fills the gap; a position before the
 * start, or a write that would take the buffer beyond 2 GB, writes nothing.
 */
int Buffer::write(const void *src,unsigned int size,unsigned int count) const {
	BufferData *d = data;
	unsigned long long length = (unsigned long long)size * count;
	if(length == 0) return (int)count;
	if(d->position < 0) return 0;
	long long end = (long long)d->position + (long long)length;
	if(length > (unsigned long long)MAX_SIZE || end > MAX_SIZE) return 0;
	if(end > d->size) {
		if(d->capacity < end) grow(d,end * 2);
		if(d->position > d->size) memset(d->data + d->size,0,(size_t)(d->position - d->size));
		d->size = (int)end;
	}
	memcpy(d->data + d->position,src,(size_t)length);
	d->position = (int)end;
	return (int)count;
}

/*
 */
int Buffer::eof() const {
	return (data->position >= data->size);
}

int Buffer::getc() const {
	BufferData *d = data;
	if(d->position < 0 || d->position >= d->size) return -1;
	return d->data[d->position++];
}

int Buffer::seekSet(int offset) const {
	data->position = offset;
	return 1;
}

int Buffer::seekEnd(int offset) const {
	data->position = clamp_offset((long long)data->size - offset);
	return 1;
}

int Buffer::seekCur(int offset) const {
	data->position = clamp_offset((long long)data->position + offset);
	return 1;
}

int Buffer::tell() const {
	return data->position;
}

int Buffer::flush() const {
	return 1;
}

/*
 */
int Buffer::getSize() const {
	return data->size;
}

int Buffer::getCapacity() const {
	return data->capacity;
}

unsigned char *Buffer::getData() const {
	return data->data;
}

/*
 */
void Buffer::clear() const {
	data->size = 0;
}

void Buffer::reserve(int size) const {
	if(data->capacity < size) grow(data,(long long)size * 2);
}

void Buffer::allocate(int size) const {
	if(data->capacity < size) grow(data,size);
}

// bytes that a resize adds read as 0
void Buffer::resize(int size) const {
	if(size < 0) size = 0;
	allocate(size);
	if(size > data->size) memset(data->data + data->size,0,(size_t)(size - data->size));
	data->size = size;
}
