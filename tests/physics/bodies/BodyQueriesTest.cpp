// Body segment tests and debug drawing, the pose written to the object at
// flush (extrapolated by the step remainder for a rigid body), the dummy
// body's pool, and the physics settings files.

#include <gtest/gtest.h>

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "physics/BodyTestUtil.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "world/WorldFixture.h"

using namespace body_test;
using test_common::logOf;

namespace {

// Exercises bodies built by hand, mostly without a physics step: segment queries, the drawn
// picture, the pose written to an object at flush, and the physics settings read from and written
// to a file. The fixture loads an empty world before its tests, and the settings test clears that
// world as its last step to see both calls refuse. The pool test stands outside the fixture
// because it counts the dummy bodies alive in the whole process.
class BodyQueriesTest : public world_test::WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			loadEmptyWorld();
		}
};

}

TEST_F(BodyQueriesTest, SegmentTestsTakeEnabledShapesSharingTheMask) {
	BodyDummy body;
	ShapeSphere *far = new ShapeSphere(1.0f);
	ShapeSphere *near = new ShapeSphere(1.0f);
	ShapeSphere *off = new ShapeSphere(1.0f);
	body.addShape(far, translate(10.0f, 0.0f, 0.0f));
	body.addShape(near, translate(5.0f, 0.0f, 0.0f));
	body.addShape(off, translate(2.0f, 0.0f, 0.0f));
	// This sphere starts at x = 1, nearer to p0 than the others, so a query that ignored the
	// enabled flag would meet it first.
	off->setEnabled(0);
	// Mask 1 shares a bit with far (3) but none with near (2), while mask 3 reaches both.
	near->setIntersectionMask(2);
	far->setIntersectionMask(3);
	const vec3 p0(0.0f, 0.0f, 0.0f), p1(20.0f, 0.0f, 0.0f);
	EXPECT_EQ(body.getIntersection(p0, p1, 1), far) << "the first hit in list order";
	vec3 point, normal;
	// The form that returns a point takes the nearest hit although far was added first: the sphere
	// at 5 with radius 1 is entered at x = 4, its normal facing back along the segment.
	EXPECT_EQ(body.getIntersection(p0, p1, 3, point, normal), near);
	EXPECT_NEAR(point.x, 4.0f, 1e-4f);
	EXPECT_NEAR(normal.x, -1.0f, 1e-4f);
	EXPECT_EQ(body.getIntersection(p0, p1, 0), nullptr);
	EXPECT_EQ(body.getIntersection(p0, p1, 0, point, normal), nullptr);
	// On a miss the point is the segment's end and the normal is zero.
	EXPECT_EQ(point, p1);
	EXPECT_EQ(normal, vec3_zero);
	body.setEnabled(0);
	// Mask -1 has all bits set, so the miss can come only from the disabled body.
	EXPECT_EQ(body.getIntersection(p0, p1, -1), nullptr) << "a disabled body's shapes are disabled";
}

TEST_F(BodyQueriesTest, AFrozenBodyDrawsNothing) {
	engine.visualizer->setEnabled(1);
	BodyRigid body;
	BodyDummy floor;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	ShapeBox *ground = new ShapeBox(vec3(10.0f));
	body.addShape(box);
	floor.addShape(ground);
	Vector<Shape::Contact> batch;
	// The contact is handed in directly, since no step runs here to find one.
	batch.append(contactOf(box, ground));
	body.addContacts(batch);
	body.renderVisualizer();
	// Something must be drawn first, or the zero after freezing would prove nothing.
	int drawn = engine.visualizer->getNumPrimitives();
	EXPECT_GT(drawn, 0);
	engine.visualizer->clear();
	body.setFrozen(1);
	body.renderVisualizer();
	EXPECT_EQ(engine.visualizer->getNumPrimitives(), 0);
	engine.visualizer->setEnabled(0);
}

TEST_F(BodyQueriesTest, FlushWritesThePoseAheadByTheRemainder) {
	ObjectDummy *object = new ObjectDummy();
	BodyRigid *body = new BodyRigid(object);
	body->addShape(new ShapeSphere(1.0f));
	body->setTransform(translate(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(object->getWorldTransform(), mat4_identity) << "a body placed by hand does not move its object";
	body->setLinearVelocity(vec3(0.0f, 0.0f, 6.0f));
	body->setAngularVelocity(vec3(0.0f, 0.0f, 1.0f));
	body->flush(0.0f);
	EXPECT_EQ(object->getWorldTransform(), translate(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(body->getTransform(), translate(1.0f, 0.0f, 0.0f)) << "the write does not come back";
	EXPECT_EQ(body->getLinearVelocity(), vec3(0.0f, 0.0f, 6.0f));
	// Half a second at 6 units a second puts the object 3 units up z, and one radian a second
	// turns it by 0.5, whose sine of about 0.48 is m10. The body itself stays at its simulated
	// pose.
	body->flush(0.5f);
	mat4 m = object->getWorldTransform();
	EXPECT_NEAR(m.m23, 3.0f, 1e-5f);
	EXPECT_NEAR(m.m03, 1.0f, 1e-5f);
	EXPECT_GT(m.m10, 0.1f) << "turned ahead about z";
	EXPECT_EQ(body->getTransform(), translate(1.0f, 0.0f, 0.0f));
	// a dummy body writes its transform as it is; a free body writes nothing
	BodyDummy free_body;
	free_body.flush(0.5f);
	delete object;
}

TEST_F(BodyQueriesTest, SettingsFiles) {
	// mkdtemp fills in the X characters in place, so this must be a writable array.
	char dir[] = "/tmp/velmora-physics-settings-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	std::string path = std::string(dir) + "/physics.settings";
	Physics *physics = engine.physics;
	physics->setNumIterations(4);
	physics->setGravity(vec3(0.0f, 0.0f, -1.0f));
	ASSERT_EQ(physics->saveSettings(path.c_str()), 1);
	Xml saved;
	ASSERT_EQ(saved.load(path.c_str()), 1);
	EXPECT_EQ(saved.getName(), "settings");
	EXPECT_EQ(saved.getArg("version"), "1.00");
	ASSERT_EQ(saved.isChild("physics"), 1);
	EXPECT_EQ(saved.getChild("physics")->getNumChilds(), 2);
	// Clearing drops the values set above, so what is checked next has to come from the file.
	physics->clear();
	ASSERT_EQ(physics->loadSettings(path.c_str()), 1);
	EXPECT_EQ(physics->getNumIterations(), 4);
	EXPECT_EQ(physics->getGravity(), vec3(0.0f, 0.0f, -1.0f));
	struct Case {
		const char *what;
		const char *text;
		int result;
		std::string message;
	};
	// A differing version is accepted, a missing or empty one is not. The one loadable case comes
	// first because its scale is checked after the loop.
	const std::vector<Case> cases = {
		{ "another version", "<settings version=\"0.5\"><physics><scale>2</scale></physics></settings>", 1, "" },
		{ "no version", "<settings><physics/></settings>", 0, "Physics::loadSettings(): bad settings file \"" + path + "\"\n" },
		{ "empty version", "<settings version=\"\"><physics/></settings>", 0, "Physics::loadSettings(): bad settings file \"" + path + "\"\n" },
		{ "another root", "<sound version=\"1.00\"><physics/></sound>", 0, "Physics::loadSettings(): bad settings file \"" + path + "\"\n" },
		{ "no physics", "<settings version=\"1.00\"><sound/></settings>", 0, "Physics::loadSettings(): can't load physics settings from \"" + path + "\" file\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FILE *file = fopen(path.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fputs(c.text, file);
		fclose(file);
		int result = -1;
		std::string log = logOf([&] { result = physics->loadSettings(path.c_str()); });
		EXPECT_EQ(result, c.result);
		EXPECT_EQ(log, c.message);
	}
	// The scale from the first case survives the four refused loads.
	EXPECT_EQ(physics->getScale(), 2.0f);
	remove(path.c_str());
	std::string log = logOf([&] { EXPECT_EQ(physics->loadSettings(path.c_str()), 0); });
	EXPECT_NE(log.find("Physics::loadSettings(): can't open \"" + path + "\" file\n"), std::string::npos) << log;
	log = logOf([&] { EXPECT_EQ(physics->saveSettings((std::string(dir) + "/no/such/dir/x").c_str()), 0); });
	EXPECT_NE(log.find("Physics::saveSettings(): can't save"), std::string::npos) << log;
	// rmdir takes an empty directory only, so the file had to go first.
	rmdir(dir);
	// refused while no world is loaded
	engine.world->clear();
	log = logOf([&] { EXPECT_EQ(physics->loadSettings(path.c_str()), 0); });
	EXPECT_NE(log.find("Physics::loadSettings(): world is not loaded\n"), std::string::npos) << log;
	log = logOf([&] { EXPECT_EQ(physics->saveSettings(path.c_str()), 0); });
	EXPECT_NE(log.find("Physics::saveSettings(): world is not loaded\n"), std::string::npos) << log;
}

// The counters are shared by the process, so the test needs a start with no dummy body alive. One
// chunk holds 64 bodies.
TEST(BodyDummyPool, TheSixtyFifthOpensAChunkAndTheLastFreesThemAll) {
	ASSERT_EQ(BodyDummy::getNumAllocations(), 0);
	std::vector<std::unique_ptr<BodyDummy>> bodies;
	for(int i = 0; i < 64; i++) bodies.emplace_back(new BodyDummy());
	EXPECT_EQ(BodyDummy::getNumChunks(), 1);
	bodies.emplace_back(new BodyDummy());
	EXPECT_EQ(BodyDummy::getNumChunks(), 2);
	bodies.clear();
	EXPECT_EQ(BodyDummy::getNumChunks(), 0);
}
