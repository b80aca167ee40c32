// The world around a physics scene for one test: rigid and dummy bodies with
// boxes in dummy objects, joints of a test kind that count their clears and
// write a value into snapshots, and a probe into the lists in build order.

#ifndef VELMORA_TESTS_PHYSICS_SCENE_FIXTURE_H
#define VELMORA_TESTS_PHYSICS_SCENE_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "base/Stream.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/PhysicsScene.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"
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

} // namespace scene_test

#endif /* VELMORA_TESTS_PHYSICS_SCENE_FIXTURE_H */
