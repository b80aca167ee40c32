// The camera node's up vector, input, once-a-frame update, world elements
// beyond the lens, saved state and its copy.

#include <gtest/gtest.h>

#include <math.h>

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "players/Controls.h"
#include "players/Player.h"

#include "common/LogCapture.h"

using test_common::logOf;

namespace {

// Puts plain cameras through setters, world xml and binary states, and compares what comes back,
// with matrices matched element by element to within 1e-5. Controls are the one thing a camera
// refers to but does not own, so several tests delete them and check that the camera lets go or
// that a restore reports them missing. Tests that change the engine's frame counter or the
// restoring flag put them back, as both are shared beyond the test.
bool playerCameraSame(const mat4 &a,const mat4 &b) {
	for(int i = 0; i < 16; i++) {
		if(fabsf(a.mat[i] - b.mat[i]) > 1e-5f) return false;
	}
	return true;
}

// counts its control steps
class Counting : public PlayerDummy {
	public:
		// Raised by the override below, which update() reaches through the base class.
		int steps = 0;
		void updateControls(float) override { steps++; }
};

}

TEST(PlayerCameraTest, UpIsNormalisedBySetterButNotByTheWorldFile) {
	PlayerDummy player;
	EXPECT_EQ(player.getUp(),vec3(0.0f,0.0f,1.0f));
	player.setUp(vec3(0.0f,0.0f,5.0f));
	EXPECT_NEAR(player.getUp().z,1.0f,1e-6f);
	Xml xml("node");
	xml.addChild("up")->setData("0 0 5");
	ASSERT_EQ(player.loadWorld(&xml),1);
	// The file's vector is taken as it stands, so after a load up may have any length: here 5,
	// where the setter gives 1.
	EXPECT_EQ(player.getUp().z,5.0f);
}

TEST(PlayerCameraTest, WorldElementsWrittenOnlyWhenTheyDiffer) {
	PlayerDummy fresh;
	Xml empty("node");
	ASSERT_EQ(fresh.saveWorld(&empty),1);
	// None of these appear for a default camera, so an element missing from a file stands for the
	// default.
	for(const char *name : { "fov", "znear", "zfar", "up", "offset", "materials", "controlled" }) EXPECT_FALSE(empty.isChild(name)) << name;
	
	PlayerDummy player;
	player.setUp(vec3(1.0f,0.0f,0.0f));
	player.setOffset(translate(0.0f,0.0f,-2.0f));
	player.setControlled(0);
	Xml xml("node");
	ASSERT_EQ(player.saveWorld(&xml),1);
	ASSERT_TRUE(xml.isChild("controlled"));
	EXPECT_EQ(xml.getChild("controlled")->getBoolData(),0);
	
	PlayerDummy loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.isControlled(),0);
	EXPECT_EQ(loaded.getUp(),vec3(1.0f,0.0f,0.0f));
	EXPECT_TRUE(playerCameraSame(loaded.getOffset(),translate(0.0f,0.0f,-2.0f)));
	// the projection is left alone by "up" and "offset"
	EXPECT_TRUE(playerCameraSame(loaded.getProjection(),perspective(60.0f,1.0f,0.1f,10000.0f)));
}

TEST(PlayerCameraTest, UpdateRunsTheControlsOncePerFrame) {
	Counting player;
	// The counter is global; it is kept here and put back at the end for the tests that follow.
	int frame = engine.frame;
	player.update(0.1f);
	player.update(0.1f);
	// The second call falls in the same engine frame and is dropped, whatever time it passes.
	EXPECT_EQ(player.steps,1);
	engine.frame++;
	player.update(0.1f);
	EXPECT_EQ(player.steps,2);
	engine.frame = frame;
}

TEST(PlayerCameraTest, ControlsDeletedByTheirOwnerAreNone) {
	PlayerDummy player;
	Controls *controls = Controls::createControls(CONTROLS_DUMMY);
	ASSERT_NE(controls,nullptr);
	player.setControls(controls);
	EXPECT_EQ(player.getControls(),controls);
	delete controls;
	// The camera must notice the deletion, as the pointer it was given no longer leads to a living
	// object.
	EXPECT_EQ(player.getControls(),nullptr);
	// and the state saves none
	Buffer buffer;
	ASSERT_EQ(player.saveState(buffer),1);
	buffer.seekSet(0);
	PlayerDummy restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	EXPECT_EQ(restored.getControls(),nullptr);
}

TEST(PlayerCameraTest, StateRoundTripKeepsADirectProjection) {
	Controls *controls = Controls::createControls(CONTROLS_DUMMY);
	PlayerDummy player;
	player.setFov(45.0f);
	player.setZFar(50.0f);
	// Set after fov and far plane, and not a matrix a perspective could give, so a restore that
	// rebuilt the projection from the lens values would show.
	player.setProjection(scale(2.0f,2.0f,2.0f));
	player.setWorldTransform(translate(1.0f,2.0f,3.0f));
	player.setUp(vec3(0.0f,1.0f,0.0f));
	player.setOffset(translate(0.0f,0.0f,-1.0f));
	player.setVelocity(vec3(1.0f,2.0f,3.0f));
	player.setMaterials("post_a,post_b");
	player.setControlled(0);
	player.setControls(controls);
	Buffer buffer;
	ASSERT_EQ(player.saveState(buffer),1);
	
	buffer.seekSet(0);
	PlayerDummy restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	// The whole state is read, no more and no less, so data after it in a longer stream would
	// start at the right place.
	EXPECT_EQ(buffer.tell(),buffer.getSize());
	EXPECT_EQ(restored.getFov(),45.0f);
	EXPECT_EQ(restored.getZFar(),50.0f);
	EXPECT_TRUE(playerCameraSame(restored.getProjection(),scale(2.0f,2.0f,2.0f)));
	EXPECT_TRUE(playerCameraSame(restored.getIModelview(),translate(1.0f,2.0f,3.0f)));
	EXPECT_EQ(restored.getUp(),vec3(0.0f,1.0f,0.0f));
	EXPECT_TRUE(playerCameraSame(restored.getOffset(),translate(0.0f,0.0f,-1.0f)));
	EXPECT_EQ(restored.getVelocity(),vec3(1.0f,2.0f,3.0f));
	EXPECT_STREQ(restored.getMaterials(),"post_a,post_b");
	EXPECT_EQ(restored.isControlled(),0);
	// The same object comes back, not a copy: the restore finds the living controls again.
	EXPECT_EQ(restored.getControls(),controls);
	
	// the copy keeps the direct projection too
	std::unique_ptr<PlayerDummy> copy(player.clone());
	EXPECT_TRUE(playerCameraSame(copy->getProjection(),scale(2.0f,2.0f,2.0f)));
	EXPECT_EQ(copy->getControls(),controls);
	EXPECT_EQ(copy->isControlled(),0);
	EXPECT_EQ(copy->getUp(),vec3(0.0f,1.0f,0.0f));
	
	// saved controls gone since: the restore fails and says why
	delete controls;
	buffer.seekSet(0);
	PlayerDummy orphan;
	int ret = 1;
	std::string log = logOf([&] { ret = orphan.restoreState(buffer); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("can't find"),std::string::npos);
}

TEST(PlayerCameraTest, ShortStatesFailCleanly) {
	PlayerDummy player;
	Buffer full;
	ASSERT_EQ(player.saveState(full),1);
	// The cuts leave nothing, 11 bytes, 12 + 192 = 204 bytes, and all but the last byte.
	for(int size : { 0, 11, 12 + 64 * 3, full.getSize() - 1 }) {
		Buffer cut;
		cut.write(full.getData(),1,size);
		cut.seekSet(0);
		PlayerDummy restored;
		// Starts as success, so the check holds only if the restore itself returned 0.
		int ret = 1;
		logOf([&] { ret = restored.restoreState(cut); });
		EXPECT_EQ(ret,0) << size;
	}
}

TEST(PlayerCameraTest, DamagedStatesRestoreOrFailCleanly) {
	Controls *controls = Controls::createControls(CONTROLS_DUMMY);
	PlayerDummy player;
	player.setMaterials("post_a");
	player.setControls(controls);
	// The materials, controls and name put strings and an id into the state, which gives the loop
	// more to damage.
	player.setName("eye");
	Buffer full;
	ASSERT_EQ(player.saveState(full),1);
	// every byte in turn set to a value that breaks lengths, flags and ids
	for(int i = 0; i < full.getSize(); i++) {
		// In the top byte of a little-endian int, 0x7f makes a count near two billion and 0xff a
		// negative one; 0x00 empties short lengths and clears flags.
		for(unsigned char value : { 0x00, 0x7f, 0xff }) {
			Buffer damaged;
			damaged.write(full.getData(),1,full.getSize());
			damaged.getData()[i] = value;
			damaged.seekSet(0);
			PlayerDummy restored;
			// The result is not checked, as some changes still leave a readable state. The test
			// asks only that each restore returns.
			logOf([&] { restored.restoreState(damaged); });
		}
	}
	delete controls;
}

// While a world state is read, the controls a script made come back after
// the nodes: the player looks them up in the hierarchy pass, by then they
// hold their saved id; controls that never came back fail that pass.
TEST(PlayerCameraTest, ControlsOfAWorldStateAreFoundInTheHierarchyPass) {
	for(bool back : { true, false }) {
		SCOPED_TRACE(back ? "the controls come back" : "the controls are gone");
		Controls *controls = Controls::createControls(CONTROLS_DUMMY);
		// Read now, because the controls are deleted before the id is needed again.
		int id = controls->getID();
		PlayerDummy player;
		player.setControls(controls);
		Buffer state;
		ASSERT_EQ(player.saveState(state),1);
		Buffer controls_state;
		ASSERT_EQ(controls->saveState(controls_state),1);
		delete controls;
		
		state.seekSet(0);
		PlayerDummy restored;
		// With this set, restoreState() puts off the search for the controls: it succeeds and logs
		// nothing though they are deleted, where a plain restore fails.
		Node::setRestoringWorld(1);
		int ret = 0;
		std::string log = logOf([&] { ret = restored.restoreState(state); });
		EXPECT_EQ(ret,1);
		EXPECT_EQ(log,"");
		EXPECT_EQ(restored.getControls(),nullptr) << "nothing is taken before the hierarchy pass";
		// the script's state brings the controls back under their saved id
		Controls *again = nullptr;
		if(back) {
			again = Controls::createControls(CONTROLS_DUMMY);
			// New controls start with an id of their own; restoring their state gives them the
			// saved one, which the hierarchy pass looks for.
			controls_state.seekSet(0);
			ASSERT_EQ(again->restoreState(controls_state),1);
			ASSERT_EQ(again->getID(),id);
		}
		Buffer hierarchy;
		ASSERT_EQ(restored.saveHierarchy(hierarchy),1);
		hierarchy.seekSet(0);
		log = logOf([&] { ret = restored.restoreHierarchy(hierarchy); });
		// The flag is static and would put off the search in later tests too, so it is cleared
		// before the checks.
		Node::setRestoringWorld(0);
		if(back) {
			EXPECT_EQ(ret,1);
			EXPECT_EQ(restored.getControls(),again);
		} else {
			EXPECT_EQ(ret,0);
			EXPECT_NE(log.find("Controls::getControls(): can't find " + std::to_string(id) + " controls id"),std::string::npos) << log;
		}
		// In the second round this is null, and deleting null does nothing.
		delete again;
	}
}
