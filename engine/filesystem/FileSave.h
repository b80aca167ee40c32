/* FileSave: a File that replaces a user's file only once it is whole.
 *
 * open() makes a new file beside the target (the name resolved as a written
 * File's would be) and every write goes there; commit() flushes it, checks
 * each write, pushes it to the disk, closes it, renames it over the target
 * and syncs the folder. On any failure, or when the save is dropped without
 * a commit, the new file is removed and the target is left as it was: at
 * every moment the name holds either the previous file or the new one.
 *
 * A link stays a link (the file it leads to is replaced) and the replaced
 * file keeps its access rights. A target that is not a plain file (a device,
 * a pipe) cannot be replaced: it is written in place, still checked.
 *
 * With a backup suffix, commit() first keeps the previous file under the
 * name given with the suffix (a hard link, or a copy where links are not
 * available), itself replaced at once; through a link, the backup holds the
 * previous file the link led to.
 *
 * Temporary files are named "name.PID.N.tmp"; those of processes that are
 * gone (killed during a save) are removed at the next save of the name.
 *
 * The helper logs "FileSave::function(): ..." with the reason; callers add
 * their own message and return 0.
 */

#ifndef __VELMORA_FILE_SAVE_H__
#define __VELMORA_FILE_SAVE_H__

#include "base/String.h"
#include "filesystem/File.h"

class FileSave : public File {
	public:
		FileSave();
		~FileSave() override;
		
		// name is resolved through the file system like File::open(name,"wb");
		// a failed open is not logged (the caller says what it was saving)
		int open(const char *name);
		// the path is used as it is given
		int openPath(const char *path);
		
		// 1 when the target now holds every byte written
		int commit(const char *backup_suffix = nullptr);
		
		// removes the new file; the target stays as it was
		void discard();
		
		// the path that commit() replaces
		const char *getTarget() const;
		
		// the file at the path kept under the path with the suffix added, that
		// name replaced at once; 1 when there is no file to keep
		static int backup(const char *path,const char *suffix);
		
		// the temporary files of the path left by processes that are gone,
		// removed; the number removed
		static int removeLeftovers(const char *path);
		
		// a whole buffer saved under the name
		static int save(const char *name,const void *data,int size,const char *backup_suffix = nullptr);
		
		// the system calls a save makes, which the tests can make fail
		enum {
			CALL_WRITE = 0,
			CALL_FSYNC,
			CALL_CLOSE,
			CALL_RENAME,
			CALL_LINK,
			NUM_CALLS,
		};
		
		// the number-th next call of that kind (1 for the next one) fails with error;
		// a number of 0 clears it
		static void setFault(int call,int number,int error);
		// calls of the kind made since the process started
		static int getNumCalls(int call);
		
	private:
		
		FileSave(const FileSave&) = delete;
		FileSave &operator=(const FileSave&) = delete;
		
		int open_path(const char *path);
		
		String target;
		String given;
		String temporary;
		String record;
		int in_place;
		class FileSaveBack *back;
};

#endif /* __VELMORA_FILE_SAVE_H__ */
