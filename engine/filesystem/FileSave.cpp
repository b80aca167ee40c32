/* FileSave: a File that replaces a user's file only once it is whole.
 */

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>

#include "base/Log.h"
#include "base/Vector.h"
#include "engine/Engine.h"
#include "filesystem/FileSystem.h"
#include "filesystem/FileSave.h"

/******************************************************************************\
*
* System calls
*
\******************************************************************************/

namespace {
	
	volatile int save_calls[FileSave::NUM_CALLS];
	volatile int save_fault_left[FileSave::NUM_CALLS];
	volatile int save_fault_error[FileSave::NUM_CALLS];
	
	// 1 when the tests made this call fail; errno is set
	int save_fault(int call) {
		__sync_fetch_and_add(&save_calls[call],1);
		if(save_fault_left[call] <= 0) return 0;
		if(__sync_sub_and_fetch(&save_fault_left[call],1) != 0) return 0;
		errno = save_fault_error[call];
		return 1;
	}
	
	int save_write_all(int fd,const unsigned char *data,size_t size) {
		while(size > 0) {
			if(save_fault(FileSave::CALL_WRITE)) return 0;
			ssize_t done = ::write(fd,data,size);
			if(done < 0 && errno == EINTR) continue;
			if(done < 0) return 0;
			if(done == 0) {
				errno = ENOSPC;
				return 0;
			}
			data += done;
			size -= (size_t)done;
		}
		return 1;
	}
	
	int save_fsync(int fd) {
		if(save_fault(FileSave::CALL_FSYNC)) return 0;
		return (::fsync(fd) == 0);
	}
	
	int save_close(int fd) {
		if(save_fault(FileSave::CALL_CLOSE)) {
			int error = errno;
			::close(fd);
			errno = error;
			return 0;
		}
		// the descriptor is gone even when close reports an error
		return (::close(fd) == 0 || errno == EINTR);
	}
	
	int save_rename(const char *from,const char *to) {
		if(save_fault(FileSave::CALL_RENAME)) return 0;
		return (::rename(from,to) == 0);
	}
	
	int save_link(const char *from,const char *to) {
		if(save_fault(FileSave::CALL_LINK)) return 0;
		return (::link(from,to) == 0);
	}
	
	// the process id of a temporary name of path ("path.PID.N.tmp"), 0 for another name
	long save_temporary_pid(const char *name,const char *base,size_t length) {
		if(strncmp(name,base,length) != 0 || name[length] != '.') return 0;
		const char *s = name + length + 1;
		long pid = 0;
		const char *digits = s;
		while(*s >= '0' && *s <= '9' && pid < 0x7fffffff) pid = pid * 10 + (*s++ - '0');
		if(s == digits || *s++ != '.') return 0;
		digits = s;
		while(*s >= '0' && *s <= '9') s++;
		if(s == digits || strcmp(s,".tmp") != 0) return 0;
		return pid;
	}
	
	// the temporary files of path left by processes that are gone (killed
	// during a save); a reused process id only keeps a leftover a while longer
	int save_remove_leftovers(const String &path) {
		const char *slash = strrchr(path.get(),'/');
		String folder = (slash) ? String::substr(path.get(),0,(int)(slash - path.get()) + 1) : String("./");
		const char *base = (slash) ? slash + 1 : path.get();
		size_t length = strlen(base);
		if(length == 0) return 0;
		DIR *dir = opendir(folder.get());
		if(dir == nullptr) return 0;
		long self = (long)getpid();
		int ret = 0;
		while(struct dirent *entry = readdir(dir)) {
			long pid = save_temporary_pid(entry->d_name,base,length);
			if(pid <= 0 || pid == self) continue;
			if(::kill((pid_t)pid,0) == 0 || errno != ESRCH) continue;
			if(::unlinkat(dirfd(dir),entry->d_name,0) == 0) ret++;
		}
		closedir(dir);
		return ret;
	}
	
	// a new file beside path, named apart from every other writer's; -1 when none can be made
	int save_create(const String &path,String &temporary) {
		save_remove_leftovers(path);
		static volatile int counter = 0;
		for(int i = 0; i < 16; i++) {
			int number = __sync_fetch_and_add(&counter,1);
			temporary = path;
			temporary += String::format(".%d.%d.tmp",(int)getpid(),number);
			int fd = ::open(temporary.get(),O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,0666);
			if(fd >= 0 || errno != EEXIST) return fd;
		}
		return -1;
	}
	
	// the folder holds the new name once this returns; file systems that
	// can't sync a folder have nothing to lose there
	void save_sync_folder(const String &path) {
		const char *slash = strrchr(path.get(),'/');
		String folder = (slash) ? String::substr(path.get(),0,(int)(slash - path.get()) + 1) : String(".");
		int fd = ::open(folder.get(),O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if(fd < 0) return;
		::fsync(fd);
		::close(fd);
	}
	
	// a copy of from under to, for file systems without hard links
	int save_copy(const char *from,const char *to) {
		int in = ::open(from,O_RDONLY | O_CLOEXEC);
		if(in < 0) return 0;
		int out = ::open(to,O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,0666);
		if(out < 0) {
			::close(in);
			return 0;
		}
		unsigned char buffer[16384];
		int ret = 1;
		while(ret) {
			ssize_t done = ::read(in,buffer,sizeof(buffer));
			if(done < 0 && errno == EINTR) continue;
			if(done < 0) ret = 0;
			if(done <= 0) break;
			ret = save_write_all(out,buffer,(size_t)done);
		}
		int error = errno;
		::close(in);
		ret = ret && save_fsync(out);
		if(save_close(out) == 0) ret = 0;
		if(ret == 0) errno = error;
		return ret;
	}
	
}

/******************************************************************************\
*
* FileSaveBack
*
\******************************************************************************/

/* The back end: a descriptor behind a buffer. A write that fails fails
 * every later one, so that one check at the end tells whether every byte
 * reached the file.
 */
class FileSaveBack : public FileInterface {
	public:
		FileSaveBack(const char *name,int fd) : name(name), fd(fd), used(0), failed(0), error(0), at_end(0) { }
		
		~FileSaveBack() override {
			if(fd >= 0) ::close(fd);
		}
		
		const char *getName() override { return name.get(); }
		
		int getSize() override {
			struct stat st;
			if(flush() == 0 || fstat(fd,&st) != 0) return -1;
			return (int)st.st_size;
		}
		
		int eof() override { return at_end; }
		
		int getc() override {
			unsigned char c;
			return (read(&c,1,1) == 1) ? c : EOF;
		}
		
		int seekSet(int offset) override { return seek(offset,SEEK_SET); }
		int seekEnd(int offset) override { return seek(offset,SEEK_END); }
		int seekCur(int offset) override { return seek(offset,SEEK_CUR); }
		
		int tell() override {
			off_t position = lseek(fd,0,SEEK_CUR);
			return (position < 0) ? -1 : (int)position + used;
		}
		
		int flush() override {
			if(failed) return 0;
			if(used == 0) return 1;
			int size = used;
			used = 0;
			if(save_write_all(fd,buffer,(size_t)size)) return 1;
			fail();
			return 0;
		}
		
		int read(void *data,unsigned int size,unsigned int count) override {
			if(size == 0 || count == 0 || flush() == 0) return 0;
			size_t total = (size_t)size * count;
			size_t got = 0;
			while(got < total) {
				ssize_t done = ::read(fd,(unsigned char*)data + got,total - got);
				if(done < 0 && errno == EINTR) continue;
				if(done <= 0) {
					at_end = 1;
					break;
				}
				got += (size_t)done;
			}
			return (int)(got / size);
		}
		
		int write(const void *data,unsigned int size,unsigned int count) override {
			if(failed || size == 0 || count == 0) return 0;
			size_t total = (size_t)size * count;
			const unsigned char *src = (const unsigned char*)data;
			if(total >= sizeof(buffer)) {
				if(flush() == 0) return 0;
				if(save_write_all(fd,src,total) == 0) {
					fail();
					return 0;
				}
				return (int)count;
			}
			if(used + total > sizeof(buffer) && flush() == 0) return 0;
			memcpy(buffer + used,src,total);
			used += (int)total;
			return (int)count;
		}
		
		// flushes and closes, 0 with errno when a byte may be missing
		int finish(int sync) {
			int ret = flush();
			if(ret && sync && save_fsync(fd) == 0) ret = fail();
			int e = errno;
			if(save_close(fd) == 0 && ret) ret = fail();
			fd = -1;
			if(ret == 0) errno = (error) ? error : e;
			return ret;
		}
		
	private:
		
		int seek(int offset,int whence) {
			if(flush() == 0) return 0;
			at_end = 0;
			return (lseek(fd,offset,whence) >= 0);
		}
		
		int fail() {
			if(failed == 0) error = errno;
			failed = 1;
			return 0;
		}
		
		String name;
		int fd;
		int used;
		int failed;
		int error;
		int at_end;
		unsigned char buffer[65536];
};

/******************************************************************************\
*
* FileSave
*
\******************************************************************************/

/*
 */
FileSave::FileSave() : in_place(0), back(nullptr) {
	
}

FileSave::~FileSave() {
	discard();
}

/*
 */
int FileSave::open(const char *name) {
	discard();
	if(name == nullptr || name[0] == '\0') return 0;
	Vector<String> paths,records;
	if(engine.filesystem) engine.filesystem->getWritePaths(name,paths,records);
	else {
		paths.append(String(name));
		records.append(String());
	}
	for(int i = 0; i < paths.size(); i++) {
		if(open_path(paths[i].get()) == 0) continue;
		record = records[i];
		return 1;
	}
	return 0;
}

int FileSave::openPath(const char *path) {
	discard();
	if(path == nullptr || path[0] == '\0') return 0;
	return open_path(path);
}

int FileSave::open_path(const char *path) {
	target = path;
	given = path;
	struct stat old;
	int exists = (stat(path,&old) == 0);
	int fd = -1;
	if(exists && S_ISREG(old.st_mode) == 0) {
		// a device or a pipe takes the bytes where it is
		in_place = 1;
		fd = ::open(path,O_WRONLY | O_TRUNC | O_CLOEXEC);
	} else {
		in_place = 0;
		// a link stays a link: the file it leads to is replaced
		struct stat link;
		if(exists && lstat(path,&link) == 0 && S_ISLNK(link.st_mode)) {
			char *real = realpath(path,nullptr);
			if(real) target = real;
			free(real);
		}
		fd = save_create(target,temporary);
		// the new file keeps the access rights the old one had
		if(fd >= 0 && exists) fchmod(fd,old.st_mode & 07777);
	}
	if(fd < 0) {
		target.clear();
		given.clear();
		temporary.clear();
		return 0;
	}
	back = new FileSaveBack(path,fd);
	cell->file = back;
	return 1;
}

/*
 */
int FileSave::commit(const char *backup_suffix) {
	if(back == nullptr) {
		Log::error("FileSave::commit(): file is not opened\n");
		return 0;
	}
	int ret = back->finish(in_place == 0);
	File::close();
	back = nullptr;
	const char *failed = (ret) ? nullptr : target.get();
	String backup;
	if(ret && in_place == 0 && backup_suffix) {
		// beside the name given, where the readers look for it
		backup = given;
		backup += backup_suffix;
		ret = FileSave::backup(given.get(),backup_suffix);
		if(ret == 0) failed = backup.get();
	}
	if(ret && in_place == 0) {
		ret = save_rename(temporary.get(),target.get());
		if(ret == 0) failed = target.get();
	}
	if(ret == 0) Log::error("FileSave::commit(): can't write \"%s\" file: %s\n",failed,strerror(errno));
	if(in_place == 0) {
		if(ret == 0) ::unlink(temporary.get());
		else save_sync_folder(target);
	}
	if(ret && engine.filesystem) engine.filesystem->addWrittenFile(record.get());
	temporary.clear();
	record.clear();
	return ret;
}

void FileSave::discard() {
	if(back) {
		File::close();
		back = nullptr;
		if(in_place == 0) ::unlink(temporary.get());
	}
	temporary.clear();
	record.clear();
}

/*
 */
const char *FileSave::getTarget() const {
	return target.get();
}

/* The previous file gets a second name first: the target's name holds the
 * previous file until the rename puts the new one there, and the backup's
 * name is replaced at once too. A name that is a link is kept by the file it
 * leads to (a link to the link would follow the next save), and the backup
 * stays beside the name.
 */
int FileSave::removeLeftovers(const char *path) {
	if(path == nullptr) return 0;
	return save_remove_leftovers(String(path));
}

int FileSave::backup(const char *path,const char *suffix) {
	if(path == nullptr || suffix == nullptr) return 0;
	struct stat st;
	if(stat(path,&st) != 0) return (errno == ENOENT);
	String source = path;
	struct stat link;
	if(lstat(path,&link) == 0 && S_ISLNK(link.st_mode)) {
		char *real = realpath(path,nullptr);
		if(real == nullptr) return 0;
		source = real;
		free(real);
	}
	String backup = path;
	backup += suffix;
	String temp;
	int fd = save_create(backup,temp);
	if(fd < 0) return 0;
	::close(fd);
	::unlink(temp.get());
	int ret = save_link(source.get(),temp.get());
	if(ret == 0 && (errno == EPERM || errno == EXDEV || errno == EMLINK || errno == ENOTSUP || errno == ENOSYS)) {
		ret = save_copy(source.get(),temp.get());
	}
	if(ret && save_rename(temp.get(),backup.get()) == 0) ret = 0;
	// a rename between two names of one file (the backup made before with
	// nothing saved since, or by another copy meanwhile) does nothing and
	// leaves the temporary name
	int error = errno;
	::unlink(temp.get());
	errno = error;
	return ret;
}

/*
 */
int FileSave::save(const char *name,const void *data,int size,const char *backup_suffix) {
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("FileSave::save(): can't create \"%s\" file: %s\n",name ? name : "",strerror(errno));
		return 0;
	}
	// a failed write fails the commit, which reports it and removes the new file
	if(size > 0) file.write(data,1,(unsigned int)size);
	return file.commit(backup_suffix);
}

/*
 */
void FileSave::setFault(int call,int number,int error) {
	if(call < 0 || call >= NUM_CALLS) return;
	save_fault_error[call] = error;
	__sync_lock_test_and_set(&save_fault_left[call],(number > 0) ? number : 0);
}

int FileSave::getNumCalls(int call) {
	if(call < 0 || call >= NUM_CALLS) return 0;
	return save_calls[call];
}
