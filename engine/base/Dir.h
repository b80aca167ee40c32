/* Dir: a listing of one host directory, and the static file-system helpers.
 *
 * A listing keeps full paths: subdirectories end with "/", files are the
 * listed path followed by the entry name. The lists are not sorted.
 */

#ifndef __VELMORA_DIR_H__
#define __VELMORA_DIR_H__

#include "base/Base.h"

class Dir {
	public:
		Dir();
		// copying or assigning takes the other listing over and leaves it closed
		Dir(Dir &dir);
		~Dir();
		
		Dir &operator=(Dir &dir);
		
		// the path is used as given: pass one that ends with "/"
		int open(const char *path);
		int close();
		
		int isOpened() const;
		const char *getName() const;
		
		int getNumDirs() const;
		const char *getDirName(int num) const;
		
		int getNumFiles() const;
		const char *getFileName(int num) const;
		
		// helpers never log; they return 0 (or -1 for getMTime) on failure
		static int isFile(const char *path);
		static int isDir(const char *path);
		static long long getMTime(const char *path);
		// the device and inode the path leads to, links followed: two paths
		// that give one pair name one directory
		static int getNode(const char *path,unsigned long long &device,unsigned long long &inode);
		static int mkdir(const char *path);
		static int rmdir(const char *path);
		static int remove(const char *path);
		static int rename(const char *from,const char *to);
		static int chdir(const char *path);
		static const char *getCurrentDir();
		static const char *getHomeDir();
		
	private:
		
		struct DirData;
		
		void add_directory(const char *path);
		void add_file(const char *path);
		
		DirData *data;
};

#endif /* __VELMORA_DIR_H__ */
