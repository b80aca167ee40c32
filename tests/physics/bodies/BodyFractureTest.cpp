// The fracture body on a unit cube of a dynamic mesh: defaults and clamps,
// the hull of the inner body, breaking and repairing, refusals, records.

#include <gtest/gtest.h>

#include <string>

#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyFracture.h"

using namespace objects_test;
using test_common::logOf;

namespace {

// Gives the tests a centred cube with sides of 1, so its volume is 1 and the mass of a body built
// on it equals the density. The caller owns the returned object. A BodyFracture made from it is
// attached to it, and the tests then delete only the object, not the body.
class BodyFractureTest : public ObjectMeshFixture {
	protected:
		// six quads around the origin, in two surfaces of three faces
		static ObjectMeshDynamic *cube() {
			ObjectMeshDynamic *object = new ObjectMeshDynamic();
			for(int axis = 0; axis < 3; axis++) {
				for(int side = 0; side < 2; side++) {
					object->addQuads(1);
					float s = side ? 0.5f : -0.5f;
					const float u[4] = { -0.5f, 0.5f, 0.5f, -0.5f };
					const float v[4] = { -0.5f, -0.5f, 0.5f, 0.5f };
					for(int i = 0; i < 4; i++) {
						vec3 p;
						p[axis] = s;
						// Swapping u and v between the two sides reverses the corner order, so
						// both faces wind the same way seen from outside. For axis 0, side 1 walks
						// (y,z) from (-0.5,-0.5) to (0.5,-0.5), while side 0 goes to (-0.5,0.5)
						// first.
						p[(axis + 1) % 3] = side ? u[i] : v[i];
						p[(axis + 2) % 3] = side ? v[i] : u[i];
						object->addVertex(p);
						vec3 n(0.0f,0.0f,0.0f);
						n[axis] = side ? 1.0f : -1.0f;
						object->addNormal(n);
						object->addTexCoord(vec4(0,0,0,0));
					}
				}
				// At this point only the two x faces exist; the four y and z faces follow before
				// "b" is added.
				if(axis == 0) object->addSurface("a");
			}
			object->addSurface("b");
			object->updateSurfaces();
			object->updateBounds();
			return object;
		}
};

} // namespace

TEST_F(BodyFractureTest,DefaultsClampsAndTheInnerHull) {
	ObjectMeshDynamic *object = cube();
	ASSERT_EQ(object->getNumSurfaces(),2);
	BodyFracture *body = new BodyFracture(object);
	EXPECT_EQ(body->getType(),Body::BODY_FRACTURE);
	EXPECT_EQ(body->getError(),0.01f);
	EXPECT_EQ(body->getThreshold(),1.0f);
	EXPECT_EQ(body->isBroken(),0);
	EXPECT_EQ(body->getNumChilds(),0);
	EXPECT_EQ(body->getBodyRigid()->getParent(),body);
	// The hull encloses the cube, 1 x 1 x 1, within a small tolerance for its computed volume.
	EXPECT_NEAR(body->getShapeConvex()->getVolume(),1.0f,1e-3f);
	// Negative values are clamped to 0 rather than refused, for the error as for the threshold.
	body->setError(-1.0f);
	EXPECT_EQ(body->getError(),0.0f);
	body->setThreshold(-5.0f);
	EXPECT_EQ(body->getThreshold(),0.0f);
	body->setDensity(2.0f);
	EXPECT_NEAR(body->getDensity(),2.0f,1e-3f);
	// Mass is density times hull volume: 2 x 1 = 2.
	EXPECT_NEAR(body->getMass(),2.0f,1e-3f);
	// The factory makes a body with no object, so this one has to be deleted by hand.
	Body *made = Body::createBody("BodyFracture");
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(made->getType(),Body::BODY_FRACTURE);
	delete made;
	delete object;
}

TEST_F(BodyFractureTest,BrokenHidesTheObjectAndStopsTheInnerBody) {
	ObjectMeshDynamic *object = cube();
	BodyFracture *body = new BodyFracture(object);
	body->setBroken(1);
	for(int i = 0; i < object->getNumSurfaces(); i++) EXPECT_EQ(object->isEnabled(i),0) << i;
	EXPECT_EQ(body->getDummy()->isEnabled(),0);
	// a clone of a broken body is broken, its object hidden
	ObjectMeshDynamic *other = cube();
	Body *copy = body->clone(other);
	// Once attached, the clone goes with its new object, which is why only the two objects are
	// deleted at the end.
	other->setBody(copy,0);
	EXPECT_EQ(static_cast<BodyFracture*>(copy)->isBroken(),1);
	// The clone must have an inner rigid body of its own; sharing one would tie the two fractures
	// together.
	EXPECT_NE(static_cast<BodyFracture*>(copy)->getBodyRigid(),body->getBodyRigid());
	body->setBroken(0);
	for(int i = 0; i < object->getNumSurfaces(); i++) EXPECT_EQ(object->isEnabled(i),1) << i;
	EXPECT_EQ(body->getDummy()->isEnabled(),1);
	delete other;
	delete object;
}

TEST_F(BodyFractureTest,OtherObjectsAreRefused) {
	ObjectDummy dummy;
	BodyFracture *body = new BodyFracture();
	// A refusal has to leave both sides unlinked, so the body still belongs to the test and is
	// deleted below.
	std::string log = logOf([&] { body->setObject(&dummy,1); });
	EXPECT_NE(log.find("BodyFracture::update_object(): can't set BodyFracture to ObjectDummy"),std::string::npos) << log;
	EXPECT_EQ(body->getObject(),nullptr);
	EXPECT_EQ(dummy.getBody(),nullptr);
	delete body;
}

TEST_F(BodyFractureTest,RecordsKeepTheInnerBody) {
	ObjectMeshDynamic *object = cube();
	BodyFracture *body = new BodyFracture(object);
	body->setDensity(3.0f);
	Xml xml("body");
	ASSERT_EQ(body->saveWorld(&xml),1);
	EXPECT_TRUE(xml.isChild("error"));
	EXPECT_TRUE(xml.isChild("threshold"));
	// The material is written only once a name has been set, so a body without one leaves no such
	// element.
	EXPECT_FALSE(xml.isChild("material"));
	body->setMaterial("crack");
	Xml named("body");
	ASSERT_EQ(body->saveWorld(&named),1);
	EXPECT_TRUE(named.isChild("material"));
	
	// There is no mesh here to build a hull from, so the volume and the mass of 3 can only come
	// from the record.
	BodyFracture *loaded = new BodyFracture();
	ASSERT_EQ(loaded->loadWorld(&named),1);
	EXPECT_STREQ(loaded->getMaterialName(),"crack");
	EXPECT_NEAR(loaded->getShapeConvex()->getVolume(),1.0f,1e-3f);
	EXPECT_NEAR(loaded->getMass(),3.0f,1e-3f);
	EXPECT_EQ(loaded->getBodyRigid()->getParent(),loaded);
	delete loaded;
	
	engine.editor->clearBuffers();
	Buffer state;
	ASSERT_EQ(body->saveState(state),1);
	// Writing leaves the position at the end, so the buffer is rewound before it is read.
	state.seekSet(0);
	BodyFracture *restored = new BodyFracture();
	ASSERT_EQ(restored->restoreState(state),1);
	EXPECT_NEAR(restored->getMass(),3.0f,1e-3f);
	EXPECT_STREQ(restored->getMaterialName(),"crack");
	delete restored;
	// Cuts the record early, a little later and halfway. Each cut has to make the restore return 0
	// and still leave a body that can be deleted.
	for(int size : { 2, 12, (int)state.getSize() / 2 }) {
		Buffer cut;
		cut.write(state.getData(),1,size);
		cut.seekSet(0);
		BodyFracture *partial = new BodyFracture();
		std::string log = test_common::logOf([&] { EXPECT_EQ(partial->restoreState(cut),0) << size; });
		// The class name is left out of the searched text, so a message from any class that was
		// reading when the data ran out will match.
		EXPECT_NE(log.find("::restoreState(): can't"),std::string::npos) << size << "\n" << log;
		delete partial;
	}
	delete object;
}

TEST_F(BodyFractureTest,BadElementsAreRefusedWithTheirMessages) {
	struct Case {
		const char *inner;
		const char *message;
	};
	// The cases go one step deeper each time: type missing, unknown, of the wrong kind, then right
	// but with bad contents. The first five do this for an inner body, the last four for an inner
	// node.
	const Case cases[] = {
		{ "<body/>", "BodyFracture::loadWorld(): can't find body type" },
		{ "<body type=\"BodyFoo\"/>", "BodyFracture::loadWorld(): unknown body type \"BodyFoo\"" },
		{ "<body type=\"BodyDummy\"/>", "BodyFracture::loadWorld(): bad body type \"BodyDummy\"" },
		{ "<body type=\"BodyRigid\"/>", "BodyFracture::loadWorld(): bad number of shapes" },
		{ "<body type=\"BodyRigid\"><shape type=\"ShapeSphere\"><radius>1</radius></shape></body>", "BodyFracture::loadWorld(): bad shape type" },
		{ "<node/>", "BodyFracture::loadWorld(): can't find node type" },
		{ "<node type=\"NodeFoo\"/>", "BodyFracture::loadWorld(): unknown node type \"NodeFoo\"" },
		{ "<node type=\"ObjectDummy\"/>", "BodyFracture::loadWorld(): bad node type \"ObjectDummy\"" },
		{ "<node type=\"ObjectMeshDynamic\"/>", "BodyFracture::loadWorld(): bad node body" },
	};
	for(const Case &c : cases) {
		// The error element comes before the bad one, so the 0.5 checked below shows that values
		// read ahead of the failure are kept.
		std::string text = std::string("<body type=\"BodyFracture\"><error>0.5</error>") + c.inner + "</body>";
		Xml xml;
		xml.parse(text.c_str());
		BodyFracture body;
		std::string log = logOf([&] { EXPECT_EQ(body.loadWorld(&xml),0) << c.inner; });
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		// what was read before stays
		EXPECT_EQ(body.getError(),0.5f);
		EXPECT_NE(body.getBodyRigid(),nullptr);
	}
}
