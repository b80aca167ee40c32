// Body identity and records: ids that wrap past 2^30 - 1 skipping live
// ones, creation messages, the rigid body's world element, state and
// snapshot records with their contacts, and contact lists whose counts or
// parties are bad.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "physics/BodyTestUtil.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "math/Transform.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"

using namespace body_test;
using test_common::logOf;

namespace {

// Checks that bodies keep their identity, settings, motion and contacts when written to an Xml
// element or a Buffer and read back. The buffer tests write, rewind with seekSet(0) and then read
// in the order of writing, since one position serves both. World elements and state records are
// loaded into a fresh body, while scene and hierarchy records go back into the body that wrote
// them, whose shapes the contacts name. Failures are checked by return value and by the exact log
// text that logOf captures.
class BodyRecordsTest : public PhysicsRoot { };

// a rigid box resting on a dummy floor with one stored contact
struct Resting {
	// Stores one contact with id 9 and depth 0.125, then plays the solver's part: restoreContacts
	// hands the stored contact out as a record, the impulses are filled in, and saveContacts
	// writes them back. A new contact carries no impulse, so this round is what gives it one.
	Resting() {
		floor.addShape(ground = new ShapeBox(vec3(10.0f, 10.0f, 1.0f)));
		body.addShape(box = new ShapeBox(vec3(1.0f)));
		Vector<Shape::Contact> batch;
		Shape::Contact c = contactOf(box, ground, 9, 0.125f);
		c.point = vec3(1.0f, 2.0f, 3.0f);
		batch.append(c);
		body.addContacts(batch);
		Vector<PhysicsContact> records;
		body.restoreContacts(records);
		records[0].impulse_normal = 1.5f;
		records[0].max_impulse = 2.5f;
		records[0].velocity = vec3(0.0f, 0.0f, -0.5f);
		body.saveContacts(records);
	}
	// Declared before the body, so it is destroyed after it.
	BodyDummy floor;
	BodyRigid body;
	ShapeBox *ground;
	ShapeBox *box;
};

}

TEST_F(BodyRecordsTest, IdsWrapPastTheLastSkippingLiveOnes) {
	BodyDummy zero;
	ASSERT_EQ(zero.getID(), 0);
	// The next id drawn is the last set here, so `last` gets 2^30 - 1. The search then wraps to 0,
	// finds it held by `zero`, and gives `wrapped` 1.
	Instance<Body>::setLastID((1 << 30) - 1);
	BodyDummy last, wrapped;
	EXPECT_EQ(last.getID(), (1 << 30) - 1);
	EXPECT_EQ(wrapped.getID(), 1) << "0 is live";
	// a loaded id wins; its holder draws a new one
	BodyDummy loaded;
	// The element asks for id 1, which `wrapped` holds at this point, so loading forces a
	// collision. The look-ups below check that the registry follows both changes.
	Xml xml("body");
	xml.setIntArg("id", 1);
	loaded.loadWorld(&xml);
	EXPECT_EQ(loaded.getID(), 1);
	EXPECT_NE(wrapped.getID(), 1);
	EXPECT_EQ(Body::getBody(wrapped.getID()), &wrapped);
	EXPECT_EQ(Body::getBody(1), &loaded);
}

TEST_F(BodyRecordsTest, CreationByTypeAndName) {
	struct Case {
		int type;
		const char *name;
		std::string message;
	};
	const Case cases[] = {
		{ 6, nullptr, "Body::createBody(): unknown body type 6\n" },
		{ -1, nullptr, "Body::createBody(): unknown body type -1\n" },
		{ 0, "Body", "Body::createBody(): unknown body type name \"Body\"\n" },
	};
	for(const Case &c : cases) {
		Body *body = nullptr;
		// A row with a name goes through the overload by name and its type is not used; a null
		// name selects the overload by number.
		std::string log = logOf([&] { body = (c.name) ? Body::createBody(c.name) : Body::createBody(c.type); });
		EXPECT_EQ(body, nullptr);
		EXPECT_EQ(log, c.message);
	}
	std::unique_ptr<Body> dummy(Body::createBody("BodyDummy"));
	std::unique_ptr<Body> rigid(Body::createBody(1));
	EXPECT_STREQ(dummy->getTypeName(), "BodyDummy");
	EXPECT_STREQ(rigid->getTypeName(), "BodyRigid");
	// a body pointer in a stream: live, gone and null
	Buffer buffer;
	Body::savePointer(buffer, rigid.get());
	Body::savePointer(buffer, nullptr);
	buffer.seekSet(0);
	EXPECT_EQ(Body::restorePointer(buffer), rigid.get());
	EXPECT_EQ(Body::restorePointer(buffer), nullptr);
}

TEST_F(BodyRecordsTest, RigidWorldElementRoundTrip) {
	BodyRigid body;
	body.setFrozenable(0);
	body.setMaxLinearVelocity(5.0f);
	body.setLinearDamping(-1.0f);
	body.setFrozenAngularVelocity(0.5f);
	// Turned off before the mass and centre are given, so that adding the sphere below does not
	// replace them with its own; the loaded body must still show mass 3 and centre (0, 0, 1).
	body.setShapeBased(0);
	body.setMass(3.0f);
	body.setCenterOfMass(vec3(0.0f, 0.0f, 1.0f));
	body.addShape(new ShapeSphere(1.0f));
	Xml xml("body");
	ASSERT_EQ(body.saveWorld(&xml), 1);
	EXPECT_EQ(xml.getChild("frozenable")->getIntData(), 0);
	EXPECT_FLOAT_EQ(xml.getChild("max_linear_velocity")->getFloatData(), 5.0f);
	EXPECT_EQ(xml.isChild("linear_damping"), 0) << "clamped to its default 0";
	EXPECT_EQ(xml.isChild("angular_damping"), 0);
	EXPECT_EQ(xml.isChild("transform"), 1) << "a free body writes its transform";
	BodyRigid loaded;
	ASSERT_EQ(loaded.loadWorld(&xml), 1);
	EXPECT_EQ(loaded.isFrozenable(), 0);
	EXPECT_EQ(loaded.isShapeBased(), 0);
	EXPECT_FLOAT_EQ(loaded.getMass(), 3.0f);
	EXPECT_EQ(loaded.getCenterOfMass(), vec3(0.0f, 0.0f, 1.0f));
	EXPECT_FLOAT_EQ(loaded.getMaxLinearVelocity(), 5.0f);
	EXPECT_FLOAT_EQ(loaded.getFrozenAngularVelocity(), 0.5f);
	EXPECT_EQ(loaded.getInertia(), body.getInertia());
	EXPECT_EQ(loaded.getNumShapes(), 1);
}

TEST_F(BodyRecordsTest, StateAndSnapshotRoundTripsKeepMotionAndContacts) {
	Resting r;
	// setTransform zeroes the velocities and drops the contacts, so it has to come before the
	// motion is set, and the contact made by Resting is added again below.
	r.body.setTransform(translate(0.0f, 0.0f, 1.0f));
	r.body.setLinearVelocity(vec3(1.0f, 2.0f, 3.0f));
	r.body.setAngularVelocity(vec3(0.0f, 0.5f, 0.0f));
	r.body.addForce(vec3(0.0f, 0.0f, 7.0f));
	r.body.setMaxAngularVelocity(9.0f);
	Vector<Shape::Contact> batch;
	batch.append(contactOf(r.box, r.ground, 9, 0.125f));
	r.body.addContacts(batch);
	
	Buffer state;
	ASSERT_EQ(r.body.saveState(state), 1);
	state.seekSet(0);
	BodyRigid restored;
	ASSERT_EQ(restored.restoreState(state), 1);
	EXPECT_EQ(restored.getLinearVelocity(), vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(restored.getForce(), vec3(0.0f, 0.0f, 7.0f));
	EXPECT_FLOAT_EQ(restored.getMaxAngularVelocity(), 9.0f);
	EXPECT_EQ(restored.getTransform(), translate(0.0f, 0.0f, 1.0f));
	EXPECT_FLOAT_EQ(restored.getMass(), r.body.getMass());
	EXPECT_EQ(restored.getNumShapes(), 1);
	
	// the snapshot keeps the contact with its carried impulses
	Buffer scene;
	ASSERT_EQ(r.body.saveScene(scene), 1);
	// Moving and freezing the body spoils what the snapshot holds: pose, velocities, contact and
	// frozen flag. The checks after restoreScene can then pass only if the record brings them
	// back.
	r.body.setTransform(translate(0.0f, 5.0f, 0.0f));
	r.body.setFrozen(1);
	ASSERT_EQ(r.body.getNumContacts(), 0);
	scene.seekSet(0);
	ASSERT_EQ(r.body.restoreScene(scene), 1);
	EXPECT_EQ(r.body.isFrozen(), 0);
	EXPECT_EQ(r.body.getTransform(), translate(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(r.box->getTransform(), translate(0.0f, 0.0f, 1.0f)) << "shapes follow";
	EXPECT_EQ(r.body.getLinearVelocity(), vec3(1.0f, 2.0f, 3.0f));
	ASSERT_EQ(r.body.getNumContacts(), 1);
	EXPECT_EQ(r.body.getContactID(0), 9);
	EXPECT_EQ(r.body.getContactShape1(0), r.ground);
	EXPECT_EQ(r.body.getContactBody1(0), &r.floor);
	EXPECT_FLOAT_EQ(r.body.getContactDepth(0), 0.125f);
	
	// the hierarchy record carries the contacts alone
	Buffer hierarchy;
	ASSERT_EQ(r.body.saveHierarchy(hierarchy), 1);
	r.body.clear();
	hierarchy.seekSet(0);
	ASSERT_EQ(r.body.restoreHierarchy(hierarchy), 1);
	EXPECT_EQ(r.body.getNumContacts(), 1);
}

TEST_F(BodyRecordsTest, BadContactCountsAndGoneParties) {
	Resting r;
	struct Case {
		const char *what;
		int count;
		const char *message;
	};
	const Case cases[] = {
		{ "negative count", -1, "BodyRigid::restoreContacts(): bad number of contacts\n" },
		{ "count past the data", 2147483647, "BodyRigid::restoreContacts(): can't read contact\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Buffer buffer;
		// Only one int follows the count. A count of -1 is refused by itself, while 2147483647
		// passes as a count and fails when the first contact runs out of data.
		buffer.writeInt(c.count);
		buffer.writeInt(9);
		buffer.seekSet(0);
		// Starts at 1 so that the 0 expected below must come from the call.
		int result = 1;
		std::string log = logOf([&] { result = r.body.restoreHierarchy(buffer); });
		EXPECT_EQ(result, 0);
		EXPECT_EQ(log, c.message);
		EXPECT_EQ(r.body.getNumContacts(), 1) << "the stored contacts stay";
	}
	// the floor goes: its contact is written by no one and read by no one
	Buffer before;
	// Saved while the floor's shape is still live, so this record names a shape that is gone by
	// the time it is read.
	ASSERT_EQ(r.body.saveHierarchy(before), 1);
	// r.ground points to this shape and dangles from here on, so nothing below may use it.
	delete r.floor.getShape(0);
	Buffer after;
	ASSERT_EQ(r.body.saveHierarchy(after), 1);
	after.seekSet(0);
	// The record opens with its contact count, and 0 shows that the save left the contact out.
	EXPECT_EQ(after.readInt(), 0);
	before.seekSet(0);
	// A contact whose shape is gone is not an error: the restore still returns 1 and just ends
	// with an empty list, unlike the bad counts above, which return 0 and leave the list alone.
	ASSERT_EQ(r.body.restoreHierarchy(before), 1);
	EXPECT_EQ(r.body.getNumContacts(), 0) << "a record naming a gone shape is dropped";
}
