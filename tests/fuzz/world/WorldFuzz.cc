// libFuzzer target for one of the world's readers of outside data, chosen at
// build time (VELMORA_FUZZ_WORLD_READER): a ".world" file with its node
// trees, a node file through the prototype cache and the plain node list,
// or a saved world state. The input goes through a file so that the reader
// runs exactly as in the engine; the world is cleared after each input.
// Node files f0 .. f20 that each name the next twice, by reference (r) and
// by layer (l), lie in a folder of their own: an input names them as
// "@/r0.node" or "@/l0.node", and the harness puts the folder in.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>

#include <string>

#include "base/Log.h"
#include "engine/Engine.h"
#include "filesystem/File.h"
#include "game/PropertyManager.h"
#include "physics/Physics.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/Node.h"
#include "world/World.h"

#define READER_WORLD 1
#define READER_NODE 2
#define READER_STATE 3

#ifndef VELMORA_FUZZ_WORLD_READER
	#error "VELMORA_FUZZ_WORLD_READER names the reader: 1 world file, 2 node file, 3 state"
#endif

static char base[256];
static char input[300];
static char chain[300];

enum { CHAIN_DEPTH = 20 };

static void remove_files() {
	char name[400];
	snprintf(name, sizeof(name), "%s.cpp", base);
	unlink(name);
	unlink(input);
	for(int k = 0; k <= CHAIN_DEPTH; k++) {
		for(const char *kind : { "r", "l" }) {
			snprintf(name, sizeof(name), "%s/%s%d.node", chain, kind, k);
			unlink(name);
		}
	}
	rmdir(chain);
}

static void write_chain() {
	mkdir(chain, 0755);
	for(int k = 0; k <= CHAIN_DEPTH; k++) {
		for(int layers = 0; layers < 2; layers++) {
			std::string next = std::string(chain) + (layers ? "/l" : "/r") + std::to_string(k + 1) + ".node";
			std::string text = "<nodes version=\"1.09\">";
			if(k == CHAIN_DEPTH) text += "<node type=\"NodeDummy\"/>";
			else if(layers) text += "<node type=\"NodeLayer\"><layer>" + next + "</layer></node><node type=\"NodeLayer\"><layer>" + next + "</layer></node>";
			else text += "<node type=\"NodeDummy\"><node type=\"NodeReference\"><reference>" + next + "</reference></node><node type=\"NodeReference\"><reference>" + next + "</reference></node></node>";
			text += "</nodes>\n";
			std::string name = std::string(chain) + (layers ? "/l" : "/r") + std::to_string(k) + ".node";
			FILE *file = fopen(name.c_str(), "wb");
			if(file == nullptr) continue;
			fputs(text.c_str(), file);
			fclose(file);
		}
	}
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(base, sizeof(base), "%s/velmora-fuzz-world-%d", dir, (int)getpid());
	const char *extension = (VELMORA_FUZZ_WORLD_READER == READER_WORLD) ? ".world" : (VELMORA_FUZZ_WORLD_READER == READER_NODE) ? ".node" : ".state";
	snprintf(input, sizeof(input), "%s%s", base, extension);
	snprintf(chain, sizeof(chain), "%s-chain", base);
	write_chain();
	// the world script of every loaded world
	char script[300];
	snprintf(script, sizeof(script), "%s.cpp", base);
	FILE *file = fopen(script, "wb");
	if(file) {
		fputs("int init() { return 1; }\n", file);
		fclose(file);
	}
	atexit(remove_files);
	engine.property_manager = new PropertyManager();
	engine.visualizer = new Visualizer();
	engine.physics = new Physics();
	engine.world = new World();
	engine.editor = new Editor();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// "@/" names the folder of the chain
	std::string text((const char*)data, size);
	for(size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at + 1)) {
		text.replace(at, 1, chain);
		at += strlen(chain);
	}
	FILE *file = fopen(input, "wb");
	if(file == nullptr) return 0;
	if(text.size()) fwrite(text.data(), 1, text.size(), file);
	fclose(file);
	
	World *world = engine.world;
	if(VELMORA_FUZZ_WORLD_READER == READER_WORLD) {
		world->loadWorld(base);
	} else if(VELMORA_FUZZ_WORLD_READER == READER_NODE) {
		Node *node = world->loadNode(input);
		Node *copy = world->loadNode(input);
		Vector<Node*> nodes;
		world->loadNodes(input, nodes);
		Vector<Node*> all;
		if(node) node->getHierarchy(all);
		if(copy) copy->getHierarchy(all);
		for(int i = 0; i < nodes.size(); i++) nodes[i]->getHierarchy(all);
		// children first: a deleted parent would leave them as roots anyway
		for(int i = all.size() - 1; i >= 0; i--) {
			if(Node::isNode(all[i]) && engine.editor->isNode(all[i]) == 0) delete all[i];
		}
	} else {
		File f;
		if(f.open(input, "rb")) world->restoreState(f);
	}
	world->clear();
	return 0;
}
