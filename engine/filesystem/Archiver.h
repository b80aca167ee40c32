/* Archiver: writer and reader of the engine's own packages (".vlm").
 *
 * A package is the magic "ar03" followed by member records, each holding a
 * name, the member's size and a zlib stream, all scrambled by a generator
 * keyed with the package key. Every data block starts from a generator state
 * of its own (the member's seed), so one member unpacks without the others.
 * Not thread-safe: the file system serialises its use.
 */

#ifndef __VELMORA_ARCHIVER_H__
#define __VELMORA_ARCHIVER_H__

#include "base/String.h"
#include "base/Vector.h"
#include "base/Map.h"
#include "filesystem/FileSave.h"

class Archiver {
	public:
		Archiver(const char *key = nullptr);
		virtual ~Archiver();
		
		// writing
		int create(const char *name);
		int writeFile(const char *name,const unsigned char *data,int size);
		// a written package replaces the file under its name only here, once
		// it is whole; 0 when it could not be written (the old file stays)
		int close();
		
		// reading
		int load(const char *name);
		
		int getNumFiles() const;
		const char *getFileName(int number) const;
		int getFileSize(int number) const;
		
		int selectFile(const char *name);
		// the caller frees the bytes with Memory::deallocate; packed, when
		// given, takes the bytes the file took in the archive
		unsigned char *readFile(int &size,int *packed = nullptr);
		
		struct ArchiverFile {
			String name;
			unsigned int seed;
			int offset;
			int size;
		};
		
	protected:
		
		// the field writers and readers are open to tools that write records
		// by hand; they throw a const char * message on failure
		enum {
			MODE_CLOSED = 0,
			MODE_READ,
			MODE_WRITE,
		};
		
		void write_int(unsigned int value);
		unsigned int read_int();
		void write_string(const char *str);
		void read_string(char *str,int size);
		void write_data(const unsigned char *data,int size);
		void read_data(unsigned char *data,int size);
		
		void next_int();
		void next_byte();
		
	private:
		
		Archiver(const Archiver&) = delete;
		Archiver &operator=(const Archiver&) = delete;
		
	protected:
		
		int mode;
		FileSave file;
		String key;
		unsigned int state;
		Vector<ArchiverFile> files;
		Map<String,int> index;
		int selected;
		int file_size;
};

#endif /* __VELMORA_ARCHIVER_H__ */
