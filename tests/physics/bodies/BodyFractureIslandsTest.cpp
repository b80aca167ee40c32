// Breakable bodies in the islands of a step: a breakable body shares its
// inner body's island however the gathering meets the inner body, and
// cubes shattered in the middle of their fall onto a floor, stepped with
// the islands on the calling thread only and spread over job threads, give
// the same pieces, bit for bit, on every run.

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "physics/PhysicsSceneFixture.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyFracture.h"

using namespace scene_test;

namespace {

const float BODY_FRACTURE_ISLANDS_IFPS = 1.0f / 60.0f;

// a closed cube of the size around the origin, one surface
ObjectMeshDynamic *bodyFractureIslands_cube(float size) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	float h = size * 0.5f;
	for(int axis = 0; axis < 3; axis++) {
		for(int side = 0; side < 2; side++) {
			vec3 n(0.0f);
			n[axis] = side ? 1.0f : -1.0f;
			vec3 u(0.0f), v(0.0f);
			u[(axis + 1) % 3] = h;
			v[(axis + 2) % 3] = side ? h : -h;
			int base = object->getNumVertex();
			const float corners[4][2] = { { -1,-1 },{ 1,-1 },{ 1,1 },{ -1,1 } };
			for(const auto &c : corners) {
				object->addVertex(n * h + u * c[0] + v * c[1]);
				object->addNormal(n);
				object->addTexCoord(vec4(c[0],c[1],c[0],c[1]));
			}
			const int t[6] = { 0, 1, 2, 2, 3, 0 };
			for(int k : t) object->addIndex((unsigned short)(base + k));
		}
	}
	object->addSurface("cube");
	object->updateSurfaces();
	object->updateBounds();
	return object;
}

class BodyFractureIslands : public ThreadsFixture {
	protected:
		// two cubes dropped side by side on a floor box, shattered into
		// twelve at step 46 as they fall and stepped on until they have
		// landed; FNV-1a over the pieces' transforms
		uint64_t run(int num_threads) {
			Run run(num_threads);
			engine.game->setSeed(46);
			dummy(vec3(0.0f,0.0f,-0.5f),vec3(20.0f,20.0f,1.0f));
			std::vector<BodyFracture*> cubes;
			for(int c = 0; c < 2; c++) {
				ObjectMeshDynamic *object = bodyFractureIslands_cube(1.0f);
				object->setWorldTransform(translate(vec3(3.0f * c,0.0f,6.0f)));
				nodes.push_back(object);
				BodyFracture *body = new BodyFracture(object);
				body->setDensity(1.0f);
				body->setThreshold(0.001f);
				cubes.push_back(body);
			}
			refresh();
			for(int i = 0; i < 130; i++) {
				if(i == 46) {
					for(BodyFracture *body : cubes) EXPECT_EQ(body->createShatterPieces(12),1);
				}
				engine.game->setIFps(BODY_FRACTURE_ISLANDS_IFPS);
				// the world's update moves the spatial trees before the physics
				refresh();
				engine.physics->update();
				engine.physics->flush();
			}
			uint64_t hash = HASH_BASIS;
			for(BodyFracture *body : cubes) {
				EXPECT_GE(body->getNumChilds(),2);
				for(int i = 0; i < body->getNumChilds(); i++) {
					BodyFracture *piece = static_cast<BodyFracture*>(body->getChild(i));
					hashBytes(hash,piece->getTransform().mat,sizeof(float) * 16);
					// on the floor, not still falling
					EXPECT_LT(piece->getTransform().getColumn3(3).z,1.0f) << i;
					// a piece reports the pose its inner body ended the step with
					EXPECT_EQ(memcmp(piece->getTransform().mat,piece->getBodyRigid()->getTransform().mat,sizeof(float) * 16),0) << i;
				}
			}
			reset();
			return hash;
		}
};

}

// a rigid body of a lower id than the inner body touches it: its shape's
// pair pulls the inner body into its island, and the breakable body follows
TEST_F(BodyFractureIslands,ABreakableBodySharesItsInnerBodysIsland) {
	BodyRigid *touching = rigid(vec3(0.8f,0.0f,0.0f));
	ObjectMeshDynamic *object = bodyFractureIslands_cube(1.0f);
	nodes.push_back(object);
	BodyFracture *breakable = new BodyFracture(object);
	BodyRigid *inner = breakable->getBodyRigid();
	ASSERT_LT(touching->getID(),inner->getID());
	gather();
	ASSERT_EQ(scene->getNumIslands(),1);
	// rigid bodies by id, then the breakable one
	EXPECT_EQ(islandBodies(0),std::vector<Body*>({ touching, inner, breakable }));
	ASSERT_EQ(scene->getNumCollisions(0),1);
	EXPECT_EQ(scene->getCollisions(0)[0].other,inner->getShape(0));
}

TEST_F(BodyFractureIslands,SamePiecesOnOneOrFourThreadsOnEveryRun) {
	uint64_t single = run(0);
	EXPECT_EQ(run(1),single);
	for(int i = 0; i < 3; i++) EXPECT_EQ(run(3),single) << "run " << i;
}
