// The shape base: clamps, factory, ids, placements, bodies and contact order.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/LogCapture.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/PhysicsTestUtil.h"

using physics_test::RecordingBody;
using test_common::logOf;

TEST(Shape, SettersClamp) {
	// The volume is 1 * 2 * 3 = 6, which the density cases rely on.
	ShapeBox box(vec3(1.0f, 2.0f, 3.0f));
	struct Case { const char *what; void (*set)(Shape&); float (*get)(const Shape&); float expected; };
	// The cases share one box and run in order. The density case first sets a mass of 3, so that
	// its expected 0 cannot be left over from the negative mass before it. Restitution is held to
	// 0..1, friction only from below.
	const Case cases[] = {
		{ "restitution 1.5", [](Shape &s) { s.setRestitution(1.5f); }, [](const Shape &s) { return s.getRestitution(); }, 1.0f },
		{ "restitution -0.2", [](Shape &s) { s.setRestitution(-0.2f); }, [](const Shape &s) { return s.getRestitution(); }, 0.0f },
		{ "restitution 0.3", [](Shape &s) { s.setRestitution(0.3f); }, [](const Shape &s) { return s.getRestitution(); }, 0.3f },
		{ "friction -1", [](Shape &s) { s.setFriction(-1.0f); }, [](const Shape &s) { return s.getFriction(); }, 0.0f },
		{ "friction 2", [](Shape &s) { s.setFriction(2.0f); }, [](const Shape &s) { return s.getFriction(); }, 2.0f },
		{ "mass -5", [](Shape &s) { s.setMass(-5.0f); }, [](const Shape &s) { return s.getMass(); }, 0.0f },
		{ "density -1", [](Shape &s) { s.setMass(3.0f); s.setDensity(-1.0f); }, [](const Shape &s) { return s.getMass(); }, 0.0f },
		{ "density 2 of volume 6", [](Shape &s) { s.setDensity(2.0f); }, [](const Shape &s) { return s.getMass(); }, 12.0f },
	};
	for(const Case &c : cases) {
		c.set(box);
		EXPECT_FLOAT_EQ(c.get(box), c.expected) << c.what;
	}
	// Density is read back from mass and volume: 12 / 6 = 2.
	box.setMass(12.0f);
	EXPECT_FLOAT_EQ(box.getDensity(), 2.0f);
	// Masks are bit sets and are kept as given, negative values included.
	box.setIntersectionMask(0x5);
	box.setCollisionMask(-7);
	EXPECT_EQ(box.getIntersectionMask(), 0x5);
	EXPECT_EQ(box.getCollisionMask(), -7);
}

TEST(Shape, Defaults) {
	ShapeSphere sphere(1.0f);
	EXPECT_EQ(sphere.getType(), Shape::SHAPE_SPHERE);
	EXPECT_STREQ(sphere.getTypeName(), "ShapeSphere");
	EXPECT_TRUE(sphere.isEnabled());
	EXPECT_EQ(sphere.getBody(), nullptr);
	// -1 has all bits set, so a new shape matches every mask.
	EXPECT_EQ(sphere.getIntersectionMask(), -1);
	EXPECT_EQ(sphere.getCollisionMask(), -1);
	EXPECT_FLOAT_EQ(sphere.getMass(), 1.0f);
	EXPECT_FLOAT_EQ(sphere.getFriction(), 0.5f);
	EXPECT_FLOAT_EQ(sphere.getRestitution(), 0.5f);
	EXPECT_TRUE(sphere.isIdentity());
	EXPECT_STREQ(sphere.getName(), "");
	sphere.setName("probe");
	EXPECT_STREQ(sphere.getName(), "probe");
	// An empty name and a null one both clear the name, and both read back as an empty string
	// rather than null.
	sphere.setName("");
	EXPECT_STREQ(sphere.getName(), "");
	sphere.setName("x");
	sphere.setName(nullptr);
	EXPECT_STREQ(sphere.getName(), "");
}

TEST(Shape, CreateByNumberAndName) {
	// The index of each name is its type number, so this table also pins the order of the type
	// constants.
	const char *names[] = { "ShapeSphere", "ShapeCapsule", "ShapeCylinder", "ShapeBox", "ShapeConvex" };
	for(int type = 0; type < 5; type++) {
		Shape *by_number = Shape::createShape(type);
		ASSERT_NE(by_number, nullptr) << type;
		EXPECT_EQ(by_number->getType(), type);
		EXPECT_STREQ(by_number->getTypeName(), names[type]);
		EXPECT_EQ(by_number->getBody(), nullptr);
		Shape *by_name = Shape::createShape(names[type]);
		ASSERT_NE(by_name, nullptr) << names[type];
		EXPECT_EQ(by_name->getType(), type);
		// The factory hands over ownership; with no body attached, the test has to delete the
		// shapes.
		delete by_number;
		delete by_name;
	}
	struct Bad { int type; const char *message; };
	const Bad bad_numbers[] = {
		{ 5, "Shape::createShape(): unknown shape type 5\n" },
		{ -1, "Shape::createShape(): unknown shape type -1\n" },
	};
	for(const Bad &b : bad_numbers) {
		// A non-null marker that is never dereferenced: the check below passes only if createShape
		// really returned null.
		Shape *shape = (Shape*)1;
		std::string log = logOf([&] { shape = Shape::createShape(b.type); });
		EXPECT_EQ(shape, nullptr);
		EXPECT_NE(log.find(b.message), std::string::npos) << log;
	}
	// Type names must match in full and in case.
	const char *bad_names[] = { "shapebox", "SHAPEBOX", "Box", "" };
	for(const char *name : bad_names) {
		Shape *shape = (Shape*)1;
		std::string log = logOf([&] { shape = Shape::createShape(name); });
		EXPECT_EQ(shape, nullptr);
		std::string message = std::string("Shape::createShape(): unknown shape type name \"") + name + "\"\n";
		EXPECT_NE(log.find(message), std::string::npos) << log;
	}
}

TEST(Shape, Registry) {
	ShapeSphere *a = new ShapeSphere(1.0f);
	// The id is saved while the shape is alive, because the lookup after the delete needs it.
	int id = a->getID();
	EXPECT_TRUE(Shape::isShape(a));
	EXPECT_EQ(Shape::getShape(id), a);
	delete a;
	EXPECT_FALSE(Shape::isShape(a));
	std::string log = logOf([&] { EXPECT_EQ(Shape::getShape(id), nullptr); });
	EXPECT_NE(log.find("Shape::getShape(): can't find " + std::to_string(id) + " shape id\n"), std::string::npos) << log;
}

TEST(Shape, IdsWrapSkippingLiveOnes) {
	// The id counter is shared by all shapes, so it is saved here and put back at the end for the
	// tests that follow.
	int saved = Shape::getLastID();
	ShapeBox holder(vec3(1.0f));
	// The holder takes id 0 by hand before the counter is moved, so it is the live shape that the
	// wrapped counter runs into.
	holder.set_id(0);
	Shape::clearID();
	EXPECT_EQ(Shape::getLastID(), 0);
	Shape::setLastID(Shape::MAX_ID - 1);
	ShapeSphere last(1.0f);
	// The highest id is 2^30 - 1 = 1073741823; the next shape has to start again from the bottom.
	EXPECT_EQ(last.getID(), (1 << 30) - 1);
	// the counter wraps to 0, which a live shape holds
	ShapeSphere probe(1.0f);
	// Id 0 is taken, so the search goes on to 1, which must be free for this to hold.
	EXPECT_EQ(probe.getID(), 1);
	Shape::setLastID(saved);
}

TEST(Shape, Placements) {
	ShapeBox box(vec3(1.0f));
	// A velocity is set before each of the first two placements, so the zero read afterwards shows
	// that setTransform cleared it.
	box.setVelocity(vec3(1.0f, 0.0f, 0.0f), 0.1f);
	mat4 rotated = translate(vec3(1.0f, 2.0f, 3.0f)) * rotateZ(30.0f);
	box.setTransform(rotated);
	EXPECT_FALSE(box.isIdentity());
	EXPECT_EQ(box.getVelocity(), vec3_zero);
	EXPECT_EQ(box.getTransform(), rotated);
	// by position after a rotated matrix drops the rotation
	box.setVelocity(vec3(0.0f, 1.0f, 0.0f), 0.1f);
	box.setTransform(vec3(4.0f, 5.0f, 6.0f));
	EXPECT_TRUE(box.isIdentity());
	EXPECT_EQ(box.getVelocity(), vec3_zero);
	EXPECT_EQ(box.getTransform(), translate(vec3(4.0f, 5.0f, 6.0f)));
	// A second placement by position starts from a shape already marked as identity, unlike the
	// first, which followed a rotated matrix.
	box.setTransform(vec3(-1.0f, 0.0f, 2.0f));
	EXPECT_EQ(box.getTransform(), translate(vec3(-1.0f, 0.0f, 2.0f)));
	// a matrix without rotation is still a full matrix
	box.setTransform(translate(vec3(1.0f, 0.0f, 0.0f)));
	EXPECT_FALSE(box.isIdentity());
}

TEST(Shape, MovingBetweenBodies) {
	RecordingBody first, second;
	// The constructor that takes a body also attaches the shape to it.
	ShapeSphere *sphere = new ShapeSphere(&first, 1.0f);
	ASSERT_EQ(first.getNumShapes(), 1);
	EXPECT_EQ(first.getShape(0), sphere);
	EXPECT_EQ(sphere->getBody(), &first);
	// Moving to another body must take the shape out of the first one's list, or two bodies would
	// claim it.
	sphere->setBody(&second);
	EXPECT_EQ(sphere->getBody(), &second);
	EXPECT_EQ(first.getNumShapes(), 0);
	ASSERT_EQ(second.getNumShapes(), 1);
	EXPECT_EQ(second.getShape(0), sphere);
	// Setting the same body again must do nothing, not even an update.
	int updates = second.updates;
	sphere->setBody(&second);
	EXPECT_EQ(second.updates, updates);
	EXPECT_EQ(second.getNumShapes(), 1);
	// A null body detaches the shape but leaves it alive, so it can be attached again below.
	sphere->setBody(nullptr);
	EXPECT_EQ(sphere->getBody(), nullptr);
	EXPECT_EQ(second.getNumShapes(), 0);
	// the body side: adding twice keeps one entry, removing a stranger is ignored
	first.addShape(sphere);
	first.addShape(sphere);
	EXPECT_EQ(first.getNumShapes(), 1);
	EXPECT_EQ(sphere->getBody(), &first);
	ShapeBox stranger(vec3(1.0f));
	first.removeShape(&stranger);
	EXPECT_EQ(first.getNumShapes(), 1);
	// Removal gives the shape back to the test, which then deletes it; a shape still attached
	// would be deleted by its body.
	first.removeShape(sphere);
	EXPECT_EQ(sphere->getBody(), nullptr);
	delete sphere;
}

TEST(Shape, BodyPlacesAndOwnsShapes) {
	RecordingBody *body = new RecordingBody();
	body->setTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
	ShapeBox *box = new ShapeBox(vec3(2.0f));
	// The matrix is the shape's place relative to the body: (10, 0, 0) and (0, 1, 0) give a centre
	// at (10, 1, 0).
	body->addShape(box, translate(vec3(0.0f, 1.0f, 0.0f)));
	EXPECT_EQ(box->getCenter(), vec3(10.0f, 1.0f, 0.0f));
	// A box of size 2 reaches 1 each way from its centre, so x starts at 10 - 1 = 9 and y ends at
	// 1 + 1 = 2.
	EXPECT_NEAR(body->getWorldBoundBox().getMin().x, 9.0f, 1e-5f);
	EXPECT_NEAR(body->getWorldBoundBox().getMax().y, 2.0f, 1e-5f);
	// Moving the body carries the shape along with its local offset kept.
	body->setTransform(translate(vec3(0.0f, 0.0f, 5.0f)));
	EXPECT_EQ(box->getCenter(), vec3(0.0f, 1.0f, 5.0f));
	ShapeSphere *sphere = new ShapeSphere(body, 0.5f);
	int id = sphere->getID();
	EXPECT_EQ(sphere->getTransform().getColumn3(3), vec3(0.0f, 0.0f, 5.0f));
	// a deleted shape leaves its body
	delete box;
	EXPECT_EQ(body->getNumShapes(), 1);
	// The body deletes the shapes it still holds, so the sphere's saved id must no longer resolve.
	// The lookup runs inside logOf because it logs an error.
	delete body;
	logOf([&] { EXPECT_EQ(Shape::getShape(id), nullptr); });
}

TEST(Shape, WhichSettersNotifyTheBody) {
	RecordingBody body;
	// The body owns these shapes and deletes them when it leaves scope, so the test never does.
	ShapeBox *box = new ShapeBox(&body, vec3(1.0f));
	ShapeSphere *sphere = new ShapeSphere(&body, 1.0f);
	ShapeCapsule *capsule = new ShapeCapsule(&body, 1.0f, 1.0f);
	ShapeCylinder *cylinder = new ShapeCylinder(&body, 1.0f, 1.0f);
	ShapeConvex *convex = new ShapeConvex();
	body.addShape(convex);
	vec3 cube[8];
	// Each bit of i picks 0 or 1 on one axis, giving the eight corners of a unit cube.
	for(int i = 0; i < 8; i++) cube[i] = vec3((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f);
	// The calls capture local shapes, so they need std::function rather than plain function
	// pointers.
	struct Case { const char *what; std::function<void()> call; int notifies; };
	// Setters that change the enabled state, mass or size notify the body exactly once; surface
	// properties, names and masks do not.
	const Case cases[] = {
		{ "setEnabled", [&] { box->setEnabled(0); }, 1 },
		{ "setMass", [&] { box->setMass(2.0f); }, 1 },
		{ "setDensity", [&] { box->setDensity(2.0f); }, 1 },
		{ "box setSize", [&] { box->setSize(vec3(2.0f)); }, 1 },
		{ "sphere setRadius", [&] { sphere->setRadius(2.0f); }, 1 },
		{ "capsule setRadius", [&] { capsule->setRadius(2.0f); }, 1 },
		{ "capsule setHeight", [&] { capsule->setHeight(2.0f); }, 1 },
		{ "cylinder setRadius", [&] { cylinder->setRadius(2.0f); }, 1 },
		{ "cylinder setHeight", [&] { cylinder->setHeight(2.0f); }, 1 },
		{ "convex setVertex", [&] { convex->setVertex(cube, 8, 0.0f); }, 1 },
		{ "setFriction", [&] { box->setFriction(1.0f); }, 0 },
		{ "setRestitution", [&] { box->setRestitution(1.0f); }, 0 },
		{ "setName", [&] { box->setName("n"); }, 0 },
		{ "setIntersectionMask", [&] { box->setIntersectionMask(1); }, 0 },
		{ "setCollisionMask", [&] { box->setCollisionMask(1); }, 0 },
	};
	for(const Case &c : cases) {
		// Attaching the shapes may already have raised the counter, so only the difference is
		// compared.
		int before = body.updates;
		c.call();
		EXPECT_EQ(body.updates - before, c.notifies) << c.what;
	}
	// a free shape informs nobody and keeps its values
	ShapeSphere free_sphere(1.0f);
	free_sphere.setMass(3.0f);
	EXPECT_FLOAT_EQ(free_sphere.getMass(), 3.0f);
}

TEST(Shape, EnabledFollowsTheBody) {
	RecordingBody body;
	ShapeBox *box = new ShapeBox(&body, vec3(1.0f));
	EXPECT_TRUE(box->isEnabled());
	// isEnabled needs both the body's flag and the shape's own. The body is enabled again below so
	// that the last check depends on the shape's flag alone.
	body.setEnabled(0);
	EXPECT_FALSE(box->isEnabled());
	body.setEnabled(1);
	box->setEnabled(0);
	EXPECT_FALSE(box->isEnabled());
}

TEST(Shape, CopyAndClone) {
	ShapeCapsule source(0.5f, 2.0f);
	// The values differ from the defaults, such as mass 7 against 1 and friction 0.25 against 0.5,
	// so a field the clone failed to copy would show.
	source.setEnabled(0);
	source.setName("capsule");
	source.setIntersectionMask(3);
	source.setCollisionMask(5);
	source.setMass(7.0f);
	source.setFriction(0.25f);
	source.setRestitution(0.75f);
	mat4 t = translate(vec3(1.0f, 2.0f, 3.0f)) * rotateX(45.0f);
	source.setTransform(t);
	// The velocity comes after the transform, which would otherwise clear it.
	source.setVelocity(vec3(1.0f, 0.0f, 0.0f), 0.1f);
	Shape *clone = source.clone();
	ASSERT_NE(clone, nullptr);
	ShapeCapsule *copy = static_cast<ShapeCapsule*>(clone);
	EXPECT_EQ(copy->getType(), Shape::SHAPE_CAPSULE);
	EXPECT_FLOAT_EQ(copy->getRadius(), 0.5f);
	EXPECT_FLOAT_EQ(copy->getHeight(), 2.0f);
	// Reads the shape's own flag, without the body's part in it.
	EXPECT_EQ(copy->isEnabledSelf(), 0);
	EXPECT_STREQ(copy->getName(), "capsule");
	EXPECT_EQ(copy->getIntersectionMask(), 3);
	EXPECT_EQ(copy->getCollisionMask(), 5);
	EXPECT_FLOAT_EQ(copy->getMass(), 7.0f);
	EXPECT_FLOAT_EQ(copy->getFriction(), 0.25f);
	EXPECT_FLOAT_EQ(copy->getRestitution(), 0.75f);
	EXPECT_EQ(copy->getTransform(), t);
	EXPECT_FALSE(copy->isIdentity());
	// The clone takes the placement but starts at rest, although the source is moving.
	EXPECT_EQ(copy->getVelocity(), vec3_zero);
	// Ids identify live shapes, so a clone needs one of its own.
	EXPECT_NE(copy->getID(), source.getID());
	delete clone;
}

TEST(Shape, ContactOrder) {
	Shape::Contact a = {}, b = {};
	struct Case { float ta, da, tb, db; int a_first; };
	const Case cases[] = {
		{ 0.0f, 0.2f, 0.0f, 0.1f, 1 },	// same time: deeper first
		{ 0.0f, 0.1f, 0.0f, 0.2f, 0 },
		{ 0.1f, 0.0f, 0.2f, 5.0f, 1 },	// earlier first whatever the depth
		{ 0.2f, 5.0f, 0.1f, 0.0f, 0 },
		{ 0.1f, 0.3f, 0.1f, 0.3f, 0 },
	};
	// The comparison works as a strict "comes before": two equal contacts give 0, as sorting with
	// it requires.
	for(const Case &c : cases) {
		a.time = c.ta; a.depth = c.da;
		b.time = c.tb; b.depth = c.db;
		EXPECT_EQ(Shape::contact_compare(a, b), c.a_first) << c.ta << " " << c.da << " " << c.tb << " " << c.db;
	}
}
