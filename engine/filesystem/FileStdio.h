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
		
		~FileStdio() override;
		
		// fclose's result: buffered bytes that can't be written fail it
		int close() override;
		
		const char *getName() override;
		int getSize() override;
		
		int eof() override;
		int getc() override;
		
		// C conventions: seekEnd with a positive offset goes past the end
		int seekSet(int offset) override;
		int seekEnd(int offset) override;
		int seekCur(int offset) override;
		int tell() override;
		
		int flush() override;
		
		int read(void *data,unsigned int size,unsigned int count) override;
		int write(const void *data,unsigned int size,unsigned int count) override;
		
	private:
		
		FileStdio(const char *name,FILE *file);
		
		String name;
		FILE *file;
};

#endif /* __VELMORA_FILE_STDIO_H__ */
