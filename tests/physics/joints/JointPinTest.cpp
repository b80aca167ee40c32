// The pin joint through the physics root: cloths held by static and moving
// holders, letting go, records, and a cloth over rigid boxes stepped on one
// thread and on several with the same result.

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

#include "common/LogCapture.h"
#include "physics/PhysicsSceneFixture.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/ConsoleVariable.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRagDoll.h"
#include "physics/joints/JointPin.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"
#include "players/Player.h"

using namespace scene_test;
using test_common::logOf;

namespace {

const float JOINT_PIN_IFPS = 1.0f / 60.0f;

class PinTest : public SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			loadEmptyWorld();
			saved_physics = engine.physics;
			engine.physics = new Physics();
			engine.game = new Game();
			player = new Player();
			engine.game->setPlayer(player);
		}
		void TearDown() override {
			reset();
			engine.game->setPlayer(nullptr);
			delete player;
			delete engine.game;
			engine.game = nullptr;
			delete engine.physics;
			engine.physics = saved_physics;
			physics_num_threads.set(3);
			SceneFixture::TearDown();
		}
		
		// n x n cells of the step in the xy plane at height z
		BodyCloth *cloth(int n,float step,float z) {
			ObjectMeshDynamic *object = new ObjectMeshDynamic();
			nodes.push_back(object);
			for(int j = 0; j <= n; j++) {
				for(int i = 0; i <= n; i++) object->addVertex(vec3(i * step,j * step,z));
			}
			for(int j = 0; j < n; j++) {
				for(int i = 0; i < n; i++) {
					int a = j * (n + 1) + i;
					int t[6] = { a, a + 1, a + n + 2, a, a + n + 2, a + n + 1 };
					for(int k = 0; k < 6; k++) object->addIndex((unsigned short)t[k]);
				}
			}
			object->updateBounds();
			BodyCloth *body = new BodyCloth(object);
			return body;
		}
		void run(int steps) {
			refresh();
			for(int i = 0; i < steps; i++) {
				engine.game->setIFps(JOINT_PIN_IFPS);
				engine.physics->update();
			}
		}
		static int particleAt(const BodyCloth *c,const vec3 &p) {
			for(int i = 0; i < c->getNumParticles(); i++) {
				if(length(c->getParticlePosition(i) - p) < 1e-4f) return i;
			}
			return -1;
		}
		
		Physics *saved_physics = nullptr;
		Player *player = nullptr;
};

}

TEST_F(PinTest,CollectionInTheBox) {
	BodyCloth *c = cloth(4,0.25f,0.0f);
	BodyDummy *holder = dummy(vec3_zero,vec3(0.1f));
	// a box of size 0.5 around the corner: the particles at 0 and 0.25 on each axis
	JointPin *pin = new JointPin(holder,c,vec3_zero,vec3(0.5f));
	EXPECT_EQ(pin->getType(),Joint::JOINT_PIN);
	EXPECT_STREQ(pin->getTypeName(),"JointPin");
	EXPECT_EQ(pin->get_body_cloth(),c);
	EXPECT_EQ(pin->get_body_ragdoll(),nullptr);
	EXPECT_EQ(pin->getNumParticles(),4);
	for(int i = 0; i < pin->getNumParticles(); i++) {
		const JointPin::Particle &p = pin->getParticle(i);
		EXPECT_EQ(p.surface,-1);
		EXPECT_LE(p.position.x,0.25f);
		EXPECT_FLOAT_EQ(p.mass,c->getParticleMass(p.index));
	}
	// a smaller box: only the corner; a box missing every particle: none
	pin->setSize(vec3(0.1f));
	EXPECT_EQ(pin->getNumParticles(),1);
	pin->setWorldAnchor(vec3(5.0f));
	pin->setSize(vec3(0.1f));
	EXPECT_EQ(pin->getNumParticles(),0);
	Xml xml("joint");
	pin->saveWorld(&xml);
	EXPECT_TRUE(xml.isChild("size"));
	EXPECT_TRUE(xml.isChild("threshold"));
	EXPECT_FALSE(xml.isChild("particles"));
	// the threshold is clamped and re-collects
	pin->setThreshold(-1.0f);
	EXPECT_EQ(pin->getThreshold(),0.0f);
	// the factory makes it by number
	std::unique_ptr<Joint> made(Joint::createJoint(Joint::JOINT_PIN));
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(made->getType(),Joint::JOINT_PIN);
}

TEST_F(PinTest,StaticHolderKeepsItsPinsAndADisabledPinLetsGo) {
	BodyCloth *c = cloth(16,0.1f,0.0f);
	c->setCollision(0);
	BodyDummy *holder = dummy(vec3(0.8f,1.6f,0.0f),vec3(2.0f,0.2f,0.2f));
	JointPin *left = new JointPin(holder,c,vec3(0.0f,1.6f,0.0f),vec3(0.05f));
	JointPin *right = new JointPin(holder,c,vec3(1.6f,1.6f,0.0f),vec3(0.05f));
	ASSERT_EQ(left->getNumParticles(),1);
	ASSERT_EQ(right->getNumParticles(),1);
	int a = left->getParticle(0).index;
	int b = right->getParticle(0).index;
	int free_corner = particleAt(c,vec3(0.0f,0.0f,0.0f));
	ASSERT_GE(free_corner,0);
	run(60);
	// the pinned corners stay, the free corner swings down
	EXPECT_NEAR(length(c->getParticlePosition(a) - vec3(0.0f,1.6f,0.0f)),0.0f,1e-4f);
	EXPECT_NEAR(length(c->getParticlePosition(b) - vec3(1.6f,1.6f,0.0f)),0.0f,1e-4f);
	EXPECT_LT(c->getParticlePosition(free_corner).z,-0.5f);
	// masses are the particles' own again after every step
	EXPECT_FLOAT_EQ(c->getParticleMass(a),left->getParticle(0).mass);
	// a disabled pin lets go from the next step on
	left->setEnabled(0);
	run(10);
	EXPECT_LT(c->getParticlePosition(a).z,-0.01f);
	EXPECT_NEAR(length(c->getParticlePosition(b) - vec3(1.6f,1.6f,0.0f)),0.0f,1e-4f);
}

TEST_F(PinTest,DynamicHolderIsPulledDown) {
	engine.physics->setGravity(vec3_zero);
	for(int pinned = 0; pinned < 2; pinned++) {
		SCOPED_TRACE(pinned);
		BodyCloth *c = cloth(4,0.25f,0.0f);
		c->setCollision(0);
		BodyRigid *holder = rigid(vec3(0.5f,1.0f,0.5f),vec3(1.0f,0.2f,0.2f));
		holder->getShape(0)->setCollisionMask(0);
		if(pinned) {
			JointPin *pin = new JointPin(holder,c,vec3(0.5f,1.0f,0.0f),vec3(1.1f,0.1f,0.1f));
			ASSERT_EQ(pin->getNumParticles(),5);
		}
		// the cloth starts falling away from its holder
		for(int i = 0; i < c->getNumParticles(); i++) c->setParticleVelocity(i,vec3(0.0f,0.0f,-1.0f));
		run(20);
		if(pinned) EXPECT_LT(holder->getLinearVelocity().z,-0.01f);
		else EXPECT_EQ(holder->getLinearVelocity().z,0.0f);
		reset();
	}
}

TEST_F(PinTest,RecordsAndBadEntries) {
	BodyCloth *c = cloth(2,0.5f,0.0f);
	BodyDummy *holder = dummy(vec3_zero,vec3(0.1f));
	JointPin *pin = new JointPin(holder,c,vec3(0.5f,0.0f,0.0f),vec3(1.1f,0.1f,0.1f));
	ASSERT_EQ(pin->getNumParticles(),3);
	pin->setThreshold(0.5f);
	// the world element keeps the list even after the cloth moved
	Xml xml("joint");
	ASSERT_EQ(pin->saveWorld(&xml),1);
	c->setParticlePosition(0,vec3(9.0f));
	JointPin loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	ASSERT_EQ(loaded.getNumParticles(),3);
	EXPECT_EQ(loaded.getSize(),pin->getSize());
	EXPECT_EQ(loaded.getThreshold(),0.5f);
	for(int i = 0; i < 3; i++) {
		EXPECT_EQ(loaded.getParticle(i).index,pin->getParticle(i).index);
		EXPECT_EQ(loaded.getParticle(i).position,pin->getParticle(i).position);
		EXPECT_EQ(loaded.getParticle(i).mass,pin->getParticle(i).mass);
		EXPECT_EQ(loaded.getParticle(i).vertex,-1);
	}
	// state, ending right after the record
	Buffer state;
	ASSERT_EQ(pin->saveState(state),1);
	state.writeInt(4321);
	state.seekSet(0);
	JointPin restored;
	ASSERT_EQ(restored.restoreState(state),1);
	EXPECT_EQ(restored.getNumParticles(),3);
	EXPECT_EQ(restored.getParticle(2).position,pin->getParticle(2).position);
	EXPECT_EQ(state.readInt(),4321);
	// a copy keeps the list
	std::unique_ptr<Joint> cloned(pin->clone());
	EXPECT_EQ(static_cast<JointPin*>(cloned.get())->getNumParticles(),3);
	
	// counts that the element does not back are refused
	const char *bad[] = {
		"<joint><particles num_particles=\"3\"><indices>0 1</indices><positions>0 0 0 0 0 0</positions><masses>1 1</masses></particles></joint>",
		"<joint><particles num_particles=\"-1\"><indices/><positions/><masses/></particles></joint>",
		"<joint><particles num_particles=\"1\"><indices>0</indices><positions>0 0 0</positions><masses>1</masses><vertex>0</vertex></particles></joint>",
	};
	for(const char *text : bad) {
		Xml x;
		x.parse(text);
		JointPin j;
		std::string log = logOf([&] { EXPECT_EQ(j.loadWorld(&x),0) << text; });
		EXPECT_NE(log.find("JointPin::loadWorld(): bad pin data"),std::string::npos) << text;
	}
	// a state of 10^9 entries fails at the end of the stream
	Buffer huge;
	huge.writeFloatArray(vec3(1.0f).v,3);
	huge.writeFloat(0.001f);
	huge.writeInt(1000000000);
	huge.seekSet(0);
	JointPin j;
	logOf([&] { EXPECT_EQ(j.restoreState(huge),0); });
	
	// entries naming no particle, or a binding outside any skin, are skipped
	Xml odd;
	odd.parse("<joint><size>1 1 1</size><threshold>0.001</threshold><particles num_particles=\"2\"><indices>99 -4</indices>"
		"<positions>0 0 0 0 0 0</positions><masses>1 1</masses><vertex>7 7 -1 3</vertex></particles></joint>");
	JointPin *skipped = new JointPin();
	ASSERT_EQ(skipped->loadWorld(&odd),1);
	holder->addJoint(skipped);
	c->addJoint(skipped);
	skipped->accumulate(JOINT_PIN_IFPS);
	skipped->integrate(JOINT_PIN_IFPS);
	skipped->updateMesh();
	EXPECT_EQ(c->getNumParticles(),9);
	// a ragdoll holder without a skinned mesh pins nothing
	BodyRagDoll *ragdoll = new BodyRagDoll();
	free_bodies.push_back(ragdoll);
	JointPin *on_ragdoll = new JointPin(ragdoll,c,vec3_zero,vec3(10.0f));
	EXPECT_EQ(on_ragdoll->get_body_ragdoll(),ragdoll);
	vec3 p = c->getParticlePosition(1);
	on_ragdoll->accumulate(JOINT_PIN_IFPS);
	EXPECT_EQ(c->isParticlePinned(1),0);
	EXPECT_EQ(c->getParticlePosition(1),p);
}

namespace {

class PinThreads : public PinTest {
	protected:
		// a cloth falling onto two rigid boxes on a static floor; the hash
		// of every particle and box position after the steps
		uint64_t simulate(int num_threads) {
			Body::clearID();
			Shape::clearID();
			Joint::clearID();
			Node::clearID();
			EngineThreads *threads = new EngineThreads(4);
			EngineThreads *saved_threads = engine.threads;
			engine.threads = threads;
			Physics *previous = engine.physics;
			engine.physics = new Physics(4);
			physics_num_threads.set(num_threads);
			dummy(vec3(0.0f,0.0f,-0.5f),vec3(20.0f,20.0f,1.0f));
			BodyRigid *box0 = rigid(vec3(0.5f,0.5f,0.25f),vec3(0.5f));
			BodyRigid *box1 = rigid(vec3(2.5f,2.5f,0.25f),vec3(0.5f));
			BodyCloth *c = cloth(8,0.4f,1.0f);
			c->setRadius(0.05f);
			run(90);
			uint64_t hash = 1469598103934665603ull;
			auto mix = [&](const float *v,int n) {
				unsigned char bytes[64];
				memcpy(bytes,v,sizeof(float) * n);
				for(int i = 0; i < (int)sizeof(float) * n; i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
			};
			for(int i = 0; i < c->getNumParticles(); i++) mix(c->getParticlePosition(i).v,3);
			mix(box0->getTransform().mat,16);
			mix(box1->getTransform().mat,16);
			// the cloth came to lie on the boxes and pushed them
			EXPECT_GT(c->getNumContacts(),0);
			reset();
			delete engine.physics;
			engine.physics = previous;
			engine.threads = saved_threads;
			delete threads;
			return hash;
		}
};

}

TEST_F(PinThreads,ClothOverBoxesAlikeOnOneOrSeveralThreads) {
	uint64_t single = simulate(0);
	uint64_t spread = simulate(3);
	EXPECT_EQ(single,spread);
}
