// The demo world's bodies stepped beside a peer dynamics library in one run:
// the static floor, sphere, box, pillar and door post, three crates of mass 2
// dropped onto a stack, and the door of mass 8 on a hinge at its post (damped,
// limited to 110 degrees either way) set swinging as the trigger swings it.
// The shapes, masses and places are those of data/demo/demo.world (the hills
// lie under the floor and touch nothing). 600 steps of 1/60 s, each side with
// the solver iterations of its defaults (ours one, as the demo runs; the
// peer's ten). Counters:
// ms_per_step, stacked (the top crate rests on the two below), door_angle (the
// hinge's final angle in degrees) and, on the peer's line, ours_over_peer
// (our single-job step over the peer's).

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ConsoleVariable.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointHinge.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "players/Player.h"
#include "world/editor/Editor.h"
#include "world/World.h"

#include "PhysicsBenchWorld.h"

#ifdef VELMORA_HAVE_BULLET_DYNAMICS
	#include <btBulletDynamicsCommon.h>
#endif

namespace {

const int STEPS = 600;
const float IFPS = 1.0f / 60.0f;

// one body of the demo world: a box (size) or a sphere (radius in size.x)
struct DemoBody {
	const char *name;
	int sphere;
	vec3 size;
	float mass;		// 0 is static
	vec3 position;
	float angle;	// about z, in radians
};

const DemoBody demo_bodies[] = {
	{ "floor", 0, vec3(16.0f, 16.0f, 0.2f), 0.0f, vec3(0.0f, 0.0f, -0.1f), 0.0f },
	{ "sphere", 1, vec3(1.0f, 0.0f, 0.0f), 0.0f, vec3(0.0f, 0.0f, 1.0f), 0.0f },
	{ "box", 0, vec3(1.5f, 1.5f, 1.5f), 0.0f, vec3(-3.5f, 2.0f, 0.75f), 0.523599f },
	{ "pillar", 0, vec3(0.6f, 0.6f, 3.0f), 0.0f, vec3(3.5f, 2.5f, 1.5f), 0.0f },
	{ "door_post", 0, vec3(0.6f, 0.6f, 3.0f), 0.0f, vec3(4.55f, -2.0f, 1.5f), 0.0f },
	{ "crate_0", 0, vec3(0.7f, 0.7f, 0.7f), 2.0f, vec3(-6.0f, 5.0f, 1.0f), 0.0f },
	{ "crate_1", 0, vec3(0.7f, 0.7f, 0.7f), 2.0f, vec3(-5.95f, 5.05f, 1.85f), 0.3f },
	{ "crate_2", 0, vec3(0.7f, 0.7f, 0.7f), 2.0f, vec3(-6.02f, 4.98f, 2.7f), -0.2f },
	{ "door", 0, vec3(1.2f, 0.12f, 2.0f), 8.0f, vec3(5.5f, -2.0f, 1.05f), 0.0f },
};
const int NUM_BODIES = sizeof(demo_bodies) / sizeof(demo_bodies[0]);
enum { POST = 4, CRATE_0 = 5, CRATE_2 = 7, DOOR = 8 };

// the hinge: its point in the world, its axis, its damping and limits
const vec3 HINGE_ANCHOR(4.88f, -2.0f, 1.05f);
const vec3 HINGE_AXIS(0.0f, 0.0f, 1.0f);
const float HINGE_DAMPING = 2.0f;
const float HINGE_LIMIT = 110.0f;
// the trigger's swing
const vec3 DOOR_SPIN(0.0f, 0.0f, -4.0f);

// the top crate on the two below: within a crate's width of the bottom one
// sideways, two crates high
int stacked(const std::vector<vec3> &crates) {
	float dx = crates[2].x - crates[0].x;
	float dy = crates[2].y - crates[0].y;
	return (dx * dx + dy * dy < 0.7f * 0.7f && crates[2].z > 1.6f) ? 1 : 0;
}

double ours_ms = 0.0;

// the engine's neighbours of the physics and an empty loaded world
struct DemoRig : PhysicsBenchWorld {
	explicit DemoRig(int jobs) : PhysicsBenchWorld(jobs,IFPS) { }
	Body *add(const DemoBody &b) {
		Body *body = (b.mass > 0.0f) ? static_cast<Body*>(new BodyRigid()) : static_cast<Body*>(new BodyDummy());
		Shape *shape = (b.sphere) ? static_cast<Shape*>(new ShapeSphere(b.size.x)) : static_cast<Shape*>(new ShapeBox(b.size));
		if(b.mass > 0.0f) shape->setMass(b.mass);
		body->addShape(shape);
		return place(body, translate(b.position) * rotateZ(b.angle * 57.29578f));
	}
};

void DemoBodies_Velmora(benchmark::State &state) {
	double ms = 0.0;
	int stack = 0;
	float angle = 0.0f;
	for(auto _ : state) {
		DemoRig rig((int)state.range(0));
		std::vector<Body*> bodies;
		for(const DemoBody &b : demo_bodies) bodies.push_back(rig.add(b));
		BodyRigid *door = static_cast<BodyRigid*>(bodies[DOOR]);
		door->setFrozenable(0);
		JointHinge *hinge = new JointHinge(bodies[POST], door, HINGE_ANCHOR, HINGE_AXIS);
		hinge->setAngularDamping(HINGE_DAMPING);
		hinge->setAngularLimitFrom(-HINGE_LIMIT);
		hinge->setAngularLimitTo(HINGE_LIMIT);
		door->setAngularVelocity(DOOR_SPIN);
		ms = rig.run(STEPS);
		if(ms < 0.0) state.SkipWithError("the steps did not run");
		std::vector<vec3> crates;
		for(int i = CRATE_0; i <= CRATE_2; i++) crates.push_back(bodies[i]->getTransform().getColumn3(3));
		stack = stacked(crates);
		angle = hinge->getCurrentAngularAngle();
	}
	if(state.range(0) == 1) ours_ms = ms;
	state.counters["ms_per_step"] = ms;
	state.counters["stacked"] = stack;
	state.counters["door_angle"] = angle;
}

#ifdef VELMORA_HAVE_BULLET_DYNAMICS
void DemoBodies_Bullet(benchmark::State &state) {
	double ms = 0.0;
	int stack = 0;
	float angle = 0.0f;
	for(auto _ : state) {
		PeerBenchWorld peer;
		btDiscreteDynamicsWorld &world = peer.world;
		std::vector<btCollisionShape*> shapes;
		std::vector<btDefaultMotionState*> motions;
		std::vector<btRigidBody*> bodies;
		for(const DemoBody &b : demo_bodies) {
			btCollisionShape *shape = (b.sphere) ? static_cast<btCollisionShape*>(new btSphereShape(b.size.x))
				: static_cast<btCollisionShape*>(new btBoxShape(btVector3(b.size.x * 0.5f, b.size.y * 0.5f, b.size.z * 0.5f)));
			btVector3 inertia(0.0f, 0.0f, 0.0f);
			if(b.mass > 0.0f) shape->calculateLocalInertia(b.mass, inertia);
			btTransform transform(btQuaternion(btVector3(0.0f, 0.0f, 1.0f), b.angle), btVector3(b.position.x, b.position.y, b.position.z));
			btDefaultMotionState *motion = new btDefaultMotionState(transform);
			btRigidBody *body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(b.mass, motion, shape, inertia));
			world.addRigidBody(body);
			shapes.push_back(shape);
			motions.push_back(motion);
			bodies.push_back(body);
		}
		btRigidBody *door = bodies[DOOR];
		door->setActivationState(DISABLE_DEACTIVATION);
		btVector3 axis(HINGE_AXIS.x, HINGE_AXIS.y, HINGE_AXIS.z);
		btVector3 pivot_post(HINGE_ANCHOR.x - demo_bodies[POST].position.x, HINGE_ANCHOR.y - demo_bodies[POST].position.y, HINGE_ANCHOR.z - demo_bodies[POST].position.z);
		btVector3 pivot_door(HINGE_ANCHOR.x - demo_bodies[DOOR].position.x, HINGE_ANCHOR.y - demo_bodies[DOOR].position.y, HINGE_ANCHOR.z - demo_bodies[DOOR].position.z);
		btHingeConstraint hinge(*bodies[POST], *door, pivot_post, pivot_door, axis, axis);
		hinge.setLimit(-HINGE_LIMIT * 0.0174533f, HINGE_LIMIT * 0.0174533f);
		world.addConstraint(&hinge, true);
		// the hinge's damping as the body's angular damping
		door->setDamping(0.0f, 0.5f);
		door->setAngularVelocity(btVector3(DOOR_SPIN.x, DOOR_SPIN.y, DOOR_SPIN.z));
		ms = peer.run(STEPS, IFPS);
		std::vector<vec3> crates;
		for(int i = CRATE_0; i <= CRATE_2; i++) {
			const btVector3 &o = bodies[i]->getWorldTransform().getOrigin();
			crates.push_back(vec3((float)o.x(), (float)o.y(), (float)o.z()));
		}
		stack = stacked(crates);
		angle = (float)(hinge.getHingeAngle() * 57.29578);
		world.removeConstraint(&hinge);
		for(size_t i = 0; i < bodies.size(); i++) {
			world.removeRigidBody(bodies[i]);
			delete bodies[i];
			delete motions[i];
			delete shapes[i];
		}
	}
	state.counters["ms_per_step"] = ms;
	state.counters["stacked"] = stack;
	state.counters["door_angle"] = angle;
	if(ms > 0.0 && ours_ms > 0.0) state.counters["ours_over_peer"] = ours_ms / ms;
}
#endif

} // namespace

BENCHMARK(DemoBodies_Velmora)->Name("DemoBodies/Velmora")->ArgName("jobs")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_BULLET_DYNAMICS
BENCHMARK(DemoBodies_Bullet)->Name("DemoBodies/Bullet")->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
