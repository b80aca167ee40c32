// Writes saved world states for the state reader's fuzz target: a world of
// a few nodes in a hierarchy, one with a ragdoll and one with cameras, saved
// by the engine itself.

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "filesystem/File.h"
#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "physics/Physics.h"
#include "players/Controls.h"
#include "players/PlayerPersecutor.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/NodeDummy.h"
#include "world/World.h"

static void write_text(const std::string &name, const char *text) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return;
	fputs(text, file);
	fclose(file);
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = argv[1];
	// mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
	// literal.
	char dir[] = "/tmp/velmora-world-seeds-XXXXXX";
	if(mkdtemp(dir) == nullptr) return 1;
	std::string base = std::string(dir) + "/w";
	// Shares its base name with the .world file, which the loop rewrites for each entry, while
	// this script stays the same for all of them.
	write_text(base + ".cpp", "int init() { return 1; }\n");
	engine.property_manager = new PropertyManager();
	engine.visualizer = new Visualizer();
	engine.physics = new Physics();
	engine.world = new World();
	engine.editor = new Editor();
	// a plain hierarchy, and a ragdoll of three boxes with ball joints
	const char *worlds[][2] = {
		{ "basic",
		"<world version=\"1.09\"><editor>"
		"<node type=\"NodeDummy\" name=\"a\"><node type=\"NodeDummy\" name=\"b\"/></node>"
		"<node type=\"NodeLayer\"><layer>none</layer></node>"
		"</editor></world>" },
		{ "ragdoll",
		"<world version=\"1.09\"><editor>"
		"<node type=\"ObjectDummy\" name=\"ragdoll\"><body type=\"BodyRagDoll\" id=\"3\">"
		"<frame_based>1</frame_based><rigidity>0.5</rigidity>"
		"<bone><body type=\"BodyRigid\" id=\"4\" name=\"root\"><shape type=\"ShapeBox\" id=\"3\"><size>1 1 1</size></shape></body>"
		"<bone>-1</bone><num_childs>0</num_childs><frame_based>1</frame_based></bone>"
		"<bone><body type=\"BodyRigid\" id=\"5\" name=\"upper\"><shape type=\"ShapeBox\" id=\"4\"><size>1 1 1</size></shape>"
		"<joint type=\"JointBall\" id=\"2\"><body_0>4</body_0><body_1>5</body_1><anchor_0>0.5 0 0</anchor_0><anchor_1>-0.5 0 0</anchor_1></joint></body>"
		"<bone>-1</bone><num_childs>0</num_childs><frame_based>0</frame_based></bone>"
		"<bone><body type=\"BodyRigid\" id=\"6\" name=\"lower\"><shape type=\"ShapeBox\" id=\"5\"><size>1 1 1</size></shape>"
		"<joint type=\"JointBall\" id=\"3\"><body_0>5</body_0><body_1>6</body_1><anchor_0>0.5 0 0</anchor_0><anchor_1>-0.5 0 0</anchor_1></joint></body>"
		"<bone>-1</bone><num_childs>0</num_childs><frame_based>1</frame_based></bone>"
		"</body></node>"
		"</editor></world>" },
		// a fixed chase camera with its target and a camera on dummy controls
		{ "cameras",
		"<world version=\"1.09\"><editor>"
		"<node type=\"NodeDummy\" name=\"target\"/>"
		"<node type=\"PlayerPersecutor\" name=\"chase\"><fixed>1</fixed><collision>0</collision>"
		"<transform>1 0 0 0 0 1 0 0 0 0 1 0 -3 1 2 1</transform></node>"
		"<node type=\"PlayerDummy\" name=\"eye\"/>"
		"</editor></world>" },
	};
	Controls *controls = Controls::createControls(CONTROLS_DUMMY);
	int ret = 0;
	for(const auto &w : worlds) {
		write_text(base + ".world", w[1]);
		// The path goes in without an extension. A world that fails to load gets no state file.
		if(engine.world->loadWorld(base.c_str()) == 0) {
			ret = 1;
			continue;
		}
		if(engine.editor->getNumNodes()) engine.world->addUpdateNode(engine.editor->getNode(0));
		// Only the "cameras" entry has a node of this name; elsewhere the cast gives null and the
		// block is skipped.
		PlayerPersecutor *chase = dynamic_cast<PlayerPersecutor*>(engine.editor->getNodeByName("chase"));
		if(chase) {
			chase->setTarget(engine.editor->getNodeByName("target"));
			// The target is set first, so this single step of 1/60 s already runs with it and the
			// saved state is that of a camera that has been updated.
			chase->updateControls(1.0f / 60.0f);
		}
		Player *eye = dynamic_cast<Player*>(engine.editor->getNodeByName("eye"));
		if(eye) eye->setControls(controls);
		// a state names its world relative to the data directory
		engine.world->setName("seed");
		File file;
		std::string name = out + "/" + w[0] + ".state";
		// saveState runs only if the file could be opened; either failure is reported through the
		// exit status.
		if(file.open(name.c_str(), "wb") == 0 || engine.world->saveState(file) == 0) ret = 1;
	}
	// The controls go last, since the "eye" player was handed a pointer to them.
	delete engine.world;
	delete engine.editor;
	delete controls;
	std::string command = std::string("rm -rf '") + dir + "'";
	if(system(command.c_str()) != 0) ret = 1;
	return ret;
}
