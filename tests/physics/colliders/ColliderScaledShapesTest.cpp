// Shapes on scaled placements against the same geometry built unscaled: every
// shape pair and every shape against the triangles of a scaled mesh object
// give unit normals, the same depths and the same points; a scale a kind
// can't take is named once in the log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"

namespace {

// a hull with a slanted roof, so that its faces are not all square to the scale
const vec3 SCALED_SHAPES_HULL[] = {
	vec3(-0.5f,-0.4f,-0.3f), vec3(0.5f,-0.4f,-0.3f), vec3(-0.5f,0.4f,-0.3f), vec3(0.5f,0.4f,-0.3f),
	vec3(-0.5f,-0.4f,0.2f), vec3(0.5f,-0.4f,0.3f), vec3(-0.5f,0.4f,0.2f), vec3(0.5f,0.4f,0.4f),
};

// one kind at one scale: its parameters, and those parameters times the scale
struct ScaledShapesKind {
	int type;
	vec3 scale;
};

// the shape at the scale (scaled: the parameters as given, the scale in the
// placement; baked: the parameters times the scale, an unscaled placement)
Shape *colliderScaled_make(const ScaledShapesKind &kind,bool baked) {
	vec3 k = (baked) ? kind.scale : vec3(1.0f);
	switch(kind.type) {
		case Shape::SHAPE_SPHERE: return new ShapeSphere(0.5f * k.x);
		case Shape::SHAPE_CAPSULE: return new ShapeCapsule(0.3f * k.x,1.0f * k.z);
		case Shape::SHAPE_CYLINDER: return new ShapeCylinder(0.4f * k.x,0.8f * k.z);
		case Shape::SHAPE_BOX: return new ShapeBox(vec3(1.0f,0.8f,0.6f) * k);
		default: {
			std::vector<vec3> points;
			for(const vec3 &p : SCALED_SHAPES_HULL) points.push_back(p * k);
			ShapeConvex *convex = new ShapeConvex();
			convex->setVertex(points.data(),(int)points.size(),0.0f);
			return convex;
		}
	}
}

void colliderScaled_place(Shape *shape,const ScaledShapesKind &kind,bool baked,const mat4 &pose) {
	shape->setTransform((baked) ? pose : pose * scale(kind.scale));
}

// the first difference between the two lists as text, or empty
std::string colliderScaled_compare(const Vector<Shape::Contact> &scaled,const Vector<Shape::Contact> &baked) {
	for(int i = 0; i < scaled.size(); i++) {
		float l = length(scaled[i].normal);
		if(!(fabsf(l - 1.0f) < 1e-4f)) return "normal of length " + std::to_string(l);
	}
	if(scaled.size() != baked.size()) return std::to_string(scaled.size()) + " contacts for " + std::to_string(baked.size());
	for(int i = 0; i < baked.size(); i++) {
		// the nearest contact of the other list: the orders may differ
		const Shape::Contact &b = baked[i];
		int best = 0;
		for(int j = 1; j < scaled.size(); j++) {
			if(length2(scaled[j].point - b.point) < length2(scaled[best].point - b.point)) best = j;
		}
		const Shape::Contact &s = scaled[best];
		if(length(s.point - b.point) > 2e-3f) return "contact " + std::to_string(i) + ": point off by " + std::to_string(length(s.point - b.point));
		if(fabsf(s.depth - b.depth) > 2e-3f) return "contact " + std::to_string(i) + ": depth " + std::to_string(s.depth) + " for " + std::to_string(b.depth);
		if(dot(s.normal,b.normal) < 0.999f) return "contact " + std::to_string(i) + ": normals at " + std::to_string(dot(s.normal,b.normal));
	}
	return "";
}

const char *colliderScaled_name(int type) {
	return Shape::getTypeName(type);
}

// scales each kind takes: uniform, and the uneven ones it can be built with
const ScaledShapesKind SCALED_SHAPES_KINDS[] = {
	{ Shape::SHAPE_SPHERE, vec3(2.0f) },
	{ Shape::SHAPE_SPHERE, vec3(0.5f) },
	{ Shape::SHAPE_CAPSULE, vec3(2.0f) },
	{ Shape::SHAPE_CAPSULE, vec3(1.5f,1.5f,0.4f) },
	{ Shape::SHAPE_CYLINDER, vec3(0.6f,0.6f,1.8f) },
	{ Shape::SHAPE_BOX, vec3(1.0f,1.0f,0.2f) },
	{ Shape::SHAPE_BOX, vec3(2.5f,0.7f,1.3f) },
	{ Shape::SHAPE_CONVEX, vec3(1.5f,0.6f,0.3f) },
};

// the directions from the first shape towards the second, and the turns
const vec3 SCALED_SHAPES_DIRECTIONS[] = {
	vec3(0.0f,0.0f,1.0f), vec3(0.3f,-0.2f,1.0f), vec3(1.0f,0.4f,0.1f), vec3(-0.6f,0.7f,-0.5f),
};

mat4 colliderScaled_turn(int i) {
	switch(i & 3) {
		case 0: return mat4_identity;
		case 1: return rotateZ(30.0f) * rotateX(20.0f);
		case 2: return rotateY(-35.0f);
		default: return rotateX(70.0f) * rotateZ(-15.0f);
	}
}

}

/* Each pair of kinds at each pair of scales, in a few poses: the second
 * shape comes along a direction until the unscaled pair touches, then a
 * little deeper; the scaled pair must then give the same contacts.
 */
TEST(ColliderScaledShapes, EveryPairAsBuiltUnscaled) {
	Collider::init();
	int compared = 0;
	for(const ScaledShapesKind &ka : SCALED_SHAPES_KINDS) {
		for(const ScaledShapesKind &kb : SCALED_SHAPES_KINDS) {
			std::unique_ptr<Shape> scaled_a(colliderScaled_make(ka,false)),baked_a(colliderScaled_make(ka,true));
			std::unique_ptr<Shape> scaled_b(colliderScaled_make(kb,false)),baked_b(colliderScaled_make(kb,true));
			for(int p = 0; p < 4; p++) {
				vec3 direction = normalize(SCALED_SHAPES_DIRECTIONS[p]);
				mat4 pose_a = colliderScaled_turn(p);
				mat4 turn_b = colliderScaled_turn(p + 1) * rotateX(11.0f) * rotateY(7.0f);
				colliderScaled_place(baked_a.get(),ka,true,pose_a);
				colliderScaled_place(scaled_a.get(),ka,false,pose_a);
				// from outside both bound spheres inwards, until they touch
				float distance = baked_a->getBoundSphere().getRadius() + baked_b->getBoundSphere().getRadius() + 0.1f;
				Vector<Shape::Contact> baked;
				for(; distance > 0.0f && baked.size() == 0; distance -= 0.01f) {
					colliderScaled_place(baked_b.get(),kb,true,translate(direction * distance) * turn_b);
					Collider::shapeShape(baked_a.get(),nullptr,baked_b.get(),baked,0.01f);
				}
				ASSERT_GT(baked.size(),0) << colliderScaled_name(ka.type) << " and " << colliderScaled_name(kb.type) << " never touch";
				mat4 pose_b = translate(direction * (distance - 0.03f)) * turn_b;
				baked.clear();
				colliderScaled_place(baked_b.get(),kb,true,pose_b);
				colliderScaled_place(scaled_b.get(),kb,false,pose_b);
				Collider::shapeShape(baked_a.get(),nullptr,baked_b.get(),baked,0.01f);
				Vector<Shape::Contact> scaled;
				Collider::shapeShape(scaled_a.get(),nullptr,scaled_b.get(),scaled,0.01f);
				EXPECT_EQ("",colliderScaled_compare(scaled,baked)) << colliderScaled_name(ka.type) << " (" << ka.scale.x << " " << ka.scale.y << " " << ka.scale.z << ") and "
					<< colliderScaled_name(kb.type) << " (" << kb.scale.x << " " << kb.scale.y << " " << kb.scale.z << "), pose " << p;
				compared += (baked.size() > 0);
			}
		}
	}
	EXPECT_GT(compared,0);
}

namespace {

class ColliderScaledMesh : public objects_test::ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			Collider::init();
		}
		// a floor of two triangles and a ramp rising along x, through m (a
		// mirroring m turns the triangles round, so that they still face up)
		static void addGround(ObjectMeshDynamic &object,const mat4 &m) {
			const vec3 p[6] = { vec3(-2,-2,0), vec3(0,-2,0), vec3(0,2,0), vec3(-2,2,0), vec3(2,-2,1), vec3(2,2,1) };
			for(int i = 0; i < 6; i++) object.addVertex(m * p[i]);
			const unsigned short t[12] = { 0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2 };
			int mirrored = (determinant(mat3(m)) < 0.0f);
			for(int j = 0; j < 4; j++) {
				object.addIndex(t[j * 3]);
				object.addIndex(t[j * 3 + ((mirrored) ? 2 : 1)]);
				object.addIndex(t[j * 3 + ((mirrored) ? 1 : 2)]);
			}
		}
};

}

/* A ground mesh on a scaled node (uneven, turned, mirrored) against the same
 * ground with the scale in its vertices: every kind, placed where it sinks a
 * little into the floor or the ramp, meets both alike.
 */
TEST_F(ColliderScaledMesh, TrianglesOfAScaledObjectAsBuiltUnscaled) {
	const mat4 nodes[] = {
		scale(vec3(3.0f,3.0f,0.5f)),
		translate(vec3(1.0f,-2.0f,0.5f)) * rotateZ(40.0f) * scale(vec3(1.5f,0.8f,2.0f)),
		rotateX(10.0f) * scale(vec3(-1.2f,1.0f,1.0f)),
	};
	const ScaledShapesKind kinds[] = {
		{ Shape::SHAPE_SPHERE, vec3(1.0f) },
		{ Shape::SHAPE_CAPSULE, vec3(1.0f) },
		{ Shape::SHAPE_CYLINDER, vec3(1.0f) },
		{ Shape::SHAPE_BOX, vec3(1.0f) },
		{ Shape::SHAPE_CONVEX, vec3(1.0f) },
	};
	for(int n = 0; n < 3; n++) {
		ObjectMeshDynamic *scaled_ground = new ObjectMeshDynamic();
		addGround(*scaled_ground,mat4_identity);
		scaled_ground->setWorldTransform(nodes[n]);
		ObjectMeshDynamic *baked_ground = new ObjectMeshDynamic();
		addGround(*baked_ground,nodes[n]);
		for(const ScaledShapesKind &kind : kinds) {
			std::unique_ptr<Shape> shape(colliderScaled_make(kind,false));
			// above the floor's middle and above the ramp
			// off the diagonals, where both triangles of a pair would touch
			const vec3 feet[2] = { vec3(-1.5f,0.8f,0.0f), vec3(1.0f,1.1f,0.5f) };
			for(int f = 0; f < 2; f++) {
				vec3 ground = nodes[n] * feet[f];
				vec3 up = normalize(mat3(nodes[n]) * vec3(0.0f,0.0f,1.0f));
				Vector<Shape::Contact> baked;
				float height = 2.0f;
				for(; height > -1.0f && baked.size() == 0; height -= 0.01f) {
					shape->setTransform(translate(ground + up * height) * colliderScaled_turn(f + 1) * rotateX(11.0f) * rotateY(7.0f));
					Collider::shapeObject(shape.get(),baked_ground,0,baked,0.01f);
				}
				ASSERT_GT(baked.size(),0) << colliderScaled_name(kind.type) << ", node " << n;
				baked.clear();
				shape->setTransform(translate(ground + up * (height - 0.03f)) * colliderScaled_turn(f + 1) * rotateX(11.0f) * rotateY(7.0f));
				Collider::shapeObject(shape.get(),baked_ground,0,baked,0.01f);
				Vector<Shape::Contact> scaled;
				ASSERT_EQ(0,Collider::isObjectSpace(scaled_ground));
				Collider::shapeObject(shape.get(),scaled_ground,0,scaled,0.01f);
				EXPECT_EQ("",colliderScaled_compare(scaled,baked)) << colliderScaled_name(kind.type) << ", node " << n << ", " << ((f) ? "ramp" : "floor");
			}
		}
		delete scaled_ground;
		delete baked_ground;
	}
}

/* A kind that can't take its scale says so once, naming its node; one that
 * can says nothing.
 */
TEST(ColliderScaledShapes, WarnsOnceOfAScaleItCantTake) {
	const struct {
		int type;
		vec3 scale;
		bool warns;
	} cases[] = {
		{ Shape::SHAPE_SPHERE, vec3(1.0f,1.0f,0.2f), true },
		{ Shape::SHAPE_SPHERE, vec3(3.0f), false },
		{ Shape::SHAPE_CAPSULE, vec3(1.0f,2.0f,1.0f), true },
		{ Shape::SHAPE_CAPSULE, vec3(2.0f,2.0f,0.5f), false },
		{ Shape::SHAPE_CYLINDER, vec3(0.5f,1.0f,1.0f), true },
		{ Shape::SHAPE_BOX, vec3(1.0f,1.0f,0.2f), false },
		{ Shape::SHAPE_CONVEX, vec3(1.0f,3.0f,0.2f), false },
	};
	for(const auto &c : cases) {
		ScaledShapesKind kind = { c.type, c.scale };
		std::unique_ptr<Shape> shape(colliderScaled_make(kind,false));
		shape->setName("platform");
		std::string log = test_common::logOf([&]() {
			for(int i = 0; i < 3; i++) colliderScaled_place(shape.get(),kind,false,translate(vec3(0.0f,0.0f,(float)i)) * rotateZ(20.0f));
		});
		if(c.warns) {
			EXPECT_NE(std::string::npos,log.find("can't take its scale")) << colliderScaled_name(c.type) << ": " << log;
			EXPECT_NE(std::string::npos,log.find("\"platform\"")) << log;
			EXPECT_EQ(log.find("can't take"),log.rfind("can't take")) << "more than once: " << log;
		} else {
			EXPECT_EQ("",log) << colliderScaled_name(c.type);
		}
	}
	// a sheared placement no box can follow
	ShapeBox box(vec3(1.0f));
	mat4 shear = mat4_identity;
	shear.setColumn3(1,vec3(0.5f,1.0f,0.0f));
	std::string log = test_common::logOf([&]() { box.setTransform(shear); });
	EXPECT_NE(std::string::npos,log.find("not square")) << log;
}

/* The warning names the node whose scale reaches the shape, when the body
 * takes the node's placement, and only once however often it moves.
 */
TEST_F(ColliderScaledMesh, WarningNamesTheNode) {
	ObjectMeshDynamic *ledge = new ObjectMeshDynamic();
	ledge->setName("ledge");
	ledge->setWorldTransform(translate(vec3(0.0f,0.0f,2.0f)) * scale(vec3(4.0f,4.0f,0.2f)));
	std::string log = test_common::logOf([&]() {
		BodyDummy *body = new BodyDummy(ledge);
		body->addShape(new ShapeSphere(1.0f));
		for(int i = 0; i < 3; i++) ledge->setWorldTransform(translate(vec3((float)i,0.0f,2.0f)) * scale(vec3(4.0f,4.0f,0.2f)));
	});
	EXPECT_NE(std::string::npos,log.find("node \"ledge\"")) << log;
	EXPECT_EQ(log.find("can't take"),log.rfind("can't take")) << "more than once: " << log;
	// a box on the same node takes the scale without a word
	ObjectMeshDynamic *slab = new ObjectMeshDynamic();
	slab->setName("slab");
	slab->setWorldTransform(scale(vec3(4.0f,4.0f,0.2f)));
	log = test_common::logOf([&]() {
		BodyDummy *body = new BodyDummy(slab);
		body->addShape(new ShapeBox(vec3(1.0f)));
	});
	EXPECT_EQ("",log);
	delete ledge;
	delete slab;
}
