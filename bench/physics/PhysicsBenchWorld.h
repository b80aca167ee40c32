// The engine's neighbours of the physics and an empty loaded world, made for
// one run of a physics benchmark and undone after it; the run adds its bodies
// on dummy objects kept in nodes.

#ifndef __PHYSICS_BENCH_WORLD_H__
#define __PHYSICS_BENCH_WORLD_H__

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/ConsoleVariable.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "game/PropertyManager.h"
#include "physics/Physics.h"
#include "players/Player.h"
#include "world/Editor.h"
#include "world/World.h"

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
	EngineRegistry saved;
	Player *player;
	std::vector<Node*> nodes;
};

#endif /* __PHYSICS_BENCH_WORLD_H__ */
