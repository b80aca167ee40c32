/* ZipDirectory: the central directory of a zip package.
 *
 * The package is mapped whole, whatever its size, and every offset and size
 * is 64 bits wide: zip64 end records and extra fields are read, so packages
 * past 4 GiB and members written with zip64 records open like any other.
 * Every field taken from the package is checked against the mapping before
 * it is used.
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
		
		// maps the package and reads its central directory: 0 when the file
		// cannot be mapped or has no end record; a damaged entry ends the list
		int open(const char *name);
		void close();
		
		int getNumEntries() const;
		const Entry &getEntry(int number) const;
		
		// where the entry's bytes start, past its local header: 0 when that
		// header is missing or does not match the entry
		int getDataOffset(int number,unsigned long long &offset) const;
		
		const unsigned char *getData() const;
		unsigned long long getSize() const;
		
	private:
		
		ZipDirectory(const ZipDirectory&) = delete;
		ZipDirectory &operator=(const ZipDirectory&) = delete;
		
		int read_directory();
		
		const unsigned char *data;
		unsigned long long size;
		Vector<Entry> entries;
};

#endif /* __VELMORA_ZIP_DIRECTORY_H__ */
