// The world around a physics scene for one test: rigid and dummy bodies with
// boxes in dummy objects, joints of a test kind that count their clears and
// write a value into snapshots, a probe into the lists in build order, and
// runs of the physics root on job threads of their own.

#ifndef VELMORA_TESTS_PHYSICS_SCENE_FIXTURE_H
#define VELMORA_TESTS_PHYSICS_SCENE_FIXTURE_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "base/Stream.h"
#include "engine/ConsoleVariable.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/Physics.h"
#include "physics/PhysicsScene.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"
#include "players/Player.h"
#include "world/WorldFixture.h"

// the gathering's lists before they are sorted
struct PhysicsSceneProbe {
	static void gather(PhysicsScene &scene,const BoundSphere &sphere) { scene.gather(sphere); }
	static const Vector<Body*> &bodies(const PhysicsScene &scene) { return scene.bodies; }
	static const Vector<Joint*> &joints(const PhysicsScene &scene) { return scene.first_joints; }
	static const Vector<Joint*> &secondJoints(const PhysicsScene &scene) { return scene.second_joints; }
	static const Vector<PhysicsScene::Collision> &collisions(const PhysicsScene &scene) { return scene.collisions; }
	static const Vector<PhysicsScene::Island> &islands(const PhysicsScene &scene) { return scene.islands; }
};

namespace scene_test {

// a joint that counts its clears and keeps one value in snapshots
class TestJoint : public Joint {
	public:
		TestJoint() : Joint(JOINT_BALL) { }
		void clear() override { clears++; }
		int saveScene(const Stream &stream) const override {
			if(fail) return 0;
			return stream.writeInt(value);
		}
		int restoreScene(const Stream &stream) override {
			return stream.readIntArray(&value,1) == 1;
		}
		int clears = 0;
		int value = 0;
		int fail = 0;
};

class SceneFixture : public world_test::WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			Body::clearID();
			Shape::clearID();
			Joint::clearID();
			scene = new PhysicsScene();
		}
		void TearDown() override {
			delete scene;
			for(Node *node : nodes) delete node;
			nodes.clear();
			for(Body *body : free_bodies) delete body;
			free_bodies.clear();
			WorldFixture::TearDown();
		}
		
		// the world refuses body moves until it is loaded: the move is made
		// without it, then the object's place in the trees follows the body
		static void place(Body *body,const vec3 &position) {
			World *world = engine.world;
			engine.world = nullptr;
			body->setTransform(translate(position));
			engine.world = world;
			if(body->getObject()) body->getObject()->update_world_position();
		}
		
		ObjectDummy *carry(Body *body) {
			ObjectDummy *object = new ObjectDummy();
			nodes.push_back(object);
			body->setObject(object,1);
			return object;
		}
		
		// a rigid body in a dummy object with one box of the size
		BodyRigid *rigid(const vec3 &position,const vec3 &size = vec3(1.0f)) {
			BodyRigid *body = new BodyRigid();
			body->addShape(new ShapeBox(size));
			carry(body);
			place(body,position);
			return body;
		}
		BodyRigid *freeRigid(const vec3 &position,const vec3 &size = vec3(1.0f)) {
			BodyRigid *body = new BodyRigid();
			body->addShape(new ShapeBox(size));
			free_bodies.push_back(body);
			place(body,position);
			return body;
		}
		// a dummy body in a dummy object, with a box when size is not zero
		BodyDummy *dummy(const vec3 &position,const vec3 &size = vec3_zero) {
			BodyDummy *body = new BodyDummy();
			if(size != vec3_zero) body->addShape(new ShapeBox(size));
			carry(body);
			place(body,position);
			return body;
		}
		// owned by its bodies
		TestJoint *joint(Body *b0,Body *b1) {
			TestJoint *j = new TestJoint();
			b0->addJoint(j);
			b1->addJoint(j);
			return j;
		}
		
		// the nodes go with their bodies; the scene forgets them, as the
		// physics root has it do when a body goes
		void reset() {
			for(Node *node : nodes) delete node;
			nodes.clear();
			scene->clear();
		}
		
		// the spatial trees take the queued moves
		static void refresh() {
			engine.world->getSpatial()->update();
		}
		void gather() {
			refresh();
			scene->getIntersection(everywhere());
		}
		static BoundSphere everywhere() {
			return BoundSphere(vec3_zero,1e4f);
		}
		
		// the bodies of an island in list order
		std::vector<Body*> islandBodies(int island) {
			std::vector<Body*> ret;
			for(int i = 0; i < scene->getNumBodies(island); i++) ret.push_back(scene->getBodies(island)[i]);
			return ret;
		}
		std::vector<Joint*> islandJoints(int island) {
			std::vector<Joint*> ret;
			for(int i = 0; i < scene->getNumFirstJoints(island); i++) ret.push_back(scene->getFirstJoints(island)[i]);
			return ret;
		}
		std::vector<Joint*> islandSecondJoints(int island) {
			std::vector<Joint*> ret;
			for(int i = 0; i < scene->getNumSecondJoints(island); i++) ret.push_back(scene->getSecondJoints(island)[i]);
			return ret;
		}
		
		PhysicsScene *scene = nullptr;
		std::vector<Node*> nodes;
		std::vector<Body*> free_bodies;
};

/* A scene stepped by the physics root on a thread pool of its own, for
 * runs that must come out alike on any number of threads: the game clock
 * and a player at the origin, whose sphere the physics gathers.
 */
class ThreadsFixture : public SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			loadEmptyWorld();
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
			SceneFixture::TearDown();
		}
		
		// for one run: ids from the start, four job threads and a physics
		// root that uses the given number of them, the previous ones back
		// when it ends
		class Run {
			public:
				explicit Run(int num_threads) {
					Body::clearID();
					Shape::clearID();
					Joint::clearID();
					Node::clearID();
					threads = new EngineThreads(4);
					saved_threads = engine.threads;
					engine.threads = threads;
					saved_physics = engine.physics;
					engine.physics = new Physics(4);
					physics_num_threads.set(num_threads);
				}
				~Run() {
					delete engine.physics;
					engine.physics = saved_physics;
					engine.threads = saved_threads;
					delete threads;
				}
			private:
				EngineThreads *threads;
				EngineThreads *saved_threads;
				Physics *saved_physics;
		};
		
		// FNV-1a over the bytes
		static void hashBytes(uint64_t &hash,const void *data,size_t size) {
			const unsigned char *b = (const unsigned char*)data;
			for(size_t i = 0; i < size; i++) hash = (hash ^ b[i]) * 1099511628211ull;
		}
		static const uint64_t HASH_BASIS = 1469598103934665603ull;
		
		Player *player = nullptr;
};

} // namespace scene_test

#endif /* VELMORA_TESTS_PHYSICS_SCENE_FIXTURE_H */
