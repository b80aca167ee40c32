// The physics step beside a peer dynamics library in one run: a pyramid wall
// of boxes on a static floor (each row one box fewer, shifted half an edge),
// boxes of mass 1, friction 0.5 and restitution 0.5, 600 steps of 1/60 s from
// rest, each side's own defaults otherwise. Counters: ms_per_step, stands (no
// box moved sideways over a quarter edge nor sank over half) and, for ours,
// 32 bits of a hash of the final transforms. Ours runs ten solver iterations
// (its default of one does not hold the wall), the peer's default count. The
// Awake cases run only the first second, before the peer puts its bodies to
// sleep: there both sides solve every contact of every box.

#include <benchmark/benchmark.h>

#include <stdint.h>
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
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"
#include "players/Player.h"
#include "world/editor/Editor.h"
#include "world/World.h"

#include "PhysicsBenchWorld.h"

#ifdef VELMORA_HAVE_BULLET_DYNAMICS
	#include <btBulletDynamicsCommon.h>
#endif

namespace {

const int STEPS = 600;
// one second of game time
const int AWAKE_STEPS = 60;
const float IFPS = 1.0f / 60.0f;

// the resting centres of a wall with the base row
std::vector<vec3> pyramid(int base) {
	std::vector<vec3> centres;
	for(int row = 0; row < base; row++) {
		for(int i = 0; i < base - row; i++) {
			centres.push_back(vec3((float)i + 0.5f * (float)row - 0.5f * (float)base, 0.0f, 0.5f + (float)row));
		}
	}
	return centres;
}

int stands(const std::vector<vec3> &start, const std::vector<vec3> &end) {
	for(size_t i = 0; i < start.size(); i++) {
		float dx = end[i].x - start[i].x;
		float dy = end[i].y - start[i].y;
		if(dx * dx + dy * dy > 0.25f * 0.25f || start[i].z - end[i].z > 0.5f) return 0;
	}
	return 1;
}

// the engine's neighbours of the physics, and an empty loaded world
struct PhysicsRig : PhysicsBenchWorld {
	explicit PhysicsRig(int jobs) : PhysicsBenchWorld(jobs,IFPS) {
		// one solver iteration lets the wall sway apart: ten, as the peer's default
		engine.physics->setNumIterations(10);
	}
	Body *add(Body *body, const vec3 &size, const vec3 &position) {
		ShapeBox *box = new ShapeBox(size);
		box->setFriction(0.5f);
		box->setRestitution(0.5f);
		body->addShape(box);
		return place(body, translate(position));
	}
};

void Pyramid_Velmora(benchmark::State &state, int base, int steps) {
	int jobs = (int)state.range(0);
	double ms = 0.0;
	int stood = 0;
	uint32_t hash = 0;
	for(auto _ : state) {
		PhysicsRig e(jobs);
		std::vector<vec3> start = pyramid(base);
		e.add(new BodyDummy(), vec3(200.0f, 20.0f, 1.0f), vec3(0.0f, 0.0f, -0.5f));
		std::vector<Body*> boxes;
		for(const vec3 &p : start) boxes.push_back(e.add(new BodyRigid(), vec3(1.0f), p));
		ms = e.run(steps);
		if(ms < 0.0) state.SkipWithError("the steps did not run");
		std::vector<vec3> end;
		hash = 2166136261u;
		for(Body *body : boxes) {
			end.push_back(body->getTransform().getColumn3(3));
			const unsigned char *bytes = (const unsigned char*)body->getTransform().mat;
			for(int k = 0; k < 64; k++) hash = (hash ^ bytes[k]) * 16777619u;
		}
		stood = stands(start, end);
	}
	state.counters["ms_per_step"] = ms;
	state.counters["stands"] = stood;
	state.counters["hash"] = (double)hash;
}

#ifdef VELMORA_HAVE_BULLET_DYNAMICS
void Pyramid_Bullet(benchmark::State &state, int base, int steps) {
	double ms = 0.0;
	int stood = 0;
	for(auto _ : state) {
		PeerBenchWorld peer;
		btDiscreteDynamicsWorld &world = peer.world;
		btBoxShape floor_shape(btVector3(100.0f, 10.0f, 0.5f));
		btDefaultMotionState floor_motion(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 0.0f, -0.5f)));
		btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0.0f, &floor_motion, &floor_shape));
		floor.setFriction(0.5f);
		floor.setRestitution(0.5f);
		world.addRigidBody(&floor);
		btBoxShape box_shape(btVector3(0.5f, 0.5f, 0.5f));
		btVector3 inertia(0.0f, 0.0f, 0.0f);
		box_shape.calculateLocalInertia(1.0f, inertia);
		std::vector<vec3> start = pyramid(base);
		std::vector<btDefaultMotionState*> motions;
		std::vector<btRigidBody*> boxes;
		for(const vec3 &p : start) {
			btDefaultMotionState *motion = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
			btRigidBody *body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(1.0f, motion, &box_shape, inertia));
			body->setFriction(0.5f);
			body->setRestitution(0.5f);
			world.addRigidBody(body);
			motions.push_back(motion);
			boxes.push_back(body);
		}
		ms = peer.run(steps, IFPS);
		std::vector<vec3> end;
		for(btRigidBody *body : boxes) {
			const btVector3 &o = body->getWorldTransform().getOrigin();
			end.push_back(vec3((float)o.x(), (float)o.y(), (float)o.z()));
		}
		stood = stands(start, end);
		for(size_t i = 0; i < boxes.size(); i++) {
			world.removeRigidBody(boxes[i]);
			delete boxes[i];
			delete motions[i];
		}
		world.removeRigidBody(&floor);
	}
	state.counters["ms_per_step"] = ms;
	state.counters["stands"] = stood;
}
#endif

void Pyramid465_Velmora(benchmark::State &state) { Pyramid_Velmora(state, 30, STEPS); }
void Pyramid1830_Velmora(benchmark::State &state) { Pyramid_Velmora(state, 60, STEPS); }
void Pyramid465Awake_Velmora(benchmark::State &state) { Pyramid_Velmora(state, 30, AWAKE_STEPS); }

}

BENCHMARK(Pyramid465_Velmora)->Name("Pyramid465/Velmora")->ArgName("jobs")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_BULLET_DYNAMICS
BENCHMARK_CAPTURE(Pyramid_Bullet, 465, 30, STEPS)->Name("Pyramid465/Bullet")->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(Pyramid465Awake_Velmora)->Name("Pyramid465Awake/Velmora")->ArgName("jobs")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_BULLET_DYNAMICS
BENCHMARK_CAPTURE(Pyramid_Bullet, 465Awake, 30, AWAKE_STEPS)->Name("Pyramid465Awake/Bullet")->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(Pyramid1830_Velmora)->Name("Pyramid1830/Velmora")->ArgName("jobs")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_BULLET_DYNAMICS
BENCHMARK_CAPTURE(Pyramid_Bullet, 1830, 60, STEPS)->Name("Pyramid1830/Bullet")->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
