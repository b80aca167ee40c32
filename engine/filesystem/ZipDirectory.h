/* ZipDirectory: the central directory of a zip package.
 *
 * The package stays open through its descriptor, whatever its size, and
 * every offset and size is 64 bits wide: zip64 end records and extra fields
 * are read, so packages past 4 GiB and members written with zip64 records
 * open like any other. Every field taken from the package is checked against
 * its size before it is used. Bytes are read with positioned reads, so a
 * package made shorter on disk while it is mounted gives failed reads, not a
 * fault. Members are read by one thread at a time (the file system's lock).
 */

#ifndef __VELMORA_ZIP_DIRECTORY_H__
#define __VELMORA_ZIP_DIRECTORY_H__

#include "base/String.h"
#include "base/Vector.h"

class ZipDirectory {
	public:
		struct Entry {
			// every stored byte of the name, a NUL among them
			String name;
			int flag;
			int method;
			// modification time and date as stored, the time in the low half
			unsigned int time;
			unsigned int crc;
			unsigned long long compressed;
			unsigned long long uncompressed;
			// the local header, from the start of the file
			unsigned long long offset;
		};
		
		ZipDirectory();
		~ZipDirectory();
		
		// opens the package and reads its central directory: 0 when the file
		// cannot be opened, is empty or has no end record; a damaged entry
		// ends the list
		int open(const char *name);
		void close();
		
		int getNumEntries() const;
		const Entry &getEntry(int number) const;
		
		// where the entry's bytes start, past its local header: 0 when that
		// header is missing or does not match the entry. The first bytes
		// after the header come with it, so a small member takes one read
		int getDataOffset(int number,unsigned long long &offset);
		
		// 1 when all length bytes at offset were read; 0 when the package
		// ends before them (it may have been made shorter since it was opened)
		int read(unsigned long long offset,unsigned char *dest,unsigned long long length);
		
		// the size at open
		unsigned long long getSize() const;
		
	private:
		
		ZipDirectory(const ZipDirectory&) = delete;
		ZipDirectory &operator=(const ZipDirectory&) = delete;
		
		int read_directory();
		// length bytes at offset through the window; null when they cannot be read
		const unsigned char *fetch(unsigned long long offset,unsigned int length);
		
		int descriptor;
		unsigned long long size;
		Vector<Entry> entries;
		
		// the part of the package being parsed
		Vector<unsigned char> window;
		unsigned long long window_offset;
		
		// the last local header read and the bytes after it
		Vector<unsigned char> head;
		unsigned long long head_offset;
};

#endif /* __VELMORA_ZIP_DIRECTORY_H__ */
