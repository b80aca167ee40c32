// Free-shape queries: a shape placed by hand against static mesh objects and
// bodies in a world, with the filters that keep contacts out (exclusion, own
// body, joints, masks, surface settings), the order of the results and the
// shape left exactly as it was; and the contact sort on large inputs.

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "objects/ObjectMeshFixture.h"
#include "world/WorldFixture.h"

#include "game/Property.h"
#include "base/Xml.h"
#include "math/Sort.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/joints/Joint.h"
#include "physics/joints/JointWheel.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "render/materials/Material.h"

using namespace objects_test;

namespace {

// a static mesh whose surfaces all carry the test's material and property
class PlateObject : public ObjectMesh {
	public:
		PlateObject(const char *name,Material *material,Property *property) : ObjectMesh(name), material(material), property(property) { }
		Material *getMaterial(int surface) const override { return material; }
		Property *getProperty(int surface) const override { return property; }
		Material *material;
		Property *property;
};

// a body with child bodies of its own, which it deletes
class ParentBody : public Body {
	public:
		ParentBody() : Body(Body::BODY_DUMMY) { }
		~ParentBody() override {
			for(Body *child : children) delete child;
		}
		int getNumChilds() const override { return (int)children.size(); }
		Body *getChild(int num) const override { return children[num]; }
		std::vector<Body*> children;
};

// the mesh objects' neighbours and a world around them
class ShapeCollision : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			engine.world = new World();
			engine.physics = new Physics();
			engine.property_manager = new PropertyManager();
			engine.visualizer = new Visualizer();
			Node::clearID();
			Collider::init();
			material = new Material();
			property = new Property();
			property->setCollision(1);
		}
		void TearDown() override {
			delete engine.world;
			engine.world = nullptr;
			delete engine.visualizer;
			delete engine.property_manager;
			delete engine.physics;
			delete property;
			delete material;
			ObjectMeshFixture::TearDown();
		}
		// two unit quads at height 5: "left" over x 0..1, "right" over x 1..2, y 0..1
		PlateObject *addPlate() {
			std::string name = writeMesh("pair.mesh",{ "left", "right" });
			PlateObject *plate = new PlateObject(name.c_str(),material,property);
			plate->setWorldTransform(translate(vec3(0.0f,0.0f,5.0f)));
			return plate;
		}
		// an object holding a body with a box of the given size at p
		world_test::TestObject *addBoxBody(const vec3 &p,const vec3 &size,Body *body = nullptr) {
			world_test::TestObject *object = new world_test::TestObject(Node::OBJECT_DUMMY);
			object->setBounds(BoundBox(vec3(-50.0f),vec3(50.0f)));
			object->setWorldTransform(mat4_identity);
			if(body == nullptr) body = new Body(Body::BODY_DUMMY);
			ShapeBox *box = new ShapeBox(size);
			body->addShape(box,translate(p));
			object->setBody(body);
			return object;
		}
		void refile() { engine.world->getSpatial()->update(); }
		Material *material = nullptr;
		Property *property = nullptr;
};

// the placement, velocity and bounds, byte for byte
struct Placement {
	explicit Placement(const Shape &s) {
		memcpy(transform,s.getTransform().get(),sizeof(transform));
		identity = s.isIdentity();
		velocity = s.getVelocity();
		box = s.getBoundBox();
		sphere = s.getBoundSphere();
	}
	bool operator==(const Placement &p) const {
		return memcmp(transform,p.transform,sizeof(transform)) == 0 && identity == p.identity &&
			memcmp(&velocity,&p.velocity,sizeof(velocity)) == 0 &&
			memcmp(&box.getMin(),&p.box.getMin(),sizeof(vec3)) == 0 && memcmp(&box.getMax(),&p.box.getMax(),sizeof(vec3)) == 0 &&
			memcmp(&sphere,&p.sphere,sizeof(sphere)) == 0;
	}
	float transform[16];
	int identity;
	vec3 velocity;
	BoundBox box;
	BoundSphere sphere;
};

bool sorted(const Vector<Shape::Contact> &contacts) {
	for(int i = 1; i < contacts.size(); i++) {
		if(Shape::contact_compare(contacts[i],contacts[i - 1])) return false;
	}
	return true;
}

} // namespace

TEST_F(ShapeCollision,FreeSphereOnAStaticPlate) {
	PlateObject *plate = addPlate();
	refile();
	ShapeSphere sphere(0.5f);
	sphere.setTransform(vec3(1.5f,0.5f,5.4f));
	Vector<Shape::Contact> contacts;
	ASSERT_EQ(sphere.getCollision(contacts,0.01f),1);
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_EQ(contacts[i].shape0,&sphere);
		EXPECT_EQ(contacts[i].shape1,nullptr);
		EXPECT_EQ(contacts[i].object,plate);
		EXPECT_EQ(contacts[i].surface,1);
		EXPECT_NEAR(contacts[i].depth,0.1f,1e-3f);
		EXPECT_NEAR(contacts[i].normal.z,1.0f,1e-3f);
		EXPECT_NEAR(contacts[i].point.z,4.9f,1e-3f);
	}
	// the plate left out
	EXPECT_EQ(sphere.getCollision(plate,contacts,0.01f),0);
	EXPECT_EQ(contacts.size(),0);
	// surfaces that take no part: property collision off, no material, collision
	// flag off, masks without a common bit; a disabled shape finds nothing
	struct Case { const char *what; std::function<void()> set, reset; } cases[] = {
		{ "property", [&] { property->setCollision(0); }, [&] { property->setCollision(1); } },
		{ "material", [&] { plate->material = nullptr; }, [&] { plate->material = material; } },
		{ "flag", [&] { plate->setCollision(0,1); }, [&] { plate->setCollision(1,1); } },
		{ "surface mask", [&] { plate->setCollisionMask(2,1); sphere.setCollisionMask(1); }, [&] { plate->setCollisionMask(1,1); } },
		{ "disabled", [&] { sphere.setEnabled(0); }, [&] { sphere.setEnabled(1); } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		c.set();
		engine.frame++;
		EXPECT_EQ(sphere.getCollision(contacts,0.01f),0);
		EXPECT_EQ(contacts.size(),0);
		c.reset();
		engine.frame++;
	}
	EXPECT_EQ(sphere.getCollision(contacts,0.01f),1);
	delete plate;
}

/* The plate on a scaled node: its surfaces are picked by the sphere's box in
 * the plate's space, and the sphere meets them at its own size.
 */
TEST_F(ShapeCollision,FreeSphereOnAScaledPlate) {
	PlateObject *plate = addPlate();
	plate->setWorldTransform(translate(vec3(0.0f,0.0f,5.0f)) * scale(vec3(4.0f,4.0f,0.5f)));
	refile();
	ShapeSphere sphere(0.5f);
	// over the right quad, now x 4..8 and y 0..4
	sphere.setTransform(vec3(6.0f,2.0f,5.4f));
	Vector<Shape::Contact> contacts;
	ASSERT_EQ(sphere.getCollision(contacts,0.01f),1);
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_EQ(contacts[i].surface,1);
		EXPECT_NEAR(contacts[i].depth,0.1f,1e-4f);
		EXPECT_NEAR(length(contacts[i].normal),1.0f,1e-5f);
		EXPECT_NEAR(contacts[i].normal.z,1.0f,1e-4f);
		EXPECT_NEAR(contacts[i].point.z,4.9f,1e-4f);
	}
	delete plate;
}

TEST_F(ShapeCollision,WheelFrictionFromTheSurfaceProperty) {
	// a wheel over the static plate takes its grip from the "friction"
	// parameter of the hit surface's property, 1 without the parameter or
	// without a property; a shape it hits gives the shape's own friction
	PlateObject *plate = addPlate();
	for(int i = 0; i < 2; i++) plate->setIntersection(1,i);
	refile();
	BodyRigid *chassis = new BodyRigid();
	chassis->setTransform(translate(vec3(1.5f,0.5f,5.6f)));
	BodyRigid *rim = new BodyRigid();
	rim->setTransform(translate(vec3(1.5f,0.5f,5.1f)));
	JointWheel *wheel = new JointWheel(chassis,rim,vec3(1.5f,0.5f,5.6f),vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
	wheel->setWheelRadius(0.4f);
	wheel->setLinearDistance(0.5f);
	Xml xml("property");
	xml.parse("<property name=\"grip\"><parameter name=\"friction\" type=\"float\">0.35</parameter></property>");
	Property grip;
	ASSERT_EQ(grip.load(&xml),1);
	Xml bare_xml("property");
	bare_xml.parse("<property name=\"bare\"/>");
	Property bare;
	ASSERT_EQ(bare.load(&bare_xml),1);
	for(Property *p : { &grip, &bare, property }) {
		p->setCollision(1);
		p->setIntersection(1);
	}
	struct Case { const char *what; Property *property; float friction; } cases[] = {
		{ "parameter", &grip, 0.35f },
		{ "no parameter", &bare, 1.0f },
		{ "no property", nullptr, 1.0f },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		plate->property = k.property;
		// a surface without a property does not answer the ray at all
		wheel->update(1.0f / 60.0f);
		if(k.property == nullptr) {
			EXPECT_EQ(wheel->getContactObject(),nullptr);
			continue;
		}
		EXPECT_EQ(wheel->getContactObject(),plate);
		EXPECT_EQ(wheel->getContactShape(),nullptr);
		EXPECT_NEAR(wheel->getContactPoint().z,5.0f,1e-4f);
		EXPECT_EQ(wheel->getContactFriction(),k.friction);
	}
	// a box shape of a body above the plate is the ground instead
	world_test::TestObject *holder = addBoxBody(vec3(1.5f,0.5f,5.1f),vec3(0.5f,0.5f,0.2f));
	holder->getBody()->getShape(0)->setFriction(0.6f);
	refile();
	plate->property = property;
	wheel->update(1.0f / 60.0f);
	EXPECT_EQ(wheel->getContactShape(),holder->getBody()->getShape(0));
	EXPECT_EQ(wheel->getContactFriction(),0.6f);
	EXPECT_NEAR(wheel->getContactPoint().z,5.2f,1e-4f);
	delete wheel;
	delete chassis;
	delete rim;
	delete holder;
	delete plate;
}

TEST_F(ShapeCollision,ShapeIsPutBackExactly) {
	PlateObject *plate = addPlate();
	plate->setWorldTransform(translate(vec3(0.3f,-0.2f,5.0f)) * rotateZ(37.0f) * rotateX(0.5f));
	refile();
	// placed by position and by a turned matrix, moving and at rest
	ShapeSphere sphere(0.5f);
	ShapeBox box(vec3(0.4f,0.3f,0.7f));
	struct Case { Shape *shape; bool identity; vec3 velocity; } cases[] = {
		{ &sphere, true, vec3(0.0f) },
		{ &sphere, true, vec3(0.3f,-2.0f,-7.0f) },
		{ &box, false, vec3(0.0f) },
		{ &box, false, vec3(1.0f,0.0f,-3.0f) },
	};
	for(const Case &c : cases) {
		if(c.identity) c.shape->setTransform(vec3(0.9f,0.6f,5.3f));
		else c.shape->setTransform(translate(vec3(0.9f,0.6f,5.3f)) * rotateY(20.0f) * rotateZ(11.0f));
		c.shape->setVelocity(c.velocity,0.01f);
		Placement before(*c.shape);
		Vector<Shape::Contact> contacts;
		EXPECT_EQ(c.shape->getCollision(contacts,0.01f),1);
		EXPECT_TRUE(Placement(*c.shape) == before) << c.shape->getTypeName() << " " << c.identity;
	}
	delete plate;
}

TEST_F(ShapeCollision,BodiesJointsAndChildren) {
	world_test::TestObject *other = addBoxBody(vec3(0.0f,0.0f,0.0f),vec3(2.0f));
	Body *other_body = other->getBody();
	world_test::TestObject *own = addBoxBody(vec3(0.0f,0.0f,1.8f),vec3(0.5f));
	Body *own_body = own->getBody();
	refile();
	// a sphere of the own body, 0.2 into the other box's top face
	ShapeSphere *sphere = new ShapeSphere(0.5f);
	own_body->addShape(sphere,translate(vec3(0.0f,0.0f,1.3f)));
	Vector<Shape::Contact> contacts;
	ASSERT_EQ(sphere->getCollision(contacts,0.01f),1);
	for(int i = 0; i < contacts.size(); i++) {
		// never its own body's box, which it overlaps too
		EXPECT_EQ(contacts[i].shape1,other_body->getShape(0));
		EXPECT_EQ(contacts[i].object,other);
		EXPECT_EQ(contacts[i].surface,-1);
		EXPECT_NEAR(contacts[i].depth,0.2f,1e-4f);
	}
	// masks without a common bit
	other_body->getShape(0)->setCollisionMask(2);
	sphere->setCollisionMask(1);
	EXPECT_EQ(sphere->getCollision(contacts,0.01f),0);
	other_body->getShape(0)->setCollisionMask(1);
	// joined: an enabled, unbroken joint with collision off keeps them apart;
	// collision on, broken or disabled lets them collide
	Joint *joint = new Joint(Joint::JOINT_BALL);
	joint->setBody0(other_body);
	joint->setBody1(own_body);
	EXPECT_EQ(sphere->getCollision(contacts,0.01f),0);
	struct Case { const char *what; std::function<void(int)> set; } cases[] = {
		{ "collision", [&](int on) { joint->setCollision(on); } },
		{ "disabled", [&](int on) { joint->setEnabled(!on); } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		c.set(1);
		EXPECT_EQ(sphere->getCollision(contacts,0.01f),1);
		c.set(0);
		EXPECT_EQ(sphere->getCollision(contacts,0.01f),0);
	}
	delete joint;
	EXPECT_EQ(sphere->getCollision(contacts,0.01f),1);
	// a disabled body gives nothing
	other_body->setEnabled(0);
	EXPECT_EQ(sphere->getCollision(contacts,0.01f),0);
	other_body->setEnabled(1);
	delete own;
	delete other;
}

TEST_F(ShapeCollision,ChildBodies) {
	// the parent holds nothing itself; its child holds the box
	ParentBody *parent = new ParentBody();
	Body *child = new Body(Body::BODY_DUMMY);
	child->addShape(new ShapeBox(vec3(2.0f)));
	parent->children.push_back(child);
	world_test::TestObject *object = new world_test::TestObject(Node::OBJECT_DUMMY);
	object->setBounds(BoundBox(vec3(-50.0f),vec3(50.0f)));
	object->setWorldTransform(mat4_identity);
	object->setBody(parent);
	world_test::TestObject *own = addBoxBody(vec3(0.0f,0.0f,-10.0f),vec3(0.5f));
	refile();
	ShapeSphere *sphere = new ShapeSphere(0.5f);
	own->getBody()->addShape(sphere,translate(vec3(0.0f,0.0f,1.3f)));
	Vector<Shape::Contact> contacts;
	ASSERT_EQ(sphere->getCollision(contacts,0.01f),1);
	EXPECT_EQ(contacts[0].shape1,child->getShape(0));
	EXPECT_EQ(contacts[0].object,object);
	// a joint with collision off to the parent keeps its children out too
	Joint *joint = new Joint(Joint::JOINT_BALL);
	joint->setBody0(parent);
	joint->setBody1(own->getBody());
	EXPECT_EQ(sphere->getCollision(contacts,0.01f),0);
	delete joint;
	// a child whose bounds miss the shape's is not asked
	child->getShape(0)->setTransform(vec3(0.0f,0.0f,-30.0f));
	child->updateShapes();
	EXPECT_EQ(sphere->getCollision(contacts,0.01f),0);
	delete own;
	delete object;
}

TEST_F(ShapeCollision,ContactsComeOutSortedWhateverTheFilingOrder) {
	// the plate 0.1 under the sphere, a box 0.3 into its side, and a moving
	// sphere sweeping into a second box: earlier first, then deeper
	PlateObject *plate = addPlate();
	world_test::TestObject *a = addBoxBody(vec3(1.5f + 0.5f + 0.5f - 0.3f,0.5f,5.4f),vec3(1.0f));
	world_test::TestObject *b = addBoxBody(vec3(1.5f,0.5f,6.4f + 0.5f),vec3(1.0f));
	refile();
	ShapeSphere sphere(0.5f);
	sphere.setTransform(vec3(1.5f,0.5f,5.4f));
	Vector<Shape::Contact> first;
	ASSERT_EQ(sphere.getCollision(first,0.01f),1);
	ASSERT_GE(first.size(),2);
	EXPECT_TRUE(sorted(first));
	EXPECT_NEAR(first[0].depth,0.3f,1e-3f);
	EXPECT_EQ(first[0].object,a);
	// moving up fast: the second box is met later in the step
	sphere.setVelocity(vec3(0.0f,0.0f,100.0f),0.01f);
	Vector<Shape::Contact> moving;
	ASSERT_EQ(sphere.getCollision(moving,0.01f),1);
	EXPECT_TRUE(sorted(moving));
	bool later = false;
	for(int i = 0; i < moving.size(); i++) later = later || (moving[i].object == b && moving[i].time > 0.0f);
	EXPECT_TRUE(later);
	// filed again in the opposite order: the same contacts in the same order
	b->setWorldTransform(translate(vec3(0.0f,0.0f,0.0f)));
	a->setWorldTransform(translate(vec3(0.0f,0.0f,0.0f)));
	plate->setWorldTransform(translate(vec3(0.0f,0.0f,5.0f)));
	refile();
	Vector<Shape::Contact> again;
	sphere.getCollision(again,0.01f);
	ASSERT_EQ(again.size(),moving.size());
	for(int i = 0; i < again.size(); i++) {
		EXPECT_EQ(again[i].object,moving[i].object);
		EXPECT_EQ(again[i].id,moving[i].id);
		EXPECT_EQ(again[i].depth,moving[i].depth);
		EXPECT_EQ(again[i].time,moving[i].time);
	}
	EXPECT_TRUE(Shape::object_compare(plate,a));
	EXPECT_FALSE(Shape::object_compare(a,plate));
	EXPECT_FALSE(Shape::object_compare(a,a));
	delete b;
	delete a;
	delete plate;
}

TEST(ShapeContactSort,LargeInputsOfEveryShape) {
	const int count = 100000;
	auto make = [](int i,float time,float depth) {
		Shape::Contact c = {};
		c.id = i;
		c.time = time;
		c.depth = depth;
		return c;
	};
	struct Case { const char *what; std::function<Shape::Contact(int)> item; } cases[] = {
		{ "sorted", [&](int i) { return make(i,(float)(i / 100) * 1e-4f,1.0f - (float)(i % 100) * 1e-3f); } },
		{ "reversed", [&](int i) { return make(i,(float)((count - i) / 100) * 1e-4f,(float)(i % 100) * 1e-3f); } },
		{ "all equal", [&](int i) { return make(i,0.0f,0.5f); } },
		{ "organ pipe", [&](int i) { int k = (i < count / 2) ? i : count - 1 - i; return make(i,(float)(k % 7) * 1e-3f,(float)k * 1e-5f); } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Vector<Shape::Contact> contacts;
		for(int i = 0; i < count; i++) contacts.append(c.item(i));
		quick_sort(contacts.get(),contacts.size(),Shape::contact_compare);
		EXPECT_TRUE(sorted(contacts));
		// nothing lost or doubled
		std::vector<int> ids;
		for(int i = 0; i < contacts.size(); i++) ids.push_back(contacts[i].id);
		std::sort(ids.begin(),ids.end());
		for(int i = 0; i < count; i++) ASSERT_EQ(ids[i],i);
	}
}
