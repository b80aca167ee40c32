// Body state records: shapes with their local transforms read back, and
// records whose shape counts or shapes are bad fail cleanly, leave the body
// as it was and keep no shape alive.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/LogCapture.h"
#include "base/Buffer.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"

using test_common::logOf;

namespace {

// the base fields of a record up to its shape count
void writeHead(Buffer &buffer, int num_shapes) {
	buffer.writeInt(5);
	buffer.writeUChar(1);
	buffer.writeUChar(0);
	buffer.writeString("head");
	buffer.writeInt(-1);
	buffer.writeFloatArray(mat4_identity.mat, 16);
	buffer.writeInt(num_shapes);
}

}

TEST(BodyState, ShapesRoundTrip) {
	std::unique_ptr<Body> body(Body::createBody(Body::BODY_RIGID));
	body->setName("crate");
	body->setTransform(translate(vec3(0.0f, 0.0f, 2.0f)));
	ShapeBox *box = new ShapeBox(vec3(1.0f, 2.0f, 3.0f));
	body->addShape(box, translate(vec3(1.0f, 0.0f, 0.0f)));
	ShapeSphere *sphere = new ShapeSphere(0.5f);
	sphere->setName("ball");
	body->addShape(sphere);
	Buffer buffer;
	ASSERT_EQ(body->saveState(buffer), 1);
	int id = body->getID();
	buffer.seekSet(0);
	std::unique_ptr<Body> copy(Body::createBody(Body::BODY_RIGID));
	int shapes_before = Shape::getNumInstances();
	EXPECT_EQ(copy->restoreState(buffer), 1);
	EXPECT_EQ(Shape::getNumInstances(), shapes_before + 2);
	// the stored id wins; the saved body moves to a free one
	EXPECT_EQ(copy->getID(), id);
	EXPECT_NE(body->getID(), id);
	EXPECT_STREQ(copy->getName(), "crate");
	ASSERT_EQ(copy->getNumShapes(), 2);
	EXPECT_EQ(copy->getShape(0)->getType(), Shape::SHAPE_BOX);
	EXPECT_EQ(static_cast<ShapeBox*>(copy->getShape(0))->getSize(), vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(copy->getShapeTransform(0), translate(vec3(1.0f, 0.0f, 0.0f)));
	EXPECT_EQ(copy->getShapeTransform(1), mat4_identity);
	EXPECT_EQ(copy->findShape("ball"), 1);
	// placed from the restored body transform
	EXPECT_EQ(copy->getShape(0)->getTransform(), translate(vec3(1.0f, 0.0f, 2.0f)));
	EXPECT_EQ(copy->getShape(1)->getBody(), copy.get());
}

TEST(BodyState, BadShapeCountsAndShapes) {
	// one good sphere record to follow a head
	Buffer sphere_record;
	{
		ShapeSphere sphere(1.0f);
		sphere_record.writeInt(Shape::SHAPE_SPHERE);
		sphere.saveState(sphere_record);
		sphere_record.writeUChar(0);
	}
	struct Case {
		const char *what;
		int num_shapes;
		int good_shapes;
		int after;			// -1: nothing, else one int written after the good shapes
		const char *message;
	} cases[] = {
		{ "negative count", -1, 0, -1, "Body::restoreState(): bad number of shapes\n" },
		{ "count past the data", 2147483647, 0, -1, "Body::restoreState(): can't read body\n" },
		{ "count past the data after a good shape", 2147483647, 1, -1, "Body::restoreState(): can't read body\n" },
		{ "unknown type", 2, 1, 99, "Body::restoreState(): unknown shape type 99\n" },
		{ "negative type", 1, 0, -7, "Body::restoreState(): unknown shape type -7\n" },
		{ "truncated shape", 2, 1, Shape::SHAPE_BOX, "" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Buffer buffer;
		writeHead(buffer, c.num_shapes);
		for(int i = 0; i < c.good_shapes; i++) {
			sphere_record.seekSet(0);
			int ch;
			while((ch = sphere_record.getc()) != -1) buffer.writeUChar((unsigned char)ch);
		}
		if(c.after != -1 || c.num_shapes == 1) buffer.writeInt(c.after);
		buffer.seekSet(0);
		std::unique_ptr<Body> body(Body::createBody(Body::BODY_DUMMY));
		body->setName("kept");
		int id = body->getID();
		int shapes_before = Shape::getNumInstances();
		int result = 1;
		std::string log = logOf([&] { result = body->restoreState(buffer); });
		EXPECT_EQ(result, 0);
		EXPECT_NE(log.find(c.message), std::string::npos) << log;
		EXPECT_NE(log, "");
		// nothing applied, nothing left alive
		EXPECT_EQ(body->getNumShapes(), 0);
		EXPECT_STREQ(body->getName(), "kept");
		EXPECT_EQ(body->getID(), id);
		EXPECT_EQ(Shape::getNumInstances(), shapes_before);
	}
}
