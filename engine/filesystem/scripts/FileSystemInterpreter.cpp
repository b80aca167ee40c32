/* The "engine.filesystem" script library.
 *
 * Each function looks the file system up when it is called, so a library
 * registered before the file system exists, or outliving it, reports a
 * script error instead of reaching a stale object. Indexes from scripts are
 * checked here: the file system's own lists take them unchecked.
 */

#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "filesystem/FileSystem.h"
#include "filesystem/scripts/FileSystemInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"

namespace {

/*
 */
FileSystem *get_filesystem(const char *func) {
	FileSystem *filesystem = engine.filesystem;
	// Callers use the returned pointer without a null test, so they depend on error() not coming
	// back here.
	if(filesystem == nullptr) Interpreter::error("%s(): file system is not initialized\n",func);
	return filesystem;
}

// Accepts 0 to count - 1: with a count of 3, numbers 0, 1 and 2 pass while -1 and 3 raise the
// script error. A count of 0 refuses every number. Callers index right after it, so this too
// depends on error() not returning.
void check_index(const char *func,const char *what,int num,int count) {
	if(num < 0 || num >= count) Interpreter::error("%s(): bad %s number %d\n",func,what,num);
}

/*
 */
int filesystem_get_num_files() {
	return get_filesystem("filesystem_get_num_files")->getNumFiles();
}

const char *filesystem_get_file_name(const Variable &value) {
	const char *func = "filesystem_get_file_name";
	// An integer is a position in the list of data files and needs the range check; a string is a
	// name to look up, so no range applies.
	if(value.getType() == VARIABLE_INT) {
		FileSystem *filesystem = get_filesystem(func);
		check_index(func,"file",value.getInt(),filesystem->getNumFiles());
		return filesystem->getFileName(value.getInt());
	}
	if(value.getType() == VARIABLE_STRING) {
		return get_filesystem(func)->getFileName(value.getString());
	}
	// Other argument types end here; no value is returned after the error.
	Interpreter::error("filesystem_get_file_name(): unknown type of argument (%s)\n",value.getTypeName().get());
}

/*
 */
int filesystem_get_num_vlm_packages() {
	return get_filesystem("filesystem_get_num_vlm_packages")->getNumVlmPackages();
}

const char *filesystem_get_vlm_package_name(int num) {
	const char *func = "filesystem_get_vlm_package_name";
	FileSystem *filesystem = get_filesystem(func);
	check_index(func,"package",num,filesystem->getNumVlmPackages());
	return filesystem->getVlmPackageName(num);
}

int filesystem_get_num_vlm_package_files(int num) {
	const char *func = "filesystem_get_num_vlm_package_files";
	FileSystem *filesystem = get_filesystem(func);
	check_index(func,"package",num,filesystem->getNumVlmPackages());
	return filesystem->getNumVlmPackageFiles(num);
}

const char *filesystem_get_vlm_package_file_name(int num,int file) {
	const char *func = "filesystem_get_vlm_package_file_name";
	FileSystem *filesystem = get_filesystem(func);
	check_index(func,"package",num,filesystem->getNumVlmPackages());
	// The order of the two checks matters: getNumVlmPackageFiles() takes num unchecked, so num has
	// to be proved valid before it supplies the limit for file. With 2 packages, num 2 stops at
	// the first check.
	check_index(func,"file",file,filesystem->getNumVlmPackageFiles(num));
	return filesystem->getVlmPackageFileName(num,file);
}

/*
 */
int filesystem_get_num_zip_packages() {
	return get_filesystem("filesystem_get_num_zip_packages")->getNumZipPackages();
}

const char *filesystem_get_zip_package_name(int num) {
	const char *func = "filesystem_get_zip_package_name";
	FileSystem *filesystem = get_filesystem(func);
	// Zip packages are numbered apart from vlm packages, so the same num can be valid in both
	// lists and name different packages.
	check_index(func,"package",num,filesystem->getNumZipPackages());
	return filesystem->getZipPackageName(num);
}

int filesystem_get_num_zip_package_files(int num) {
	const char *func = "filesystem_get_num_zip_package_files";
	FileSystem *filesystem = get_filesystem(func);
	check_index(func,"package",num,filesystem->getNumZipPackages());
	return filesystem->getNumZipPackageFiles(num);
}

const char *filesystem_get_zip_package_file_name(int num,int file) {
	const char *func = "filesystem_get_zip_package_file_name";
	FileSystem *filesystem = get_filesystem(func);
	check_index(func,"package",num,filesystem->getNumZipPackages());
	// As for vlm packages, num must have passed its check before it is used to get the member
	// count.
	check_index(func,"file",file,filesystem->getNumZipPackageFiles(num));
	return filesystem->getZipPackageFileName(num,file);
}

/*
 */
int filesystem_load_file(const char *name,int priority,float weight) {
	// A result of 1 means queued, not loaded. The result is 0 for an empty name, for one that
	// matches no recorded data file, and for one already queued, being read or cached.
	return get_filesystem("filesystem_load_file")->loadFile(name,priority,weight);
}

int filesystem_force_file(const char *name) {
	// Works only on a name still in the queue: one being read or already cached gives 0. It raises
	// the request and returns at once, without waiting for the bytes.
	return get_filesystem("filesystem_force_file")->forceFile(name);
}

int filesystem_remove_file(const char *name) {
	// May block the script: while the loader is reading this very file, removeFile() sleeps and
	// retries until the step ends, then drops the cached result.
	return get_filesystem("filesystem_remove_file")->removeFile(name);
}

int filesystem_check_file(const char *name) {
	// Gives 1 while the name is queued, being read or cached. Asking also renews a queued
	// request's frame, which moves it ahead of older ones of equal priority: at frame 110,
	// requests from frames 100 and 105 have ages 10 and 5, so the second would go first, but
	// checking the first makes its age 0.
	return get_filesystem("filesystem_check_file")->checkFile(name);
}

int filesystem_validate_file(const char *name) {
	// Gives 1 only once the loader has finished the file. A failed read is cached too, with no
	// data and size 0, so 1 does not prove that the bytes arrived.
	return get_filesystem("filesystem_validate_file")->validateFile(name);
}

} // namespace

/*
 */
FileSystemInterpreter::FileSystemInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	// Without a host there is no interpreter to register with, and construction adds no functions.
	if(host) init(host->getInterpreter());
}

FileSystemInterpreter::~FileSystemInterpreter() {
	
}

/*
 */
void FileSystemInterpreter::init(Interpreter *interpreter) {
	interpreter->addExternLibrary("engine.filesystem");
	interpreter->addExternFunction("engine.filesystem.getNumFiles",MakeExternFunction(filesystem_get_num_files));
	interpreter->addExternFunction("engine.filesystem.getFileName",MakeExternFunction(filesystem_get_file_name));
	interpreter->addExternFunction("engine.filesystem.getNumVlmPackages",MakeExternFunction(filesystem_get_num_vlm_packages));
	interpreter->addExternFunction("engine.filesystem.getVlmPackageName",MakeExternFunction(filesystem_get_vlm_package_name));
	interpreter->addExternFunction("engine.filesystem.getNumVlmPackageFiles",MakeExternFunction(filesystem_get_num_vlm_package_files));
	interpreter->addExternFunction("engine.filesystem.getVlmPackageFileName",MakeExternFunction(filesystem_get_vlm_package_file_name));
	interpreter->addExternFunction("engine.filesystem.getNumZipPackages",MakeExternFunction(filesystem_get_num_zip_packages));
	interpreter->addExternFunction("engine.filesystem.getZipPackageName",MakeExternFunction(filesystem_get_zip_package_name));
	interpreter->addExternFunction("engine.filesystem.getNumZipPackageFiles",MakeExternFunction(filesystem_get_num_zip_package_files));
	interpreter->addExternFunction("engine.filesystem.getZipPackageFileName",MakeExternFunction(filesystem_get_zip_package_file_name));
	// The extra string gives defaults by position: none for name, 0 for priority and 0.0 for
	// weight.
	interpreter->addExternFunction("engine.filesystem.loadFile",MakeExternFunction(filesystem_load_file,",0,0.0"));
	interpreter->addExternFunction("engine.filesystem.forceFile",MakeExternFunction(filesystem_force_file));
	interpreter->addExternFunction("engine.filesystem.removeFile",MakeExternFunction(filesystem_remove_file));
	interpreter->addExternFunction("engine.filesystem.checkFile",MakeExternFunction(filesystem_check_file));
	interpreter->addExternFunction("engine.filesystem.validateFile",MakeExternFunction(filesystem_validate_file));
}
