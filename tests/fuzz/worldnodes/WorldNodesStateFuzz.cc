// libFuzzer target for one of the saved-state readers of the acting world
// nodes, chosen at build time (VELMORA_FUZZ_WORLD_NODES_READER): a
// cluster's state, or the trigger callback record of a world script host.
// A state that restores is written again and must restore a second time.

#include <stdint.h>
#include <stdlib.h>

#include "base/Buffer.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "game/PropertyManager.h"
#include "math/Vec3.h"
#include "physics/Physics.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "world/nodes/WorldCluster.h"
#include "world/scripts/WorldInterpreter.h"
#include "world/nodes/WorldTrigger.h"

#define READER_CLUSTER 1
#define READER_CALLBACKS 2

#ifndef VELMORA_FUZZ_WORLD_NODES_READER
	#error "VELMORA_FUZZ_WORLD_NODES_READER names the reader: 1 cluster state, 2 trigger callback record"
#endif

static EngineInterpreter *host;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	engine.property_manager = new PropertyManager();
	engine.visualizer = new Visualizer();
	engine.physics = new Physics();
	engine.world = new World();
	engine.editor = new Editor();
	if(VELMORA_FUZZ_WORLD_NODES_READER == READER_CALLBACKS) {
		host = new EngineInterpreter();
		// ids 0 and 1: a trigger and a node of another kind
		Node::clearID();
		new WorldTrigger(vec3(1.0f));
		new WorldTrigger(vec3(2.0f));
	}
	return 0;
}

static WorldInterpreter *binding() {
	host->begin();
	WorldInterpreter *ret = WorldInterpreter::get();
	host->end();
	return ret;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Buffer input;
	if(size) input.write(data, 1, (unsigned int)size);
	input.seekSet(0);
	if(VELMORA_FUZZ_WORLD_NODES_READER == READER_CLUSTER) {
		WorldCluster *cluster = new WorldCluster();
		if(cluster->restoreState(input)) {
			cluster->setEnabled(1);
			Buffer again;
			if(cluster->saveState(again) == 0) abort();
			again.seekSet(0);
			WorldCluster *copy = new WorldCluster();
			if(copy->restoreState(again) == 0) abort();
			if(copy->getNumPositions() != cluster->getNumPositions()) abort();
			delete copy;
		}
		delete cluster;
		// the further nodes of a copy's hierarchy come back as roots that a
		// whole world state would join again: here they belong to no one
		Vector<Node*> left;
		for(Set<Node*>::Iterator it = Node::instances.begin(); it != Node::instances.end(); ++it) left.append(it->key);
		for(int i = 0; i < left.size(); i++) {
			if(Node::isNode(left[i])) delete left[i];
		}
	} else {
		host->begin();
		if(binding()->restoreState(input)) {
			Buffer again;
			if(binding()->saveState(again) == 0) abort();
			again.seekSet(0);
			if(binding()->restoreState(again) == 0) abort();
		}
		host->end();
	}
	return 0;
}
