// Bodies of several parts stepped by the physics root: a ragdoll dropped on a
// static box comes to rest whole, the same on one thread or many; a whole
// fracture body falls through its inner rigid body and moves its object.

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "objects/ObjectMeshFixture.h"

#include "engine/ConsoleVariable.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/BodyRagDoll.h"
#include "physics/joints/Joint.h"
#include "physics/Physics.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"
#include "players/Player.h"
#include "render/renderer/Visualizer.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

using namespace objects_test;

namespace {

const float BODY_RAG_DOLL_DROP_IFPS = 1.0f / 60.0f;

class BodyRagDollDropTest : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			engine.property_manager = new PropertyManager();
			engine.visualizer = new Visualizer();
			engine.physics = new Physics();
			engine.world = new World();
			std::string base = path("empty");
			FILE *file = fopen((base + ".cpp").c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fputs("int init() { return 1; }\n",file);
			fclose(file);
			file = fopen((base + ".world").c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fputs("<world version=\"1.09\"/>\n",file);
			fclose(file);
			ASSERT_EQ(engine.world->loadWorld(base.c_str()),1);
			engine.game = new Game();
			player = new Player();
			engine.game->setPlayer(player);
		}
		void TearDown() override {
			engine.game->setPlayer(nullptr);
			delete player;
			delete engine.game;
			engine.game = nullptr;
			physics_num_threads.set(3);
			delete engine.world;
			engine.world = nullptr;
			delete engine.physics;
			engine.physics = nullptr;
			delete engine.visualizer;
			delete engine.property_manager;
			ObjectMeshFixture::TearDown();
		}
		
		// three boxes of lengths 2, 2 and 1 chained along x
		std::string writeArm() {
			MeshSkinned mesh;
			const float lengths[3] = { 2.0f, 2.0f, 1.0f };
			const char *names[3] = { "root", "upper", "lower" };
			std::vector<MeshSkinned::Frame> frames(3);
			float x = 0.0f;
			for(int i = 0; i < 3; i++) {
				mesh.addBone(names[i],i - 1);
				frames[i].position = vec4(i == 0 ? 0.0f : lengths[i - 1],0.0f,0.0f,1.0f);
			}
			mesh.addFrame(frames.data());
			for(int i = 0; i < 3; i++) {
				std::vector<MeshSkinned::Vertex> v;
				for(int c = 0; c < 8; c++) {
					MeshSkinned::Vertex vertex;
					vertex.position = vec3((c & 1) ? x + lengths[i] : x,(c & 2) ? 0.5f : -0.5f,(c & 4) ? 0.5f : -0.5f);
					vertex.normal = vec3(0,0,1);
					vertex.num_weights = 1;
					vertex.weights[0].bone = i;
					vertex.weights[0].weight = 1.0f;
					v.push_back(vertex);
				}
				v.push_back(v[0]);
				mesh.addTriangleSurface(names[i],v.data(),(int)v.size(),0);
				x += lengths[i];
			}
			std::string p = path("arm.smesh");
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		
		// the arm in frame-based mode with its last bone simulated, hanging
		// from the animated ones for 180 frames, its object standing or
		// walking along x at one unit a second; the joint's anchor gap (the
		// simulated end's anchor less the animated end's) at the end
		vec3 hang(int iterations,int walking,float upper_mass) {
			std::string name = writeArm();
			ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
			object->setWorldTransform(translate(0.0f,0.0f,5.0f));
			BodyRagDoll *ragdoll = new BodyRagDoll(object);
			ragdoll->setFrameBased(1);
			EXPECT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
			ragdoll->setBoneFrameBased(2,0);
			Body *upper = ragdoll->getBoneBody(1);
			Joint *joint = upper->getJoint(1);
			joint->setNumIterations(iterations);
			if(upper_mass > 0.0f) {
				upper->getShape(0)->setMass(upper_mass);
				static_cast<BodyRigid*>(upper)->updateShapes();
			}
			engine.world->getSpatial()->update();
			engine.game->setEnabled(1);
			float x = 0.0f;
			for(int i = 0; i < 180; i++) {
				if(walking) {
					x += BODY_RAG_DOLL_DROP_IFPS;
					object->setWorldTransform(translate(x,0.0f,5.0f));
				}
				engine.game->setIFps(BODY_RAG_DOLL_DROP_IFPS);
				ragdoll->updateBones();
				engine.physics->update();
				engine.physics->flush();
			}
			vec3 a0 = joint->getBody0()->getTransform() * joint->getAnchor0();
			vec3 a1 = joint->getBody1()->getTransform() * joint->getAnchor1();
			delete object;
			return a1 - a0;
		}
		
		// the arm dropped from 3 units onto a floor box, stepped 240 frames;
		// the hash of every bone's transform
		uint64_t drop(int num_threads,float *gap,float *speed,float *height) {
			Body::clearID();
			Shape::clearID();
			Joint::clearID();
			Node::clearID();
			EngineThreads *threads = new EngineThreads(4);
			EngineThreads *saved_threads = engine.threads;
			engine.threads = threads;
			Physics *saved_physics = engine.physics;
			engine.physics = new Physics(4);
			physics_num_threads.set(num_threads);
			ObjectDummy *floor = new ObjectDummy();
			BodyDummy *ground = new BodyDummy(floor);
			ground->addShape(new ShapeBox(vec3(40.0f,40.0f,1.0f)));
			floor->setWorldTransform(translate(0.0f,0.0f,-0.5f));
			std::string name = writeArm();
			ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
			object->setWorldTransform(translate(0.0f,0.0f,3.0f) * rotateZ(10.0f));
			BodyRagDoll *ragdoll = new BodyRagDoll(object);
			ragdoll->setFrameBased(0);
			EXPECT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
			EXPECT_EQ(ragdoll->getNumBones(),3);
			for(int i = 0; i < ragdoll->getNumBones(); i++) {
				ragdoll->getBoneObject(i)->setWorldTransform(object->getWorldTransform());
			}
			ragdoll->setMass(10.0f);
			engine.world->getSpatial()->update();
			for(int i = 0; i < 240; i++) {
				engine.game->setIFps(BODY_RAG_DOLL_DROP_IFPS);
				ragdoll->updateBones();
				engine.physics->update();
			}
			uint64_t hash = 1469598103934665603ull;
			*gap = 0.0f;
			*speed = 0.0f;
			*height = 0.0f;
			for(int i = 0; i < ragdoll->getNumBones(); i++) {
				Body *body = ragdoll->getBoneBody(i);
				const mat4 &t = body->getTransform();
				for(int k = 0; k < 16; k++) EXPECT_TRUE(t.mat[k] == t.mat[k]) << "bone " << i;
				unsigned char bytes[sizeof(float) * 16];
				memcpy(bytes,t.mat,sizeof(bytes));
				for(unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
				BodyRigid *rigid = static_cast<BodyRigid*>(body);
				if(rigid->getWorldCenterOfMass().z > *height) *height = rigid->getWorldCenterOfMass().z;
				float s = rigid->getLinearVelocity().length();
				if(s > *speed) *speed = s;
				for(int j = 0; j < body->getNumJoints(); j++) {
					Joint *joint = body->getJoint(j);
					vec3 a0 = joint->getBody0()->getTransform() * joint->getAnchor0();
					vec3 a1 = joint->getBody1()->getTransform() * joint->getAnchor1();
					float g = length(a0 - a1);
					if(g > *gap) *gap = g;
				}
			}
			delete object;
			delete floor;
			delete engine.physics;
			engine.physics = saved_physics;
			engine.threads = saved_threads;
			delete threads;
			return hash;
		}
		
		Player *player = nullptr;
};

}

TEST_F(BodyRagDollDropTest,ComesToRestWholeAndTheSameOnAnyThreads) {
	float gap = 0.0f;
	float speed = 0.0f;
	float height = 0.0f;
	uint64_t single = drop(0,&gap,&speed,&height);
	// the shortest bone is one unit long; the bones lie on the floor
	EXPECT_LT(gap,0.02f);
	EXPECT_LT(speed,0.1f);
	EXPECT_LT(height,0.7f);
	EXPECT_GT(height,0.3f);
	float gap3 = 0.0f;
	float speed3 = 0.0f;
	float height3 = 0.0f;
	EXPECT_EQ(drop(3,&gap3,&speed3,&height3),single);
}

TEST_F(BodyRagDollDropTest,AWholeFractureBodyFallsThroughItsInnerBody) {
	ObjectDummy *floor = new ObjectDummy();
	BodyDummy *ground = new BodyDummy(floor);
	ground->addShape(new ShapeBox(vec3(40.0f,40.0f,1.0f)));
	floor->setWorldTransform(translate(0.0f,0.0f,-0.5f));
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	for(int axis = 0; axis < 3; axis++) {
		for(int side = 0; side < 2; side++) {
			object->addQuads(1);
			const float u[4] = { -0.5f, 0.5f, 0.5f, -0.5f };
			const float v[4] = { -0.5f, -0.5f, 0.5f, 0.5f };
			for(int i = 0; i < 4; i++) {
				vec3 p;
				p[axis] = side ? 0.5f : -0.5f;
				p[(axis + 1) % 3] = side ? u[i] : v[i];
				p[(axis + 2) % 3] = side ? v[i] : u[i];
				object->addVertex(p);
				object->addNormal(vec3(0,0,1));
				object->addTexCoord(vec4(0,0,0,0));
			}
		}
	}
	object->addSurface("cube");
	object->updateSurfaces();
	object->updateBounds();
	object->setWorldTransform(translate(0.0f,0.0f,3.0f));
	BodyFracture *body = new BodyFracture(object);
	body->setDensity(1.0f);
	engine.world->getSpatial()->update();
	for(int i = 0; i < 120; i++) {
		engine.game->setIFps(BODY_RAG_DOLL_DROP_IFPS);
		engine.physics->update();
		engine.physics->flush();
	}
	// resting on the floor, the object and the fracture body where the inner body is
	vec3 inner = body->getBodyRigid()->getTransform().getColumn3(3);
	EXPECT_NEAR(inner.z,0.5f,0.05f);
	EXPECT_EQ(body->getTransform().getColumn3(3),inner);
	EXPECT_NEAR(object->getWorldTransform().getColumn3(3).z,0.5f,0.05f);
	delete object;
	delete floor;
}

TEST_F(BodyRagDollDropTest,FrameBasedAnimatedBonesCarryASimulatedOne) {
	std::string name = writeArm();
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	object->setWorldTransform(translate(0.0f,0.0f,5.0f));
	BodyRagDoll *ragdoll = new BodyRagDoll(object);
	ragdoll->setFrameBased(1);
	ASSERT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
	ASSERT_EQ(ragdoll->getNumBones(),3);
	ragdoll->setBoneFrameBased(2,0);
	engine.world->getSpatial()->update();
	engine.game->setEnabled(1);
	engine.game->setIFps(BODY_RAG_DOLL_DROP_IFPS);
	ragdoll->updateBones();
	engine.physics->update();
	mat4 start[2] = { ragdoll->getBoneTransform(0), ragdoll->getBoneTransform(1) };
	Body *upper = ragdoll->getBoneBody(1);
	Body *lower = ragdoll->getBoneBody(2);
	// the object walks along x at one unit a second
	float x = 0.0f;
	for(int i = 0; i < 120; i++) {
		x += BODY_RAG_DOLL_DROP_IFPS;
		object->setWorldTransform(translate(x,0.0f,5.0f));
		engine.game->setIFps(BODY_RAG_DOLL_DROP_IFPS);
		ragdoll->updateBones();
		engine.physics->update();
		engine.physics->flush();
		for(int b = 0; b < 2; b++) {
			vec3 expected = start[b].getColumn3(3) + vec3(x,0.0f,0.0f);
			vec3 got = ragdoll->getBoneBody(b)->getTransform().getColumn3(3);
			ASSERT_LT(length(got - expected),1e-3f) << "frame " << i << " bone " << b;
		}
	}
	Joint *to_root = upper->getJoint(0);
	Joint *to_lower = upper->getJoint(1);
	ASSERT_EQ(to_lower->getBody1(),lower);
	EXPECT_EQ(to_root->isFrozen(),1);
	EXPECT_EQ(to_lower->isFrozen(),0);
	// the simulated bone hangs from the moving arm, still joined, where a
	// loose bone would have fallen 19 units; the gap of about a tenth of the
	// bone is looked into below
	const mat4 &t = lower->getTransform();
	for(int k = 0; k < 16; k++) EXPECT_TRUE(t.mat[k] == t.mat[k]);
	vec3 a0 = to_lower->getBody0()->getTransform() * to_lower->getAnchor0();
	vec3 a1 = to_lower->getBody1()->getTransform() * to_lower->getAnchor1();
	EXPECT_LT(length(a0 - a1),0.15f);
	EXPECT_NEAR(a1.x,a0.x,0.15f);
	EXPECT_LT(static_cast<BodyRigid*>(lower)->getWorldCenterOfMass().z,4.8f);
	delete object;
}


/* The gap of a simulated bone hanging from an animated one does not come from
 * the joint's few iterations: it stays the same with many. An animated bone
 * is an ordinary body in the solve; it gives way under the hanging bone's
 * weight and is put back on its animation at the next step, so the joint
 * carries the weight through a standing error (a heavy animated bone gives
 * way less). An object moved by setting its transform moves its animated
 * bones as a jump, with no velocity, so the simulated bone trails by the
 * steps its joint takes to catch up: a fifth of the gap a step, four steps'
 * travel behind.
 */
TEST_F(BodyRagDollDropTest,FrameBasedJointGapIsNotFromItsIterations) {
	const vec3 standing = hang(2,0,0.0f);
	const vec3 walking = hang(2,1,0.0f);
	const struct { const char *name; vec3 gap; vec3 expected; float tolerance; } cases[] = {
		{ "standing, 16 iterations", hang(16,0,0.0f), standing, 5e-3f },
		{ "walking, 16 iterations", hang(16,1,0.0f), walking, 5e-3f },
		{ "walking trails four steps' travel", vec3(walking.x,0.0f,0.0f), vec3(-4.0f * BODY_RAG_DOLL_DROP_IFPS,0.0f,0.0f), 2e-3f },
		{ "standing does not trail", vec3(standing.x,standing.y,0.0f), vec3_zero, 1e-3f },
		{ "walking sags as standing", vec3(0.0f,0.0f,walking.z), vec3(0.0f,0.0f,standing.z), 2e-3f },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		for(int k = 0; k < 3; k++) EXPECT_NEAR(c.gap[k],c.expected[k],c.tolerance) << k;
	}
	EXPECT_LT(standing.z,-0.03f);
	EXPECT_GT(standing.z,-0.1f);
	// a heavy animated bone gives way less
	vec3 heavy = hang(2,0,1e6f);
	EXPECT_LT(fabsf(heavy.z),fabsf(standing.z) * 0.5f);
}
