// Water pools with floating boxes stepped by the physics root with its
// islands on the calling thread only and spread over job threads: the same
// boxes and the same water, bit for bit.

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "physics/PhysicsSceneFixture.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyWater.h"

using namespace scene_test;

namespace {

const float BODY_WATER_THREADS_IFPS = 1.0f / 60.0f;

class BodyWaterThreads : public ThreadsFixture {
	protected:
		// three pools of 12 x 12 points, two boxes dropped into each, 200 steps;
		// FNV-1a over the boxes' transforms and the water heights
		uint64_t run(int num_threads) {
			Run run(num_threads);
			std::vector<BodyWater*> pools;
			std::vector<Body*> boxes;
			for(int c = 0; c < 3; c++) {
				ObjectMeshDynamic *object = new ObjectMeshDynamic();
				for(int i = 0; i < 12; i++) {
					for(int j = 0; j < 12; j++) object->addVertex(vec3(0.5f * j - 2.75f,0.5f * i - 2.75f,0.0f));
				}
				object->setWorldTransform(translate(vec3(20.0f * c,0.0f,0.0f)));
				nodes.push_back(object);
				BodyWater *water = new BodyWater(object);
				water->setDepth(2.0f);
				pools.push_back(water);
				for(int k = 0; k < 2; k++) {
					BodyRigid *box = rigid(vec3(20.0f * c + 1.5f * k - 0.7f,0.3f * k,0.6f + 0.2f * c),vec3(0.6f));
					box->getShape(0)->setDensity(0.4f + 0.2f * k);
					box->updateShapes();
					box->setLinearVelocity(vec3(0.5f * c,0.2f,0.0f));
					boxes.push_back(box);
				}
			}
			refresh();
			for(int i = 0; i < 200; i++) {
				engine.game->setIFps(BODY_WATER_THREADS_IFPS);
				engine.physics->update();
			}
			uint64_t hash = HASH_BASIS;
			for(Body *body : boxes) hashBytes(hash,body->getTransform().mat,sizeof(float) * 16);
			float moved = 0.0f;
			for(BodyWater *water : pools) {
				for(int p = 0; p < water->getNumPoints(); p++) {
					float h = water->getHeight(p);
					hashBytes(hash,&h,sizeof(h));
					moved = fmaxf(moved,fabsf(h));
				}
			}
			// the boxes stirred the water and float
			EXPECT_GT(moved,1e-4f);
			for(Body *body : boxes) EXPECT_NEAR(body->getTransform().getColumn3(3).z,0.0f,0.5f);
			reset();
			return hash;
		}
};

}

TEST_F(BodyWaterThreads,SameBoxesAndWaterOnOneOrFourThreads) {
	uint64_t single = run(0);
	uint64_t spread = run(3);
	EXPECT_EQ(single,spread);
	EXPECT_EQ(run(3),spread);
}
