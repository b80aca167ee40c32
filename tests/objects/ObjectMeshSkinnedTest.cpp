// Skinned mesh objects: one instance each in the shared mesh, the playback
// rules, controlled mode, bone transforms in object and world space, the
// three draw paths with their batches, and persistence.

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "ObjectMeshFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/BodyRagDoll.h"
#include "render/renderer/Visualizer.h"
#include "world/NodeDummy.h"

using namespace objects_test;
using test_common::logOf;

namespace {

// Each test saves small skinned meshes with writeSkinned, builds objects from the returned path
// and reads back what playback, bones, drawing or storage made of them. That path serves as mesh
// name and animation name alike, so one file supplies bones, surfaces and frames. Playback goes
// through step, which advances the shared engine frame that update depends on. Tests of drawing
// set the fixture's render settings and chain surfaces, while persistence tests hand one object's
// element or buffer to another. Expected positions follow from the generated geometry and from the
// frame number.
class ObjectMeshSkinnedTest : public ObjectMeshFixture {
	protected:
		// bones in a chain along x, frames moving the root by one unit each,
		// one quad surface per bone weighted to it
		std::string writeSkinned(const char *name,const std::vector<std::string> &bones,int num_frames) {
			MeshSkinned mesh;
			// The parent of bone i is i - 1, so bone 0 gets -1 and becomes the root of the chain.
			for(size_t i = 0; i < bones.size(); i++) mesh.addBone(bones[i].c_str(),(int)i - 1);
			for(int f = 0; f < num_frames; f++) {
				std::vector<MeshSkinned::Frame> frames(bones.size());
				// Frame f puts the root at x = f and every other bone at x = 1. Frame 3 of a
				// one-bone mesh therefore shows its quad three units along x, which the random
				// point test relies on.
				for(size_t i = 0; i < bones.size(); i++) frames[i].position = vec4(i == 0 ? (float)f : 1.0f,0.0f,0.0f,1.0f);
				mesh.addFrame(frames.data());
			}
			for(size_t i = 0; i < bones.size(); i++) {
				std::vector<MeshSkinned::Vertex> v;
				const vec3 p[6] = { vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(1,1,0), vec3(0,1,0), vec3(0,0,0) };
				for(int k = 0; k < 6; k++) {
					MeshSkinned::Vertex vertex;
					// The quad of bone i is shifted to span x from i to i + 1, so a position alone
					// tells which surface it belongs to.
					vertex.position = p[k] + vec3((float)i,0,0);
					vertex.normal = vec3(0,0,1);
					vertex.texcoord = vec4(p[k].x,p[k].y,0,0);
					// A single weight of 1 makes each vertex follow its bone rigidly, with no
					// blending to account for in the expected values.
					vertex.num_weights = 1;
					vertex.weights[0].bone = (int)i;
					vertex.weights[0].weight = 1.0f;
					v.push_back(vertex);
				}
				// Surfaces are added in bone order and take the bone's name, so surface 1 and bone
				// 1 are both "hand" in the two-bone meshes.
				mesh.addTriangleSurface(bones[i].c_str(),v.data(),(int)v.size(),0);
			}
			std::string p = path(name);
			// EXPECT and not ASSERT, because a fatal gtest assertion can't be used in a function
			// that returns a value.
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		// Raises the frame number before updating, since a second update within one engine frame
		// is ignored and the time would stay where it was.
		void step(ObjectMeshSkinned &object,float ifps) {
			engine.frame++;
			object.update(ifps);
		}
};

} // namespace

// Loads and restores run repeatedly on living objects, and the instance count is compared with one
// taken before them. An instance left behind by a reload would raise that count by one per round.
TEST_F(ObjectMeshSkinnedTest,EachObjectOwnsOneInstance) {
	std::string name = writeSkinned("walk.smesh",{ "root", "hand" },5);
	ObjectMeshSkinned *a = new ObjectMeshSkinned(name.c_str());
	ObjectMeshSkinned *b = new ObjectMeshSkinned(name.c_str());
	MeshSkinned *mesh = a->getMesh();
	ASSERT_NE(mesh,nullptr);
	EXPECT_EQ(b->getMesh(),mesh);
	EXPECT_NE(a->getInstance(),b->getInstance());
	// The resource is the same for either object and for either surface, so it identifies the
	// shared mesh and not what is drawn from it.
	EXPECT_EQ(a->getResource(0),b->getResource(1));
	// the mesh may keep an instance of its own
	int instances = mesh->getNumInstances();
	// a new object: stopped at time 0, one layer of weight 1 at frame 0
	EXPECT_TRUE(a->isStopped());
	EXPECT_EQ(a->getTime(),0.0f);
	EXPECT_EQ(a->getNumLayers(),1);
	EXPECT_EQ(a->getWeight(),1.0f);
	EXPECT_EQ(a->getFrameTime(),0.0f);
	EXPECT_EQ(a->getNumFrames(),5);
	EXPECT_STREQ(a->getAnimation(),name.c_str());
	EXPECT_EQ(a->getNumSurfaces(),2);
	EXPECT_EQ(a->getNumSurfaceRecords(),2);
	EXPECT_STREQ(a->getSurfaceName(1),"hand");
	EXPECT_EQ(a->getNumBones(),2);
	EXPECT_EQ(a->getBoneParent(1),0);
	EXPECT_EQ(a->getNumBoneChilds(0),1);
	EXPECT_EQ(a->getBoneChild(0,0),1);
	EXPECT_EQ(a->findBone("hand"),1);
	
	// reloading and restoring keep one instance per object
	Xml xml("node");
	ASSERT_EQ(a->saveWorld(&xml),1);
	Buffer state;
	ASSERT_EQ(b->saveState(state),1);
	for(int i = 0; i < 3; i++) {
		ASSERT_EQ(a->loadWorld(&xml),1);
		// Reading moves the buffer's position, so the state has to be rewound for every round.
		state.seekSet(0);
		ASSERT_EQ(b->restoreState(state),1);
	}
	EXPECT_EQ(mesh->getNumInstances(),instances);
	EXPECT_NE(a->getInstance(),b->getInstance());
	// layers address the object's own instance
	a->setNumLayers(3);
	EXPECT_EQ(a->getNumLayers(),3);
	EXPECT_EQ(b->getNumLayers(),1);
	EXPECT_EQ(a->getLayer(),0);
	// getWeight and setWeight act on the current layer, and raising the number of layers left
	// layer 0 current. An added layer starts at weight 0, while layer 0 started at 1.
	a->setLayer(2);
	EXPECT_EQ(a->getWeight(),0.0f);
	a->setWeight(-1.0f);
	EXPECT_EQ(a->getWeight(),0.0f);
	EXPECT_EQ(a->addBuffer(),0);
	EXPECT_EQ(a->getNumBuffers(),1);
	EXPECT_EQ(b->getNumBuffers(),0);
	delete a;
	delete b;
}

// The steps build on each other: each expected time is the previous one plus ifps times the size
// of the speed, so inserting or reordering a step shifts all that follow until the next stop.
TEST_F(ObjectMeshSkinnedTest,PlaybackTable) {
	std::string name = writeSkinned("walk.smesh",{ "root" },5);
	std::string one = writeSkinned("one.smesh",{ "root" },1);
	ObjectMeshSkinned object(name.c_str());
	// N = 5 frames: the last frame is 4
	object.play();
	EXPECT_TRUE(object.isPlaying());
	step(object,1.5f);
	EXPECT_EQ(object.getTime(),1.5f);
	EXPECT_EQ(object.getFrameTime(),1.5f);
	// the update runs once a frame
	object.update(1.0f);
	EXPECT_EQ(object.getTime(),1.5f);
	step(object,2.0f);
	EXPECT_EQ(object.getFrameTime(),3.5f);
	// 3.5 + 1 = 4.5 passes the last frame 4. Without looping the object stops and its time returns
	// to 0 instead of being held at 4.
	step(object,1.0f);
	EXPECT_TRUE(object.isStopped());
	EXPECT_EQ(object.getTime(),0.0f);
	// the pose stays at the last frame set
	EXPECT_EQ(object.getFrameTime(),3.5f);
	
	// looping wraps by whole multiples of N - 1
	object.setLoop(1);
	object.play();
	// The stop left the time at 0, so 0 + 9 wraps modulo 4 to 1.
	step(object,9.0f);
	EXPECT_TRUE(object.isPlaying());
	EXPECT_EQ(object.getTime(),1.0f);
	
	// the other direction keeps the shown frame; the same sign keeps the time
	object.setSpeed(-1.0f);
	// With a negative speed time still counts upwards and the shown frame is N - 1 - time. Frame 1
	// was showing, so the time becomes 4 - 1 = 3 to keep it there.
	EXPECT_EQ(object.getTime(),3.0f);
	object.setSpeed(-2.0f);
	EXPECT_EQ(object.getTime(),3.0f);
	// The size of the speed scales the step: 0.25 * 2 = 0.5 takes the time from 3 to 3.5, and the
	// shown frame is 4 - 3.5 = 0.5.
	step(object,0.25f);
	EXPECT_EQ(object.getTime(),3.5f);
	EXPECT_EQ(object.getFrameTime(),0.5f);
	// speed 0 keeps the time and shows N - 1 - time
	object.setSpeed(0.0f);
	EXPECT_EQ(object.getTime(),3.5f);
	step(object,1.0f);
	EXPECT_EQ(object.getTime(),3.5f);
	EXPECT_EQ(object.getFrameTime(),0.5f);
	
	// pause twice plays again; play while playing changes nothing
	object.pause();
	EXPECT_TRUE(object.isPaused());
	step(object,1.0f);
	EXPECT_EQ(object.getTime(),3.5f);
	object.pause();
	EXPECT_TRUE(object.isPlaying());
	object.play();
	EXPECT_TRUE(object.isPlaying());
	object.stop();
	// A pause from the stopped state leads to paused, not to playing.
	object.pause();
	EXPECT_TRUE(object.isPaused());
	
	// an animation of one frame (or none) never advances
	ObjectMeshSkinned still(one.c_str());
	std::unique_ptr<ObjectMeshSkinned> missing;
	// The constructor logs the failed open, so it has to run inside the capture. The pointer lives
	// outside the lambda to keep the object for the checks below.
	std::string log = logOf([&] { missing.reset(new ObjectMeshSkinned(path("missing.smesh").c_str())); });
	EXPECT_NE(log.find("can't open"),std::string::npos) << log;
	ObjectMeshSkinned &empty = *missing;
	// With one frame N - 1 is 0 and with none it is negative, so there is no range to advance or
	// wrap in. The object still reports that it is playing.
	for(ObjectMeshSkinned *o : { &still, &empty }) {
		o->play();
		step(*o,1.0f);
		EXPECT_EQ(o->getTime(),0.0f);
		EXPECT_TRUE(o->isPlaying());
	}
	EXPECT_EQ(empty.getNumSurfaces(),0);
	EXPECT_EQ(empty.getNumFrames(),0);
}

/* Looping wraps a time of any size to its place in the animation: whole
 * multiples of N - 1 come off exactly.
 */
TEST_F(ObjectMeshSkinnedTest,LoopingWrapsLargeTimesExactly) {
	std::string name = writeSkinned("walk.smesh",{ "root" },4);
	ObjectMeshSkinned object(name.c_str());
	object.setLoop(1);
	object.play();
	// N = 4 frames: the time wraps modulo 3
	struct { float time; float wrapped; } cases[] = {
		{ 7000000.5f, 1.5f },
		{ 25000000.0f, 1.0f },
		{ 50000000.0f, 2.0f },
		{ 4000000000.0f, 1.0f },
		{ 10000000000.0f, 1.0f },
		{ 1.5e38f, 1.0f },	// the float is 150000000274887787888901997140572635136, 1 mod 3
	};
	// Floats near 10000000000 lie 1024 apart, so taking off 3 at a time would change nothing; the
	// remainder has to be computed in one go. For example 7000000.5 is 3 * 2333333 + 1.5.
	for(auto &c : cases) {
		object.setTime(c.time);
		// A step of 0 seconds adds no time, so the result shows the wrapping alone.
		step(object,0.0f);
		EXPECT_EQ(object.getTime(),c.wrapped) << c.time;
		EXPECT_EQ(object.getFrameTime(),c.wrapped) << c.time;
	}
}

// A state number outside the three known ones survives loading. play and pause leave it as it is
// and time doesn't advance; stop is the call that brings the object back to a known state.
TEST_F(ObjectMeshSkinnedTest,UnknownStoredStateStaysUntilStop) {
	std::string name = writeSkinned("walk.smesh",{ "root" },5);
	ObjectMeshSkinned object(name.c_str());
	Xml xml("node");
	ASSERT_EQ(object.saveWorld(&xml),1);
	// A stopped object writes neither state nor time, so both elements can be added by hand
	// without doubling one.
	EXPECT_FALSE(xml.isChild("state"));
	xml.addChild("state")->setIntData(7);
	xml.addChild("time")->setFloatData(1.0f);
	ASSERT_EQ(object.loadWorld(&xml),1);
	EXPECT_EQ(object.getState(),7);
	EXPECT_FALSE(object.isPlaying() || object.isPaused() || object.isStopped());
	object.play();
	object.pause();
	EXPECT_EQ(object.getState(),7);
	step(object,1.0f);
	EXPECT_EQ(object.getTime(),1.0f);
	object.stop();
	EXPECT_TRUE(object.isStopped());
	EXPECT_EQ(object.getTime(),0.0f);
}

// The child has one bone more than its parent, so the test covers a bone with a partner of the
// same name and one without.
TEST_F(ObjectMeshSkinnedTest,ControlledBonesFollowEquallyNamedOnes) {
	std::string parent_name = writeSkinned("parent.smesh",{ "root", "hand" },2);
	std::string child_name = writeSkinned("child.smesh",{ "root", "hand", "tail" },2);
	ObjectMeshSkinned *parent = new ObjectMeshSkinned(parent_name.c_str());
	ObjectMeshSkinned *child = new ObjectMeshSkinned(child_name.c_str());
	mat4 tail = child->getBoneTransform(2);
	parent->getBoneTransform(1);
	// Elements 12, 13 and 14 of a matrix hold the x, y and z translation. The frames leave y at 0,
	// so a 7 in element 13 can only have come from here.
	parent->setBoneTransform(1,translate(0.0f,7.0f,0.0f));
	child->setControlled(1);
	parent->addChild(child);
	// The copy from the parent happens in the child's update, not when it is attached or switched
	// to controlled.
	step(*child,0.0f);
	EXPECT_EQ(child->getBoneTransform(1)[13],7.0f);
	// "tail" has no counterpart in the parent and keeps its own transform.
	EXPECT_EQ(child->getBoneTransform(2)[12],tail[12]);
	// under a node that is no skinned mesh object nothing is copied
	ObjectMeshSkinned *other = new ObjectMeshSkinned(child_name.c_str());
	other->setControlled(1);
	NodeDummy *dummy = new NodeDummy();
	dummy->addChild(other);
	mat4 before = other->getBoneTransform(1);
	step(*other,0.0f);
	EXPECT_EQ(other->getBoneTransform(1)[13],before[13]);
	delete child;
	delete parent;
	delete other;
	delete dummy;
}

TEST_F(ObjectMeshSkinnedTest,BoneTransformsInObjectAndWorldSpace) {
	std::string name = writeSkinned("arm.smesh",{ "root", "upper", "lower" },2);
	ObjectMeshSkinned object(name.c_str());
	// The object is both moved and turned, so object space and world space differ. With an
	// identity transform a skipped conversion would go unnoticed.
	object.setWorldTransform(translate(10.0f,0.0f,0.0f) * rotateZ(90.0f));
	for(int b = 0; b < 3; b++) {
		SCOPED_TRACE(b);
		mat4 world = object.getWorldBoneTransform(b);
		object.setWorldBoneTransform(b,world);
		mat4 again = object.getWorldBoneTransform(b);
		for(int k = 0; k < 16; k++) EXPECT_NEAR(again[k],world[k],1e-4f);
	}
	// moving a bone with its children keeps them where they were relative to it
	mat4 upper = object.getBoneTransform(1);
	mat4 lower = object.getBoneTransform(2);
	// The transform of the lower bone as seen from the upper one; it has to come out the same
	// after both have moved.
	mat4 relative = inverse(upper) * lower;
	// Multiplying the translation from the left moves the bone along the object's y axis, whatever
	// the bone's own orientation is.
	object.setBoneChildsTransform(1,translate(0.0f,3.0f,0.0f) * upper);
	mat4 moved = inverse(object.getBoneTransform(1)) * object.getBoneTransform(2);
	for(int k = 0; k < 16; k++) EXPECT_NEAR(moved[k],relative[k],1e-4f);
	EXPECT_NEAR(object.getBoneTransform(2)[13],lower[13] + 3.0f,1e-4f);
	// a plain set leaves the children alone
	object.setBoneTransform(1,upper);
	EXPECT_NEAR(object.getBoneTransform(2)[13],lower[13] + 3.0f,1e-4f);
	// frame transforms of the current layer
	object.setFrameBoneTransform(0,translate(2.0f,0.0f,0.0f));
	EXPECT_EQ(object.isFrameBoneTransform(0),1);
	EXPECT_NEAR(object.getFrameBoneTransform(0)[12],2.0f,1e-5f);
}

// All ten objects chain the same surface, so the split into draws depends on the render settings
// alone.
TEST_F(ObjectMeshSkinnedTest,BatchesAreBoundedByBoneRowsAndInstances) {
	std::string name = writeSkinned("walk.smesh",{ "root", "hand" },2);
	std::vector<ObjectMeshSkinned*> objects;
	for(int i = 0; i < 10; i++) objects.push_back(new ObjectMeshSkinned(name.c_str()));
	// every surface uses one bone: two rows per object
	ASSERT_EQ(objects[0]->getMesh()->getNumBoneTransforms(0),2);
	struct Case { const char *name; int instancing; int transforming; int num_bones; int bone_instances; std::vector<int> counts; };
	// With room for 8 instances ten objects split into 8 + 2. A limit of 3 bones cuts this to two
	// objects per draw, hence five draws.
	const std::vector<Case> cases = {
		{ "instance limit", 1, 0, 96, 8, { 8, 2 } },
		{ "bone rows", 1, 0, 3, 8, { 2, 2, 2, 2, 2 } },
		{ "rows over the buffer draw alone", 1, 0, 0, 8, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
		{ "rows filling the buffer draw alone", 1, 0, 1, 8, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
		{ "plain", 0, 0, 96, 8, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
		{ "transform feedback", 1, 1, 96, 8, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		render->instancing = c.instancing;
		render->transforming = c.transforming;
		render->num_bones = c.num_bones;
		render->num_bone_instances = c.bone_instances;
		Chain chain;
		for(ObjectMeshSkinned *o : objects) chain.add(o,0);
		// render returns how many chained surfaces it took, and the counts of every case add up to
		// ten.
		std::vector<int> counts = chain.draw([](ObjectSurface *s) { return s->object->render(0,s); });
		EXPECT_EQ(counts,c.counts);
		// create skins the chain at once only with transform feedback
		std::vector<int> created = chain.draw([](ObjectSurface *s) { return s->object->create(s); });
		// The number of create calls matters here: one covers all ten objects with transform
		// feedback, otherwise it takes ten.
		EXPECT_EQ(created.size(),c.transforming ? 1u : 10u);
	}
	for(ObjectMeshSkinned *o : objects) delete o;
}

TEST_F(ObjectMeshSkinnedTest,PersistenceRoundTrips) {
	std::string name = writeSkinned("walk.smesh",{ "root", "hand" },5);
	std::string other = writeSkinned("run.smesh",{ "root", "hand" },3);
	ObjectMeshSkinned object(name.c_str());
	Xml plain("node");
	ASSERT_EQ(object.saveWorld(&plain),1);
	// Settings at their defaults are left out, so a missing element means the default. The
	// animation counts as one while it is the mesh's own file.
	for(const char *child : { "loop", "controlled", "speed", "animation", "state", "time" }) EXPECT_FALSE(plain.isChild(child)) << child;
	EXPECT_EQ(plain.getChild("mesh")->getData(),name.c_str());
	
	object.setLoop(1);
	object.setSpeed(2.0f);
	EXPECT_EQ(object.setAnimation(other.c_str()),1);
	object.play();
	// 1.25 lies inside the new animation, whose 3 frames end at frame 2.
	object.setTime(1.25f);
	Xml xml("node");
	ASSERT_EQ(object.saveWorld(&xml),1);
	EXPECT_EQ(xml.getChild("animation")->getData(),other.c_str());
	EXPECT_EQ(xml.getChild("speed")->getFloatData(),2.0f);
	// Playing is stored as 0. It is still written, because stopped is the default state.
	EXPECT_EQ(xml.getChild("state")->getIntData(),0);
	ObjectMeshSkinned loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.getLoop(),1);
	EXPECT_EQ(loaded.getSpeed(),2.0f);
	EXPECT_STREQ(loaded.getAnimation(),other.c_str());
	// 3 frames come from the second file; the mesh's own animation would give 5.
	EXPECT_EQ(loaded.getNumFrames(),3);
	EXPECT_TRUE(loaded.isPlaying());
	EXPECT_EQ(loaded.getTime(),1.25f);
	
	// states keep the instance's layers and the bones
	object.setNumLayers(2);
	object.setAnimation(other.c_str());
	object.setBoneTransform(1,translate(0.0f,0.0f,4.0f));
	Buffer state;
	ASSERT_EQ(object.saveState(state),1);
	state.seekSet(0);
	ObjectMeshSkinned restored;
	ASSERT_EQ(restored.restoreState(state),1);
	EXPECT_EQ(restored.getNumLayers(),2);
	EXPECT_EQ(restored.getSpeed(),2.0f);
	EXPECT_TRUE(restored.isPlaying());
	EXPECT_EQ(restored.getBoneTransform(1)[14],4.0f);
	
	// copies take playback and bones, clones share the mesh
	ObjectMeshSkinned *clone = static_cast<ObjectMeshSkinned*>(object.clone());
	// The clone shares the mesh but needs an instance of its own, or changing its bones would move
	// those of the first object.
	EXPECT_EQ(clone->getMesh(),object.getMesh());
	EXPECT_NE(clone->getInstance(),object.getInstance());
	EXPECT_EQ(clone->getLoop(),1);
	EXPECT_STREQ(clone->getAnimation(),other.c_str());
	EXPECT_EQ(clone->getBoneTransform(1)[14],4.0f);
	EXPECT_EQ(clone->getTime(),1.25f);
	delete clone;
	
	// errors: no mesh element, a cut state
	Xml none("node");
	std::string log = logOf([&] { EXPECT_EQ(loaded.loadWorld(&none),0); });
	EXPECT_NE(log.find("ObjectMeshSkinned::loadWorld(): can't find mesh node"),std::string::npos) << log;
	std::vector<unsigned char> bytes(state.getSize());
	// The restore above left the position behind the data it read, so the buffer is rewound before
	// its bytes are copied.
	state.seekSet(0);
	state.read(bytes.data(),1,(unsigned int)bytes.size());
	// The cuts hold 0, 13, 26 and so on bytes, always fewer than the whole record, so each restore
	// must fail. A new object per cut keeps one partial restore from influencing the next.
	for(size_t cut = 0; cut < bytes.size(); cut += 13) {
		SCOPED_TRACE(cut);
		Buffer part;
		part.write(bytes.data(),1,(unsigned int)cut);
		part.seekSet(0);
		ObjectMeshSkinned broken;
		logOf([&] { EXPECT_EQ(broken.restoreState(part),0); });
	}
}

TEST_F(ObjectMeshSkinnedTest,RandomPointsAreSkinnedVertices) {
	std::string name = writeSkinned("walk.smesh",{ "root" },5);
	ObjectMeshSkinned object(name.c_str());
	// Frame 3 moves the quad from x 0..1 to 3..4. Points or bounds taken from the unskinned mesh
	// would lie below x = 3.
	object.setFrame(3.0f);
	// Starting from a nonzero velocity shows that the call really writes the zero.
	vec3 point,normal,velocity(1,1,1);
	ASSERT_EQ(object.getRandomPoint(point,normal,velocity,0),1);
	EXPECT_EQ(velocity.length2(),0.0f);
	EXPECT_GE(point.x,3.0f - 1e-4f);
	// The mesh has a single surface, so index 4 is out of range and the call returns 0.
	EXPECT_EQ(object.getRandomPoint(point,normal,velocity,4),0);
	// the animated bounds follow the frame
	EXPECT_GT(object.getBoundBox().getMin().x,2.0f);
}

TEST_F(ObjectMeshSkinnedTest,RagdollBonesComeAfterPlayback) {
	std::string name = writeSkinned("walk.smesh",{ "root", "hand" },5);
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	BodyRagDoll *ragdoll = new BodyRagDoll();
	ragdoll->setFrameBased(0);
	object->setBody(ragdoll);
	// one simulated bone bound to "hand"; its carrier is moved up
	NodeDummy root;
	ObjectDummy *carrier = new ObjectDummy();
	BodyRigid *source = new BodyRigid(carrier);
	source->setName("hand");
	root.addChild(carrier);
	// setBones looks through the nodes under root and pairs a body with a mesh bone by name:
	// "hand" becomes ragdoll bone 0 and refers to mesh bone 1.
	ragdoll->setBones(&root);
	ASSERT_EQ(ragdoll->getNumBones(),1);
	ASSERT_EQ(ragdoll->getBoneIndex(0),1);
	// The skinned object was never moved, so this world position is also the one expected in
	// object space.
	ragdoll->getBoneObject(0)->setWorldTransform(translate(0.0f,0.0f,9.0f));
	object->play();
	step(*object,1.0f);
	EXPECT_EQ(object->getFrameTime(),1.0f);
	// The frame alone would leave the hand at z = 0. Reading 9 shows that the ragdoll's transform
	// is applied after the frame has been set, while the unbound root keeps the animated one.
	EXPECT_NEAR(object->getBoneTransform(1)[14],9.0f,1e-5f);
	EXPECT_EQ(object->getBoneTransform(0)[14],0.0f);
	delete object;
	delete carrier;
}

TEST_F(ObjectMeshSkinnedTest,SkeletonLinesJoinEveryBoneToItsParent) {
	std::string name = writeSkinned("arm.smesh",{ "root", "upper", "lower" },2);
	ObjectMeshSkinned object(name.c_str());
	Visualizer visualizer;
	visualizer.setEnabled(1);
	engine.visualizer = &visualizer;
	object.renderVisualizer();
	// queued lines count twice
	EXPECT_EQ(visualizer.getNumPrimitives(),2 * 2);
	// The engine holds a plain pointer to a local visualizer, so it must be cleared before the
	// test returns.
	engine.visualizer = nullptr;
}
