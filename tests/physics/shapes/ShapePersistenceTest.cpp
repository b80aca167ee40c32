// Shape elements and state records: what is written, record sizes, bit-exact
// round trips, ids and pointers, and convex records that do not fit.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "common/LogCapture.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/PhysicsTestUtil.h"

using physics_test::RecordingBody;
using test_common::logOf;

namespace {

// Copies the whole buffer from its start and leaves the position at the end, so a caller has to
// seek before reading it again. The int keeps a byte of 255 apart from the -1 that ends the loop.
std::string bytesOf(const Buffer &buffer) {
	std::string out;
	buffer.seekSet(0);
	int c;
	while((c = buffer.getc()) != -1) out += (char)c;
	return out;
}

// Makes a cube of side 1 about the origin. With a body the shape is handed over through addShape;
// with null the caller owns it, and the tests delete it themselves.
ShapeConvex *unitCube(Body *body) {
	vec3 cube[8];
	for(int i = 0; i < 8; i++) cube[i] = vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
	ShapeConvex *convex = new ShapeConvex();
	convex->setVertex(cube, 8, 0.0f);
	if(body) body->addShape(convex);
	return convex;
}

std::vector<std::string> shapePersistenceChildNames(const Xml *xml) {
	std::vector<std::string> names;
	for(int i = 0; i < xml->getNumChilds(); i++) names.push_back(xml->getChild(i)->getName().get());
	return names;
}

}

TEST(ShapePersistence, DefaultElements) {
	RecordingBody body;
	struct Case { Shape *shape; std::vector<std::string> children; };
	const Case cases[] = {
		{ new ShapeSphere(&body, 1.0f), { "radius" } },
		{ new ShapeCapsule(&body, 1.0f, 2.0f), { "radius", "height" } },
		{ new ShapeCylinder(&body, 1.0f, 2.0f), { "radius", "height" } },
		{ new ShapeBox(&body, vec3(1.0f)), { "size" } },
	};
	for(const Case &c : cases) {
		Xml xml("shape");
		EXPECT_EQ(c.shape->saveWorld(&xml), 1);
		// The two arguments are type and id. A shape in a body with default settings writes
		// nothing more than these and its sizes; in particular it has no transform child.
		EXPECT_EQ(xml.getNumArgs(), 2) << c.shape->getTypeName();
		EXPECT_STREQ(xml.getArg("type").get(), c.shape->getTypeName());
		EXPECT_EQ(xml.getIntArg("id"), c.shape->getID());
		EXPECT_EQ(shapePersistenceChildNames(&xml), c.children) << c.shape->getTypeName();
	}
	ShapeConvex *convex = unitCube(&body);
	Xml xml("shape");
	convex->saveWorld(&xml);
	EXPECT_EQ(xml.getNumArgs(), 2);
	EXPECT_EQ(shapePersistenceChildNames(&xml), (std::vector<std::string>{ "vertex", "faces" }));
	// a free shape adds its position
	ShapeSphere free_sphere(1.0f);
	Xml free_xml("shape");
	free_sphere.saveWorld(&free_xml);
	EXPECT_EQ(shapePersistenceChildNames(&free_xml), (std::vector<std::string>{ "radius", "transform" }));
	const Xml *t = free_xml.getChild("transform");
	// The identity flag marks a placement without rotation, for which three floats are enough. p
	// starts at 1 so that the 0 below must have come from the element.
	EXPECT_TRUE(t->getBoolArg("identity"));
	float p[3] = { 1, 1, 1 };
	EXPECT_TRUE(t->getFloatArrayData(p, 3));
	EXPECT_EQ(p[0], 0.0f);
}

TEST(ShapePersistence, WrittenOnlyWhenNotDefault) {
	ShapeBox box(vec3(1.0f));
	struct Case { const char *child; std::function<void()> set; int written; };
	// The cases share one box and run in order, so values carry over: each default is tried before
	// a value that differs from it, and each check looks only at its own child. The steps of
	// 0.00001 show how tight the comparison with the default is.
	const Case cases[] = {
		{ "mass", [&] { box.setMass(1.0f); }, 0 },
		{ "mass", [&] { box.setMass(1.00001f); }, 1 },
		{ "friction", [&] { box.setFriction(0.5f); }, 0 },
		{ "friction", [&] { box.setFriction(0.50001f); }, 1 },
		{ "restitution", [&] { box.setRestitution(0.5f); }, 0 },
		{ "restitution", [&] { box.setRestitution(0.50001f); }, 1 },
		{ "intersection_mask", [&] { box.setIntersectionMask(-1); }, 0 },
		{ "intersection_mask", [&] { box.setIntersectionMask(2); }, 1 },
		{ "collision_mask", [&] { box.setCollisionMask(-1); }, 0 },
		{ "collision_mask", [&] { box.setCollisionMask(0); }, 1 },
	};
	for(const Case &c : cases) {
		c.set();
		Xml xml("shape");
		box.saveWorld(&xml);
		EXPECT_EQ(xml.isChild(c.child), c.written) << c.child;
	}
	Xml xml("shape");
	box.setEnabled(0);
	box.setName("lid");
	box.saveWorld(&xml);
	EXPECT_TRUE(xml.isArg("enabled"));
	EXPECT_FALSE(xml.getBoolArg("enabled"));
	EXPECT_STREQ(xml.getArg("name").get(), "lid");
	// This value is left over from the table above, which last set the restitution to 0.50001.
	EXPECT_FLOAT_EQ(xml.getChild("restitution")->getFloatData(), 0.50001f);
	// a loaded element without "enabled" leaves the shape enabled
	ShapeBox loaded(vec3(1.0f));
	Xml plain("shape");
	plain.addChild("size")->setFloatArrayData(vec3(2.0f).v, 3);
	EXPECT_EQ(loaded.loadWorld(&plain), 1);
	EXPECT_TRUE(loaded.isEnabled());
	EXPECT_EQ(loaded.getSize(), vec3(2.0f));
	// the setters' clamps apply on load
	plain.addChild("mass")->setFloatData(-3.0f);
	// The element holds a mass of -3 and a restitution of 4, which must arrive as 0 and 1.
	plain.addChild("restitution")->setFloatData(4.0f);
	loaded.loadWorld(&plain);
	EXPECT_EQ(loaded.getMass(), 0.0f);
	EXPECT_EQ(loaded.getRestitution(), 1.0f);
}

TEST(ShapePersistence, PlacementInTheElement) {
	ShapeCapsule capsule(0.5f, 1.0f);
	mat4 t = translate(vec3(1.0f, 2.0f, 3.0f)) * rotateX(30.0f);
	capsule.setTransform(t);
	Xml xml("shape");
	capsule.saveWorld(&xml);
	const Xml *x = xml.getChild("transform");
	ASSERT_NE(x, nullptr);
	EXPECT_FALSE(x->isArg("identity"));
	ShapeCapsule loaded;
	loaded.loadWorld(&xml);
	EXPECT_FALSE(loaded.isIdentity());
	// The comparison is exact, so the text of the element has to carry enough digits to give back
	// the same floats.
	EXPECT_EQ(loaded.getTransform(), t);
	EXPECT_FLOAT_EQ(loaded.getRadius(), 0.5f);
	EXPECT_FLOAT_EQ(loaded.getHeight(), 1.0f);
	capsule.setTransform(vec3(4.0f, 5.0f, 6.0f));
	Xml moved("shape");
	capsule.saveWorld(&moved);
	// loaded still holds the rotated placement, so this load must replace the rotation and set the
	// identity flag again, not just move the shape.
	loaded.loadWorld(&moved);
	EXPECT_TRUE(loaded.isIdentity());
	EXPECT_EQ(loaded.getTransform().getColumn3(3), vec3(4.0f, 5.0f, 6.0f));
}

TEST(ShapePersistence, RecordSizes) {
	RecordingBody body;
	ShapeSphere free_sphere(1.0f);
	free_sphere.setName("a");
	Buffer free_record;
	free_sphere.saveState(free_record);
	EXPECT_EQ(free_record.getSize(), 49);
	ShapeSphere *body_sphere = new ShapeSphere(&body, 1.0f);
	body_sphere->setName("a");
	Buffer body_record;
	body_sphere->saveState(body_record);
	// The 13 bytes fewer than for the free sphere are the placement, which a body's shape leaves
	// out of its record.
	EXPECT_EQ(body_record.getSize(), 36);
	ShapeConvex *convex = unitCube(&body);
	Buffer convex_record;
	convex->saveState(convex_record);
	// Of these, 408 are geometry: 100 for the vertices, 52 for the edges, 160 for the faces and 96
	// for the planes, matching the offsets used in BadConvexRecordsLeaveItEmpty.
	EXPECT_EQ(convex_record.getSize(), 515);
	// a body's shape is not moved by its record
	ShapeSphere *other = new ShapeSphere(&body, 1.0f);
	other->setTransform(vec3(3.0f, 0.0f, 0.0f));
	body_record.seekSet(0);
	EXPECT_EQ(other->restoreState(body_record), 1);
	EXPECT_EQ(other->getTransform().getColumn3(3), vec3(3.0f, 0.0f, 0.0f));
}

TEST(ShapePersistence, EveryKindRoundTripsBitForBit) {
	std::mt19937 rng(7);
	std::vector<std::function<Shape*()>> makers = {
		[] { return new ShapeSphere(0.75f); },
		[] { return new ShapeCapsule(0.3f, 1.7f); },
		[] { return new ShapeCylinder(0.6f, 0.9f); },
		[] { return new ShapeBox(vec3(0.5f, 1.5f, 2.5f)); },
		[] {
			// This generator is seeded anew on each call, so the plain and the rotated pass get
			// the same 40 points.
			std::mt19937 points_rng(3);
			std::uniform_real_distribution<float> u(-1.0f, 1.0f);
			vec3 points[40];
			for(vec3 &p : points) p = vec3(u(points_rng), u(points_rng), u(points_rng));
			ShapeConvex *convex = new ShapeConvex();
			convex->setVertex(points, 40, 0.0f);
			return convex;
		},
	};
	for(auto &make : makers) {
		for(int rotated = 0; rotated < 2; rotated++) {
			std::unique_ptr<Shape> shape(make());
			shape->setName("part");
			shape->setEnabled(0);
			shape->setIntersectionMask(0x1234);
			shape->setCollisionMask(-77);
			shape->setMass(2.5f);
			shape->setFriction(0.125f);
			shape->setRestitution(0.3f);
			if(rotated) shape->setTransform(physics_test::randomTransform(rng, 5.0f));
			else shape->setTransform(vec3(1.0f, -2.0f, 3.5f));
			Buffer record;
			ASSERT_EQ(shape->saveState(record), 1);
			std::unique_ptr<Shape> copy(Shape::createShape(shape->getType()));
			// The id has to be read before the restore, which takes it away from the original.
			int id = shape->getID();
			record.seekSet(0);
			ASSERT_EQ(copy->restoreState(record), 1);
			// the copy took the id; the original moved to a fresh one
			EXPECT_EQ(copy->getID(), id);
			EXPECT_NE(shape->getID(), id);
			Buffer again;
			copy->saveState(again);
			// The record holds the id too, so equal bytes also need the copy to have taken over
			// the id that was saved.
			EXPECT_EQ(bytesOf(record), bytesOf(again)) << shape->getTypeName();
			EXPECT_EQ(copy->getTransform(), shape->getTransform());
			EXPECT_EQ(copy->isIdentity(), shape->isIdentity());
			// the element round-trips too
			Xml xml("shape");
			shape->saveWorld(&xml);
			// Here the shape is made from the type name in the element, not from the type value
			// used for the record. The element carries the original's fresh id, and loaded has to
			// take that over as well for the two texts to match.
			std::unique_ptr<Shape> loaded(Shape::createShape(xml.getArg("type").get()));
			ASSERT_EQ(loaded->loadWorld(&xml), 1);
			Xml xml_again("shape");
			loaded->saveWorld(&xml_again);
			EXPECT_EQ(std::string(xml.getSubTree().get()), std::string(xml_again.getSubTree().get())) << shape->getTypeName();
		}
	}
}

TEST(ShapePersistence, ConvexStateReproducesDerivedData) {
	ShapeConvex *source = unitCube(nullptr);
	source->setTransform(translate(vec3(1.0f, 0.0f, 0.0f)) * rotateZ(20.0f));
	Buffer record;
	source->saveState(record);
	ShapeConvex copy;
	record.seekSet(0);
	ASSERT_EQ(copy.restoreState(record), 1);
	ASSERT_EQ(copy.getNumEdges(), source->getNumEdges());
	ASSERT_EQ(copy.getNumFaces(), source->getNumFaces());
	for(int i = 0; i < copy.getNumFaces(); i++) {
		// The whole struct is compared byte for byte, so index slots the face does not use and any
		// padding must match as well.
		EXPECT_EQ(std::memcmp(&copy.getFace(i), &source->getFace(i), sizeof(ShapeConvex::Face)), 0);
		EXPECT_EQ(copy.getWorldPlane(i), source->getWorldPlane(i));
	}
	for(int i = 0; i < copy.getNumVertex(); i++) EXPECT_EQ(copy.getWorldVertex(i), source->getWorldVertex(i));
	EXPECT_EQ(copy.getInertia(), source->getInertia());
	EXPECT_EQ(copy.getVolume(), source->getVolume());
	delete source;
}

TEST(ShapePersistence, IdsAndPointers) {
	ShapeBox holder(vec3(1.0f));
	int held = holder.getID();
	// a record asking for a held id moves the holder
	Buffer record;
	{
		ShapeSphere source(2.0f);
		source.saveState(record);
		// Taking the id of a live shape pushes that shape to another one. When source is destroyed
		// at the end of the block, the holder's entry has to survive, because the restore below
		// expects to find the id held.
		holder.set_id(source.getID());
		EXPECT_EQ(Shape::getShape(holder.getID()), &holder);
		held = holder.getID();
	}
	ShapeSphere restored(1.0f);
	record.seekSet(0);
	restored.restoreState(record);
	EXPECT_EQ(restored.getID(), held);
	EXPECT_NE(holder.getID(), held);
	EXPECT_EQ(Shape::getShape(holder.getID()), &holder);
	EXPECT_FLOAT_EQ(restored.getRadius(), 2.0f);
	// pointers
	Buffer pointers;
	ShapeSphere *gone = new ShapeSphere(1.0f);
	Shape::savePointer(pointers, nullptr);
	EXPECT_EQ(pointers.getSize(), 1);
	// A live shape takes five bytes, one marker and a four-byte id, which brings the size from 1
	// to 6. Null is the marker alone.
	Shape::savePointer(pointers, &holder);
	EXPECT_EQ(pointers.getSize(), 6);
	delete gone;
	// A deleted shape is written like null, in one byte, and so reads back as null without a log
	// message.
	Shape::savePointer(pointers, gone);
	EXPECT_EQ(pointers.getSize(), 7);
	pointers.seekSet(0);
	std::string log = logOf([&] {
		EXPECT_EQ(Shape::restorePointer(pointers), nullptr);
		EXPECT_EQ(Shape::restorePointer(pointers), &holder);
		EXPECT_EQ(Shape::restorePointer(pointers), nullptr);
	});
	EXPECT_EQ(log, "");
	// an id nobody holds logs and gives null
	Buffer stale;
	stale.writeUChar(1);
	// The bytes imitate savePointer: the marker 1, then the id 0x3ffffff0, which the log prints in
	// decimal as 1073741808.
	stale.writeInt(0x3ffffff0);
	stale.seekSet(0);
	log = logOf([&] { EXPECT_EQ(Shape::restorePointer(stale), nullptr); });
	EXPECT_NE(log.find("Shape::getShape(): can't find 1073741808 shape id\n"), std::string::npos) << log;
}

TEST(ShapePersistence, NameCutShort) {
	ShapeSphere source(1.0f);
	source.setName("a long enough name");
	Buffer record;
	source.saveState(record);
	std::string bytes = bytesOf(record);
	// radius, id, enabled, the name's length and part of it
	Buffer cut;
	// These 18 bytes keep the full length of the name but only its first 5 characters, so reading
	// the string runs off the end.
	cut.write(bytes.data(), 1, 4 + 4 + 1 + 4 + 5);
	cut.seekSet(0);
	ShapeSphere target(1.0f);
	std::string message;
	try {
		target.restoreState(cut);
	} catch(const char *error) {
		// If nothing is thrown, the message stays empty and the comparison below fails.
		message = error;
	}
	EXPECT_EQ(message, "Stream::readString(): can't read binary string\n");
}

TEST(ShapePersistence, BadConvexRecordsLeaveItEmpty) {
	ShapeConvex *source = unitCube(nullptr);
	Buffer record;
	source->saveState(record);
	std::string good = bytesOf(record);
	delete source;
	// offsets into the unit cube's record
	const int edges_at = 4 + 96;
	// A four-byte count and 8 vertices of 12 bytes put the edges at 100; another count and 12
	// edges of 4 bytes put the faces at 152. Each face takes 26 bytes, starting with a one-byte
	// vertex count, four two-byte indices and a one-byte edge count. A change to the record layout
	// has to be carried over here.
	const int faces_at = edges_at + 4 + 48;
	struct Case { const char *what; std::function<void(std::string&)> spoil; const char *message; };
	auto put_int = [](std::string &s, int at, int v) { std::memcpy(&s[at], &v, 4); };
	// Indices are stored in two bytes, low byte first, so the index cases set both. The cuts end
	// 46 bytes into the vertices, 20 bytes into the planes and 8 bytes into the mass properties.
	const Case cases[] = {
		{ "vertex count -1", [&](std::string &s) { put_int(s, 0, -1); }, "ShapeConvex::restoreState(): bad number of vertices -1\n" },
		{ "vertex count 10^9", [&](std::string &s) { put_int(s, 0, 1000000000); }, "ShapeConvex::restoreState(): bad number of vertices 1000000000\n" },
		{ "face vertex count 255", [&](std::string &s) { s[faces_at + 4] = (char)255; }, "ShapeConvex::restoreState(): face 0 has 255 vertices, at most 16\n" },
		{ "face edge count 255", [&](std::string &s) { s[faces_at + 4 + 1 + 8] = (char)255; }, "ShapeConvex::restoreState(): face 0 has 255 edges, at most 32\n" },
		{ "face index 99", [&](std::string &s) { s[faces_at + 4 + 1] = 99; s[faces_at + 4 + 2] = 0; }, "ShapeConvex::restoreState(): face 0 vertex index 99 is out of 8 vertices\n" },
		{ "edge index 40", [&](std::string &s) { s[faces_at + 4 + 1 + 8 + 1] = 40; s[faces_at + 4 + 1 + 8 + 2] = 0; }, "ShapeConvex::restoreState(): face 0 edge index 40 is out of 12 edges\n" },
		{ "edge vertex 8", [&](std::string &s) { s[edges_at + 4] = 8; s[edges_at + 5] = 0; }, "ShapeConvex::restoreState(): edge 0 vertex index is out of 8 vertices\n" },
		{ "edge count -5", [&](std::string &s) { put_int(s, edges_at, -5); }, "ShapeConvex::restoreState(): bad number of edges -5\n" },
		{ "face count 70000", [&](std::string &s) { put_int(s, faces_at, 70000); }, "ShapeConvex::restoreState(): bad number of faces 70000\n" },
		{ "cut in the vertices", [&](std::string &s) { s.resize(50); }, "ShapeConvex::restoreState(): can't read 8 vertices\n" },
		{ "cut in the planes", [&](std::string &s) { s.resize(faces_at + 4 + 6 * 26 + 20); }, "ShapeConvex::restoreState(): can't read 6 planes\n" },
		{ "cut in the mass", [&](std::string &s) { s.resize(faces_at + 4 + 6 * 26 + 96 + 8); }, "ShapeConvex::restoreState(): can't read mass properties\n" },
	};
	for(const Case &c : cases) {
		std::string bytes = good;
		c.spoil(bytes);
		Buffer bad;
		bad.write(bytes.data(), 1, (unsigned int)bytes.size());
		bad.seekSet(0);
		// The target starts as a full cube, so the zero counts below show that a failed restore
		// empties it instead of leaving the old or a half-read shape.
		ShapeConvex *target = unitCube(nullptr);
		int ret = -1;
		std::string log = logOf([&] { ret = target->restoreState(bad); });
		EXPECT_EQ(ret, 0) << c.what;
		EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
		EXPECT_EQ(target->getNumVertex(), 0) << c.what;
		EXPECT_EQ(target->getNumFaces(), 0) << c.what;
		EXPECT_EQ(target->getVolume(), 0.0f) << c.what;
		delete target;
	}
}
