// A mesh save that can't write every byte returns 0 and leaves the previous
// mesh whole under its name.

#include "MeshTestUtil.h"
#include "mesh/MeshPrimitives.h"
#include "common/SaveFaults.h"

#include <unistd.h>

// a full device takes nothing: the save says so instead of passing
TEST(MeshSaveFault, FullDeviceIsReported) {
	if(access("/dev/full",W_OK) != 0) GTEST_SKIP() << "no /dev/full";
	meshtest::TempDir dir;
	Mesh mesh;
	MeshCreateBoxSurface(&mesh, vec3(2, 2, 2));
	std::string link = dir("full.mesh");
	ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
	std::string log = test_common::logOf([&] { EXPECT_EQ(mesh.save(link.c_str()), 0); });
	EXPECT_NE(log.find("Mesh::save_mesh(): can't write"), std::string::npos) << log;
}

// each failing write, sync, close or rename leaves the old mesh loading
TEST(MeshSaveFault, FailedSaveKeepsPreviousMesh) {
	meshtest::TempDir dir;
	std::string path = dir("box.mesh");
	Mesh small, large;
	MeshCreateBoxSurface(&small, vec3(1, 1, 1));
	for(int i = 0; i < 400; i++) MeshCreateBoxSurface(&large, vec3(1.0f + i, 2, 2));
	ASSERT_EQ(small.save(path.c_str()), 1);
	int tried = test_common::forEachSaveFault(
		[&]() { return test_common::reportedSave([&]() { return large.save(path.c_str()); }); },
		[&]() {
			Mesh back;
			EXPECT_EQ(back.load(path.c_str()), 1);
			EXPECT_EQ(back.getNumSurfaces(), 400);
		});
	EXPECT_GE(tried, 4);
}
