/* The script class "Dir": one listing of a directory.
 */

#include "base/Dir.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/library/LibraryClasses.h"

namespace {

/*
 */
Dir *dir_constructor(const char *path) {
	Dir *dir = new Dir();
	// The result of open is not passed on, so the script gets an object either way and has to ask
	// isOpened() whether there is a listing.
	dir->open(path);
	return dir;
}

/*
 */
int dir_open(Dir *dir,const char *path) {
	// One object holds one listing at a time: a script must close it before opening another path.
	// Interpreter::error does not return, so the line below runs only for a closed object.
	if(dir->isOpened()) Interpreter::error("Dir::open(): directory is already opened\n");
	return dir->open(path);
}

void dir_close(Dir *dir) {
	if(dir->isOpened() == 0) Interpreter::error("Dir::close(): directory is not opened\n");
	dir->close();
}

// Needs no open listing, so a script can call it in either state to avoid the errors of the other
// members.
int dir_is_opened(Dir *dir) {
	return dir->isOpened();
}

const char *dir_get_name(Dir *dir) {
	if(dir->isOpened() == 0) Interpreter::error("Dir::getName(): directory is not opened\n");
	return dir->getName();
}

int dir_get_num_dirs(Dir *dir) {
	if(dir->isOpened() == 0) Interpreter::error("Dir::getNumDirs(): directory is not opened\n");
	return dir->getNumDirs();
}

// the listing has no range test of its own
const char *dir_get_dir_name(Dir *dir,int num) {
	// This test comes first so that the range test below asks for the count of an open listing.
	if(dir->isOpened() == 0) Interpreter::error("Dir::getDirName(): directory is not opened\n");
	// With 3 directories the numbers 0 to 2 pass, while -1 and 3 stop the script.
	if(num < 0 || num >= dir->getNumDirs()) Interpreter::error("Dir::getDirName(): bad directory number %d\n",num);
	return dir->getDirName(num);
}

int dir_get_num_files(Dir *dir) {
	if(dir->isOpened() == 0) Interpreter::error("Dir::getNumFiles(): directory is not opened\n");
	return dir->getNumFiles();
}

// Files are numbered from 0 separately from directories, so the limit here is getNumFiles().
const char *dir_get_file_name(Dir *dir,int num) {
	if(dir->isOpened() == 0) Interpreter::error("Dir::getFileName(): directory is not opened\n");
	if(num < 0 || num >= dir->getNumFiles()) Interpreter::error("Dir::getFileName(): bad file number %d\n",num);
	return dir->getFileName(num);
}

} // namespace

/*
 */
void InterpreterLibraryDirClass(Interpreter *interpreter) {
	ExternClass<Dir> *c = MakeExternClass<Dir>();
	// The form without arguments gives an unopened Dir, on which open must be called before the
	// listing can be read.
	c->add_constructor(MakeExternClassConstructor<Dir>());
	c->add_constructor(MakeExternClassConstructor<Dir>(dir_constructor));
	c->add_function("open",MakeExternClassFunction<Dir>(dir_open));
	c->add_function("close",MakeExternClassFunction<Dir>(dir_close));
	c->add_function("isOpened",MakeExternClassFunction<Dir>(dir_is_opened));
	c->add_function("getName",MakeExternClassFunction<Dir>(dir_get_name));
	c->add_function("getNumDirs",MakeExternClassFunction<Dir>(dir_get_num_dirs));
	c->add_function("getDirName",MakeExternClassFunction<Dir>(dir_get_dir_name));
	c->add_function("getNumFiles",MakeExternClassFunction<Dir>(dir_get_num_files));
	c->add_function("getFileName",MakeExternClassFunction<Dir>(dir_get_file_name));
	interpreter->addExternClass("Dir",c);
}
