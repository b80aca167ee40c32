/* Archiver: writer and reader of the engine's own packages.
 *
 * Sections:
 *   scrambler     - the keyed generator and the field scramblers
 *   fields        - write_/read_ int, string and data (they throw)
 *   writing       - create, writeFile, close
 *   reading       - load, member queries, selectFile, readFile
 *
 * Every length read from a package is checked against what is left in the
 * file before anything is allocated or skipped: a damaged package is
 * refused with a message instead of a hang, an abort or an overflow.
 */

#include <string.h>
#include <zlib.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/CRC32.h"
#include "filesystem/FileSystem.h"
#include "filesystem/Archiver.h"

// "ar03"
#define ARCHIVER_MAGIC 0x33307261

enum {
	ARCHIVER_NAME_SIZE = 1024,
	// deflate never packs more than about 1032 bytes into one
	ARCHIVER_MAX_RATIO = 1100,
};

#define ARCHIVER_SEED		0x6d2b79f5u
#define ARCHIVER_MULTIPLIER	0x2c9277b5u
#define ARCHIVER_INCREMENT	0xac564b05u
#define ARCHIVER_KEY_TERM	0x9e3779b9u

// position of each value byte among the four scrambled bytes
static const int archiver_order[4] = { 2, 0, 3, 1 };

/*
 */
static inline unsigned char archiver_rotl(unsigned char x,int r) {
	r &= 7;
	return (unsigned char)((x << r) | (x >> ((8 - r) & 7)));
}

static inline unsigned char archiver_rotr(unsigned char x,int r) {
	r &= 7;
	return (unsigned char)((x >> r) | (x << ((8 - r) & 7)));
}

// a block of Memory freed on every path out of a throwing reader
struct ArchiverBlock {
	ArchiverBlock() : data(nullptr) { }
	~ArchiverBlock() { if(data) Memory::deallocate(data); }
	unsigned char *release() { unsigned char *ret = data; data = nullptr; return ret; }
	unsigned char *data;
};

/******************************************************************************\
*
* Archiver
*
\******************************************************************************/

/*
 */
Archiver::Archiver(const char *key) : mode(MODE_CLOSED), key(key ? key : ""), state(ARCHIVER_SEED), selected(-1), file_size(0) {
	
}

Archiver::~Archiver() {
	close();
	// the key is a secret: do not leave it in freed memory
	for(int i = 0; i < key.size(); i++) key[i] = 0;
}

/******************************************************************************\
*
* Scrambler
*
\******************************************************************************/

/*
 */
void Archiver::next_byte() {
	state = state * ARCHIVER_MULTIPLIER + ARCHIVER_INCREMENT;
}

void Archiver::next_int() {
	state = state * ARCHIVER_MULTIPLIER + ARCHIVER_INCREMENT;
	int length = key.size();
	if(length) state += (unsigned int)length * ARCHIVER_KEY_TERM + (unsigned char)key[(int)((state >> 16) % (unsigned int)length)];
}

/******************************************************************************\
*
* Fields
*
\******************************************************************************/

/*
 */
void Archiver::write_int(unsigned int value) {
	unsigned char out[4];
	for(int i = 0; i < 4; i++) {
		next_int();
		unsigned char x = (unsigned char)(value >> (i * 8)) ^ (unsigned char)(state >> 24);
		out[archiver_order[i]] = archiver_rotl(x,(int)(state >> 9));
	}
	if(file.write(out,1,4) != 4) throw "can't write int";
}

unsigned int Archiver::read_int() {
	unsigned char in[4];
	if(file.read(in,1,4) != 4) throw "end of file";
	unsigned int value = 0;
	for(int i = 0; i < 4; i++) {
		next_int();
		unsigned char x = archiver_rotr(in[archiver_order[i]],(int)(state >> 9)) ^ (unsigned char)(state >> 24);
		value |= (unsigned int)x << (i * 8);
	}
	return value;
}

/*
 */
static inline unsigned char archiver_rotation(unsigned int state,unsigned char prev) {
	return (unsigned char)(((state >> 13) + prev) & 7);
}

void Archiver::write_data(const unsigned char *data,int size) {
	ArchiverBlock block;
	block.data = (unsigned char*)Memory::allocate((unsigned int)size + 1);
	unsigned char prev = 0;
	for(int i = 0; i < size; i++) {
		next_byte();
		unsigned char x = data[i] ^ (unsigned char)((state >> 24) ^ prev);
		int r = archiver_rotation(state,prev);
		block.data[i] = ((prev ^ i) & 1) ? archiver_rotl(x,r) : archiver_rotr(x,r);
		prev = data[i];
	}
	if(size > 0 && file.write(block.data,1,(unsigned int)size) != size) throw "can't write data";
}

void Archiver::read_data(unsigned char *data,int size) {
	if(size > 0 && file.read(data,1,(unsigned int)size) != size) throw "end of file";
	unsigned char prev = 0;
	for(int i = 0; i < size; i++) {
		next_byte();
		int r = archiver_rotation(state,prev);
		unsigned char x = ((prev ^ i) & 1) ? archiver_rotr(data[i],r) : archiver_rotl(data[i],r);
		data[i] = x ^ (unsigned char)((state >> 24) ^ prev);
		prev = data[i];
	}
}

/*
 */
void Archiver::write_string(const char *str) {
	int length = (int)strlen(str);
	// the reader's buffer holds ARCHIVER_NAME_SIZE - 1 characters
	if(length >= ARCHIVER_NAME_SIZE) throw "can't write string";
	write_int(CRC32::calculate(str,length));
	unsigned char buf[ARCHIVER_NAME_SIZE];
	unsigned char prev = 0;
	for(int i = 0; i <= length; i++) {
		unsigned char c = (unsigned char)str[i];
		next_byte();
		unsigned char x = c ^ (unsigned char)((state >> 24) ^ prev);
		int r = archiver_rotation(state,prev);
		buf[i] = ((prev ^ i) & 1) ? archiver_rotl(x,r) : archiver_rotr(x,r);
		prev = c;
	}
	if(file.write(buf,1,(unsigned int)length + 1) != length + 1) throw "can't write string";
}

void Archiver::read_string(char *str,int size) {
	unsigned int crc = read_int();
	unsigned char prev = 0;
	for(int i = 0;; i++) {
		if(i >= size) throw "buffer overflow";
		int c = file.getc();
		if(c < 0) throw "end of file";
		next_byte();
		int r = archiver_rotation(state,prev);
		unsigned char x = ((prev ^ i) & 1) ? archiver_rotr((unsigned char)c,r) : archiver_rotl((unsigned char)c,r);
		x ^= (unsigned char)((state >> 24) ^ prev);
		str[i] = (char)x;
		prev = x;
		if(x == 0) {
			if(CRC32::calculate(str,i) != crc) throw "CRC error";
			return;
		}
	}
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

/*
 */
int Archiver::create(const char *name) {
	if(mode != MODE_CLOSED) {
		Log::error("Archiver::create(): archiver in use\n");
		return 0;
	}
	if(name == nullptr || file.open(name) == 0) {
		Log::error("Archiver::create() can't create \"%s\" file\n",name ? name : "");
		return 0;
	}
	mode = MODE_WRITE;
	state = ARCHIVER_SEED;
	if(file.writeInt(ARCHIVER_MAGIC) == 0) {
		Log::error("Archiver::create() can't create \"%s\" file\n",name);
		file.discard();
		mode = MODE_CLOSED;
		close();
		return 0;
	}
	return 1;
}

/*
 */
int Archiver::writeFile(const char *name,const unsigned char *data,int size) {
	if(mode != MODE_WRITE) {
		Log::error("Archiver::writeFile(): %s\n","archive is not opened for writing");
		return 0;
	}
	if(name == nullptr) name = "";
	// the file system drops a member whose name leaves the package's directory
	if(FileSystem::isSafeName(name) == 0) {
		Log::error("Archiver::writeFile(): unsafe \"%s\" file name\n",name);
		return 0;
	}
	if(index.find(name) != index.end()) {
		Log::error("Archiver::writeFile(): \"%s\" file is already defined in archive\n",name);
		return 0;
	}
	if(size < 0 || (size > 0 && data == nullptr)) {
		Log::error("Archiver::writeFile(): can't compress \"%s\" file\n",name);
		return 0;
	}
	
	// compressBound is tighter than twice the size and cannot overflow here
	uLongf length = compressBound((uLong)size);
	ArchiverBlock block;
	block.data = (unsigned char*)Memory::allocate((unsigned int)length);
	static const unsigned char empty = 0;
	if(compress(block.data,&length,size ? data : &empty,(uLong)size) != Z_OK || length > 0x7fffffff) {
		Log::error("Archiver::writeFile(): can't compress \"%s\" file\n",name);
		return 0;
	}
	
	unsigned int seed = 0;
	int offset = 0;
	try {
		write_string(name);
		write_int((unsigned int)size);
		seed = state;
		offset = file.tell();
		write_int((unsigned int)length);
		write_int((unsigned int)length);
		write_int(CRC32::calculate(block.data,(int)length));
		write_data(block.data,(int)length);
		state = seed;
	}
	catch(const char *msg) {
		Log::error("Archiver::writeFile(): %s\n",msg);
		return 0;
	}
	
	ArchiverFile f;
	f.name = name;
	f.seed = seed;
	f.offset = offset;
	f.size = size;
	files.append(f);
	index.append(f.name,files.size() - 1);
	
	return 1;
}

/*
 */
int Archiver::close() {
	state = ARCHIVER_SEED;
	int ret = 1;
	if(mode == MODE_WRITE) {
		String name = file.getTarget();
		// a failed write fails the commit, which keeps the previous package
		ret = file.commit();
		if(ret == 0) Log::error("Archiver::close(): can't write \"%s\" file\n",name.get());
	} else if(mode != MODE_CLOSED) {
		file.close();
	}
	mode = MODE_CLOSED;
	files.destroy();
	index.clear();
	selected = -1;
	file_size = 0;
	return ret;
}

/******************************************************************************\
*
* Reading
*
\******************************************************************************/

/*
 */
int Archiver::load(const char *name) {
	if(mode != MODE_CLOSED) {
		// a misuse: the package in use stays open
		Log::error("Archiver::load(): %s\n","archiver in use");
		return 0;
	}
	if(name == nullptr || file.File::open(name,"rb") == 0) {
		Log::error("Archiver::load() can't open \"%s\" file\n",name ? name : "");
		return 0;
	}
	state = ARCHIVER_SEED;
	int magic = file.readInt();
	if(magic != ARCHIVER_MAGIC) {
		Log::error("Archiver::load(): wrong magic 0x%04x in \"%s\" file\n",(unsigned int)magic,name);
		file.close();
		return 0;
	}
	
	mode = MODE_READ;
	file_size = file.getSize();
	if(file_size < 5) return 1;
	
	try {
		char buf[ARCHIVER_NAME_SIZE];
		// every byte after the magic belongs to a record: a cut record is refused
		while(file.tell() < file_size) {
			read_string(buf,ARCHIVER_NAME_SIZE);
			int size = (int)read_int();
			unsigned int seed = state;
			int offset = file.tell();
			int length = (int)read_int();
			if((int)read_int() != length) throw "bad file size";
			state = seed;
			// a length no file of this size can hold is damage; one that runs
			// past the end is a cut record
			long long left = (long long)file_size - offset - 12;
			if(length < 0 || length > file_size) throw "bad data size";
			if(length > left) throw "end of file";
			if(size < 0 || (long long)size > (long long)length * ARCHIVER_MAX_RATIO + 64) throw "bad data size";
			if(file.seekCur(4 + length) == 0) throw "end of file";
			
			int number = files.size();
			ArchiverFile f;
			f.name = buf;
			f.seed = seed;
			f.offset = offset;
			f.size = size;
			files.append(f);
			index.append(f.name,number);
		}
	}
	catch(const char *msg) {
		Log::error("Archiver::load(): %s\n",msg);
		close();
		return 0;
	}
	
	return 1;
}

/*
 */
int Archiver::getNumFiles() const {
	if(mode != MODE_READ) {
		Log::error("Archiver::getNumFiles(): archive is not opened for reading\n");
		return 0;
	}
	return files.size();
}

const char *Archiver::getFileName(int number) const {
	if(mode != MODE_READ) {
		Log::error("Archiver::getFileName(): archive is not opened for reading\n");
		return "";
	}
	if(number < 0 || number >= files.size()) {
		Log::error("Archiver::getFileName(): bad file number %d\n",number);
		return "";
	}
	return files[number].name.get();
}

int Archiver::getFileSize(int number) const {
	if(mode != MODE_READ) {
		Log::error("Archiver::getFileSize(): archive is not opened for reading\n");
		return 0;
	}
	if(number < 0 || number >= files.size()) {
		Log::error("Archiver::getFileSize(): bad file number %d\n",number);
		return 0;
	}
	return files[number].size;
}

/*
 */
int Archiver::selectFile(const char *name) {
	if(mode != MODE_READ) {
		Log::error("Archiver::selectFile(): archive is not opened for reading\n");
		return 0;
	}
	if(name == nullptr) name = "";
	Map<String,int>::Iterator it = index.find(name);
	if(it == index.end()) {
		Log::error("Archiver::selectFile(): can't find \"%s\" file in archive\n",name);
		return 0;
	}
	selected = it->data;
	return 1;
}

/*
 */
unsigned char *Archiver::readFile(int &size,int *packed_size) {
	size = 0;
	const char *name = "";
	try {
		if(mode != MODE_READ) throw "archive is not opened for reading";
		if(selected < 0) throw "you must select file first";
		const ArchiverFile &f = files[selected];
		name = f.name.get();
		
		if(file.seekSet(f.offset) == 0) throw "end of file";
		state = f.seed;
		int length = (int)read_int();
		if((int)read_int() != length) throw "bad data size";
		unsigned int crc = read_int();
		long long left = (long long)file_size - file.tell();
		if(length < 0 || length > file_size) throw "bad data size";
		if(length > left) throw "end of file";
		
		ArchiverBlock packed;
		packed.data = (unsigned char*)Memory::allocate((unsigned int)length + 1);
		read_data(packed.data,length);
		state = f.seed;
		if(CRC32::calculate(packed.data,length) != crc) throw "CRC error";
		
		// one spare byte tells a stream that is too long from an exact one
		ArchiverBlock unpacked;
		unpacked.data = (unsigned char*)Memory::allocate((unsigned int)f.size + 1);
		uLongf unpacked_size = (uLongf)f.size + 1;
		int ret = uncompress(unpacked.data,&unpacked_size,packed.data,(uLong)length);
		if(ret != Z_OK && !(ret == Z_BUF_ERROR && unpacked_size == (uLongf)f.size + 1)) {
			Log::error("Archiver::readFile(): can't decompress \"%s\" file\n",name);
			return nullptr;
		}
		if(ret != Z_OK || unpacked_size != (uLongf)f.size) {
			Log::error("Archiver::readFile(): bad length of \"%s\" file\n",name);
			return nullptr;
		}
		size = f.size;
		if(packed_size) *packed_size = length;
		return unpacked.release();
	}
	catch(const char *msg) {
		Log::error("Archiver::readFile(): %s\n",msg);
		return nullptr;
	}
}
