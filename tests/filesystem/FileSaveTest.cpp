// FileSave: a user's file is replaced only by a whole new one, and any
// failing system call, a kill or a full disk leaves the previous file.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "FsTestUtil.h"
#include "common/SaveFaults.h"

namespace {

struct FileSaveFixture : ::testing::Test {
	void SetUp() override {
		root = fstest::makeTempDir("filesave");
		path = root + "user.dat";
	}
	void TearDown() override { fstest::removeTree(root); }
	
	// every entry of the folder but the given ones
	std::vector<std::string> fileSaveStrays(const std::vector<std::string> &known) const {
		std::vector<std::string> ret;
		DIR *dir = opendir(root.c_str());
		if(dir == nullptr) return ret;
		while(struct dirent *e = readdir(dir)) {
			std::string name = e->d_name;
			if(name == "." || name == "..") continue;
			bool found = false;
			for(const std::string &k : known) found = found || (root + name == k);
			if(!found) ret.push_back(name);
		}
		closedir(dir);
		return ret;
	}
	
	std::string root;
	std::string path;
};

int fileSaveString(const std::string &path,const std::string &data,const char *suffix = nullptr) {
	FileSave file;
	if(file.openPath(path.c_str()) == 0) return 0;
	// several writes, some past the buffer, as the writers make them
	size_t half = data.size() / 2;
	file.write(data.data(),1,(unsigned int)half);
	file.write(data.data() + half,1,(unsigned int)(data.size() - half));
	return file.commit(suffix);
}

} // namespace

// a save replaces the file at once, keeps its rights and its link, and
// leaves nothing beside it
TEST_F(FileSaveFixture, ReplacesWholeFileKeepingRightsAndLinks) {
	fstest::writeFile(path,"old");
	chmod(path.c_str(),0600);
	std::string data = fstest::pattern(200000,1);
	ASSERT_EQ(fileSaveString(path,data),1);
	EXPECT_TRUE(fstest::readFile(path) == data);
	struct stat st;
	ASSERT_EQ(stat(path.c_str(),&st),0);
	EXPECT_EQ(st.st_mode & 07777,0600u);
	EXPECT_TRUE(fileSaveStrays({path}).empty());
	
	std::string link = root + "link.dat";
	ASSERT_EQ(symlink(path.c_str(),link.c_str()),0);
	ASSERT_EQ(fileSaveString(link,"through the link"),1);
	struct stat lst;
	ASSERT_EQ(lstat(link.c_str(),&lst),0);
	EXPECT_TRUE(S_ISLNK(lst.st_mode));
	EXPECT_EQ(fstest::readFile(path),"through the link");
	
	// a device is written where it is
	EXPECT_EQ(fileSaveString("/dev/null","bytes"),1);
	if(access("/dev/full",W_OK) == 0) {
		std::string log = test_common::logOf([&] { EXPECT_EQ(fileSaveString("/dev/full","bytes"),0); });
		EXPECT_NE(log.find("FileSave::commit(): can't write \"/dev/full\" file"),std::string::npos) << log;
	}
	
	// the whole-buffer form, and a name in a folder that does not exist
	EXPECT_EQ(FileSave::save(path.c_str(),"abc",3),1);
	EXPECT_EQ(fstest::readFile(path),"abc");
	std::string log = test_common::logOf([&] { EXPECT_EQ(FileSave::save((root + "none/x.dat").c_str(),"abc",3),0); });
	EXPECT_NE(log.find("FileSave::save(): can't create"),std::string::npos) << log;
}

// a save dropped without a commit leaves the old file and no new one
TEST_F(FileSaveFixture, DroppedSaveLeavesOldFile) {
	fstest::writeFile(path,"old");
	{
		FileSave file;
		ASSERT_EQ(file.openPath(path.c_str()),1);
		file.write("new",1,3);
	}
	EXPECT_EQ(fstest::readFile(path),"old");
	EXPECT_TRUE(fileSaveStrays({path}).empty());
}

// every write, fsync, close, rename and link of a save fails in turn: the
// save returns 0 and logs, the old file and its backup stay whole and no
// temporary file is left
TEST_F(FileSaveFixture, EveryFailingCallLeavesOldFileAndBackup) {
	std::string backup = path + "_";
	std::string data = fstest::pattern(150000,2);
	fstest::writeFile(path,"first");
	fstest::LogCapture log;
	// the first, clean run counts the calls: the file is then data, its backup "first"
	int tried = test_common::forEachSaveFault(
		[&]() { return fileSaveString(path,data,"_"); },
		[&]() {
			EXPECT_TRUE(fstest::readFile(path) == data);
			// a backup made before the final rename failed holds the same file
			std::string kept = fstest::readFile(backup);
			EXPECT_TRUE(kept == "first" || kept == data);
			EXPECT_TRUE(fileSaveStrays({path,backup}).empty());
			EXPECT_EQ(log.count("FileSave::commit(): can't write"),1) << log.all();
			log.clear();
		});
	EXPECT_GE(tried,6);
	// with no fault the backup takes the previous file
	ASSERT_EQ(fileSaveString(path,"third","_"),1);
	EXPECT_EQ(fstest::readFile(path),"third");
	EXPECT_TRUE(fstest::readFile(backup) == data);
}

// File::close reports what fclose could not write
TEST_F(FileSaveFixture, FileCloseReportsLostBytes) {
	if(access("/dev/full",W_OK) != 0) GTEST_SKIP() << "no /dev/full";
	File file;
	ASSERT_EQ(file.open("/dev/full","wb"),1);
	EXPECT_EQ(file.write("0123456789",1,10),10);
	EXPECT_EQ(file.close(),0);
	EXPECT_EQ(file.close(),1);
}

// a process killed at any moment of a save leaves the previous or the new
// file whole under the name, and the previous one under the backup
TEST_F(FileSaveFixture, KilledSaveLeavesWholeFile) {
	std::string backup = path + "_";
	std::string a = fstest::pattern(40000,3),b = fstest::pattern(30000,4);
	ASSERT_EQ(fileSaveString(path,a,"_"),1);
	int hits = test_common::killDuringSaves(12,3000,
		[&](int n) { fileSaveString(path,(n & 1) ? b : a,"_"); },
		[&]() {
			std::string now = fstest::readFile(path);
			EXPECT_TRUE(now == a || now == b) << now.size();
			std::string kept = fstest::readFile(backup);
			EXPECT_TRUE(kept == a || kept == b) << kept.size();
		});
	EXPECT_EQ(hits,12);
}

// a real full disk: a small file system in a mount namespace of a child
TEST_F(FileSaveFixture, FullDiskLeavesOldFile) {
	std::string mount_point = root + "small/";
	ASSERT_EQ(mkdir(mount_point.c_str(),0755),0);
	int ret = test_common::onSmallDisk(mount_point,"64k",[&]() {
		std::string target = mount_point + "user.dat";
		std::string small = fstest::pattern(20000,5),large = fstest::pattern(50000,6);
		if(fileSaveString(target,small) != 1) return 3;
		// the new file can't sit beside the old one: the save fails
		if(fileSaveString(target,large) != 0) return 4;
		if(fstest::readFile(target) != small) return 5;
		DIR *dir = opendir(mount_point.c_str());
		int entries = 0;
		while(struct dirent *e = readdir(dir)) entries += (e->d_name[0] != '.');
		closedir(dir);
		return (entries == 1) ? 0 : 6;
	});
	if(ret == 77) GTEST_SKIP() << "no rights to mount a file system";
	EXPECT_EQ(ret,0);
}

/******************************************************************************\
*
* Temporary files
*
\******************************************************************************/

namespace {

// a process id that ran and is gone
pid_t fileSaveDeadPid() {
	pid_t pid = fork();
	if(pid == 0) _exit(0);
	int status = 0;
	waitpid(pid,&status,0);
	return pid;
}

} // namespace

// no save leaves a temporary file: a backup of a file unchanged since its
// last backup, two copies saving one name at once, and a save killed midway
// whose leftover the next save of the name removes
TEST_F(FileSaveFixture, SavesLeaveNoTemporaryFile) {
	std::string backup = path + "_";
	fstest::writeFile(path,"first");
	
	// the backup is the same file as the target already
	ASSERT_EQ(FileSave::backup(path.c_str(),"_"),1);
	ASSERT_EQ(FileSave::backup(path.c_str(),"_"),1);
	EXPECT_EQ(fstest::readFile(backup),"first");
	EXPECT_EQ(fileSaveStrays({path,backup}),std::vector<std::string>());
	
	// two copies saving with a backup, over and over
	std::string a = fstest::pattern(45000,7),b = fstest::pattern(45000,8);
	pid_t copies[2];
	for(int c = 0; c < 2; c++) {
		copies[c] = fork();
		if(copies[c] == 0) {
			for(int i = 0; i < 60; i++) fileSaveString(path,c ? b : a,"_");
			_exit(0);
		}
	}
	for(pid_t copy : copies) {
		int status = 0;
		waitpid(copy,&status,0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	}
	std::string now = fstest::readFile(path);
	EXPECT_TRUE(now == a || now == b);
	EXPECT_EQ(fileSaveStrays({path,backup}),std::vector<std::string>());
	
	// copies killed while saving: the next save cleans up after them
	test_common::killDuringSaves(10,3000,
		[&](int n) { fileSaveString(path,(n & 1) ? b : a,"_"); },
		[&]() { });
	ASSERT_EQ(fileSaveString(path,"last","_"),1);
	EXPECT_EQ(fileSaveStrays({path,backup}),std::vector<std::string>());
}

// the leftovers of a process that is gone are removed at the next save of
// that name; those of a running process, of this one and of other names stay
TEST_F(FileSaveFixture, LeftoversOfGoneProcessesAreRemoved) {
	std::string backup = path + "_";
	std::string dead = std::to_string(fileSaveDeadPid());
	std::string self = std::to_string(getpid());
	struct Case {
		std::string name;
		bool removed;
	};
	const Case cases[] = {
		{ "user.dat." + dead + ".0.tmp", true },
		{ "user.dat." + dead + ".17.tmp", true },
		{ "user.dat_." + dead + ".3.tmp", true },
		{ "user.dat.1.0.tmp", false },
		{ "user.dat." + self + ".900.tmp", false },
		{ "other.dat." + dead + ".0.tmp", false },
		{ "user.dat.x" + dead + ".0.tmp", false },
		{ "user.dat." + dead + ".0.tmp.keep", false },
		{ "user.dat.5." + dead + ".0.tmp", false },
	};
	for(const Case &c : cases) fstest::writeFile(root + c.name,"left");
	fstest::writeFile(path,"old");
	ASSERT_EQ(fileSaveString(path,"new","_"),1);
	for(const Case &c : cases) {
		EXPECT_EQ(access((root + c.name).c_str(),F_OK) != 0,c.removed) << c.name;
	}
	EXPECT_EQ(fstest::readFile(backup),"old");
}

/******************************************************************************\
*
* Links
*
\******************************************************************************/

// a name that is a link to a file elsewhere, saved twice with a backup the
// ways the writers make one (the backup first, or at the commit): the link
// stays the same link, the file it names takes the new bytes, and the backup
// beside the name holds the previous version as a file of its own
TEST_F(FileSaveFixture, SaveThroughALinkKeepsThePreviousVersion) {
	struct Case {
		const char *how;
		int (*save)(const std::string &name,const std::string &data);
	};
	const Case cases[] = {
		{ "backup then save", [](const std::string &name,const std::string &data) {
			if(FileSave::backup(name.c_str(),"_") == 0) return 0;
			return FileSave::save(name.c_str(),data.data(),(int)data.size());
		} },
		{ "backup at commit", [](const std::string &name,const std::string &data) {
			return fileSaveString(name,data,"_");
		} },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.how);
		std::string real = root + "real/w.world";
		std::string name = root + "data/w.world";
		std::string backup = name + "_";
		fstest::writeFile(real,"version 1");
		fstest::writeFile(root + "data/other","");
		ASSERT_EQ(symlink("../real/w.world",name.c_str()),0);
		
		ASSERT_EQ(c.save(name,"version 2"),1);
		ASSERT_EQ(c.save(name,"version 3"),1);
		
		struct stat st;
		ASSERT_EQ(lstat(name.c_str(),&st),0);
		EXPECT_TRUE(S_ISLNK(st.st_mode));
		char text[256] = { 0 };
		EXPECT_EQ(readlink(name.c_str(),text,sizeof(text) - 1),15);
		EXPECT_STREQ(text,"../real/w.world");
		EXPECT_EQ(fstest::readFile(real),"version 3");
		ASSERT_EQ(lstat(backup.c_str(),&st),0);
		EXPECT_TRUE(S_ISREG(st.st_mode));
		EXPECT_EQ(fstest::readFile(backup),"version 2");
		// nothing else beside the name or the file it leads to
		DIR *dir = opendir((root + "real").c_str());
		int entries = 0;
		while(struct dirent *e = readdir(dir)) entries += (e->d_name[0] != '.');
		closedir(dir);
		EXPECT_EQ(entries,1);
		dir = opendir((root + "data").c_str());
		entries = 0;
		while(struct dirent *e = readdir(dir)) entries += (e->d_name[0] != '.');
		closedir(dir);
		EXPECT_EQ(entries,3);
		fstest::run("rm -rf '" + root + "real' '" + root + "data'");
	}
	
	// a link that leads nowhere has no previous version to keep
	std::string dangling = root + "dangling.dat";
	ASSERT_EQ(symlink("missing.dat",dangling.c_str()),0);
	EXPECT_EQ(FileSave::backup(dangling.c_str(),"_"),1);
	EXPECT_NE(access((dangling + "_").c_str(),F_OK),0);
}
