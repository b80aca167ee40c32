// Writes saved world states for the state reader's fuzz target: a world of
// a few nodes in a hierarchy, saved by the engine itself.

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "filesystem/File.h"
#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "physics/Physics.h"
#include "render/renderer/Visualizer.h"
#include "world/Editor.h"
#include "world/NodeDummy.h"
#include "world/World.h"

static void write_text(const std::string &name, const char *text) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == NULL) return;
	fputs(text, file);
	fclose(file);
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = argv[1];
	char dir[] = "/tmp/velmora-world-seeds-XXXXXX";
	if(mkdtemp(dir) == NULL) return 1;
	std::string base = std::string(dir) + "/w";
	write_text(base + ".cpp", "int init() { return 1; }\n");
	write_text(base + ".world",
		"<world version=\"1.09\"><editor>"
		"<node type=\"NodeDummy\" name=\"a\"><node type=\"NodeDummy\" name=\"b\"/></node>"
		"<node type=\"NodeLayer\"><layer>none</layer></node>"
		"</editor></world>");
	engine.property_manager = new PropertyManager();
	engine.visualizer = new Visualizer();
	engine.physics = new Physics();
	engine.world = new World();
	engine.editor = new Editor();
	int ret = 1;
	if(engine.world->loadWorld(base.c_str())) {
		engine.world->addUpdateNode(engine.editor->getNode(0));
		// a state names its world relative to the data directory
		engine.world->setName("seed");
		File file;
		std::string name = out + "/basic.state";
		if(file.open(name.c_str(), "wb") && engine.world->saveState(file)) ret = 0;
	}
	delete engine.world;
	delete engine.editor;
	std::string command = std::string("rm -rf '") + dir + "'";
	if(system(command.c_str()) != 0) ret = 1;
	return ret;
}
