/* FileMap: a plain data file opened for reading.
 *
 * The bytes are read with positioned reads through the descriptor rather
 * than copied out of a mapping: a file made shorter on disk while it is open
 * (an editor saving in place, cp, truncate) then gives a short read instead
 * of a fault on the pages past its new end. Small reads are served from a
 * buffer, large ones go straight into the caller's memory.
 *
 * Size, seeks, end of file and partial items behave as on FileMemory. When
 * a read finds the file shorter than its size at open, the size becomes the
 * end that was found, so readers that loop until the end stop there.
 */

#ifndef __VELMORA_FILE_MAP_H__
#define __VELMORA_FILE_MAP_H__

#include "base/String.h"
#include "filesystem/FileInterface.h"

class FileMap : public FileInterface {
	public:
		// null when the file cannot be opened, is not a regular file or is
		// empty or larger than an int holds
		static FileMap *create(const char *name);
		
		// up to length bytes at offset of an open descriptor, with positioned
		// reads: fewer when the file ends first or cannot be read on
		static unsigned long long readAt(int descriptor,unsigned char *dest,unsigned long long length,unsigned long long offset);
		
		~FileMap() override;
		
		const char *getName() override;
		int getSize() override;
		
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
		
	private:
		
		FileMap(const char *name,int descriptor,int size);
		FileMap(const FileMap&) = delete;
		FileMap &operator=(const FileMap&) = delete;
		
		void set_position(long long offset);
		// the bytes at offset, up to length, from the disk: fewer at the end
		int read_at(unsigned char *dest,long long offset,int length);
		// refills the buffer at the position with at least wanted bytes (fewer
		// at the end); the number of bytes buffered
		int fill(int wanted);
		
		String name;
		int descriptor;
		int size;
		long long position;
		
		unsigned char *buffer;
		int buffer_capacity;
		long long buffer_offset;
		int buffer_length;
};

#endif /* __VELMORA_FILE_MAP_H__ */
