/* FileMemory: a read-only file back end over a block of bytes.
 *
 * Seeks never fail: they clamp to the block. An owned block was made with
 * Memory::allocate and is freed with the back end.
 */

#ifndef __VELMORA_FILE_MEMORY_H__
#define __VELMORA_FILE_MEMORY_H__

#include "base/String.h"
#include "filesystem/FileInterface.h"

class FileMemory : public FileInterface {
	public:
		FileMemory(const char *name,unsigned char *data,int size,int owner);
		virtual ~FileMemory();
		
		virtual const char *getName();
		virtual int getSize();
		virtual int getDiskSize();
		void setDiskSize(int size);
		
		virtual int eof();
		virtual int getc();
		
		// seekEnd counts a positive offset back from the end
		virtual int seekSet(int offset);
		virtual int seekEnd(int offset);
		virtual int seekCur(int offset);
		virtual int tell();
		
		virtual int flush();
		
		virtual int read(void *data,unsigned int size,unsigned int count);
		virtual int write(const void *data,unsigned int size,unsigned int count);
		
		// the whole block, for readers that take bytes in place
		const unsigned char *getData() const { return data; }
		
	protected:
		
		void set_position(long long offset);
		
		String name;
		unsigned char *data;
		unsigned char *position;
		int size;
		int disk_size;
		int owner;
};

#endif /* __VELMORA_FILE_MEMORY_H__ */
