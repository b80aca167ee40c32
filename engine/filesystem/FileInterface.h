/* FileInterface: the back end under a File.
 *
 * The file system picks a back end when a file is opened: FileStdio for
 * writes and unmappable files, FileMap for plain data files, FileMemory for
 * package members and files the background loader has finished.
 */

#ifndef __VELMORA_FILE_INTERFACE_H__
#define __VELMORA_FILE_INTERFACE_H__

#include <stdio.h>

#include "base/Base.h"

// the one-byte reader is called getc whatever the C library defines
#ifdef getc
	#undef getc
#endif

class FileInterface {
	public:
		virtual ~FileInterface() { }
		
		// 0 when closing lost written bytes; the owner deletes the back end after it
		virtual int close() { return 1; }
		
		virtual const char *getName() = 0;
		virtual int getSize() = 0;
		// the bytes it took on disk: a package member's packed size
		virtual int getDiskSize() { return getSize(); }
		
		virtual int eof() = 0;
		virtual int getc() = 0;
		
		virtual int seekSet(int offset) = 0;
		virtual int seekEnd(int offset) = 0;
		virtual int seekCur(int offset) = 0;
		virtual int tell() = 0;
		
		virtual int flush() = 0;
		
		virtual int read(void *data,unsigned int size,unsigned int count) = 0;
		virtual int write(const void *data,unsigned int size,unsigned int count) = 0;
};

#endif /* __VELMORA_FILE_INTERFACE_H__ */
