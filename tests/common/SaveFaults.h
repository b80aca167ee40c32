// Faults in the middle of a save: the k-th write, fsync, close, rename or
// link of the file layer fails (FileSave's hook), or the process is killed
// at some moment of a save. After each, the tests check that the user's
// previous or new file is whole under its name (or its backup).

#ifndef VELMORA_TESTS_COMMON_SAVE_FAULTS_H
#define VELMORA_TESTS_COMMON_SAVE_FAULTS_H

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <sched.h>
#include <stdio.h>
#include <unistd.h>
#include <sys/mount.h>
// the mount header's BLOCK_SIZE would rename engine enums in the files
// compiled after this one
#undef BLOCK_SIZE
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/LogCapture.h"
#include "filesystem/FileSave.h"

namespace test_common {

inline const char *saveCallName(int call) {
	static const char *names[] = { "write", "fsync", "close", "rename", "link" };
	return (call >= 0 && call < FileSave::NUM_CALLS) ? names[call] : "?";
}

// the fault is set while the object lives
struct SaveFault {
	SaveFault(int call,int number,int error) { FileSave::setFault(call,number,error); }
	~SaveFault() {
		for(int i = 0; i < FileSave::NUM_CALLS; i++) FileSave::setFault(i,0,0);
	}
};

// the calls of each kind that save() makes
struct SaveCalls {
	int count[FileSave::NUM_CALLS];
	template <class F> explicit SaveCalls(F &&save) {
		int before[FileSave::NUM_CALLS];
		for(int i = 0; i < FileSave::NUM_CALLS; i++) before[i] = FileSave::getNumCalls(i);
		save();
		for(int i = 0; i < FileSave::NUM_CALLS; i++) count[i] = FileSave::getNumCalls(i) - before[i];
	}
	int total() const {
		int ret = 0;
		for(int i = 0; i < FileSave::NUM_CALLS; i++) ret += count[i];
		return ret;
	}
};

// runs save() once with each of its system calls failing in turn (ENOSPC for
// writes, EIO for the others); save() returns the result, check() looks at
// the files afterwards. Returns the number of faults tried.
// a save of forEachSaveFault() whose log is taken: one that fails says
// what it could not do, one that passes says nothing
template <class Save> int reportedSave(Save &&save) {
	int ret = 0;
	std::string log = logOf([&]() { ret = save(); });
	if(ret == 0) EXPECT_NE(log.find("can't"),std::string::npos) << log;
	else EXPECT_EQ(log,"");
	return ret;
}

template <class Save,class Check> int forEachSaveFault(Save &&save,Check &&check) {
	SaveCalls calls(save);
	EXPECT_GT(calls.count[FileSave::CALL_WRITE],0);
	int tried = 0;
	for(int call = 0; call < FileSave::NUM_CALLS; call++) {
		for(int k = 1; k <= calls.count[call]; k++) {
			SCOPED_TRACE(std::string("failing ") + saveCallName(call) + " #" + std::to_string(k));
			int result = 0;
			{
				SaveFault fault(call,k,(call == FileSave::CALL_WRITE) ? ENOSPC : EIO);
				result = save();
			}
			EXPECT_EQ(result,0);
			check();
			tried++;
		}
	}
	return tried;
}

// kills a child that saves over and over at spread moments; check() runs in
// the parent after each kill. Returns the kills that hit a running save.
template <class Save,class Check> int killDuringSaves(int kills,int max_us,Save &&save,Check &&check) {
	int hits = 0;
	for(int i = 0; i < kills; i++) {
		int ready[2];
		if(pipe(ready) != 0) return hits;
		pid_t pid = fork();
		if(pid == 0) {
			close(ready[0]);
			// the first save is whole before the parent starts the clock
			save(0);
			if(write(ready[1],"r",1) != 1) _exit(2);
			for(int n = 1;; n++) save(n);
		}
		close(ready[1]);
		char c;
		if(read(ready[0],&c,1) == 1) hits++;
		close(ready[0]);
		struct timespec pause = { 0, (long)(((long long)i * 7919 % (max_us + 1)) * 1000) };
		nanosleep(&pause,nullptr);
		kill(pid,SIGKILL);
		int status = 0;
		waitpid(pid,&status,0);
		SCOPED_TRACE("kill #" + std::to_string(i));
		check();
	}
	return hits;
}

// runs f() in a child with a small file system of its own mounted on the
// (existing, empty) folder; the child's exit code is f's result (0 for
// success), 77 when there are no rights to mount one
template <class F> int onSmallDisk(const std::string &folder,const char *size,F &&f) {
	pid_t pid = fork();
	if(pid == 0) {
		if(unshare(CLONE_NEWNS) != 0) _exit(77);
		if(mount(nullptr,"/",nullptr,MS_REC | MS_PRIVATE,nullptr) != 0) _exit(77);
		std::string options = std::string("size=") + size;
		if(mount("tmpfs",folder.c_str(),"tmpfs",0,options.c_str()) != 0) _exit(77);
		_exit(f());
	}
	int status = 0;
	if(waitpid(pid,&status,0) != pid || WIFEXITED(status) == 0) return -1;
	return WEXITSTATUS(status);
}

// takes every free block of the folder's file system with one file
inline void fillDisk(const std::string &folder) {
	std::string name = folder + "/filler";
	FILE *file = fopen(name.c_str(),"wb");
	if(file == nullptr) return;
	static const char block[4096] = { 0 };
	setvbuf(file,nullptr,_IONBF,0);
	for(int size = 4096; size > 0; size /= 2) {
		while(fwrite(block,1,(size_t)size,file) == (size_t)size) { }
		clearerr(file);
	}
	fclose(file);
}

inline std::string saveFaultsRead(const std::string &path) {
	std::ifstream in(path,std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)),std::istreambuf_iterator<char>());
}

} // namespace test_common

#endif /* VELMORA_TESTS_COMMON_SAVE_FAULTS_H */
