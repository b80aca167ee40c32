/* FileSystemAccess: the foundation's file access over File and FileSave.
 *
 * Names resolve as a File's do (through the file system when there is one,
 * else as paths); saves go through FileSave and keep the previous file until
 * the new one is whole. One object, built at load (File.cpp), is installed
 * for as long as it lives.
 */

#ifndef __VELMORA_FILE_SYSTEM_ACCESS_H__
#define __VELMORA_FILE_SYSTEM_ACCESS_H__

#include "base/FileAccess.h"

class FileSystemAccess : public FileAccess {
	public:
		// installed unless another access is
		FileSystemAccess();
		~FileSystemAccess() override;
		
		Reader *open(const char *name) override;
		Writer *save(const char *name) override;
		
	private:
		FileSystemAccess(const FileSystemAccess&) = delete;
		FileSystemAccess &operator=(const FileSystemAccess&) = delete;
};

#endif /* __VELMORA_FILE_SYSTEM_ACCESS_H__ */
