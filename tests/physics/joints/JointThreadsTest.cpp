// Jointed chains stepped by the physics root with its islands on the calling
// thread only and spread over job threads: the same transforms, bit for bit.

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "physics/PhysicsSceneFixture.h"
#include "physics/joints/JointBall.h"
#include "physics/joints/JointHinge.h"

using namespace scene_test;

namespace {

const float JOINT_THREADS_IFPS = 1.0f / 60.0f;

class JointThreads : public ThreadsFixture {
	protected:
		// four chains of five links, ball and hinge in turn, stepped 300
		// times; the hash of every link's transform
		uint64_t run(int num_threads) {
			Run run(num_threads);
			std::vector<Body*> links;
			for(int c = 0; c < 4; c++) {
				Body *previous = dummy(vec3(10.0f * c,0.0f,20.0f));
				for(int i = 0; i < 5; i++) {
					BodyRigid *body = new BodyRigid();
					ShapeBox *box = new ShapeBox(vec3(0.2f,0.2f,0.9f));
					box->setMass(10.0f);
					body->addShape(box);
					carry(body);
					place(body,vec3(10.0f * c,0.0f,20.0f - i - 0.5f));
					vec3 anchor(10.0f * c,0.0f,20.0f - i);
					if((c + i) & 1) new JointHinge(previous,body,anchor,vec3(0.0f,1.0f,0.0f));
					else new JointBall(previous,body,anchor);
					links.push_back(body);
					previous = body;
				}
				static_cast<BodyRigid*>(previous)->setLinearVelocity(vec3(1.0f + c,0.5f,0.0f));
			}
			refresh();
			vec3 start = links.back()->getTransform().getColumn3(3);
			for(int i = 0; i < 300; i++) {
				engine.game->setIFps(JOINT_THREADS_IFPS);
				engine.physics->update();
			}
			// the chains swing
			EXPECT_GT(length(links.back()->getTransform().getColumn3(3) - start),0.5f);
			// FNV-1a over the bits of the transforms
			uint64_t hash = HASH_BASIS;
			for(Body *body : links) hashBytes(hash,body->getTransform().mat,sizeof(float) * 16);
			reset();
			return hash;
		}
};

}

TEST_F(JointThreads,SameTransformsOnOneOrFourThreads) {
	uint64_t single = run(0);
	uint64_t spread = run(3);
	EXPECT_EQ(single,spread);
	// and again: nothing depends on timing
	EXPECT_EQ(run(3),spread);
}
