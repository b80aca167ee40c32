/* Dir: directory listing and static file-system helpers.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "base/Memory.h"
#include "base/Dir.h"

/*
 */
struct Dir::DirData {
	char *name;
	int num_dirs;
	char **dirs;
	int num_files;
	char **files;
};

// the path arrays grow in steps of this many entries
enum {
	DIR_STEP = 256,
	DIR_PATH_SIZE = 1024,
};

/*
 */
static char *dir_strdup(const char *s) {
	unsigned int length = (unsigned int)strlen(s) + 1;
	char *ret = (char*)Memory::allocate(length);
	memcpy(ret,s,length);
	return ret;
}

// appends a copy of path to an array that grows by DIR_STEP entries
static void dir_append(char **&array,int &num,const char *path) {
	if(num % DIR_STEP == 0) {
		char **new_array = (char**)Memory::allocate(sizeof(char*) * (num + DIR_STEP));
		if(num) {
			memcpy(new_array,array,sizeof(char*) * num);
			Memory::deallocate(array);
		}
		array = new_array;
	}
	array[num++] = dir_strdup(path);
}

static void dir_free(char **&array,int &num) {
	for(int i = 0; i < num; i++) {
		Memory::deallocate(array[i]);
	}
	if(array) Memory::deallocate(array);
	array = nullptr;
	num = 0;
}

/******************************************************************************\
*
* Dir
*
\******************************************************************************/

/*
 */
Dir::Dir() {
	data = (DirData*)Memory::allocate(sizeof(DirData));
	memset(data,0,sizeof(DirData));
}

Dir::Dir(Dir &dir) {
	data = (DirData*)Memory::allocate(sizeof(DirData));
	*data = *dir.data;
	memset(dir.data,0,sizeof(DirData));
}

Dir::~Dir() {
	// owners close first; release what is left anyway so nothing leaks
	close();
	Memory::deallocate(data);
}

/*
 */
Dir &Dir::operator=(Dir &dir) {
	if(this == &dir) return *this;
	close();
	*data = *dir.data;
	memset(dir.data,0,sizeof(DirData));
	return *this;
}

/*
 */
void Dir::add_directory(const char *path) {
	dir_append(data->dirs,data->num_dirs,path);
}

void Dir::add_file(const char *path) {
	dir_append(data->files,data->num_files,path);
}

/*
 */
int Dir::open(const char *path) {
	DIR *dir = opendir(path);
	if(dir == nullptr) return 0;
	
	char buf[DIR_PATH_SIZE + 1];
	struct dirent *entry;
	while((entry = readdir(dir)) != nullptr) {
		const char *name = entry->d_name;
		if(strcmp(name,".") == 0 || strcmp(name,"..") == 0) continue;
		snprintf(buf,DIR_PATH_SIZE,"%s%s",path,name);
		struct stat st;
		if(stat(buf,&st) != 0) continue;
		if(S_ISDIR(st.st_mode)) {
			size_t length = strlen(buf);
			buf[length] = '/';
			buf[length + 1] = '\0';
			add_directory(buf);
		} else if(S_ISREG(st.st_mode)) {
			add_file(buf);
		}
	}
	closedir(dir);
	
	if(data->name) Memory::deallocate(data->name);
	data->name = dir_strdup(path);
	
	return 1;
}

int Dir::close() {
	if(data->name) Memory::deallocate(data->name);
	data->name = nullptr;
	dir_free(data->dirs,data->num_dirs);
	dir_free(data->files,data->num_files);
	return 1;
}

/*
 */
int Dir::isOpened() const {
	return (data->name != nullptr);
}

const char *Dir::getName() const {
	return data->name;
}

/*
 */
int Dir::getNumDirs() const {
	return data->num_dirs;
}

const char *Dir::getDirName(int num) const {
	return data->dirs[num];
}

/*
 */
int Dir::getNumFiles() const {
	return data->num_files;
}

const char *Dir::getFileName(int num) const {
	return data->files[num];
}

/******************************************************************************\
*
* Static helpers
*
\******************************************************************************/

/*
 */
int Dir::isFile(const char *path) {
	struct stat st;
	if(stat(path,&st) != 0) return 0;
	return S_ISREG(st.st_mode) ? 1 : 0;
}

int Dir::isDir(const char *path) {
	struct stat st;
	if(stat(path,&st) != 0) return 0;
	return S_ISDIR(st.st_mode) ? 1 : 0;
}

long long Dir::getMTime(const char *path) {
	struct stat st;
	if(stat(path,&st) != 0) return -1;
	return (long long)st.st_mtime;
}

int Dir::getNode(const char *path,unsigned long long &device,unsigned long long &inode) {
	struct stat st;
	if(stat(path,&st) != 0) return 0;
	device = (unsigned long long)st.st_dev;
	inode = (unsigned long long)st.st_ino;
	return 1;
}

/*
 */
int Dir::mkdir(const char *path) {
	return (::mkdir(path,0755) == 0);
}

int Dir::rmdir(const char *path) {
	return (::rmdir(path) == 0);
}

int Dir::remove(const char *path) {
	return (::unlink(path) == 0);
}

int Dir::rename(const char *from,const char *to) {
	return (::rename(from,to) == 0);
}

int Dir::chdir(const char *path) {
	return (::chdir(path) == 0);
}

/*
 */
static void dir_getenv(char *buf,int size,const char *name) {
	const char *value = getenv(name);
	if(value == nullptr) value = "";
	strncpy(buf,value,size - 1);
	buf[size - 1] = '\0';
}

const char *Dir::getCurrentDir() {
	static char buf[DIR_PATH_SIZE];
	dir_getenv(buf,DIR_PATH_SIZE,"PWD");
	return buf;
}

const char *Dir::getHomeDir() {
	static char buf[DIR_PATH_SIZE];
	dir_getenv(buf,DIR_PATH_SIZE,"HOME");
	return buf;
}
