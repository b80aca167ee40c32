// Shapes against static and dynamic mesh objects: the shape in the object's
// space, the contacts stamped and back in world space, surfaces out of range,
// objects without geometry and dynamic indices past the vertices.

#include <gtest/gtest.h>

#include "objects/ObjectMeshFixture.h"

#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"

using namespace objects_test;

namespace {

class ColliderMeshObject : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			Collider::init();
		}
		
		// a 4 x 4 quad at z = 0 around the origin; vertex 4 is the centre, unused
		static void addPlate(ObjectMeshDynamic &object) {
			const vec3 p[5] = { vec3(-2,-2,0), vec3(2,-2,0), vec3(2,2,0), vec3(-2,2,0), vec3(0,0,0) };
			for(int i = 0; i < 5; i++) object.addVertex(p[i]);
			const unsigned short t[6] = { 0, 1, 2, 0, 2, 3 };
			for(int i = 0; i < 6; i++) object.addIndex(t[i]);
		}
};

void expectStamped(const Vector<Shape::Contact> &contacts,const Shape *shape,const Object *object,int surface) {
	for(int i = 0; i < contacts.size(); i++) {
		const Shape::Contact &c = contacts[i];
		EXPECT_EQ(c.shape0,shape);
		EXPECT_EQ(c.shape1,nullptr);
		EXPECT_EQ(c.object,object);
		EXPECT_EQ(c.surface,surface);
		EXPECT_NEAR(length(c.normal),1.0f,4e-4f);
	}
}

} // namespace

TEST_F(ColliderMeshObject,StaticMeshSurfaces) {
	// two unit quads side by side at z = 0: "left" over x 0..1, "right" over x 1..2
	std::string name = writeMesh("pair.mesh",{ "left", "right" });
	ObjectMesh *object = new ObjectMesh(name.c_str());
	ASSERT_NE(object->getMesh(),nullptr);
	object->setWorldTransform(translate(vec3(0.0f,0.0f,5.0f)) * rotateZ(90.0f));
	// the shape in the object's space, over the right quad
	ShapeSphere sphere(0.5f);
	sphere.setTransform(vec3(1.5f,0.5f,0.3f));
	struct Case { int surface; bool touches; } cases[] = {
		{ 1, true }, { 0, false }, { -1, false }, { 2, false }, { 1000, false },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.surface);
		Vector<Shape::Contact> contacts;
		Collider::shapeObject(&sphere,object,c.surface,contacts,0.01f);
		if(!c.touches) {
			EXPECT_EQ(contacts.size(),0);
			continue;
		}
		ASSERT_GT(contacts.size(),0);
		expectStamped(contacts,&sphere,object,c.surface);
		for(int i = 0; i < contacts.size(); i++) {
			EXPECT_NEAR(contacts[i].depth,0.2f,2e-3f);
			EXPECT_NEAR(contacts[i].normal.z,1.0f,2e-3f);
			// the sphere's deepest point, local (1.5, 0.5, -0.2), turned a
			// quarter about z and lifted by 5
			EXPECT_NEAR(contacts[i].point.x,-0.5f,1e-3f);
			EXPECT_NEAR(contacts[i].point.y,1.5f,1e-3f);
			EXPECT_NEAR(contacts[i].point.z,4.8f,1e-3f);
		}
	}
	// contacts already in the list stay and keep their stamps
	Vector<Shape::Contact> contacts;
	Shape::Contact old = {};
	old.surface = 7;
	contacts.append(old);
	Collider::shapeObject(&sphere,object,1,contacts,0.01f);
	ASSERT_GT(contacts.size(),1);
	EXPECT_EQ(contacts[0].surface,7);
	EXPECT_EQ(contacts[0].object,nullptr);
	// an object without a mesh appends nothing
	ObjectMesh *empty = new ObjectMesh();
	Vector<Shape::Contact> none;
	Collider::shapeObject(&sphere,empty,0,none,0.01f);
	EXPECT_EQ(none.size(),0);
	delete empty;
	delete object;
}

TEST_F(ColliderMeshObject,DynamicMeshWholeIndexList) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	addPlate(*object);
	object->setWorldTransform(translate(vec3(10.0f,0.0f,0.0f)) * rotateX(180.0f));
	ShapeSphere sphere(1.0f);
	sphere.setTransform(vec3(0.0f,0.0f,0.5f));
	// the same contacts as the plain triangle list, for any surface argument
	Vector<Shape::Contact> plain;
	vec3 positions[5];
	for(int i = 0; i < 5; i++) positions[i] = object->getVertex(i);
	unsigned short indices[6];
	for(int i = 0; i < 6; i++) indices[i] = object->getIndex(i);
	Collider::shapeTriangles(&sphere,positions,5,indices,6,plain,0.01f);
	ASSERT_EQ(plain.size(),1);
	for(int surface : { 0, 3, -1 }) {
		SCOPED_TRACE(surface);
		Vector<Shape::Contact> contacts;
		Collider::shapeObject(&sphere,object,surface,contacts,0.01f);
		ASSERT_EQ(contacts.size(),1);
		expectStamped(contacts,&sphere,object,surface);
		EXPECT_EQ(contacts[0].id,plain[0].id);
		EXPECT_EQ(contacts[0].depth,plain[0].depth);
		// the half turn about x sends the up normal down, and the local point
		// (x, y, z) to (10 + x, -y, -z)
		EXPECT_NEAR(contacts[0].normal.z,-1.0f,2e-3f);
		EXPECT_NEAR(contacts[0].point.x,10.0f + plain[0].point.x,1e-4f);
		EXPECT_NEAR(contacts[0].point.y,-plain[0].point.y,1e-4f);
		EXPECT_NEAR(contacts[0].point.z,-plain[0].point.z,1e-4f);
	}
	// a box meets the plate as well (another triangle collider)
	ShapeBox box(vec3(1.0f,1.0f,1.0f));
	box.setTransform(vec3(0.5f,0.5f,0.4f));
	Vector<Shape::Contact> boxed;
	Collider::shapeObject(&box,object,0,boxed,0.01f);
	EXPECT_GT(boxed.size(),0);
	expectStamped(boxed,&box,object,0);
	delete object;
}

TEST_F(ColliderMeshObject,DynamicMeshBadIndicesAndNoGeometry) {
	ShapeSphere sphere(1.0f);
	sphere.setTransform(vec3(0.0f,0.0f,0.5f));
	// no vertices, no indices: nothing
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	Vector<Shape::Contact> contacts;
	Collider::shapeObject(&sphere,object,0,contacts,0.01f);
	EXPECT_EQ(contacts.size(),0);
	// indices are the caller's to keep valid: a triangle naming a vertex past
	// the array is skipped, the good one still collides; a trailing partial
	// triangle is ignored
	addPlate(*object);
	object->setIndex(1,60000);
	object->addIndex(4);
	object->addIndex(0);
	Collider::shapeObject(&sphere,object,0,contacts,0.01f);
	ASSERT_EQ(contacts.size(),1);
	EXPECT_NEAR(contacts[0].depth,0.5f,2e-3f);
	// both triangles broken: none
	object->setIndex(4,5);
	contacts.clear();
	Collider::shapeObject(&sphere,object,0,contacts,0.01f);
	EXPECT_EQ(contacts.size(),0);
	delete object;
}
