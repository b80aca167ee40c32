// Joints between bodies: ends, listing and re-attaching, the joint base's
// settings and messages, and joints through body world elements, state
// records and copies (each joint written once, by its second body).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "physics/BodyTestUtil.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "math/Transform.h"
#include "world/editor/Editor.h"

using namespace body_test;
using test_common::logOf;

namespace {

// Adds an editor to the physics root for the saving, restoring and cloning tests. It is created
// after the base set-up and deleted before the base tear-down, so it lives wholly inside the
// root's lifetime.
class BodyJointsTest : public PhysicsRoot {
	protected:
		void SetUp() override {
			PhysicsRoot::SetUp();
			engine.editor = new Editor();
		}
		void TearDown() override {
			delete engine.editor;
			PhysicsRoot::TearDown();
		}
		TestJointCreator creator;
};

// Counts direct children only, so a joint nested deeper in a body element would not be found.
int bodyJointsCountChildren(const Xml *xml, const char *name) {
	int n = 0;
	for(int i = 0; i < xml->getNumChilds(); i++) n += (xml->getChild(i)->getName() == name);
	return n;
}

}

TEST_F(BodyJointsTest, EndsAndLists) {
	BodyDummy a, b;
	// Held by pointer so that it can be destroyed in the middle of the test while a and b live on.
	std::unique_ptr<BodyDummy> c(new BodyDummy());
	Joint *joint = Joint::createJoint("JointFixed");
	ASSERT_NE(joint, nullptr);
	// On a joint with no ends, addJoint makes the body its body 0. The repeated call must change
	// nothing.
	a.addJoint(joint);
	a.addJoint(joint);
	EXPECT_EQ(a.getNumJoints(), 1) << "added twice, listed once";
	EXPECT_EQ(joint->getBody0(), &a);
	joint->setBody1(&a);
	EXPECT_EQ(joint->getBody1(), nullptr) << "one body can't be both ends";
	joint->setBody1(&b);
	EXPECT_EQ(b.getJoint(0), joint);
	EXPECT_EQ(joint->isEnabled(), 1);
	// re-attaching body 0 keeps body 1 and its listing
	joint->setBody0(c.get());
	EXPECT_EQ(a.getNumJoints(), 0);
	EXPECT_EQ(c->getNumJoints(), 1);
	EXPECT_EQ(joint->getBody1(), &b);
	EXPECT_EQ(b.getNumJoints(), 1);
	// removing it from a body clears that end only
	b.removeJoint(joint);
	EXPECT_EQ(joint->getBody1(), nullptr);
	EXPECT_EQ(joint->getBody0(), c.get());
	EXPECT_EQ(joint->isEnabled(), 0) << "one body is never enabled";
	// The list of b is empty now, so index 0 is as far out of range as -1, and both give null.
	EXPECT_EQ(b.getJoint(0), nullptr);
	EXPECT_EQ(b.getJoint(-1), nullptr);
	joint->setName("hinge");
	// findJoint returns an index in the body's list, hence 0 for the first joint and -1 for no
	// match.
	EXPECT_EQ(c->findJoint("hinge"), 0);
	EXPECT_EQ(c->findJoint(nullptr), -1);
	// the joint goes with its body
	int id = joint->getID();
	c.reset();
	EXPECT_EQ(Joint::isJoint(joint), 0);
	EXPECT_EQ(a.getNumJoints(), 0);
	std::string log = logOf([&] { EXPECT_EQ(Joint::getJoint(id), nullptr); });
	EXPECT_EQ(log, "Joint::getJoint(): can't find " + std::to_string(id) + " joint id\n");
}

TEST_F(BodyJointsTest, BaseSettingsClampAndUnknownKinds) {
	std::unique_ptr<Joint> joint(Joint::createJoint(0));
	// Each setter pulls a bad value to the nearest end of its range: -5 iterations become 1,
	// restitution 2 becomes 1, and softness -0.5 and force -1 become 0.
	joint->setNumIterations(-5);
	EXPECT_EQ(joint->getNumIterations(), 1);
	joint->setLinearRestitution(2.0f);
	EXPECT_EQ(joint->getLinearRestitution(), 1.0f);
	joint->setAngularSoftness(-0.5f);
	EXPECT_EQ(joint->getAngularSoftness(), 0.0f);
	joint->setMaxForce(-1.0f);
	EXPECT_EQ(joint->getMaxForce(), 0.0f);
	// A null name selects creation by number, otherwise the name is used and type is ignored.
	struct Case {
		int type;
		const char *name;
		std::string message;
	};
	// The numbers lie outside the known types on either side. The name differs from the valid
	// "JointFixed" only in case, so the name lookup is case-sensitive.
	const Case cases[] = {
		{ 8, nullptr, "Joint::createJoint(): unknown joint type 8\n" },
		{ -1, nullptr, "Joint::createJoint(): unknown joint type -1\n" },
		{ 0, "jointfixed", "Joint::createJoint(): unknown joint type name \"jointfixed\"\n" },
	};
	for(const Case &c : cases) {
		Joint *made = nullptr;
		std::string log = logOf([&] { made = (c.name) ? Joint::createJoint(c.name) : Joint::createJoint(c.type); });
		EXPECT_EQ(made, nullptr);
		EXPECT_EQ(log, c.message);
	}
	// the base writes only type, id and the anchors for default settings
	std::unique_ptr<Joint> plain(Joint::createJoint(0));
	Xml xml("joint");
	plain->saveWorld(&xml);
	EXPECT_EQ(xml.getNumArgs(), 2);
	EXPECT_EQ(xml.getNumChilds(), 2);
}

TEST_F(BodyJointsTest, AJointSavedAThenBIsWrittenInBOnlyAndReloadsOnce) {
	Xml world("world");
	// The IDs are kept outside the block because the bodies and the joint are gone when the
	// reloaded ones are compared with them.
	int ids[3];
	{
		// These bodies are destroyed at the end of the block, which frees their IDs for the
		// reloaded bodies to take over.
		BodyDummy a, b, lone;
		a.setTransform(translate(1.0f, 0.0f, 0.0f));
		b.setTransform(translate(2.0f, 0.0f, 0.0f));
		Joint *joint = Joint::createJoint(0);
		joint->setBody0(&a);
		joint->setBody1(&b);
		joint->setNumIterations(3);
		joint->setName("link");
		// a joint with one end, and one to a body not saved, are written by nobody
		Joint *half = Joint::createJoint(0);
		half->setBody0(&a);
		Joint *outside = Joint::createJoint(0);
		outside->setBody0(&lone);
		outside->setBody1(&b);
		// Cleared once before the pair and not between the two saves, so that both belong to one
		// pass and b can write the joint to the already saved a.
		engine.editor->clearBuffers();
		ASSERT_EQ(a.saveWorld(world.addChild("body")), 1);
		ASSERT_EQ(b.saveWorld(world.addChild("body")), 1);
		ids[0] = a.getID();
		ids[1] = b.getID();
		ids[2] = joint->getID();
	}
	// The joint with one end would show up here and the one to the unsaved body under b, so counts
	// of 0 and 1 rule out both.
	EXPECT_EQ(bodyJointsCountChildren(world.getChild(0), "joint"), 0);
	ASSERT_EQ(bodyJointsCountChildren(world.getChild(1), "joint"), 1);
	const Xml *j = world.getChild(1)->getChild("joint");
	// The element names both ends by ID although it sits inside b, so the roles do not depend on
	// which body wrote it.
	EXPECT_EQ(j->getChild("body_0")->getIntData(), ids[0]);
	EXPECT_EQ(j->getChild("body_1")->getIntData(), ids[1]);
	
	BodyDummy a2, b2;
	std::string log = logOf([&] {
		// Loaded in the order of saving: the joint in b's element refers to a's ID, so a2 must
		// already carry it. The empty log shows that the ID was found.
		EXPECT_EQ(a2.loadWorld(world.getChild(0)), 1);
		EXPECT_EQ(b2.loadWorld(world.getChild(1)), 1);
	});
	EXPECT_EQ(log, "");
	EXPECT_EQ(a2.getID(), ids[0]);
	ASSERT_EQ(a2.getNumJoints(), 1);
	ASSERT_EQ(b2.getNumJoints(), 1);
	Joint *joint = a2.getJoint(0);
	// Both lists must hold the same pointer; two equal joints would mean it was loaded twice.
	EXPECT_EQ(b2.getJoint(0), joint);
	EXPECT_EQ(joint->getID(), ids[2]);
	EXPECT_EQ(joint->getBody0(), &a2);
	EXPECT_EQ(joint->getBody1(), &b2);
	EXPECT_EQ(joint->getNumIterations(), 3);
	EXPECT_STREQ(joint->getName(), "link");
	
	// bad joint children are skipped with their messages
	Xml bad("body");
	// Three faults in turn: no type, an unknown type, and a good type whose body ID belongs to
	// nobody. The body itself still loads and returns 1.
	bad.addChild("joint");
	bad.addChild("joint")->setArg("type", "JointFoo");
	Xml *lost = bad.addChild("joint");
	lost->setArg("type", "JointFixed");
	lost->addChild("body_0")->setIntData(123456);
	BodyDummy c;
	log = logOf([&] { EXPECT_EQ(c.loadWorld(&bad), 1); });
	EXPECT_NE(log.find("Body::loadWorld(): can't find joint type\n"), std::string::npos);
	EXPECT_NE(log.find("Body::loadWorld(): unknown joint type \"JointFoo\"\n"), std::string::npos);
	EXPECT_NE(log.find("Body::loadWorld(): can't find 123456 body id\n"), std::string::npos);
	EXPECT_EQ(c.getNumJoints(), 0);
}

TEST_F(BodyJointsTest, JointsInStateRecords) {
	Buffer a_record, b_record;
	int ids[2];
	{
		BodyDummy a, b;
		Joint *joint = Joint::createJoint(0);
		joint->setBody0(&a);
		joint->setBody1(&b);
		joint->setMaxForce(5.0f);
		engine.editor->clearBuffers();
		ASSERT_EQ(a.saveState(a_record), 1);
		ASSERT_EQ(b.saveState(b_record), 1);
		ids[0] = a.getID();
		ids[1] = b.getID();
	}
	a_record.seekSet(0);
	b_record.seekSet(0);
	// Held by pointer so that a can be destroyed before b further down.
	std::unique_ptr<BodyDummy> a(new BodyDummy());
	BodyDummy b;
	ASSERT_EQ(a->restoreState(a_record), 1);
	// The joint is stored only in b's record, so a has none until b is restored, and then both
	// list it.
	EXPECT_EQ(a->getNumJoints(), 0);
	ASSERT_EQ(b.restoreState(b_record), 1);
	ASSERT_EQ(b.getNumJoints(), 1);
	EXPECT_EQ(a->getNumJoints(), 1);
	EXPECT_EQ(b.getJoint(0)->getBody0(), a.get());
	EXPECT_EQ(b.getJoint(0)->getBody1(), &b);
	EXPECT_EQ(b.getJoint(0)->getMaxForce(), 5.0f);
	
	// a record naming a body that is gone fails and keeps nothing
	b_record.seekSet(0);
	BodyDummy c;
	int joints = Joint::getNumInstances();
	// Destroying a deletes the joint as well, which empties b's list and leaves the ID in the
	// record without a body.
	a.reset();
	EXPECT_EQ(b.getNumJoints(), 0) << "the joint went with a";
	// Counted after a and its joint are gone, so a difference later could only come from the
	// failed restore leaving a joint behind.
	joints = Joint::getNumInstances();
	// Unlike loadWorld, which skips such a joint and returns 1, restoring state fails as a whole
	// when a body is not found.
	std::string log = logOf([&] { EXPECT_EQ(c.restoreState(b_record), 0); });
	EXPECT_NE(log.find("Body::restoreState(): can't find " + std::to_string(ids[0]) + " body id\n"), std::string::npos) << log;
	EXPECT_EQ(c.getNumJoints(), 0);
	EXPECT_EQ(Joint::getNumInstances(), joints);
}

TEST_F(BodyJointsTest, AClonedJointedPairKeepsTheRoles) {
	BodyDummy a, b;
	Joint *joint = Joint::createJoint(0);
	// The roles run against the cloning order: b is body 0 but a is cloned first. A copy that
	// assigned its ends in order of cloning would swap them and fail below.
	joint->setBody0(&b);
	joint->setBody1(&a);
	joint->setNumIterations(4);
	// copied a first, then b, in one pass
	engine.editor->clearBuffers();
	std::unique_ptr<Body> a2(a.clone(nullptr));
	EXPECT_EQ(a2->getNumJoints(), 0) << "the joint waits for its other body";
	std::unique_ptr<Body> b2(b.clone(nullptr));
	ASSERT_EQ(a2->getNumJoints(), 1);
	ASSERT_EQ(b2->getNumJoints(), 1);
	Joint *copy = a2->getJoint(0);
	EXPECT_NE(copy, joint);
	EXPECT_EQ(copy->getBody0(), b2.get());
	EXPECT_EQ(copy->getBody1(), a2.get());
	EXPECT_EQ(copy->getNumIterations(), 4);
	// The original must keep its single joint, so the copy may not attach itself to the source
	// bodies.
	EXPECT_EQ(a.getNumJoints(), 1);
	// a body copied alone leaves its joint behind
	engine.editor->clearBuffers();
	// Here b is not cloned after the clearing, and b2 from the pass before does not count as the
	// other end, so no joint is made.
	std::unique_ptr<Body> alone(a.clone(nullptr));
	EXPECT_EQ(alone->getNumJoints(), 0);
}
