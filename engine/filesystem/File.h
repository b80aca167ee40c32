/* File: the engine's file, a Stream over a back end chosen by the file system.
 *
 * open() resolves engine names through the file system (plain data files,
 * package members, files loaded in the background) rather than taking the
 * name as a literal path. The forwarding operations expect an open file.
 */

#ifndef __VELMORA_FILE_H__
#define __VELMORA_FILE_H__

#include "base/Stream.h"
#include "filesystem/FileInterface.h"

class File : public Stream {
	public:
		File();
		~File() override;
		
		// takes the other file's back end over and leaves it closed
		File &operator=(File &file);
		
		int open(const char *name,const char *mode);
		// 0 when the back end could not close (a written file lost its last bytes)
		int close();
		
		int isOpened() const override;
		
		const char *getName() const;
		int getSize() const;
		// the bytes it took on disk: what a load that expands it is held to
		int getDiskSize() const;
		
		int eof() const;
		int getc() const;
		
		int seekSet(int offset) const;
		int seekEnd(int offset) const;
		int seekCur(int offset) const;
		int tell() const;
		
		int flush() const;
		
		int read(void *data,unsigned int size,unsigned int count) const override;
		int write(const void *data,unsigned int size,unsigned int count) const override;
		
	private:
		
		// a save puts its own back end under the file
		friend class FileSave;
		
		File(const File&) = delete;
		
		// the cell lets const stream operations reach a back end that changes
		struct FileCell {
			FileInterface *file;
		};
		
		FileCell *cell;
};

#endif /* __VELMORA_FILE_H__ */
