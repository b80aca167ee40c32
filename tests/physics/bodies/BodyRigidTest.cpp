// The rigid body's dynamics with hand-made contacts: mass properties from
// shapes, forces and impulses, update and integration with freezing and
// waking, the persistent contact store and the three transform modes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physics/BodyTestUtil.h"
#include "base/Xml.h"
#include "game/Property.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"

using namespace body_test;

namespace {

const float BODY_RIGID_IFPS = 1.0f / 60.0f;

// an object of one surface carrying the given property
class SurfaceObject : public Object {
	public:
		explicit SurfaceObject(Property *property) : Object(Node::OBJECT_DUMMY), property(property) { }
		int getNumSurfaces() const override { return 1; }
		Property *getProperty(int surface) const override { return property; }
		Property *property;
};

class BodyRigidTest : public PhysicsRoot {
	protected:
		// one step of the rigid body without a solver: the contacts given,
		// then update and integrate
		void step(BodyRigid *body, std::vector<Shape::Contact> contacts, int stop = 0) {
			Vector<Shape::Contact> batch;
			for(const Shape::Contact &c : contacts) batch.append(c);
			if(batch.size()) body->addContacts(batch);
			Vector<PhysicsContact> records;
			body->restoreContacts(records);
			body->update(BODY_RIGID_IFPS);
			// what a solver would do for a resting body
			if(stop) {
				body->setLinearVelocity(vec3_zero);
				body->setAngularVelocity(vec3_zero);
			}
			body->integrate(BODY_RIGID_IFPS);
			body->saveContacts(records);
		}
};

}

TEST_F(BodyRigidTest, InertiaIsConditionedAndMassFollowsEnabledShapes) {
	BodyRigid body;
	// a flat box: the computed diagonal is far from a quarter of its largest
	ShapeBox *box = new ShapeBox(vec3(1.0f, 1.0f, 0.1f));
	box->setMass(12.0f);
	body.addShape(box);
	// box inertia: m/12 (y^2 + z^2, x^2 + z^2, x^2 + y^2) = (1.01, 1.01, 2.0)
	// no element is below a quarter of 2.0, so it stays
	EXPECT_NEAR(body.getInertia().m00, 1.01f, 1e-5f);
	EXPECT_NEAR(body.getInertia().m22, 2.0f, 1e-5f);
	
	// a given inertia (1, 1, 0.01) gets (1, 1, 0.25) scaled to the same trace
	body.setShapeBased(0);
	mat3 i(0.0f);
	i.setDiagonal(vec3(1.0f, 1.0f, 0.01f));
	body.setInertia(i);
	float k = 2.01f / 2.25f;
	EXPECT_NEAR(body.getInertia().m00, 1.0f * k, 1e-6f);
	EXPECT_NEAR(body.getInertia().m11, 1.0f * k, 1e-6f);
	EXPECT_NEAR(body.getInertia().m22, 0.25f * k, 1e-6f);
	
	// back to the shapes; all of them disabled: no mass, no motion
	body.setShapeBased(1);
	EXPECT_FLOAT_EQ(body.getMass(), 12.0f);
	body.setLinearVelocity(vec3(1.0f, 2.0f, 3.0f));
	box->setEnabled(0);
	EXPECT_EQ(body.getMass(), 0.0f);
	EXPECT_EQ(body.getIMass(), 0.0f);
	EXPECT_EQ(body.getLinearVelocity(), vec3_zero);
}

TEST_F(BodyRigidTest, ShapesOffTheOriginMoveTheCentreAndTheInertia) {
	BodyRigid body;
	ShapeSphere *a = new ShapeSphere(0.5f);
	ShapeSphere *b = new ShapeSphere(0.5f);
	a->setMass(1.0f);
	b->setMass(3.0f);
	body.addShape(a, translate(-2.0f, 0.0f, 0.0f));
	body.addShape(b, translate(2.0f, 0.0f, 0.0f));
	EXPECT_FLOAT_EQ(body.getMass(), 4.0f);
	EXPECT_NEAR(body.getCenterOfMass().x, 1.0f, 1e-6f);
	// about the centre: spheres 2/5 m r^2 each plus m d^2 across the axis
	float own = 0.4f * 0.25f * 4.0f;
	float across = 1.0f * 9.0f + 3.0f * 1.0f;
	// the x moment (own only) is raised to a quarter of the largest, the trace kept
	float trace = own * 3.0f + across * 2.0f;
	float k = trace / ((own + across) * 2.25f);
	EXPECT_NEAR(body.getInertia().m00, (own + across) * 0.25f * k, 1e-4f);
	EXPECT_NEAR(body.getInertia().m11, (own + across) * k, 1e-4f);
	EXPECT_NEAR(body.getInertia().m22, (own + across) * k, 1e-4f);
	EXPECT_EQ(body.getInertia().m01, 0.0f);
	// a shape moved to another body takes its mass along
	BodyRigid other;
	other.addShape(b);
	EXPECT_EQ(body.getNumShapes(), 1);
	EXPECT_FLOAT_EQ(body.getMass(), 1.0f);
	EXPECT_FLOAT_EQ(other.getMass(), 3.0f);
	EXPECT_TRUE(body.getWorldBoundBox().getMax().x < 0.0f) << "the first body's bounds follow";
}

TEST_F(BodyRigidTest, ForcesTorquesAndImpulses) {
	BodyRigid body;
	body.addShape(new ShapeSphere(1.0f));
	// addTorque with an offset changes the force too
	body.addTorque(vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(body.getTorque(), vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(body.getForce(), vec3(0.0f, 0.0f, 1.0f));
	body.addWorldForce(vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(body.getForce(), vec3(1.0f, 0.0f, 1.0f));
	EXPECT_EQ(body.getTorque(), vec3(0.0f, 1.0f, -1.0f));
	body.addImpulse(vec3_zero, vec3(2.0f, 0.0f, 0.0f));
	EXPECT_FLOAT_EQ(body.getLinearVelocity().x, 2.0f / body.getMass());
	EXPECT_EQ(body.getAngularVelocity(), vec3_zero);
	EXPECT_EQ(body.getWorldVelocity(vec3(5.0f, 0.0f, 0.0f)), body.getLinearVelocity());
}

TEST_F(BodyRigidTest, UpdateAppliesGravityAndDampingThenIntegrates) {
	engine.physics->setLinearDamping(0.0f);
	BodyRigid body;
	body.addShape(new ShapeSphere(1.0f));
	body.setLinearDamping(0.5f);
	body.update(BODY_RIGID_IFPS);
	float v = -9.81f * BODY_RIGID_IFPS * expf(-BODY_RIGID_IFPS * 0.5f);
	EXPECT_NEAR(body.getLinearVelocity().z, v, 1e-6f);
	EXPECT_EQ(body.getForce(), vec3_zero) << "forces are spent by the update";
	body.integrate(BODY_RIGID_IFPS);
	EXPECT_NEAR(body.getTransform().m23, v * BODY_RIGID_IFPS, 1e-7f);
	// the velocity limits: the global one when lower
	engine.physics->setMaxLinearVelocity(5.0f);
	body.setLinearVelocity(vec3(30.0f, 40.0f, 0.0f));
	body.integrate(BODY_RIGID_IFPS);
	EXPECT_NEAR(length(body.getLinearVelocity()), 5.0f, 1e-5f);
}

TEST_F(BodyRigidTest, RestingOnADummyBoxFreezesAtTheThirdStepNeverInFreeSpace) {
	engine.physics->setGravity(vec3_zero);
	ASSERT_EQ(engine.physics->getNumFrozenFrames(), 2);
	EventLog log;
	BodyDummy floor;
	ShapeBox *ground = new ShapeBox(vec3(10.0f, 10.0f, 1.0f));
	floor.addShape(ground);
	BodyRigid body;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	body.setFrozenCallback(new FrozenEvent(&log));
	BodyRigid flier;
	flier.addShape(new ShapeBox(vec3(1.0f)));
	for(int i = 1; i <= 3; i++) {
		step(&body, { contactOf(box, ground) });
		step(&flier, {});
		EXPECT_EQ(body.isFrozen(), i == 3) << "step " << i;
	}
	EXPECT_EQ(body.isRested(), 1);
	EXPECT_EQ(floor.getNumContacts(), 0) << "a dummy body keeps no contacts";
	for(int i = 0; i < 20; i++) step(&flier, {});
	EXPECT_EQ(flier.isFrozen(), 0);
	EXPECT_EQ(flier.isRested(), 0);
	// one event for the change, none for the steps that keep it frozen
	step(&body, { contactOf(box, ground) });
	engine.physics->run_callbacks();
	EXPECT_EQ(log.lines, std::vector<std::string>({ "frozen " + std::to_string(body.getID()) }));
}

TEST_F(BodyRigidTest, ARestedBodyWakesWhenItsSupportGoes) {
	BodyDummy floor;
	ShapeBox *ground = new ShapeBox(vec3(10.0f, 10.0f, 1.0f));
	floor.addShape(ground);
	BodyRigid body;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	for(int i = 0; i < 3; i++) step(&body, { contactOf(box, ground) }, 1);
	ASSERT_EQ(body.isFrozen(), 1);
	ASSERT_EQ(body.isRested(), 1);
	mat4 resting = body.getTransform();
	// gravity still acts on the rested body: the counter runs down and it wakes
	step(&body, {});
	step(&body, {});
	EXPECT_EQ(body.isFrozen(), 1);
	EXPECT_EQ(body.getTransform(), resting) << "frozen, it does not move";
	step(&body, {});
	EXPECT_EQ(body.isFrozen(), 0);
	EXPECT_LT(body.getTransform().m23, resting.m23);
	
	// frozen by hand only: no gravity, it stays
	BodyRigid held;
	held.addShape(new ShapeBox(vec3(1.0f)));
	held.setFrozen(1);
	for(int i = 0; i < 5; i++) step(&held, {});
	EXPECT_EQ(held.isFrozen(), 1);
	EXPECT_EQ(held.getTransform(), mat4_identity);
	
	// not frozenable: wakes at once, never freezes again, may rest
	held.setFrozenable(0);
	EXPECT_EQ(held.isFrozen(), 0);
	for(int i = 0; i < 5; i++) step(&held, { contactOf(held.getShape(0), ground) }, 1);
	EXPECT_EQ(held.isFrozen(), 0);
	EXPECT_EQ(held.isRested(), 1);
}

TEST_F(BodyRigidTest, AContactNotRegeneratedIsSolvedOnceWithoutDepthThenDropped) {
	engine.physics->setGravity(vec3_zero);
	BodyDummy floor;
	ShapeBox *ground = new ShapeBox(vec3(10.0f));
	floor.addShape(ground);
	BodyRigid body;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	Vector<Shape::Contact> batch;
	batch.append(contactOf(box, ground, 7, 0.25f));
	body.addContacts(batch);
	ASSERT_EQ(body.getNumContacts(), 1);
	EXPECT_EQ(body.getContactBody0(0), &body);
	EXPECT_EQ(body.getContactBody1(0), &floor);
	EXPECT_EQ(body.getContactShape1(0), ground);
	EXPECT_FLOAT_EQ(body.getContactFriction(0), 0.25f);
	EXPECT_EQ(body.getContactImpulse(0), 0.0f) << "a new contact carries no impulse";
	
	Vector<PhysicsContact> records;
	body.restoreContacts(records);
	ASSERT_EQ(records.size(), 1);
	EXPECT_FLOAT_EQ(records[0].depth, 0.25f);
	EXPECT_FLOAT_EQ(records[0].restitution, 1.25f) << "1 + restitution";
	EXPECT_EQ(records[0].impulse_normal, 0.0f);
	records[0].impulse_normal = 3.0f;
	records[0].max_impulse = 4.0f;
	body.saveContacts(records);
	EXPECT_FLOAT_EQ(body.getContactImpulse(0), 4.0f);
	
	// the next step without it: once more with depth 0 and the carried impulse
	records.clear();
	body.restoreContacts(records);
	ASSERT_EQ(records.size(), 1);
	EXPECT_EQ(records[0].depth, 0.0f);
	EXPECT_FLOAT_EQ(records[0].impulse_normal, 3.0f);
	records.clear();
	body.restoreContacts(records);
	EXPECT_EQ(records.size(), 0);
	EXPECT_EQ(body.getNumContacts(), 0);
	
	// regenerated, the same key keeps its impulses
	body.addContacts(batch);
	records.clear();
	body.restoreContacts(records);
	records[0].impulse_normal = 2.0f;
	body.saveContacts(records);
	body.addContacts(batch);
	EXPECT_EQ(body.getNumContacts(), 1);
	records.clear();
	body.restoreContacts(records);
	EXPECT_FLOAT_EQ(records[0].impulse_normal, 2.0f);
	EXPECT_FLOAT_EQ(records[0].depth, 0.25f);
}

TEST_F(BodyRigidTest, ContactAccessorsOutsideTheListAndGoneParties) {
	BodyRigid body;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	Body *floor = new BodyDummy();
	ShapeBox *ground = new ShapeBox(vec3(10.0f));
	floor->addShape(ground);
	Vector<Shape::Contact> batch;
	batch.append(contactOf(box, ground));
	body.addContacts(batch);
	for(int num : { -1, 1, 1 << 30 }) {
		EXPECT_EQ(body.getContactShape0(num), nullptr);
		EXPECT_EQ(body.getContactBody1(num), nullptr);
		EXPECT_EQ(body.getContactPoint(num), vec3_zero);
		EXPECT_EQ(body.getContactID(num), 0);
	}
	// the floor goes under the resting box: nothing reads through it
	delete floor;
	EXPECT_EQ(body.getContactShape1(0), nullptr);
	EXPECT_EQ(body.getContactBody1(0), nullptr);
	Vector<PhysicsContact> records;
	body.restoreContacts(records);
	EXPECT_EQ(records.size(), 0);
	EXPECT_EQ(body.getNumContacts(), 0);
}

// A restore that found every party live lets the next one skip the registry
// look-ups only while nothing was destroyed: a party gone in between is still
// noticed, whichever kind of thing it was.
TEST_F(BodyRigidTest, PartyGoneBetweenRestoresIsDropped) {
	struct Case { const char *what; int gone_shape_only; } cases[] = {
		{ "the other body with its shape", 0 },
		{ "the other shape alone", 1 },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		BodyRigid body;
		ShapeBox *box = new ShapeBox(vec3(1.0f));
		body.addShape(box);
		Body *floor = new BodyDummy();
		ShapeBox *ground = new ShapeBox(vec3(10.0f));
		floor->addShape(ground);
		Vector<Shape::Contact> batch;
		batch.append(contactOf(box, ground));
		body.addContacts(batch);
		Vector<PhysicsContact> records;
		body.restoreContacts(records);
		ASSERT_EQ(records.size(), 1);
		// generated again, so its age keeps it; then its party goes
		body.addContacts(batch);
		if(k.gone_shape_only) {
			floor->removeShape(ground);
			delete ground;
		} else {
			delete floor;
			floor = nullptr;
		}
		records.clear();
		body.restoreContacts(records);
		EXPECT_EQ(records.size(), 0);
		EXPECT_EQ(body.getNumContacts(), 0);
		delete floor;
	}
}

TEST_F(BodyRigidTest, TransformModes) {
	BodyRigid body;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	ShapeBox *ground = new ShapeBox(vec3(10.0f));
	BodyDummy floor;
	floor.addShape(ground);
	Vector<Shape::Contact> batch;
	batch.append(contactOf(box, ground));
	
	// mode 2: moved by 0.1 at 1/60 gives 6, and the next integration keeps the pose
	body.setVelocityTransform(translate(0.1f, 0.0f, 0.0f));
	EXPECT_NEAR(body.getLinearVelocity().x, 6.0f, 1e-4f);
	EXPECT_NEAR(length(body.getAngularVelocity()), 0.0f, 1e-6f);
	body.integrate(BODY_RIGID_IFPS);
	EXPECT_EQ(body.getTransform(), translate(0.1f, 0.0f, 0.0f));
	body.integrate(BODY_RIGID_IFPS);
	EXPECT_NEAR(body.getTransform().m03, 0.2f, 1e-5f);
	
	// a turn about z from an orientation already turned about x
	body.setTransform(rotateX(90.0f));
	body.setVelocityTransform(rotateZ(6.0f) * rotateX(90.0f));
	vec3 w = body.getAngularVelocity();
	EXPECT_NEAR(w.x, 0.0f, 1e-3f);
	EXPECT_NEAR(w.y, 0.0f, 1e-3f);
	EXPECT_NEAR(w.z, 6.0f * 0.017453292f * 60.0f, 1e-3f);
	
	// mode 1 keeps motion and contacts, mode 0 drops both
	body.addContacts(batch);
	body.setLinearVelocity(vec3(1.0f, 0.0f, 0.0f));
	body.setPreserveTransform(translate(0.0f, 3.0f, 0.0f));
	EXPECT_EQ(body.getNumContacts(), 1);
	EXPECT_EQ(body.getLinearVelocity(), vec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(box->getTransform(), translate(0.0f, 3.0f, 0.0f)) << "shapes follow";
	body.setTransform(translate(0.0f, 4.0f, 0.0f));
	EXPECT_EQ(body.getNumContacts(), 0);
	EXPECT_EQ(body.getLinearVelocity(), vec3_zero);
}

// A body turned from outside at a steady rate takes that rate as its angular
// velocity, for turns too small for w to show as well as for fast ones: the
// axis keeps unit length and the angle comes from the vector part.
TEST_F(BodyRigidTest, VelocityTransformTurnRates) {
	struct Case { const char *name; mat4 start; vec3 axis; double rate; float hz; };
	const mat4 slant = rotate(vec3(1.0f, -2.0f, 0.5f), 37.0f) * translate(1.0f, 2.0f, -3.0f);
	std::vector<Case> cases;
	const double rates[] = { 0.0, 0.5, -0.5, 0.6, 2.0, 30.0, -90.0, 720.0, 6000.0 };
	const vec3 axes[] = { vec3(0.0f, 0.0f, 1.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.3f, -0.8f, 0.52f) };
	for(double rate : rates) {
		for(const vec3 &axis : axes) {
			cases.push_back({ "from the identity at 60 Hz", mat4_identity, axis, rate, 60.0f });
			cases.push_back({ "from a slant at 60 Hz", slant, axis, rate, 60.0f });
			cases.push_back({ "from a slant at 240 Hz", slant, axis, rate, 240.0f });
		}
	}
	for(const Case &c : cases) {
		engine.physics->setIFps(1.0f / c.hz);
		BodyRigid body;
		body.addShape(new ShapeBox(vec3(1.0f)));
		body.setTransform(c.start);
		body.setVelocityTransform(rotate(c.axis, (float)(c.rate / c.hz)) * c.start);
		double l = sqrt((double)c.axis.x * c.axis.x + (double)c.axis.y * c.axis.y + (double)c.axis.z * c.axis.z);
		double k = c.rate * M_PI / 180.0 / l;
		double ref[3] = { c.axis.x * k, c.axis.y * k, c.axis.z * k };
		// the float matrices hold the turn to about 1e-7 radians a step
		double tolerance = fabs(c.rate) * M_PI / 180.0 * 1e-4 + 4e-7 * c.hz;
		vec3 w = body.getAngularVelocity();
		for(int i = 0; i < 3; i++) EXPECT_NEAR(w[i], ref[i], tolerance) << c.name << ", " << c.rate << " degrees/s about " << c.axis.x << " " << c.axis.y << " " << c.axis.z << ", component " << i;
	}
}

// A contact with an object's surface scales the shape's friction and
// restitution by the surface property's, looked up through the engine-wide
// cached slots 0 and 1 rather than by name for every contact.
TEST_F(BodyRigidTest, SurfaceContactsUseTheCachedPropertyLookup) {
	Xml xml("property");
	xml.parse("<property name=\"ice\">"
		"<parameter name=\"restitution\" type=\"float\">0.5</parameter>"
		"<parameter name=\"friction\" type=\"float\">0.25</parameter>"
		"</property>");
	Property ice;
	ASSERT_EQ(ice.load(&xml), 1);
	SurfaceObject floor(&ice);
	BodyRigid body;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	box->setFriction(0.8f);
	box->setRestitution(0.4f);
	Vector<Shape::Contact> batch;
	batch.append(contactOf(box, nullptr, 3, 0.1f, &floor, 0));
	body.addContacts(batch);
	ASSERT_EQ(body.getNumContacts(), 1);
	EXPECT_FLOAT_EQ(body.getContactFriction(0), 0.8f * 0.25f);
	EXPECT_FLOAT_EQ(body.getContactRestitution(0), 0.4f * 0.5f);
	// a slot, once filled, answers for its name whatever name it is asked with
	EXPECT_EQ(ice.findParameter("unasked", 0), ice.findParameter("friction"));
	EXPECT_EQ(ice.findParameter("unasked", 1), ice.findParameter("restitution"));
}

TEST_F(BodyRigidTest, CopyIsFrozenableAndKeepsTheSettings) {
	BodyRigid body;
	body.addShape(new ShapeSphere(1.0f), translate(0.0f, 0.0f, 1.0f));
	body.setFrozenable(0);
	body.setLinearDamping(0.3f);
	body.setMaxAngularVelocity(7.0f);
	body.setLinearVelocity(vec3(1.0f, 2.0f, 3.0f));
	body.setName("rock");
	body.addForce(vec3(5.0f));
	std::unique_ptr<Body> clone(body.clone(nullptr));
	ASSERT_EQ(clone->getType(), Body::BODY_RIGID);
	BodyRigid *copy = static_cast<BodyRigid*>(clone.get());
	EXPECT_EQ(copy->isFrozenable(), 1);
	EXPECT_FLOAT_EQ(copy->getLinearDamping(), 0.3f);
	EXPECT_FLOAT_EQ(copy->getMaxAngularVelocity(), 7.0f);
	EXPECT_EQ(copy->getLinearVelocity(), vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(copy->getForce(), vec3_zero);
	EXPECT_STREQ(copy->getName(), "rock");
	ASSERT_EQ(copy->getNumShapes(), 1);
	EXPECT_NE(copy->getShape(0), body.getShape(0));
	EXPECT_EQ(copy->getShapeTransform(0), translate(0.0f, 0.0f, 1.0f));
	EXPECT_FLOAT_EQ(copy->getMass(), body.getMass());
}

TEST_F(BodyRigidTest, ACarriedContactWithARigidBodyOfAnotherIslandIsNotSolvedAgain) {
	BodyRigid body, other;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	ShapeBox *box2 = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	other.addShape(box2);
	Vector<Shape::Contact> batch;
	batch.append(contactOf(box, box2, 1));
	body.addContacts(batch);
	Vector<PhysicsContact> records;
	body.restoreContacts(records);
	ASSERT_EQ(records.size(), 1);
	EXPECT_EQ(records[0].body1, &other);
	// not generated again, the other body in the same island: once more
	records.clear();
	body.restoreContacts(records);
	EXPECT_EQ(records.size(), 1);
	// in another island, or not gathered at all: not solved, then dropped
	for(int other_island : { 1, -2 }) {
		body.addContacts(batch);
		records.clear();
		body.restoreContacts(records);
		body.setIsland(0);
		other.setIsland(other_island);
		if(other_island == -2) other.setStamp(7);
		records.clear();
		body.restoreContacts(records);
		EXPECT_EQ(records.size(), 0);
		EXPECT_EQ(body.getNumContacts(), 1);
		records.clear();
		body.restoreContacts(records);
		EXPECT_EQ(body.getNumContacts(), 0);
		other.setIsland(0);
		other.setStamp(-1);
	}
}

// a tensor is singular against its own scale, not against 1e-6 kg^3 m^6: a
// light ball of 10 cm and a small given tensor must still turn, a zero one not
TEST_F(BodyRigidTest, SmallBodiesTurnAndOnlyRankDeficientTensorsAreSingular) {
	BodyRigid ball;
	ShapeSphere *sphere = new ShapeSphere(0.1f);
	sphere->setMass(1.0f);
	ball.addShape(sphere);
	ball.addImpulse(vec3(0.1f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
	EXPECT_GT(ball.getAngularVelocity().z, 0.0f);

	struct Case { vec3 diagonal; int turns; };
	const Case cases[] = {
		{ vec3(1.0f, 1.0f, 1.0f), 1 },
		{ vec3(1e-3f, 1e-3f, 1e-3f), 1 },
		{ vec3(0.0f, 0.0f, 0.0f), 0 },
	};
	for(const Case &c : cases) {
		BodyRigid body;
		body.addShape(new ShapeSphere(1.0f));
		body.setShapeBased(0);
		mat3 inertia = mat3(0.0f);
		inertia.setDiagonal(c.diagonal);
		body.setInertia(inertia);
		body.addImpulse(vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));
		EXPECT_EQ(body.getAngularVelocity() != vec3_zero, c.turns != 0) << c.diagonal.x << " " << c.diagonal.z;
	}
}
