// The engine's neighbours of the physics and an empty loaded world, made for
// one run of a physics benchmark and undone after it; the run places its
// bodies on dummy objects kept in nodes and times its steps with run(). The
// peer's world beside it, where the peer is built, does the same on its side.

#ifndef __PHYSICS_BENCH_WORLD_H__
#define __PHYSICS_BENCH_WORLD_H__

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/ConsoleVariable.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "game/PropertyManager.h"
#include "objects/ObjectDummy.h"
#include "physics/bodies/Body.h"
#include "physics/Physics.h"
#include "players/Player.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

#ifdef VELMORA_HAVE_BULLET_DYNAMICS
	#include <btBulletDynamicsCommon.h>
#endif

struct PhysicsBenchWorld {
	PhysicsBenchWorld(int jobs,float ifps) {
		saved = engine;
		engine.threads = new EngineThreads(4);
		engine.property_manager = new PropertyManager();
		engine.physics = new Physics(4);
		engine.world = new World();
		engine.editor = new Editor();
		engine.game = new Game();
		physics_num_threads.set(jobs);
		char dir[] = "/tmp/velmora-bench-physics-XXXXXX";
		if(mkdtemp(dir) == nullptr) abort();
		std::string base = std::string(dir) + "/w";
		FILE *file = fopen((base + ".cpp").c_str(),"wb");
		fputs("int init() { return 1; }\n",file);
		fclose(file);
		file = fopen((base + ".world").c_str(),"wb");
		fputs("<world version=\"1.09\"/>\n",file);
		fclose(file);
		if(engine.world->loadWorld(base.c_str()) == 0) abort();
		unlink((base + ".cpp").c_str());
		unlink((base + ".world").c_str());
		rmdir(dir);
		// the world's load cleared the game
		engine.game->setIFps(ifps);
		player = new Player();
		engine.game->setPlayer(player);
	}
	~PhysicsBenchWorld() {
		for(Node *node : nodes) delete node;
		engine.game->setPlayer(nullptr);
		delete player;
		delete engine.world;
		delete engine.editor;
		delete engine.game;
		delete engine.physics;
		delete engine.property_manager;
		delete engine.threads;
		engine = saved;
		physics_num_threads.set(3);
	}
	// the body on a dummy object of its own, placed by transform
	Body *place(Body *body,const mat4 &transform) {
		ObjectDummy *object = new ObjectDummy();
		nodes.push_back(object);
		body->setObject(object,1);
		object->setWorldTransform(transform);
		return body;
	}
	// the steps after the spatial tree is made: milliseconds a step, or -1
	// when the physics did not run them all
	double run(int steps) {
		engine.world->getSpatial()->update();
		auto t0 = std::chrono::steady_clock::now();
		for(int i = 0; i < steps; i++) {
			engine.physics->update();
			engine.physics->flush();
		}
		auto t1 = std::chrono::steady_clock::now();
		if(engine.physics->getFrame() != steps) return -1.0;
		return std::chrono::duration<double,std::milli>(t1 - t0).count() / steps;
	}
	EngineRegistry saved;
	Player *player;
	std::vector<Node*> nodes;
};

#ifdef VELMORA_HAVE_BULLET_DYNAMICS
// the peer's world with its default parts and the same gravity
struct PeerBenchWorld {
	PeerBenchWorld() : dispatcher(&configuration), world(&dispatcher,&broadphase,&solver,&configuration) {
		world.setGravity(btVector3(0.0f,0.0f,-9.81f));
	}
	// fixed steps of ifps: milliseconds a step
	double run(int steps,float ifps) {
		auto t0 = std::chrono::steady_clock::now();
		for(int i = 0; i < steps; i++) world.stepSimulation(ifps,0,ifps);
		auto t1 = std::chrono::steady_clock::now();
		return std::chrono::duration<double,std::milli>(t1 - t0).count() / steps;
	}
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher;
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world;
};
#endif

#endif /* __PHYSICS_BENCH_WORLD_H__ */
