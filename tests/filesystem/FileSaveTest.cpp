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
	if(access("/dev/full",W_OK) == 0) EXPECT_EQ(fileSaveString("/dev/full","bytes"),0);
	
	// the whole-buffer form, and a name in a folder that does not exist
	EXPECT_EQ(FileSave::save(path.c_str(),"abc",3),1);
	EXPECT_EQ(fstest::readFile(path),"abc");
	EXPECT_EQ(FileSave::save((root + "none/x.dat").c_str(),"abc",3),0);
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
