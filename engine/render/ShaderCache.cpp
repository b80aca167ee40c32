/* Shader: the store of compiled programs.
 *
 * The file is a run of entries ("sc01", the data size, the data), then one
 * 12-byte index record per entry (the key's CRC-32, its length, the entry's
 * offset), then the record count; every number is 32-bit little-endian. A
 * new entry goes where the old index began and the index follows it.
 *
 * Every count, offset and size read from the file is checked against the
 * file's size before it is used: the store may be cut short or damaged.
 */

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/CRC32.h"
#include "base/Log.h"
#include "base/Memory.h"
#include "base/Vector.h"
#include "filesystem/File.h"
#include "render/Shader.h"

namespace {

const unsigned int CACHE_MAGIC = 0x31306373u;	// "sc01"
const int RECORD_SIZE = 12;
const int MAX_NAME = 1023;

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

int read_u32(File &file,unsigned int &v) {
	unsigned char b[4];
	if(file.read(b,1,4) != 4) return 0;
	v = get_u32(b);
	return 1;
}

/* The store is claimed while an entry goes in, and shared while one is read:
 * two copies of the program adding at once would write at one offset and
 * tear the index. A store named by an absolute path is made by the claim, so
 * that two copies making it at once take turns too.
 */
struct StoreLock {
	int fd;
	StoreLock(const char *name,int operation) {
		int create = (name[0] == '/' && operation == LOCK_EX) ? O_CREAT : 0;
		fd = ::open(name,O_RDONLY | O_CLOEXEC | create,0644);
		if(fd == -1) return;
		while(flock(fd,operation) != 0) {
			if(errno == EINTR) continue;
			::close(fd);
			fd = -1;
			return;
		}
	}
	~StoreLock() {
		if(fd != -1) ::close(fd);
	}
};

/* The index of a store of the given size: its records and where it starts.
 * A count that the file cannot hold is a damaged index.
 */
int read_index(File &file,int size,Vector<unsigned char> &records,int &count,int &begin) {
	records.clear();
	count = 0;
	begin = 0;
	if(size < 4) return 1;
	unsigned int num = 0;
	if(file.seekSet(size - 4) == 0 || read_u32(file,num) == 0) return 0;
	if(num > (unsigned int)(size - 4) / RECORD_SIZE) return 0;
	count = (int)num;
	begin = size - 4 - count * RECORD_SIZE;
	records.resize(count * RECORD_SIZE);
	if(count && (file.seekSet(begin) == 0 || file.read(records.get(),1,(unsigned int)records.size()) != records.size())) return 0;
	return 1;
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
	if(name == NULL) name = "";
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
	if(key == NULL) key = "";
	if(size < 0 || (data == NULL && size > 0)) return 0;
	const char *name = cache_name;
	if(name[0] == '\0') {
		Log::error("Shader::save_cache(): can't open \"%s\" file\n",name);
		return 0;
	}
	
	StoreLock lock(name,LOCK_EX);
	File file;
	if(file.open(name,"rb+") == 0 && file.open(name,"wb") == 0) {
		Log::error("Shader::save_cache(): can't open \"%s\" file\n",name);
		return 0;
	}
	
	// a store too short for a count starts again from its first byte
	int file_size = file.getSize();
	Vector<unsigned char> records;
	int count = 0;
	int offset = 0;
	if(file_size > 4 && read_index(file,file_size,records,count,offset) == 0) {
		Log::error("Shader::save_cache(): can't read indices from \"%s\" file\n",name);
		file.close();
		return 0;
	}
	// the file stays within what its 32-bit offsets can reach
	if((long long)offset + 8 + size + (long long)(count + 1) * RECORD_SIZE + 4 > 0x7fffffffLL) {
		Log::error("Shader::save_cache(): can't write cache into \"%s\" file\n",name);
		file.close();
		return 0;
	}
	
	int length = (int)strlen(key);
	unsigned char record[RECORD_SIZE];
	put_u32(record + 0,CRC32::calculate(key,length));
	put_u32(record + 4,(unsigned int)length);
	put_u32(record + 8,(unsigned int)offset);
	for(int i = 0; i < RECORD_SIZE; i++) records.append(record[i]);
	count++;
	
	unsigned char head[8];
	put_u32(head + 0,CACHE_MAGIC);
	put_u32(head + 4,(unsigned int)size);
	if(file.seekSet(offset) == 0 || file.write(head,1,8) != 8 || (size > 0 && file.write(data,1,(unsigned int)size) != size)) {
		Log::error("Shader::save_cache(): can't write cache into \"%s\" file\n",name);
		file.close();
		return 0;
	}
	unsigned char tail[4];
	put_u32(tail,(unsigned int)count);
	if(file.write(records.get(),1,(unsigned int)records.size()) != records.size() || file.write(tail,1,4) != 4) {
		Log::error("Shader::save_cache(): can't write indices into \"%s\" file\n",name);
		file.close();
		return 0;
	}
	file.close();
	return 1;
}

/* The first record in index order whose CRC and length match the key; the
 * key's text itself is not stored.
 */
unsigned char *Shader::load_cache(const char *key,int &size) {
	size = 0;
	if(key == NULL) key = "";
	const char *name = cache_name;
	if(name[0] == '\0') return NULL;
	
	StoreLock lock(name,LOCK_SH);
	File file;
	if(file.open(name,"rb") == 0) return NULL;
	
	int file_size = file.getSize();
	Vector<unsigned char> records;
	int count = 0;
	int begin = 0;
	if(read_index(file,file_size,records,count,begin) == 0) {
		Log::error("Shader::load_cache(): can't read indices from \"%s\" file\n",name);
		file.close();
		return NULL;
	}
	
	int length = (int)strlen(key);
	unsigned int crc = CRC32::calculate(key,length);
	int found = -1;
	for(int i = 0; i < count && found == -1; i++) {
		const unsigned char *r = records.get() + i * RECORD_SIZE;
		if(get_u32(r) == crc && get_u32(r + 4) == (unsigned int)length) found = i;
	}
	if(found == -1) {
		file.close();
		return NULL;
	}
	
	// the entry lies wholly before the index
	unsigned int offset = get_u32(records.get() + found * RECORD_SIZE + 8);
	unsigned int magic = 0;
	unsigned int num = 0;
	if(offset > (unsigned int)begin || begin - (int)offset < 4 || file.seekSet((int)offset) == 0 || read_u32(file,magic) == 0) {
		Log::error("Shader::load_cache(): can't read cache from \"%s\" file\n",name);
		file.close();
		return NULL;
	}
	if(magic != CACHE_MAGIC) {
		Log::error("Shader::load_cache(): wrong magic 0x%04x in \"%s\" file\n",magic,name);
		file.close();
		return NULL;
	}
	if(begin - (int)offset < 8 || read_u32(file,num) == 0 || num > (unsigned int)(begin - (int)offset - 8)) {
		Log::error("Shader::load_cache(): can't read cache from \"%s\" file\n",name);
		file.close();
		return NULL;
	}
	
	unsigned char *ret = (unsigned char*)Memory::allocate(num ? num : 1);
	if(num && file.read(ret,1,num) != (int)num) {
		Log::error("Shader::load_cache(): can't read cache from \"%s\" file\n",name);
		Memory::deallocate(ret);
		file.close();
		return NULL;
	}
	file.close();
	size = (int)num;
	return ret;
}
