// Directory listing and the static helpers.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include "base/Dir.h"
#include "FsTestUtil.h"

using namespace fstest;

namespace {

// Checks Dir against a real temporary folder: first the listing that open() builds and close()
// drops, then the static calls on paths, and last the lookups that depend on environment
// variables. Listings are turned into sets before comparing, because the order in which a file
// system returns entries is not fixed. Listed names are the opened path with the entry name
// appended, so the tests build expected names from the same prefix.
std::set<std::string> dirs(const Dir &dir) {
	std::set<std::string> ret;
	for(int i = 0; i < dir.getNumDirs(); i++) ret.insert(dir.getDirName(i));
	return ret;
}

// A set hides duplicates, so a test that cares about the number of entries also checks
// getNumFiles().
std::set<std::string> files(const Dir &dir) {
	std::set<std::string> ret;
	for(int i = 0; i < dir.getNumFiles(); i++) ret.insert(dir.getFileName(i));
	return ret;
}

struct DirFixture : ::testing::Test {
	void SetUp() override { root = makeTempDir("dir"); }
	void TearDown() override { removeTree(root); }
	std::string root;
};

} // namespace

TEST_F(DirFixture, ListsSubdirectoriesWithSlashAndFilesWithPath) {
	std::string data = root + "data/";
	ASSERT_EQ(Dir::mkdir(data.c_str()), 1);
	// Created without a slash, yet listed as "a/" below: the slash is added by the listing to mark
	// a directory.
	ASSERT_EQ(Dir::mkdir((data + "a").c_str()), 1);
	writeFile(data + "b.txt", "b");
	
	Dir dir;
	ASSERT_EQ(dir.open(data.c_str()), 1);
	EXPECT_TRUE(dir.isOpened());
	EXPECT_STREQ(dir.getName(), data.c_str());
	EXPECT_EQ(dirs(dir), std::set<std::string>({data + "a/"}));
	EXPECT_EQ(files(dir), std::set<std::string>({data + "b.txt"}));
	EXPECT_EQ(dir.close(), 1);
	EXPECT_FALSE(dir.isOpened());
	EXPECT_EQ(dir.getNumDirs(), 0);
	EXPECT_EQ(dir.getNumFiles(), 0);
}

TEST_F(DirFixture, PathWithoutSlashIsUsedAsGiven) {
	std::string data = root + "data";
	ASSERT_EQ(Dir::mkdir(data.c_str()), 1);
	// A real file is put inside so that an empty listing can only come from the missing slash, not
	// from an empty folder.
	writeFile(data + "/b.txt", "b");
	Dir dir;
	ASSERT_EQ(dir.open(data.c_str()), 1);
	// entries become "datab.txt", which does not exist, so nothing is listed
	EXPECT_EQ(dir.getNumFiles(), 0);
	EXPECT_EQ(dir.getNumDirs(), 0);
	dir.close();
}

TEST_F(DirFixture, SymbolicLinksAreFollowedAndDanglingOnesLeftOut) {
	ASSERT_EQ(Dir::mkdir((root + "real").c_str()), 1);
	ASSERT_EQ(symlink((root + "real").c_str(), (root + "link").c_str()), 0);
	ASSERT_EQ(symlink((root + "missing").c_str(), (root + "dangling").c_str()), 0);
	Dir dir;
	ASSERT_EQ(dir.open(root.c_str()), 1);
	// The link counts as a directory because its target is one, and it is listed under its own
	// name. The dangling link has no target to classify and appears in neither list.
	EXPECT_EQ(dirs(dir), std::set<std::string>({root + "real/", root + "link/"}));
	EXPECT_EQ(dir.getNumFiles(), 0);
	dir.close();
}

TEST_F(DirFixture, GrowsPastOneStepOfEntries) {
	for(int i = 0; i < 300; i++) writeFile(root + "f" + std::to_string(i), "x");
	Dir dir;
	ASSERT_EQ(dir.open(root.c_str()), 1);
	std::set<std::string> listed = files(dir);
	EXPECT_EQ(dir.getNumFiles(), 300);
	// The count and the number of distinct names must both be 300: together they show that growing
	// the list neither lost nor repeated an entry.
	EXPECT_EQ(listed.size(), 300u);
	EXPECT_TRUE(listed.count(root + "f0"));
	EXPECT_TRUE(listed.count(root + "f299"));
	dir.close();
}

TEST_F(DirFixture, MissingDirectoryStaysClosed) {
	Dir dir;
	EXPECT_EQ(dir.open((root + "nothing/").c_str()), 0);
	EXPECT_FALSE(dir.isOpened());
	// Closing a Dir that never opened counts as success, so callers can close without checking
	// first.
	EXPECT_EQ(dir.close(), 1);
}

TEST_F(DirFixture, CopyAndAssignmentMoveTheListing) {
	writeFile(root + "one", "1");
	Dir a;
	ASSERT_EQ(a.open(root.c_str()), 1);
	// Copy syntax, but the listing moves: the source ends up closed and empty. Passing a Dir by
	// value would therefore empty the caller's object, which is why the helpers above take a
	// reference.
	Dir b(a);
	EXPECT_FALSE(a.isOpened());
	EXPECT_EQ(a.getNumFiles(), 0);
	ASSERT_TRUE(b.isOpened());
	EXPECT_EQ(b.getNumFiles(), 1);
	
	Dir c;
	c = b;
	EXPECT_FALSE(b.isOpened());
	EXPECT_EQ(c.getNumFiles(), 1);
	// Self-assignment must not run the move, which would close the object and lose its listing.
	// The *& keeps compilers from warning about a plain c = c.
	c = *&c;
	EXPECT_TRUE(c.isOpened());
	EXPECT_STREQ(c.getFileName(0), (root + "one").c_str());
	c.close();
}

TEST_F(DirFixture, StaticHelpers) {
	std::string file = root + "file";
	std::string sub = root + "sub";
	writeFile(file, "abc");
	
	EXPECT_EQ(Dir::isFile(file.c_str()), 1);
	EXPECT_EQ(Dir::isDir(file.c_str()), 0);
	EXPECT_EQ(Dir::isFile((root + "missing").c_str()), 0);
	EXPECT_EQ(Dir::isDir((root + "missing").c_str()), 0);
	EXPECT_EQ(Dir::getMTime((root + "missing").c_str()), -1);
	EXPECT_GT(Dir::getMTime(file.c_str()), 1000000000LL);
	
	EXPECT_EQ(Dir::mkdir(sub.c_str()), 1);
	EXPECT_EQ(Dir::mkdir(sub.c_str()), 0);
	EXPECT_EQ(Dir::isDir(sub.c_str()), 1);
	struct stat st;
	ASSERT_EQ(stat(sub.c_str(), &st), 0);
	// 0022 selects the write bits of group and others; a new directory must have neither.
	EXPECT_EQ(st.st_mode & 0022, 0u);
	
	EXPECT_EQ(Dir::rename(file.c_str(), (sub + "/moved").c_str()), 1);
	EXPECT_EQ(Dir::isFile((sub + "/moved").c_str()), 1);
	// The moved file is still inside, so the removal has to fail; it succeeds below once the file
	// is gone.
	EXPECT_EQ(Dir::rmdir(sub.c_str()), 0);
	EXPECT_EQ(Dir::remove((sub + "/moved").c_str()), 1);
	EXPECT_EQ(Dir::remove((sub + "/moved").c_str()), 0);
	EXPECT_EQ(Dir::rmdir(sub.c_str()), 1);
	
	char cwd[4096];
	// The working directory belongs to the whole process, so it is remembered here and restored at
	// the end, before TearDown() deletes the folder the test has moved into.
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	EXPECT_EQ(Dir::chdir(root.c_str()), 1);
	EXPECT_EQ(Dir::chdir((root + "missing").c_str()), 0);
	EXPECT_EQ(Dir::chdir(cwd), 1);
}

TEST(Dir, EnvironmentDirectoriesAreCutTo1023Characters) {
	const char *old_home = getenv("HOME");
	// Copied because the pointer from getenv() may no longer be valid after the setenv() calls
	// below.
	std::string saved = old_home ? old_home : "";
	std::string long_home(1500, 'h');
	setenv("HOME", long_home.c_str(), 1);
	EXPECT_EQ(std::string(Dir::getHomeDir()), long_home.substr(0, 1023));
	setenv("HOME", "/home/somebody", 1);
	EXPECT_STREQ(Dir::getHomeDir(), "/home/somebody");
	unsetenv("HOME");
	// An unset variable gives an empty string, not a null pointer.
	EXPECT_STREQ(Dir::getHomeDir(), "");
	// If HOME was not set before, the unsetenv() above has already restored that state.
	if(old_home) setenv("HOME", saved.c_str(), 1);
	
	const char *old_pwd = getenv("PWD");
	std::string saved_pwd = old_pwd ? old_pwd : "";
	setenv("PWD", "/some/where", 1);
	// The answer comes from PWD and not from the system, so a path the process is not in is
	// returned as it stands.
	EXPECT_STREQ(Dir::getCurrentDir(), "/some/where");
	if(old_pwd) setenv("PWD", saved_pwd.c_str(), 1);
	else unsetenv("PWD");
}
