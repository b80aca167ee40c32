/* FileSystemAccess: the foundation's file access over File and FileSave.
 */

#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "filesystem/FileSystemAccess.h"

namespace {

class FileSystemReader : public FileAccess::Reader {
	public:
		// Each call goes straight to the File held by value below, so the reader adds no buffering
		// or state of its own.
		int getSize() const override { return file.getSize(); }
		int getDiskSize() const override { return file.getDiskSize(); }
		int read(void *data,unsigned int size,unsigned int count) override { return file.read(data,size,count); }
		
		File file;
};

class FileSystemWriter : public FileAccess::Writer {
	public:
		int write(const void *data,unsigned int size,unsigned int count) override { return file.write(data,size,count); }
		// The result of FileSave's commit is passed on unchanged, so the caller has to test it.
		int commit() override { return file.commit(); }
		
		FileSave file;
};

} // namespace

/*
 */
FileSystemAccess::FileSystemAccess() {
	// An access that is already installed stays in place.
	if(FileAccess::get() == nullptr) FileAccess::set(this);
}

FileSystemAccess::~FileSystemAccess() {
	// Clears the slot only when it holds this object, so destroying one that was not installed
	// leaves the other working.
	if(FileAccess::get() == this) FileAccess::set(nullptr);
}

/*
 */
FileAccess::Reader *FileSystemAccess::open(const char *name) {
	FileSystemReader *reader = new FileSystemReader();
	// The File lives inside the reader, which therefore exists before the open and is deleted when
	// it fails.
	if(reader->file.open(name,"rb") == 0) {
		delete reader;
		return nullptr;
	}
	return reader;
}

FileAccess::Writer *FileSystemAccess::save(const char *name) {
	FileSystemWriter *writer = new FileSystemWriter();
	if(writer->file.open(name) == 0) {
		delete writer;
		return nullptr;
	}
	return writer;
}
