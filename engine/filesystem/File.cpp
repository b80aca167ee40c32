/* File: the engine's file over a back end chosen by the file system.
 */

#include <string.h>

#include "engine/Engine.h"
#include "filesystem/FileSystem.h"
#include "filesystem/FileStdio.h"
#include "filesystem/FileMap.h"
#include "filesystem/File.h"
#include "filesystem/FileSystemAccess.h"

// the foundation's readers and writers reach files the way a File does in
// every program that has files at all
static FileSystemAccess file_system_access;

/*
 */
File::File() {
	cell = new FileCell;
	cell->file = nullptr;
}

File::~File() {
	// owners close first; a forgotten back end is still released
	close();
	delete cell;
}

/*
 */
File &File::operator=(File &file) {
	if(this == &file) return *this;
	close();
	cell->file = file.cell->file;
	file.cell->file = nullptr;
	return *this;
}

/*
 */
int File::open(const char *name,const char *mode) {
	if(cell->file) close();
	if(name == nullptr || mode == nullptr) return 0;
	FileSystem *filesystem = engine.filesystem;
	if(filesystem) {
		cell->file = filesystem->getFile(name,mode);
	} else {
		// no file system (tools, early start-up): the name is a path
		if(strchr(mode,'w') || strchr(mode,'+') || strchr(mode,'a')) {
			cell->file = FileStdio::create(name,mode);
		} else {
			cell->file = FileMap::create(name);
			if(cell->file == nullptr) cell->file = FileStdio::create(name,mode);
		}
	}
	return (cell->file != nullptr);
}

int File::close() {
	if(cell->file == nullptr) return 1;
	int ret = cell->file->close();
	delete cell->file;
	cell->file = nullptr;
	return ret;
}

/*
 */
int File::isOpened() const {
	return (cell->file != nullptr);
}

/*
 */
const char *File::getName() const {
	return cell->file->getName();
}

int File::getSize() const {
	return cell->file->getSize();
}

int File::getDiskSize() const {
	return cell->file->getDiskSize();
}

/*
 */
int File::eof() const {
	return cell->file->eof();
}

int File::getc() const {
	return cell->file->getc();
}

/*
 */
int File::seekSet(int offset) const {
	return cell->file->seekSet(offset);
}

int File::seekEnd(int offset) const {
	return cell->file->seekEnd(offset);
}

int File::seekCur(int offset) const {
	return cell->file->seekCur(offset);
}

int File::tell() const {
	return cell->file->tell();
}

/*
 */
int File::flush() const {
	return cell->file->flush();
}

/*
 */
int File::read(void *data,unsigned int size,unsigned int count) const {
	return cell->file->read(data,size,count);
}

int File::write(const void *data,unsigned int size,unsigned int count) const {
	return cell->file->write(data,size,count);
}
