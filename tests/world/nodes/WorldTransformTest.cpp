// Transform nodes on a track: the play states, speed and the loop wrap,
// world file keys, states and copies, and a track file that fails.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "world/nodes/Spline.h"
#include "world/nodes/WorldTransform.h"

using namespace world_test;

namespace {

// Drives a transform node along small spline tracks and checks its play state, time and x position
// after every step. The fixture gives each test its own temporary folder, where writeTrack saves a
// two-key track that the node then loads by path. Time passes only through step, which moves the
// engine frame on before updating the node. Later tests send the node through world XML, saved
// states, clones and damaged input, comparing frame counts to tell whether the track came from the
// file or from memory.
class WorldTransformTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			// A writable array, because mkdtemp replaces the X characters in place with the name
			// it created.
			char pattern[] = "/tmp/velmora-transform-XXXXXX";
			ASSERT_NE(mkdtemp(pattern),nullptr);
			dir = pattern;
		}
		void TearDown() override {
			std::string command = "rm -rf '" + dir + "'";
			ASSERT_EQ(system(command.c_str()),0);
			WorldFixture::TearDown();
		}
		// one frame of the node's update
		void step(WorldTransform &node,float ifps) {
			// The node advances at most once per engine frame, so without this a second step would
			// leave its time unchanged.
			engine.frame++;
			node.update(ifps);
		}
		// keys at t0 and t1 moving along x from 0 to t1 - t0
		std::string writeTrack(const char *name,float t0,float t1) {
			Spline spline;
			spline.setNumFrames(2);
			spline.setFrameTime(0,t0);
			spline.setFrameTime(1,t1);
			spline.setFramePosition(1,vec3(t1 - t0,0.0f,0.0f));
			std::string path = dir + "/" + name;
			// EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
			// returns a value.
			EXPECT_EQ(spline.save(path.c_str()),1);
			return path;
		}
		std::string dir;
};

} // namespace

TEST_F(WorldTransformTest,StateTable) {
	WorldTransform node;
	EXPECT_EQ(node.isStopped(),1);
	node.pause();
	EXPECT_EQ(node.isPaused(),1) << "pause on a stopped node pauses it";
	node.pause();
	EXPECT_EQ(node.isPlaying(),1) << "pause on a paused node plays it";
	node.pause();
	EXPECT_EQ(node.isPaused(),1);
	node.play();
	EXPECT_EQ(node.isPlaying(),1);
	node.play();
	EXPECT_EQ(node.isPlaying(),1);
	// A non-zero time first, so that the zero read after stop shows a real rewind.
	node.setFrame(3.0f);
	node.stop();
	EXPECT_EQ(node.isStopped(),1);
	EXPECT_EQ(node.getFrame(),0.0f);
}

TEST_F(WorldTransformTest,SpeedEndAndLoopWrap) {
	std::string path = writeTrack("line.spline",0.0f,4.0f);
	WorldTransform node(path.c_str());
	ASSERT_EQ(node.getSpline()->getNumFrames(),2);
	// On this track x equals time. At speed 2 the steps reach 2, then 4, which is still playing,
	// then 5, which passes the last key and stops the node with its time back at 0.
	node.setSpeed(2.0f);
	node.play();
	step(node,1.0f);
	EXPECT_FLOAT_EQ(node.getFrame(),2.0f);
	EXPECT_FLOAT_EQ(node.getTransform()[12],2.0f);
	step(node,1.0f);
	EXPECT_EQ(node.isPlaying(),1) << "a time on the last key has not passed it";
	step(node,0.5f);
	EXPECT_EQ(node.isStopped(),1);
	EXPECT_EQ(node.getFrame(),0.0f);
	EXPECT_FLOAT_EQ(node.getTransform()[12],4.0f) << "rests where the last frame put it";
	// one update per engine frame
	node.play();
	// The frame is raised by hand once for two updates: only the first counts, giving 0.5 * 2 = 1
	// and not 2.
	engine.frame++;
	node.update(0.5f);
	node.update(0.5f);
	EXPECT_FLOAT_EQ(node.getFrame(),1.0f);
	// the loop wrap: keys at 1 and 3, a time passing 3 by 0.5 becomes 0.5,
	// which the looping query samples at 2.5
	std::string looped = writeTrack("loop.spline",1.0f,3.0f);
	WorldTransform loop(looped.c_str());
	loop.setLoop(1);
	loop.setFrame(2.5f);
	loop.play();
	step(loop,1.0f);
	EXPECT_FLOAT_EQ(loop.getFrame(),0.5f);
	// The keys run from x = 0 at time 1 to x = 2 at time 3, so a sample at 2.5 gives 1.5.
	EXPECT_FLOAT_EQ(loop.getTransform()[12],1.5f);
	// stopped: setFrame moves without starting; one key or none never moves
	WorldTransform still;
	still.setFrame(1.0f);
	EXPECT_EQ(still.isStopped(),1);
	still.getSpline()->addFrame();
	still.play();
	mat4 before = still.getTransform();
	step(still,1.0f);
	EXPECT_EQ(still.getTransform()[12],before[12]);
	EXPECT_EQ(still.getFrame(),1.0f);
}

TEST_F(WorldTransformTest,WorldKeysStatesAndCopies) {
	std::string path = writeTrack("keys.spline",0.0f,2.0f);
	WorldTransform node(path.c_str());
	Xml defaults("node");
	ASSERT_EQ(node.saveWorld(&defaults),1);
	EXPECT_EQ(defaults.isChild("spline"),1);
	EXPECT_EQ(defaults.isChild("radius") + defaults.isChild("loop") + defaults.isChild("speed") + defaults.isChild("state") + defaults.isChild("time"),0);
	// Zero must survive the round trip as a stored value and not be taken for a missing key.
	node.setSpeed(0.0f);
	node.setLoop(1);
	node.setRadius(-3.0f);
	EXPECT_EQ(node.getRadius(),1e-6f);
	node.setRadius(2.0f);
	node.play();
	node.setFrame(1.5f);
	Xml xml("node");
	ASSERT_EQ(node.saveWorld(&xml),1);
	WorldTransform loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.getSpeed(),0.0f);
	EXPECT_EQ(loaded.getLoop(),1);
	EXPECT_EQ(loaded.getRadius(),2.0f);
	EXPECT_EQ(loaded.isPlaying(),1);
	EXPECT_EQ(loaded.getFrame(),1.5f);
	EXPECT_EQ(loaded.getSpline()->getNumFrames(),2);
	// a state plays the file's frames, not those edited since
	node.getSpline()->addFrame();
	Buffer blob;
	ASSERT_EQ(node.saveState(blob),1);
	blob.seekSet(0);
	WorldTransform restored;
	ASSERT_EQ(restored.restoreState(blob),1);
	EXPECT_EQ(restored.getSpline()->getNumFrames(),2);
	EXPECT_EQ(restored.getFrame(),1.5f);
	EXPECT_EQ(restored.isPlaying(),1);
	// a copy carries the edited frames
	WorldTransform *copy = node.clone();
	EXPECT_EQ(copy->getSpline()->getNumFrames(),3);
	EXPECT_STREQ(copy->getSplineName(),node.getSplineName());
	delete copy;
	// refusals
	Xml empty("node");
	std::string log = test_common::logOf([&] { EXPECT_EQ(loaded.loadWorld(&empty),0); });
	EXPECT_EQ(log,"WorldTransform::loadWorld(): can't find spline node\n");
	// The buffer ends right after the name, so restoring has to fail on the fields that should
	// follow.
	Buffer cut;
	cut.writeString("x.spline");
	cut.seekSet(0);
	EXPECT_FALSE(test_common::logOf([&] { EXPECT_EQ(restored.restoreState(cut),0); }).empty());
	Node *made = Node::createNode(Node::WORLD_TRANSFORM);
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(static_cast<WorldTransform*>(made)->getSpline()->getNumFrames(),0);
	delete made;
}

TEST_F(WorldTransformTest,WrongMagicLeavesAnEmptyTrack) {
	std::string path = dir + "/bad.spline";
	FILE *file = fopen(path.c_str(),"wb");
	ASSERT_NE(file,nullptr);
	// The explicit length keeps the zero bytes. The first four, 78 78 30 32 in hex, read as a
	// little-endian integer give the 0x32307878 in the expected log.
	fwrite("xx02\0\0\0\0",1,8,file);
	fclose(file);
	Xml xml("node");
	xml.addChild("spline")->setData(path.c_str());
	WorldTransform node;
	// A refused track is logged but doesn't fail the node's load, which still returns 1.
	std::string log = test_common::logOf([&] { EXPECT_EQ(node.loadWorld(&xml),1); });
	EXPECT_EQ(log,"Spline::load_spline(): wrong magic 0x32307878 in \"" + path + "\" file\n");
	EXPECT_EQ(node.getSpline()->getNumFrames(),0);
	node.play();
	step(node,1.0f);
	EXPECT_EQ(node.getTransform()[12],0.0f);
}
