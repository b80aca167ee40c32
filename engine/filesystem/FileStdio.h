/* FileStdio: a file back end over a C stdio stream.
 */

#ifndef __VELMORA_FILE_STDIO_H__
#define __VELMORA_FILE_STDIO_H__

#include "base/String.h"
#include "filesystem/FileInterface.h"

class FileStdio : public FileInterface {
	public:
		// null when fopen fails
		static FileStdio *create(const char *name,const char *mode);
		
		virtual ~FileStdio();
		
		// fclose's result: buffered bytes that can't be written fail it
		virtual int close();
		
		virtual const char *getName();
		virtual int getSize();
		
		virtual int eof();
		virtual int getc();
		
		// C conventions: seekEnd with a positive offset goes past the end
		virtual int seekSet(int offset);
		virtual int seekEnd(int offset);
		virtual int seekCur(int offset);
		virtual int tell();
		
		virtual int flush();
		
		virtual int read(void *data,unsigned int size,unsigned int count);
		virtual int write(const void *data,unsigned int size,unsigned int count);
		
	private:
		
		FileStdio(const char *name,FILE *file);
		
		String name;
		FILE *file;
};

#endif /* __VELMORA_FILE_STDIO_H__ */
