// A terrain save that fails at any system call returns 0 and leaves the
// previous terrain loading with its heights.

#include <gtest/gtest.h>

#include <math.h>
#include <sys/stat.h>

#include <string>

#include "common/SaveFaults.h"
#include "TerrainTestUtil.h"

TEST(TerrainSaveFault, FailedSaveKeepsPreviousTerrain) {
	terrain_test::Folder folder;
	std::string name = folder.file("t");
	terrain_test::RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
	terrain.setHeight(3,3,5.0f);
	ASSERT_EQ(terrain.save(name.c_str()),1);
	// each run edits a leaf, so that its side file is written too
	float edit = 6.0f;
	int tried = test_common::forEachSaveFault(
		[&]() {
			terrain.setHeight(3,3,edit);
			return test_common::reportedSave([&]() { return terrain.save(name.c_str()); });
		},
		[&]() {
			terrain_test::RecordingTerrain back;
			ASSERT_EQ(back.load(name.c_str()),1);
			EXPECT_NEAR(back.getHeight(3,3),6.0f,0.01f);
		});
	EXPECT_GE(tried,8);
}

// a full disk while the main file is saved: the good terrain stays whole
TEST(TerrainSaveFault, FullDiskKeepsPreviousTerrain) {
	terrain_test::Folder folder;
	std::string disk = folder.file("disk");
	ASSERT_EQ(mkdir(disk.c_str(),0755),0);
	int ret = test_common::onSmallDisk(disk,"512k",[&]() {
		std::string name = disk + "/t";
		terrain_test::RecordingTerrain terrain;
		if(terrain.create(257,257,1.0f,10.0f) == 0) return 2;
		terrain.setHeight(3,3,5.0f);
		if(terrain.save(name.c_str()) != 1) return 3;
		test_common::fillDisk(disk);
		terrain.setHeight(3,3,7.0f);
		if(terrain.save(name.c_str()) != 0) return 4;
		terrain_test::RecordingTerrain back;
		if(back.load(name.c_str()) != 1) return 5;
		return (fabsf(back.getHeight(3,3) - 5.0f) < 0.01f) ? 0 : 6;
	});
	if(ret == 77) GTEST_SKIP() << "no rights to mount a file system";
	EXPECT_EQ(ret,0);
}
