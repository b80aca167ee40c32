/* Buffer: the growable in-memory stream.
 *
 * Writes past the end grow the block geometrically; everything written can be
 * read back after a seek. The state lives in one owned record so that the const
 * stream operations can change it. Assigning a buffer exchanges the contents.
 */

#ifndef __VELMORA_BUFFER_H__
#define __VELMORA_BUFFER_H__

#include "base/Stream.h"

struct BufferData;

/*
 */
class Buffer : public Stream {
	public:
		
		Buffer();
		~Buffer() override;
		
		// exchanges the contents of the two buffers
		Buffer &operator=(Buffer &buffer);
		
		int isOpened() const override;
		int read(void *data,unsigned int size,unsigned int count) const override;
		int write(const void *data,unsigned int size,unsigned int count) const override;
		
		int eof() const;
		int getc() const;
		int seekSet(int offset) const;
		int seekEnd(int offset) const;
		int seekCur(int offset) const;
		int tell() const;
		int flush() const;
		
		int getSize() const;
		int getCapacity() const;
		unsigned char *getData() const;
		
		void clear() const;
		void reserve(int size) const;
		void allocate(int size) const;
		void resize(int size) const;
		
	private:
		
		Buffer(const Buffer&) = delete;
		
		BufferData *data;
};

#endif /* __VELMORA_BUFFER_H__ */
