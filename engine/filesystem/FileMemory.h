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
		~FileMemory() override;
		
		const char *getName() override;
		int getSize() override;
		int getDiskSize() override;
		void setDiskSize(int size);
		
		int eof() override;
		int getc() override;
		
		// seekEnd counts a positive offset back from the end
		int seekSet(int offset) override;
		int seekEnd(int offset) override;
		int seekCur(int offset) override;
		int tell() override;
		
		int flush() override;
		
		int read(void *data,unsigned int size,unsigned int count) override;
		int write(const void *data,unsigned int size,unsigned int count) override;
		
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
