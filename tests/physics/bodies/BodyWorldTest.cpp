// Body world elements: shapes read by type with their local transforms, bad
// shape children skipped with their messages, and a save that reads back to
// the same shapes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/LogCapture.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"

using test_common::logOf;

namespace {

// Builds a body's XML element in memory, loads it with loadWorld(), saves the result and loads
// that into a second body, comparing shapes, transforms and names at both ends. The log text is
// part of the contract: skipped children must leave their messages, and the second load must leave
// none. Further tests cover the messages for unknown body types and how ids are handed out. Ids
// come from a counter shared by all bodies, so the id test moves it and resets it at the end.
int bodyWorldCountChildren(const Xml *xml, const char *name) {
	int n = 0;
	for(int i = 0; i < xml->getNumChilds(); i++) n += (xml->getChild(i)->getName() == name);
	return n;
}

}

TEST(BodyWorld, ShapesAndBadShapeChildren) {
	Xml xml("body");
	xml.setArg("type", "BodyRigid");
	// The two bad children sit between the two good ones, so the sphere is the fourth child yet
	// must become shape 1: skipped children may not leave holes in the shape indices.
	Xml *box = xml.addChild("shape");
	box->setArg("type", "ShapeBox");
	box->addChild("size")->setData("1 2 3");
	// The sixteen numbers run column by column, so the last four, 4 5 6 1, are the translation
	// expected of shape 0 below.
	box->setArg("transform", "1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1");
	xml.addChild("shape")->addChild("radius")->setData("1");
	xml.addChild("shape")->setArg("type", "ShapeFoo");
	Xml *sphere = xml.addChild("shape");
	sphere->setArg("type", "ShapeSphere");
	sphere->setArg("name", "ball");
	std::unique_ptr<Body> body(Body::createBody("BodyRigid"));
	ASSERT_TRUE(body);
	std::string log = logOf([&] { EXPECT_EQ(body->loadWorld(&xml), 1); });
	EXPECT_NE(log.find("Body::loadWorld(): can't find shape type\n"), std::string::npos);
	EXPECT_NE(log.find("Body::loadWorld(): unknown shape type \"ShapeFoo\"\n"), std::string::npos);
	// the two good shapes in element order, the box with its local transform
	ASSERT_EQ(body->getNumShapes(), 2);
	EXPECT_EQ(body->getShape(0)->getType(), Shape::SHAPE_BOX);
	EXPECT_EQ(body->getShape(1)->getType(), Shape::SHAPE_SPHERE);
	EXPECT_EQ(body->getShape(0)->getBody(), body.get());
	EXPECT_EQ(body->getShapeTransform(0), translate(vec3(4.0f, 5.0f, 6.0f)));
	EXPECT_EQ(body->getShapeTransform(1), mat4_identity);
	EXPECT_EQ(body->findShape("ball"), 1);
	EXPECT_EQ(static_cast<ShapeBox*>(body->getShape(0))->getSize(), vec3(1.0f, 2.0f, 3.0f));
	// saved: one shape child each, the transform only on the moved one
	Xml saved("body");
	EXPECT_EQ(body->saveWorld(&saved), 1);
	// An ASSERT, because the backward search below needs a shape child to find; otherwise second
	// would stay -1 and be used as an index.
	ASSERT_EQ(bodyWorldCountChildren(&saved, "shape"), 2);
	const Xml *first = saved.getChild("shape");
	EXPECT_TRUE(first->isArg("transform"));
	EXPECT_EQ(first->getArg("type"), "ShapeBox");
	int second = -1;
	for(int i = saved.getNumChilds() - 1; i >= 0; i--) {
		if(saved.getChild(i)->getName() == "shape") { second = i; break; }
	}
	EXPECT_FALSE(saved.getChild(second)->isArg("transform"));
	// and read back into a fresh body, silently
	std::unique_ptr<Body> copy(Body::createBody("BodyRigid"));
	log = logOf([&] { EXPECT_EQ(copy->loadWorld(&saved), 1); });
	EXPECT_EQ(log, "");
	ASSERT_EQ(copy->getNumShapes(), 2);
	EXPECT_EQ(copy->getShapeTransform(0), translate(vec3(4.0f, 5.0f, 6.0f)));
	EXPECT_EQ(static_cast<ShapeBox*>(copy->getShape(0))->getSize(), vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(copy->findShape("ball"), 1);
}

TEST(BodyWorld, CreateMessages) {
	// A row with a name goes through the name overload and its type is ignored; a row with nullptr
	// goes through the type overload. Names must match exactly, case included.
	struct Case { int type; const char *name; const char *message; } cases[] = {
		{ 6, nullptr, "Body::createBody(): unknown body type 6\n" },
		{ -1, nullptr, "Body::createBody(): unknown body type -1\n" },
		{ 0, "Body", "Body::createBody(): unknown body type name \"Body\"\n" },
		{ 0, "bodyrigid", "Body::createBody(): unknown body type name \"bodyrigid\"\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.message);
		// Starts as a non-null dummy that is never dereferenced, so the nullptr seen afterwards
		// can only have come from createBody().
		Body *body = reinterpret_cast<Body*>(1);
		std::string log = logOf([&] { body = c.name ? Body::createBody(c.name) : Body::createBody(c.type); });
		EXPECT_EQ(body, nullptr);
		EXPECT_NE(log.find(c.message), std::string::npos);
	}
	std::unique_ptr<Body> dummy(Body::createBody("BodyDummy"));
	ASSERT_TRUE(dummy);
	EXPECT_EQ(dummy->getType(), Body::BODY_DUMMY);
}

TEST(BodyWorld, IdsWrapSkippingLiveOnes) {
	// The bodies holding 0 and 1 must outlive the wrap below, since only live ids are skipped.
	std::unique_ptr<Body> low(Body::createBody(Body::BODY_DUMMY));
	low->set_id(1);
	std::unique_ptr<Body> zero(Body::createBody(Body::BODY_DUMMY));
	zero->set_id(0);
	// the counter at the last id: it hands that out, then wraps past the live 0 and 1
	Body::setLastID(Body::MAX_ID - 1);
	std::unique_ptr<Body> last(Body::createBody(Body::BODY_DUMMY));
	std::unique_ptr<Body> wrapped(Body::createBody(Body::BODY_DUMMY));
	EXPECT_EQ(last->getID(), (1 << 30) - 1);
	EXPECT_EQ(wrapped->getID(), 2);
	EXPECT_EQ(Body::getBody(2), wrapped.get());
	std::string log = logOf([&] { EXPECT_EQ(Body::getBody(12345), nullptr); });
	EXPECT_NE(log.find("Body::getBody(): can't find 12345 body id\n"), std::string::npos);
	Body::clearID();
	EXPECT_EQ(Body::getLastID(), 0);
}
