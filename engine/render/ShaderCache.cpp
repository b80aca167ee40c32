/* Shader: the store of compiled programs.
 *
 * The file is a run of entries, each whole in itself: "sc02", the key's
 * CRC-32, its length, the data size, the data, then the CRC-32 of the three
 * numbers and the data; every number is 32-bit little-endian. A new entry
 * is only ever added after the last whole one, so a copy killed while it
 * adds one leaves the entries before it as they were: the torn tail is
 * found by its size or its checksum, passed over by lookups and cut off by
 * the next addition.
 *
 * An older store (entries "sc01" and their size, then one 12-byte index
 * record per entry, the key's CRC-32, its length and the entry's offset,
 * then the record count) is read as it is; the first addition rewrites it
 * in the form above beside it and puts it in its place.
 *
 * Every count, offset and size read from the file is checked against the
 * file's size before it is used: the store may be cut short or damaged.
 */

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/CRC32.h"
#include "base/Log.h"
#include "base/Memory.h"
#include "base/Vector.h"
#include "filesystem/FileSave.h"
#include "render/Shader.h"

namespace {

const unsigned int CACHE_MAGIC = 0x32306373u;		// "sc02"
const unsigned int OLD_CACHE_MAGIC = 0x31306373u;	// "sc01"
const int HEAD_SIZE = 16;
const int ENTRY_EXTRA = HEAD_SIZE + 4;
const int RECORD_SIZE = 12;
const int MAX_NAME = 1023;
const long long MAX_STORE = 0x7fffffffLL;

char cache_name[MAX_NAME + 1] = "";

unsigned int get_u32(const unsigned char *p) {
	return (unsigned int)p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) | ((unsigned int)p[3] << 24);
}

void put_u32(unsigned char *p,unsigned int v) {
	p[0] = (unsigned char)(v & 0xff);
	p[1] = (unsigned char)((v >> 8) & 0xff);
	p[2] = (unsigned char)((v >> 16) & 0xff);
	p[3] = (unsigned char)((v >> 24) & 0xff);
}

// all of size bytes at offset
int read_at(int fd,void *data,int size,long long offset) {
	unsigned char *p = (unsigned char*)data;
	while(size > 0) {
		ssize_t done = ::pread(fd,p,(size_t)size,(off_t)offset);
		if(done < 0 && errno == EINTR) continue;
		if(done <= 0) return 0;
		p += done;
		size -= (int)done;
		offset += done;
	}
	return 1;
}

int write_at(int fd,const void *data,int size,long long offset) {
	const unsigned char *p = (const unsigned char*)data;
	while(size > 0) {
		ssize_t done = ::pwrite(fd,p,(size_t)size,(off_t)offset);
		if(done < 0 && errno == EINTR) continue;
		if(done <= 0) return 0;
		p += done;
		size -= (int)done;
		offset += done;
	}
	return 1;
}

/* The store is claimed while an entry goes in, and shared while one is read:
 * two copies of the program adding at once would write at one offset. A
 * store named by an absolute path is made by the claim, so that two copies
 * making it at once take turns too. An older store is put in its place by
 * a new file: a claim on the file it replaced is taken again on the new one.
 */
struct StoreLock {
	int fd;
	StoreLock(const char *name,int operation) : fd(-1) {
		int write = (operation == LOCK_EX);
		int create = (name[0] == '/' && write) ? O_CREAT : 0;
		for(int tries = 0; tries < 64; tries++) {
			fd = ::open(name,(write ? O_RDWR : O_RDONLY) | O_CLOEXEC | create,0644);
			if(fd == -1) return;
			while(flock(fd,operation) != 0) {
				if(errno == EINTR) continue;
				release();
				return;
			}
			struct stat held;
			struct stat named;
			if(fstat(fd,&held) == 0 && ::stat(name,&named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) return;
			release();
		}
	}
	~StoreLock() {
		release();
	}
	void release() {
		if(fd != -1) ::close(fd);
		fd = -1;
	}
	long long size() const {
		struct stat st;
		if(fstat(fd,&st) != 0) return -1;
		return (long long)st.st_size;
	}
};

int is_old_store(int fd,long long size) {
	unsigned char b[4];
	return (size >= 4 && read_at(fd,b,4,0) && get_u32(b) == OLD_CACHE_MAGIC);
}

unsigned int entry_crc(const unsigned char *head,const unsigned char *data,int size) {
	CRC32 crc;
	crc.begin();
	crc.update(head + 4,HEAD_SIZE - 4);
	if(size > 0) crc.update(data,size);
	crc.end();
	return crc.get();
}

/* One entry of the store at offset: its key, size and where its data lies.
 * 0 where the whole entries end (the end of the file, or a torn or damaged
 * tail); the checksum is tested only when asked, as it reads the data.
 */
struct Entry {
	unsigned int crc;
	unsigned int length;
	int size;
	long long data;
	long long next;
};

int read_entry(int fd,long long file_size,long long offset,int check,Entry &entry,unsigned char **copy = nullptr) {
	if(file_size - offset < ENTRY_EXTRA) return 0;
	unsigned char head[HEAD_SIZE];
	if(read_at(fd,head,HEAD_SIZE,offset) == 0 || get_u32(head) != CACHE_MAGIC) return 0;
	unsigned int size = get_u32(head + 12);
	if((long long)size > file_size - offset - ENTRY_EXTRA) return 0;
	entry.crc = get_u32(head + 4);
	entry.length = get_u32(head + 8);
	entry.size = (int)size;
	entry.data = offset + HEAD_SIZE;
	entry.next = entry.data + size + 4;
	if(check == 0) return 1;
	unsigned char *data = (unsigned char*)Memory::allocate(size ? size : 1);
	unsigned char tail[4];
	int ret = (read_at(fd,data,(int)size,entry.data) && read_at(fd,tail,4,entry.data + size) && get_u32(tail) == entry_crc(head,data,(int)size));
	if(ret && copy) *copy = data;
	else Memory::deallocate(data);
	return ret;
}

// the end of the whole entries: the last one is tested in full, as only an
// addition cut short leaves a tail
long long whole_end(int fd,long long file_size) {
	long long offset = 0;
	long long last = -1;
	Entry entry;
	while(read_entry(fd,file_size,offset,0,entry)) {
		last = offset;
		offset = entry.next;
	}
	if(last != -1 && read_entry(fd,file_size,last,1,entry) == 0) return last;
	return offset;
}

void make_entry(Vector<unsigned char> &out,unsigned int crc,unsigned int length,const unsigned char *data,int size) {
	int begin = out.size();
	out.resize(begin + ENTRY_EXTRA + size);
	unsigned char *p = out.get() + begin;
	put_u32(p + 0,CACHE_MAGIC);
	put_u32(p + 4,crc);
	put_u32(p + 8,length);
	put_u32(p + 12,(unsigned int)size);
	if(size > 0) memcpy(p + HEAD_SIZE,data,(size_t)size);
	put_u32(p + HEAD_SIZE + size,entry_crc(p,data,size));
}

/* The index of an older store of the given size: its records and where it
 * starts. A count that the file cannot hold is a damaged index.
 */
int read_old_index(int fd,long long size,Vector<unsigned char> &records,int &count,int &begin) {
	records.clear();
	count = 0;
	begin = 0;
	if(size < 4) return 1;
	unsigned char b[4];
	if(size > MAX_STORE || read_at(fd,b,4,size - 4) == 0) return 0;
	unsigned int num = get_u32(b);
	if(num > (unsigned int)(size - 4) / RECORD_SIZE) return 0;
	count = (int)num;
	begin = (int)size - 4 - count * RECORD_SIZE;
	records.resize(count * RECORD_SIZE);
	if(count && read_at(fd,records.get(),records.size(),begin) == 0) return 0;
	return 1;
}

// the data of an older store's entry at offset, before the index at begin;
// the message of what is wrong when it can't be read
unsigned char *read_old_entry(int fd,unsigned int offset,int begin,int &size,const char *&message) {
	size = 0;
	message = nullptr;
	unsigned char head[8];
	if(offset > (unsigned int)begin || begin - (int)offset < 4 || read_at(fd,head,4,offset) == 0) {
		message = "Shader::load_cache(): can't read cache from \"%s\" file\n";
		return nullptr;
	}
	if(get_u32(head) != OLD_CACHE_MAGIC) {
		message = "Shader::load_cache(): wrong magic 0x%04x in \"%s\" file\n";
		size = (int)get_u32(head);
		return nullptr;
	}
	unsigned int num = 0;
	if(begin - (int)offset < 8 || read_at(fd,head + 4,4,offset + 4) == 0 || (num = get_u32(head + 4)) > (unsigned int)(begin - (int)offset - 8)) {
		message = "Shader::load_cache(): can't read cache from \"%s\" file\n";
		return nullptr;
	}
	unsigned char *ret = (unsigned char*)Memory::allocate(num ? num : 1);
	if(num && read_at(fd,ret,(int)num,offset + 8) == 0) {
		Memory::deallocate(ret);
		message = "Shader::load_cache(): can't read cache from \"%s\" file\n";
		return nullptr;
	}
	size = (int)num;
	return ret;
}

/* An older store in the form of today, with the new entry after its own:
 * written beside it and put in its place, so that a kill leaves the older
 * store whole. Entries it can't read are left out; a store whose index
 * can't be read holds no entry that could be found, and starts again.
 */
int convert_old_store(const char *name,int fd,long long file_size,const Vector<unsigned char> &entry) {
	Vector<unsigned char> records;
	int count = 0;
	int begin = 0;
	Vector<unsigned char> out;
	if(read_old_index(fd,file_size,records,count,begin) == 0) {
		Log::warning("Shader::save_cache(): can't read indices from \"%s\" file, the store starts again\n",name);
		count = 0;
	}
	for(int i = 0; i < count; i++) {
		const unsigned char *r = records.get() + i * RECORD_SIZE;
		int size = 0;
		const char *message = nullptr;
		unsigned char *data = read_old_entry(fd,get_u32(r + 8),begin,size,message);
		if(data == nullptr) continue;
		make_entry(out,get_u32(r),get_u32(r + 4),data,size);
		Memory::deallocate(data);
	}
	int begin_new = out.size();
	out.resize(begin_new + entry.size());
	if(entry.size()) memcpy(out.get() + begin_new,entry.get(),(size_t)entry.size());
	FileSave file;
	int ret = ((long long)out.size() <= MAX_STORE && file.openPath(name));
	if(ret && out.size()) ret = (file.write(out.get(),1,(unsigned int)out.size()) == out.size());
	ret = ret && file.commit();
	if(ret == 0) {
		file.discard();
		Log::error("Shader::save_cache(): can't write cache into \"%s\" file\n",name);
	}
	return ret;
}

}

/******************************************************************************\
*
* Store path
*
\******************************************************************************/

/* A longer path is refused rather than cut: a cut path names another file.
 */
void Shader::setCache(const char *name) {
	if(name == nullptr) name = "";
	if(strlen(name) > (size_t)MAX_NAME) {
		Log::error("Shader::setCache(): path is too long\n");
		name = "";
	}
	strcpy(cache_name,name);
}

const char *Shader::getCache() {
	return cache_name;
}

/******************************************************************************\
*
* Entries
*
\******************************************************************************/

int Shader::save_cache(const char *key,const unsigned char *data,int size) {
	if(key == nullptr) key = "";
	if(size < 0 || (data == nullptr && size > 0)) return 0;
	const char *name = cache_name;
	if(name[0] == '\0') {
		Log::error("Shader::save_cache(): can't open \"%s\" file\n",name);
		return 0;
	}
	if((long long)size + ENTRY_EXTRA > MAX_STORE) {
		Log::error("Shader::save_cache(): can't write cache into \"%s\" file\n",name);
		return 0;
	}
	
	// a relative store is made on its first entry, then claimed like any
	if(name[0] != '/' && ::access(name,F_OK) != 0) {
		int made = ::open(name,O_WRONLY | O_CREAT | O_CLOEXEC,0644);
		if(made != -1) ::close(made);
	}
	StoreLock lock(name,LOCK_EX);
	long long file_size = (lock.fd == -1) ? -1 : lock.size();
	if(file_size < 0) {
		Log::error("Shader::save_cache(): can't open \"%s\" file\n",name);
		return 0;
	}
	
	int length = (int)strlen(key);
	Vector<unsigned char> entry;
	make_entry(entry,CRC32::calculate(key,length),(unsigned int)length,data,size);
	
	if(is_old_store(lock.fd,file_size)) return convert_old_store(name,lock.fd,file_size,entry);
	
	// a torn tail is cut off, and the entry goes after the whole ones
	long long end = whole_end(lock.fd,file_size);
	if(end + entry.size() > MAX_STORE) {
		Log::error("Shader::save_cache(): can't write cache into \"%s\" file\n",name);
		return 0;
	}
	if((end != file_size && ::ftruncate(lock.fd,(off_t)end) != 0) || write_at(lock.fd,entry.get(),entry.size(),end) == 0) {
		// what was written of it is a torn tail too
		if(::ftruncate(lock.fd,(off_t)end) != 0) { }
		Log::error("Shader::save_cache(): can't write cache into \"%s\" file\n",name);
		return 0;
	}
	return 1;
}

/* The first entry in the store's order whose CRC and length match the key;
 * the key's text itself is not stored.
 */
unsigned char *Shader::load_cache(const char *key,int &size) {
	size = 0;
	if(key == nullptr) key = "";
	const char *name = cache_name;
	if(name[0] == '\0') return nullptr;
	
	StoreLock lock(name,LOCK_SH);
	if(lock.fd == -1) return nullptr;
	long long file_size = lock.size();
	if(file_size < 0) return nullptr;
	
	int length = (int)strlen(key);
	unsigned int crc = CRC32::calculate(key,length);
	
	if(is_old_store(lock.fd,file_size) == 0) {
		Entry entry;
		for(long long offset = 0; read_entry(lock.fd,file_size,offset,0,entry); offset = entry.next) {
			if(entry.crc != crc || entry.length != (unsigned int)length) continue;
			unsigned char *ret = nullptr;
			// a damaged entry ends the whole ones: nothing after it is taken
			if(read_entry(lock.fd,file_size,offset,1,entry,&ret) == 0) return nullptr;
			size = entry.size;
			return ret;
		}
		return nullptr;
	}
	
	Vector<unsigned char> records;
	int count = 0;
	int begin = 0;
	if(read_old_index(lock.fd,file_size,records,count,begin) == 0) {
		Log::error("Shader::load_cache(): can't read indices from \"%s\" file\n",name);
		return nullptr;
	}
	for(int i = 0; i < count; i++) {
		const unsigned char *r = records.get() + i * RECORD_SIZE;
		if(get_u32(r) != crc || get_u32(r + 4) != (unsigned int)length) continue;
		const char *message = nullptr;
		int num = 0;
		unsigned char *ret = read_old_entry(lock.fd,get_u32(r + 8),begin,num,message);
		if(ret == nullptr) {
			if(strstr(message,"magic")) Log::error(message,(unsigned int)num,name);
			else Log::error(message,name);
			return nullptr;
		}
		size = num;
		return ret;
	}
	return nullptr;
}
