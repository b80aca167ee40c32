// The render record of a surface: the once-a-frame refresh, the shader
// cache of one pass, assignment, the shadow flags by pass and the world
// bounds after a move.

#include <gtest/gtest.h>

#include "ObjectFixture.h"

#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectSurface.h"
#include "math/Transform.h"
#include "render/materials/Material.h"

using namespace objects_test;

namespace {

// Fixture for the render record tests. The base SetUp runs first, and then the frame counter is
// set to a known number. The records hold that number after a refresh, so a test can say exactly
// when the next one is due.
class ObjectSurfaceTest : public ObjectLibraries {
	protected:
		void SetUp() override {
			ObjectLibraries::SetUp();
			engine.frame = 10;
		}
};

TEST_F(ObjectSurfaceTest,RefreshRunsOncePerFrameUnlessForced) {
	BoxesObject object(row({ "a", "b" }));
	object.setMaterial("moss",0);
	ObjectSurface *s = object.getObjectSurface(0);
	ASSERT_NE(s,nullptr);
	EXPECT_EQ(s->frame,10);
	EXPECT_EQ(s->material,find("stone")) << "moss sets nothing: it compares as stone";
	EXPECT_EQ(s->resource,object.getID());
	
	// a change within the frame waits for the next one
	object.setMaterial("wood",0);
	// The self link is a marker. A refresh resets next to null, so finding the link intact after
	// the second call proves that the call returned the record without reading the object again.
	s->next = s;
	EXPECT_EQ(object.getObjectSurface(0),s);
	EXPECT_EQ(s->material,find("stone"));
	EXPECT_EQ(s->next,s) << "the chain stays for the frame";
	
	// forced by -1 within the same frame
	object.setObjectSurfaceFrame(-1,0);
	EXPECT_EQ(object.getObjectSurfaceFrame(0),-1);
	// The stored frame -1 differs from the engine's 10, so this call refreshes although the frame
	// has not moved on. That brings in wood and also breaks the chain.
	object.getObjectSurface(0);
	EXPECT_EQ(s->material,find("wood"));
	EXPECT_EQ(s->next,nullptr);
	
	object.setMaterial("stone",0);
	// The record still says 10 and the engine now says 11, which is enough to make it stale.
	engine.frame++;
	object.getObjectSurface(0);
	EXPECT_EQ(s->material,find("stone")) << "the next frame re-reads";
	// Index 2 is one past the last of the two surfaces. Both ends of the range give null instead
	// of a record.
	EXPECT_EQ(object.getObjectSurface(2),nullptr);
	EXPECT_EQ(object.getObjectSurface(-1),nullptr);
}

TEST_F(ObjectSurfaceTest,ShaderIsAskedOncePerPass) {
	BoxesObject object(row({ "a" }));
	object.setMaterial("stone",0);
	ObjectSurface *s = object.getObjectSurface(0);
	Shader *asked = s->getShader(5);
	EXPECT_EQ(s->pass,5);
	// a marker in the cache shows whether the material is asked again
	Shader *marker = reinterpret_cast<Shader*>(16);
	// The address 16 is compared but not followed, so no shader has to exist behind it. Writing
	// the field directly leaves pass at 5, which is why the next request for pass 5 gets the
	// marker back.
	s->shader = marker;
	EXPECT_EQ(s->getShader(5),marker) << "same pass: the cache";
	EXPECT_EQ(s->getShader(6),asked) << "another pass asks the material";
	EXPECT_EQ(s->pass,6);
	// Setting a shader by hand also sets pass to -1. A later request for pass 5 then fails to
	// match and goes to the material, replacing the marker.
	s->setShader(marker);
	EXPECT_EQ(s->pass,-1);
	EXPECT_EQ(s->shader,marker);
	EXPECT_EQ(s->getShader(5),asked) << "after setShader the material is asked again";
}

TEST_F(ObjectSurfaceTest,AssignmentDropsCacheAndChain) {
	BoxesObject object(row({ "a", "b" }));
	ObjectSurface source(&object,1);
	// These fields get values that would show up in the copy if the assignment carried them over.
	// The links and the shader must not travel, while resource and frame must.
	source.pass = 4;
	source.shader = reinterpret_cast<Shader*>(16);
	source.next = &source;
	source.prev = &source;
	source.resource = 77;
	source.frame = 3;
	ObjectSurface copy;
	EXPECT_EQ(copy.type,-1);
	EXPECT_EQ(copy.surface,-1);
	EXPECT_EQ(copy.object,nullptr);
	copy = source;
	EXPECT_EQ(copy.pass,-1);
	EXPECT_EQ(copy.shader,nullptr);
	EXPECT_EQ(copy.next,nullptr);
	EXPECT_EQ(copy.prev,nullptr);
	EXPECT_EQ(copy.resource,77);
	EXPECT_EQ(copy.frame,3);
	EXPECT_EQ(copy.surface,1);
	EXPECT_EQ(copy.type,Node::OBJECT_MESH);
	// Self-assignment must not lose the fields that an ordinary assignment carries, so resource is
	// still 77.
	copy = *&copy;
	EXPECT_EQ(copy.resource,77);
}

TEST_F(ObjectSurfaceTest,ShadowFlagsFollowThePass) {
	BoxesObject object(row({ "a" }));
	// One flag of each pair is cleared so that the two groups give opposite answers: the ordinary
	// flags become cast 0 and receive 1, the world flags stay cast 1 and become receive 0. Reading
	// the wrong group for a pass would swap both numbers.
	object.setCastShadow(0,0);
	object.setReceiveWorldShadow(0,0);
	ObjectSurface *s = object.getObjectSurface(0);
	struct Case { int pass; int cast; int receive; };
	const Case cases[] = {
		{ 9, 1, 0 },	// the world light reads the world flags
		{ 10, 0, 1 },
		{ 8, 0, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.pass);
		EXPECT_EQ(s->getCastShadow(c.pass),c.cast);
		EXPECT_EQ(s->getReceiveShadow(c.pass),c.receive);
	}
}

TEST_F(ObjectSurfaceTest,InheritedCopiesReachTheRecord) {
	BoxesObject object(row({ "a" }));
	object.setMaterial("stone",0);
	ObjectSurface *s = object.getObjectSurface(0);
	EXPECT_EQ(s->isMaterialInherited(),0);
	Material *copy = s->getMaterialInherit();
	ASSERT_NE(copy,nullptr);
	// Making the copy through the record updates the record at once, with no refresh in between,
	// and the object returns the same copy for that surface.
	EXPECT_EQ(s->material,copy);
	EXPECT_EQ(s->isMaterialInherited(),1);
	EXPECT_EQ(object.getMaterialInherit(0),copy);
	object.setProperty("crate",0);
	Property *p = s->getPropertyInherit();
	ASSERT_NE(p,nullptr);
	EXPECT_EQ(s->property,p);
	EXPECT_EQ(s->isPropertyInherited(),1);
}

TEST_F(ObjectSurfaceTest,BoundsOfOneAndTwoSurfaces) {
	// The rotation applies first and the translation second: the point (0,0,1) stays put under the
	// turn about z and ends at (10,0,1).
	mat4 moved = translate(10.0f,0.0f,0.0f) * rotateZ(90.0f);
	
	BoxesObject one({ part("a",vec3(-1.0f),vec3(1.0f)) });
	one.setWorldTransform(moved);
	one.place();
	ObjectSurface *s = one.getObjectSurface(0);
	EXPECT_TRUE(s->bound_box.compare(one.getWorldBoundBox())) << "a lone surface takes the node's bounds";
	EXPECT_EQ(s->bound_sphere.getRadius(),one.getWorldBoundSphere().getRadius());
	// Comparing addresses shows that the object returns a reference to the box inside the record,
	// not a box of its own.
	EXPECT_EQ(&one.getWorldBoundBox(0),&s->bound_box);
	
	BoxesObject two({ part("a",vec3(-1.0f),vec3(1.0f)), part("b",vec3(2.0f,0.0f,0.0f),vec3(3.0f,1.0f,1.0f)) });
	two.setWorldTransform(moved);
	two.place();
	for(int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		ObjectSurface *r = two.getObjectSurface(i);
		BoundSphere sphere(two.getBoundSphere(i));
		sphere.setTransform(moved);
		// the world box encloses the moved sphere, and the sphere the box
		EXPECT_TRUE(r->bound_box.insideAll(sphere));
		vec3 half = (r->bound_box.getMax() - r->bound_box.getMin()) * 0.5f;
		// The radius is half the diagonal of the world box. A box with half sides of 1 would give
		// the square root of 3, about 1.73.
		EXPECT_NEAR(r->bound_sphere.getRadius(),length(half),1e-4f) << "the sphere around the box";
		for(int row = 0; row < 3; row++) {
			// The matrix is stored by columns and the record by rows, hence the steps of 4. Row 0
			// takes elements 0, 4, 8 and 12, so its w is the x translation, 10.
			EXPECT_EQ(r->transform[row].x,moved.mat[row]);
			EXPECT_EQ(r->transform[row].y,moved.mat[row + 4]);
			EXPECT_EQ(r->transform[row].z,moved.mat[row + 8]);
			EXPECT_EQ(r->transform[row].w,moved.mat[row + 12]);
		}
	}
	EXPECT_FALSE(two.getObjectSurface(0)->bound_box.compare(two.getObjectSurface(1)->bound_box));
}

TEST_F(ObjectSurfaceTest,ClearingAMaterialReachesObjectDecals) {
	BoxesObject object(row({ "a", "b" }));
	object.setMaterial("moss",0);
	ObjectDecal *on_stone = new ObjectDecal(nullptr,&object,1,find("stone"));
	ObjectDecal *on_moss = new ObjectDecal(nullptr,&object,1,find("moss"));
	ObjectDecal *on_wood = new ObjectDecal(nullptr,&object,1,find("wood"));
	// Clearing stone also empties the decals that use stone or its direct child moss. The decal on
	// the unrelated wood keeps its material.
	Object::clearObjectMaterial(find("stone"));
	EXPECT_EQ(object.getMaterial(0),nullptr) << "a direct child of the material";
	EXPECT_EQ(on_stone->getMaterial(),nullptr);
	EXPECT_EQ(on_moss->getMaterial(),nullptr);
	EXPECT_EQ(on_wood->getMaterial(),find("wood"));
}

TEST_F(ObjectSurfaceTest,QueryBoxIsTwelveTrianglesInViewSpace) {
	BoxesObject object({ part("a",vec3(0.0f),vec3(1.0f,2.0f,3.0f)) });
	object.setWorldTransform(translate(10.0f,0.0f,0.0f));
	vec3 points[8];
	unsigned short indices[36];
	// The points go through the object's transform and then the given matrix: x from 0..1 becomes
	// 10..11, and z from 0..3 becomes -5..-2.
	object.get_query_geometry(translate(0.0f,0.0f,-5.0f),points,indices);
	for(int i = 0; i < 8; i++) {
		SCOPED_TRACE(i);
		// corner bits choose the maximum of x, y and z
		EXPECT_EQ(points[i].x,(i & 1) ? 11.0f : 10.0f);
		// Corner 5 has bits 1 and 4 set, so it is expected at (11,0,-2).
		EXPECT_EQ(points[i].y,(i & 2) ? 2.0f : 0.0f);
		EXPECT_EQ(points[i].z,(i & 4) ? -2.0f : -5.0f);
	}
	// Two faces of two triangles each: corners 0, 1, 3, 2 at the minimum z, then 4, 5, 7, 6 at the
	// maximum.
	const unsigned short first[12] = { 0, 1, 3, 3, 2, 0, 4, 5, 7, 7, 6, 4 };
	for(int i = 0; i < 12; i++) EXPECT_EQ(indices[i],first[i]) << i;
	EXPECT_EQ(indices[35],2);
	// without a query mesh nothing is drawn, and the query still counts as made
	EXPECT_EQ(object.renderQuery(),1);
}

} // namespace
