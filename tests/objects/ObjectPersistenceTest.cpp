// Object persistence: the world element with its surface elements matched
// by position or by name, the saved state and the hierarchy pass, copies,
// and the dummy object.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "game/Property.h"
#include "math/Transform.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectDummy.h"
#include "render/materials/Material.h"

using namespace objects_test;
using test_common::logOf;

namespace {

class ObjectPersistenceTest : public ObjectLibraries {
	protected:
		void SetUp() override {
			ObjectLibraries::SetUp();
			Node::clearID();
		}
		void TearDown() override {
			EXPECT_EQ(Node::getNumInstances(),0) << "a test left nodes alive";
			ObjectLibraries::TearDown();
		}
		// an element from text
		std::unique_ptr<Xml> element(const std::string &text) {
			std::unique_ptr<Xml> xml(new Xml());
			xml->parse(text.c_str());
			EXPECT_STREQ(xml->getName().get(),"node") << text;
			return xml;
		}
};

// every setting of a surface, for comparing two objects
std::vector<float> objectPersistenceSettingsOf(const Object &o,int i) {
	return {
		(float)o.isEnabled(i), (float)o.isHidden(i), (float)o.getParent(i), (float)o.getSurfaceFlags(i),
		(float)o.getLightMask(i), (float)o.getDecalMask(i), (float)o.getIntersectionMask(i),
		(float)o.getCollisionMask(i), (float)o.getReflectionMask(i),
		(float)o.getLodMinParent(i), (float)o.getLodMaxParent(i), o.getLodMinDistance(i), o.getLodMaxDistance(i),
		(float)o.isMaterialInherited(i), (float)o.isPropertyInherited(i),
	};
}

const std::vector<float> defaults = { 1, 0, -1, 127, -1, -1, -1, -1, -1, 1, 1, -1e8f, 1e8f, 0, 0 };

// surface 0 of a three-surface object with everything changed
void changeEverything(Object &o) {
	o.setEnabled(0,0);
	o.setHidden(1,0);
	o.setParent(2,0);
	o.setDecal(0,0);
	o.setCastShadow(0,0);
	o.setReceiveWorldShadow(0,0);
	o.setCollision(0,0);
	o.setLightMask(5,0);
	o.setDecalMask(6,0);
	o.setIntersectionMask(7,0);
	o.setCollisionMask(8,0);
	o.setReflectionMask(9,0);
	o.setLodMinParent(0,0);
	o.setLodMaxParent(3,0);
	o.setLodMinDistance(2.5f,0);
	o.setLodMaxDistance(100.0f,0);
	o.setMaterial("stone",0);
	o.getMaterialInherit(0)->setOrder(7);
	o.setProperty("crate",0);
	Property *p = o.getPropertyInherit(0);
	p->setParameterString(p->findParameter("p"),"oak");
	o.setMaterial("moss",1);
	o.setProperty("crate",2);
}

void expectChanged(Object &o) {
	std::vector<float> expected = { 0, 1, 2, 127 - 1 - 2 - 16 - 64, 5, 6, 7, 8, 9, 0, 3, 2.5f, 100.0f, 1, 1 };
	EXPECT_EQ(objectPersistenceSettingsOf(o,0),expected);
	ASSERT_NE(o.getMaterial(0),nullptr);
	EXPECT_EQ(o.getMaterial(0)->getOrder(),7);
	EXPECT_STREQ(o.getMaterialName(0),"stone");
	ASSERT_NE(o.getProperty(0),nullptr);
	Property *p = o.getProperty(0);
	EXPECT_STREQ(p->getParameterString(p->findParameter("p")),"oak");
	EXPECT_STREQ(o.getMaterialName(1),"moss");
	EXPECT_EQ(o.isMaterialInherited(1),0);
	EXPECT_STREQ(o.getPropertyName(2),"crate");
	std::vector<float> d = defaults;
	EXPECT_EQ(objectPersistenceSettingsOf(o,2)[0],1.0f);
}

/******************************************************************************\
*
* World element
*
\******************************************************************************/

TEST_F(ObjectPersistenceTest,DefaultsWriteOnlyTheName) {
	BoxesObject object(row({ "a", "b" }));
	object.setMaterial("stone",1);
	ASSERT_NE(object.getMaterialInherit(1),nullptr);
	Xml xml("node");
	ASSERT_EQ(object.saveWorld(&xml),1);
	const Xml *a = xml.getChild("surface");
	ASSERT_NE(a,nullptr);
	EXPECT_EQ(a->getNumArgs(),1);
	EXPECT_STREQ(a->getArg("name").get(),"a");
	const Xml *b = xml.getChild(1);
	EXPECT_STREQ(b->getArg("material").get(),"stone");
	EXPECT_EQ(b->getNumArgs(),2);
	EXPECT_EQ(b->getNumChilds(),0) << "an inherited copy without overrides writes no child";
	EXPECT_EQ(xml.isChild("body"),0);
}

TEST_F(ObjectPersistenceTest,WorldRoundTripKeepsEverySetting) {
	BoxesObject object(row({ "a", "b", "c" }));
	changeEverything(object);
	object.setBody(Body::createBody("BodyRigid"),1);
	Xml xml("node");
	ASSERT_EQ(object.saveWorld(&xml),1);
	const Xml *a = xml.getChild(0);
	EXPECT_EQ(a->getFloatArg("lod_max_distance"),100.0f);
	EXPECT_EQ(xml.getChild(1)->isArg("lod_max_distance"),0) << "written for the changed surface only";
	
	BoxesObject loaded(row({ "a", "b", "c" }));
	std::string log = logOf([&] { EXPECT_EQ(loaded.loadWorld(&xml),1); });
	EXPECT_EQ(log,"");
	expectChanged(loaded);
	ASSERT_NE(loaded.getBody(),nullptr);
	EXPECT_EQ(loaded.getBody()->getType(),Body::BODY_RIGID);
	EXPECT_EQ(loaded.getBody()->getObject(),&loaded);
	EXPECT_NE(loaded.getMaterial(0),object.getMaterial(0)) << "each object owns its copy";
	
	// the object-level limit follows the LOD settings
	BoxesObject far(row({ "a" }));
	far.setLodMaxDistance(100.0f,0);
	Xml x2("node");
	far.saveWorld(&x2);
	BoxesObject far_loaded(row({ "a" }));
	ASSERT_EQ(far_loaded.loadWorld(&x2),1);
	EXPECT_EQ(far_loaded.getMaxDistance(),100.0f);
}

TEST_F(ObjectPersistenceTest,SwappedElementsMatchByName) {
	BoxesObject object(row({ "a", "b" }));
	object.setLightMask(3,0);
	object.setCastShadow(0,1);
	object.setParent(0,1);
	Xml xml("node");
	object.saveWorld(&xml);
	// the same elements in the other order
	Xml swapped("node");
	swapped.addChild(new Xml(*xml.getChild(1)));
	swapped.addChild(new Xml(*xml.getChild(0)));
	swapped.getChild(0)->setIntArg("parent",1);
	BoxesObject loaded(row({ "a", "b" }));
	std::string log = logOf([&] { ASSERT_EQ(loaded.loadWorld(&swapped),1); });
	EXPECT_NE(log.find("Object::loadWorld(): different surface names \"b\" \"a\""),std::string::npos) << log;
	EXPECT_EQ(log.find("different surface names"),log.rfind("different surface names")) << "one warning";
	for(int i = 0; i < 2; i++) EXPECT_EQ(objectPersistenceSettingsOf(loaded,i),objectPersistenceSettingsOf(object,i)) << i;
}

TEST_F(ObjectPersistenceTest,PatternElementSetsEverySetting) {
	BoxesObject object(row({ "a", "b", "c" }));
	changeEverything(object);
	std::unique_ptr<Xml> xml = element("<node><surface name=\"*\" cast_shadow=\"0\"/></node>");
	std::string log = logOf([&] { ASSERT_EQ(object.loadWorld(xml.get()),1); });
	EXPECT_NE(log.find("different surface names \"*\" \"a\""),std::string::npos) << log;
	for(int i = 0; i < 3; i++) {
		std::vector<float> expected = defaults;
		expected[3] = 127 - 2;
		EXPECT_EQ(objectPersistenceSettingsOf(object,i),expected) << i;
		EXPECT_EQ(object.getMaterial(i),nullptr);
	}
}

TEST_F(ObjectPersistenceTest,SurfaceElementMessages) {
	struct Case {
		const char *text;
		int ret;
		const char *message;
		std::vector<int> parents;
	};
	const Case cases[] = {
		{ "<node><surface light_mask=\"3\"/></node>", 1, "Object::loadWorld(): can't find surface name\n", { -1, -1 } },
		{ "<node><surface name=\"a\"/></node>", 1, "Object::loadWorld(): different number of surfaces\n", { -1, -1 } },
		{ "<node><surface name=\"a\"/><surface name=\"b\"/><surface name=\"c\"/></node>", 1, "Object::loadWorld(): different number of surfaces\n", { -1, -1 } },
		{ "<node><surface name=\"z*\"/></node>", 1, "Object::loadWorld(): can't find \"z*\" surface\n", { -1, -1 } },
		// by position a parent is a surface index; outside the list it is none
		{ "<node><surface name=\"a\" parent=\"1\"/><surface name=\"b\" parent=\"7\"/></node>", 1, "bad parent surface 7", { 1, -1 } },
		// by name it names an element
		{ "<node><surface name=\"b\" parent=\"1\"/><surface name=\"a\"/></node>", 1, "different surface names", { -1, 0 } },
		{ "<node><surface name=\"b\" parent=\"4\"/><surface name=\"a\"/></node>", 1, "Object::loadWorld(): can't find \"4\" parent\n", { -1, -1 } },
		{ "<node><surface name=\"b\" parent=\"1\"/><surface name=\"zz\"/></node>", 1, "Object::loadWorld(): can't find \"-1\" parent\n", { -1, -1 } },
		{ "<node><surface name=\"a\" material=\"missing\"/><surface name=\"b\"/></node>", 1, "Object::setMaterial(): can't find \"missing\" material\n", { -1, -1 } },
		{ "<node><body/></node>", 0, "Object::loadWorld(): can't find body type\n", { -1, -1 } },
		{ "<node><body type=\"BodyX\"/></node>", 0, "Object::loadWorld(): unknown body type \"BodyX\"\n", { -1, -1 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		BoxesObject object(row({ "a", "b" }));
		std::unique_ptr<Xml> xml = element(c.text);
		int ret = -1;
		std::string log = logOf([&] { ret = object.loadWorld(xml.get()); });
		EXPECT_EQ(ret,c.ret);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(object.getParent(0),c.parents[0]);
		EXPECT_EQ(object.getParent(1),c.parents[1]);
		EXPECT_EQ(object.getBody(),nullptr);
	}
}

/******************************************************************************\
*
* Saved state
*
\******************************************************************************/

TEST_F(ObjectPersistenceTest,StateRoundTripKeepsEverySetting) {
	BoxesObject object(row({ "a", "b", "c" }));
	changeEverything(object);
	Body *body = Body::createBody(Body::BODY_DUMMY);
	body->setName("carrier");
	object.setBody(body,1);
	Buffer buffer;
	ASSERT_EQ(object.saveState(buffer),1);
	buffer.seekSet(0);
	BoxesObject restored(row({ "a", "b", "c" }));
	ASSERT_EQ(restored.restoreState(buffer),1);
	EXPECT_EQ(buffer.tell(),buffer.getSize());
	expectChanged(restored);
	ASSERT_NE(restored.getBody(),nullptr);
	EXPECT_STREQ(restored.getBody()->getName(),"carrier");
	EXPECT_EQ(restored.getBody()->getType(),Body::BODY_DUMMY);
	EXPECT_EQ(restored.getBody()->getObject(),&restored);
	
	// every cut of the record fails cleanly
	for(int size = 0; size < buffer.getSize(); size += 3) {
		SCOPED_TRACE(size);
		Buffer cut;
		cut.write(buffer.getData(),1,size);
		cut.seekSet(0);
		BoxesObject target(row({ "a", "b", "c" }));
		int ret = -1;
		logOf([&] { ret = target.restoreState(cut); });
		EXPECT_EQ(ret,0);
	}
}

TEST_F(ObjectPersistenceTest,StateMessages) {
	BoxesObject three(row({ "a", "b", "c" }));
	three.setLightMask(4,0);
	Buffer buffer;
	three.saveState(buffer);
	buffer.seekSet(0);
	BoxesObject two(row({ "a", "b" }));
	two.setLightMask(9,0);
	std::string log = logOf([&] { EXPECT_EQ(two.restoreState(buffer),0); });
	EXPECT_NE(log.find("Object::restoreState(): bad surfaces number\n"),std::string::npos);
	for(int i = 0; i < 2; i++) EXPECT_EQ(objectPersistenceSettingsOf(two,i),defaults) << i;
	
	// a parent outside the surfaces is stored as none; an unknown body type
	// and an inherited material that is not found fail
	struct Case { int parent; int body_type; const char *material; int ret; const char *message; };
	const Case cases[] = {
		{ 7, -1, nullptr, 1, "Object::setParent(): bad parent surface 7\n" },
		{ -3, -1, nullptr, 1, "Object::setParent(): bad parent surface -3\n" },
		{ -1, 9, nullptr, 0, "Object::restoreState(): unknown body type 9\n" },
		{ -1, -1, "missing", 0, "Object::restoreState(): material is NULL\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Buffer b;
		b.writeUShort(1);
		b.writeUChar(1);
		b.writeUChar(0);
		const int values[9] = { c.parent, 127, -1, -1, -1, -1, -1, 1, 1 };
		b.writeIntArray(values,9);
		const float distances[2] = { -1e8f, 1e8f };
		b.writeFloatArray(distances,2);
		if(c.material) {
			b.writeUChar(1);
			b.writeString(c.material);
			b.writeUChar(1);
		} else {
			b.writeUChar(0);
		}
		b.writeUChar(0);
		if(c.body_type >= 0) {
			b.writeUChar(1);
			b.writeInt(c.body_type);
		} else {
			b.writeUChar(0);
		}
		BoxesObject source(row({ "x" }));
		source.Node::saveState(b);
		b.seekSet(0);
		BoxesObject target(row({ "x" }));
		int ret = -1;
		std::string log = logOf([&] { ret = target.restoreState(b); });
		EXPECT_EQ(ret,c.ret);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(target.getParent(0),-1);
		EXPECT_EQ(target.getBody(),nullptr);
	}
}

TEST_F(ObjectPersistenceTest,HierarchyRestoresDecalsOnTheirSurfaces) {
	Buffer state,hierarchy;
	{
		BoxesObject object(row({ "a", "b" }));
		ObjectDecal *d = new ObjectDecal(nullptr,&object,1,find("wood"));
		d->setLifeTime(5.0f);
		new ObjectDecal(nullptr,&object,1,nullptr);
		object.setBody(Body::createBody(Body::BODY_DUMMY),1);
		ASSERT_EQ(object.saveState(state),1);
		ASSERT_EQ(object.saveHierarchy(hierarchy),1);
	}
	state.seekSet(0);
	hierarchy.seekSet(0);
	BoxesObject object(row({ "a", "b" }));
	ASSERT_EQ(object.restoreState(state),1);
	ASSERT_EQ(object.restoreHierarchy(hierarchy),1);
	EXPECT_EQ(hierarchy.tell(),hierarchy.getSize());
	EXPECT_EQ(object.getNumObjectDecals(0),0);
	ASSERT_EQ(object.getNumObjectDecals(1),2);
	EXPECT_EQ(object.getObjectDecal(0,1)->getMaterial(),find("wood"));
	EXPECT_EQ(object.getObjectDecal(0,1)->getLifeTime(),5.0f);
	EXPECT_EQ(object.getObjectDecal(1,1)->getMaterial(),nullptr);
	
	// a record of another object's decal, and a count beyond the record
	BoxesObject other(row({ "a", "b" }));
	new ObjectDecal(nullptr,&other,0,nullptr);
	Buffer foreign;
	other.saveHierarchy(foreign);
	foreign.seekSet(0);
	struct Case { Buffer *buffer; };
	Buffer huge;
	huge.writeInt(1 << 30);
	huge.seekSet(0);
	for(Buffer *b : { &foreign, &huge }) {
		int ret = -1;
		std::string log = logOf([&] { ret = object.restoreHierarchy(*b); });
		EXPECT_EQ(ret,0);
		EXPECT_NE(log.find("Object::restoreHierarchy(): can't restore ObjectDecal\n"),std::string::npos) << log;
	}
	EXPECT_EQ(object.getNumObjectDecals(0),0);
	EXPECT_EQ(object.getNumObjectDecals(1),2);
}

/******************************************************************************\
*
* Copy
*
\******************************************************************************/

TEST_F(ObjectPersistenceTest,CopyOwnsItsInheritedCopiesDecalsAndBody) {
	BoxesObject object(row({ "a", "b", "c" }));
	changeEverything(object);
	new ObjectDecal(nullptr,&object,2,find("wood"));
	object.setBody(Body::createBody(Body::BODY_RIGID),1);
	std::unique_ptr<Node> node(object.clone());
	BoxesObject *copy = dynamic_cast<BoxesObject*>(node.get());
	ASSERT_NE(copy,nullptr);
	expectChanged(*copy);
	EXPECT_NE(copy->getMaterial(0),object.getMaterial(0));
	EXPECT_EQ(copy->getMaterial(0)->getParent(),find("stone"));
	copy->getMaterial(0)->setOrder(11);
	EXPECT_EQ(object.getMaterial(0)->getOrder(),7) << "the first object keeps its own";
	EXPECT_NE(copy->getProperty(0),object.getProperty(0));
	EXPECT_EQ(copy->isLodUsed(),1);
	EXPECT_EQ(copy->getWorldSector(0),nullptr);
	ASSERT_EQ(copy->getNumObjectDecals(2),1);
	EXPECT_NE(copy->getObjectDecal(0,2),object.getObjectDecal(0,2));
	EXPECT_EQ(copy->getObjectDecal(0,2)->getObject(),copy);
	ASSERT_NE(copy->getBodyRigid(),nullptr);
	EXPECT_NE(copy->getBody(),object.getBody());
	EXPECT_EQ(copy->getBody()->getObject(),copy);
}

TEST_F(ObjectPersistenceTest,BodyElementsAndStates) {
	Body *free_body = Body::createBody(Body::BODY_DUMMY);
	free_body->setPhysicalMask(3);
	Xml free_xml("body");
	ASSERT_EQ(free_body->saveWorld(&free_xml),1);
	EXPECT_STREQ(free_xml.getArg("type").get(),"BodyDummy");
	EXPECT_EQ(free_xml.getIntArg("id"),free_body->getID());
	EXPECT_EQ(free_xml.isChild("transform"),1) << "a free body writes its transform";
	EXPECT_EQ(free_xml.getChild("physical_mask")->getIntData(),3);
	
	BoxesObject object(row({ "a" }));
	object.setBody(free_body,1);
	Xml held("body");
	free_body->saveWorld(&held);
	EXPECT_EQ(held.isChild("transform"),0) << "an object's body takes the node's transform";
	
	// a state listing a shape of an unknown type fails
	Buffer state;
	free_body->saveState(state);
	Buffer with_shape;
	with_shape.write(state.getData(),1,state.getSize() - 8);
	with_shape.writeInt(1);
	with_shape.writeInt(99);
	with_shape.seekSet(0);
	std::unique_ptr<Body> target(Body::createBody(Body::BODY_DUMMY));
	std::string log = logOf([&] { EXPECT_EQ(target->restoreState(with_shape),0); });
	EXPECT_NE(log.find("Body::restoreState(): unknown shape type 99\n"),std::string::npos) << log;
	state.seekSet(0);
	int id = free_body->getID();
	EXPECT_EQ(target->restoreState(state),1);
	EXPECT_EQ(target->getPhysicalMask(),3);
	EXPECT_EQ(target->getID(),id) << "the saved id wins";
	EXPECT_NE(free_body->getID(),id) << "the holder draws a new one";
}

/******************************************************************************\
*
* Dummy
*
\******************************************************************************/

TEST_F(ObjectPersistenceTest,DummyBoundsFollowItsBody) {
	std::unique_ptr<Node> node(Node::createNode(Node::OBJECT_DUMMY));
	ObjectDummy *dummy = dynamic_cast<ObjectDummy*>(node.get());
	ASSERT_NE(dummy,nullptr);
	EXPECT_STREQ(dummy->getTypeName(),"ObjectDummy");
	EXPECT_EQ(dummy->isWorldBounds(),1);
	EXPECT_EQ(dummy->getNumSurfaces(),0);
	EXPECT_EQ(dummy->getNumSurfaceRecords(),0);
	EXPECT_EQ(dummy->getSurfaceName(0),nullptr);
	EXPECT_EQ(dummy->getBoundBox().getMin().x,0.0f);
	EXPECT_EQ(dummy->getBoundBox().getMax().z,0.0f);
	EXPECT_EQ(dummy->getBoundSphere().isValid(),0);
	
	Body *body = Body::createBody(Body::BODY_RIGID);
	body->setWorldBounds(BoundBox(vec3(1.0f),vec3(2.0f)),BoundSphere(vec3(1.5f),0.9f));
	dummy->setBody(body,1);
	EXPECT_EQ(dummy->getBoundBox().getMax().x,2.0f);
	EXPECT_EQ(dummy->getBoundSphere().getRadius(),0.9f);
	EXPECT_EQ(dummy->getBoundBox(0).getMax().x,0.0f) << "a surface box is the dummy's own";
	
	std::unique_ptr<Node> cloned(dummy->clone());
	ObjectDummy *twin = dynamic_cast<ObjectDummy*>(cloned.get());
	ASSERT_NE(twin,nullptr);
	ASSERT_NE(twin->getBodyRigid(),nullptr);
	EXPECT_NE(twin->getBody(),body);
	EXPECT_EQ(twin->getBody()->getObject(),twin);
	
	dummy->setBody(nullptr,1);
	EXPECT_EQ(dummy->getBoundBox().getMax().x,0.0f);
	EXPECT_EQ(body->getObject(),nullptr);
	delete body;
	
	Xml xml("node");
	ASSERT_EQ(dummy->saveWorld(&xml),1);
	ASSERT_EQ(xml.getNumChilds(),1) << "only the node's transform";
	EXPECT_STREQ(xml.getChild(0)->getName().get(),"transform");
	
	// the world element and the state bring the body back
	Xml with_body("node");
	ASSERT_EQ(twin->saveWorld(&with_body),1);
	std::unique_ptr<Node> loaded(Node::createNode("ObjectDummy"));
	ASSERT_EQ(loaded->loadWorld(&with_body),1);
	ASSERT_NE(static_cast<Object*>(loaded.get())->getBodyRigid(),nullptr);
	Buffer buffer;
	ASSERT_EQ(twin->saveState(buffer),1);
	buffer.seekSet(0);
	ObjectDummy restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	ASSERT_NE(restored.getBodyRigid(),nullptr);
}

} // namespace
