/* FileAccess: the installed access to files.
 */

#include "base/FileAccess.h"

// constant at load: an access installed by a static object of a layer above
// is there whatever order the objects are built in
static FileAccess *file_access = nullptr;

/*
 */
FileAccess *FileAccess::get() {
	return file_access;
}

void FileAccess::set(FileAccess *access) {
	file_access = access;
}

/*
 */
FileAccess::Reader *FileAccess::openFile(const char *name) {
	return (file_access && name) ? file_access->open(name) : nullptr;
}

FileAccess::Writer *FileAccess::saveFile(const char *name) {
	return (file_access && name) ? file_access->save(name) : nullptr;
}
