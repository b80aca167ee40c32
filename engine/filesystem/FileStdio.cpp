/* FileStdio: a file back end over a C stdio stream.
 */

#include "filesystem/FileStdio.h"

/*
 */
FileStdio *FileStdio::create(const char *name,const char *mode) {
	if(name == nullptr || mode == nullptr) return nullptr;
	FILE *file = fopen(name,mode);
	if(file == nullptr) return nullptr;
	return new FileStdio(name,file);
}

FileStdio::FileStdio(const char *name,FILE *file) : name(name), file(file) {
	
}

FileStdio::~FileStdio() {
	// The result is lost here, so a writer that must know its last bytes went out calls close()
	// first.
	close();
}

int FileStdio::close() {
	// The destructor lands here after an explicit close().
	if(file == nullptr) return 1;
	int ret = (fclose(file) == 0);
	// fclose ends the stream even when it fails, so the pointer is dropped either way.
	file = nullptr;
	return ret;
}

/*
 */
const char *FileStdio::getName() {
	return name.get();
}

int FileStdio::getSize() {
	long position = ftell(file);
	if(position < 0) return -1;
	if(fseek(file,0,SEEK_END) != 0) return -1;
	long size = ftell(file);
	// Restores the caller's position; a successful seek also clears the end-of-file flag.
	fseek(file,position,SEEK_SET);
	return (int)size;
}

/*
 */
int FileStdio::eof() {
	// Set only once a read has tried to pass the end, not by reading the last byte.
	return feof(file) ? 1 : 0;
}

int FileStdio::getc() {
	return fgetc(file);
}

/*
 */
int FileStdio::seekSet(int offset) {
	return (fseek(file,offset,SEEK_SET) == 0);
}

int FileStdio::seekEnd(int offset) {
	return (fseek(file,offset,SEEK_END) == 0);
}

int FileStdio::seekCur(int offset) {
	return (fseek(file,offset,SEEK_CUR) == 0);
}

int FileStdio::tell() {
	return (int)ftell(file);
}

/*
 */
int FileStdio::flush() {
	return (fflush(file) == 0);
}

/*
 */
int FileStdio::read(void *data,unsigned int size,unsigned int count) {
	// Counts whole elements: with 10 bytes left, size 4 and count 3 return 2.
	return (int)fread(data,size,count,file);
}

int FileStdio::write(const void *data,unsigned int size,unsigned int count) {
	return (int)fwrite(data,size,count,file);
}
