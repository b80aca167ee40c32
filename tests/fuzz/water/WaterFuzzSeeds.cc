// Writes water records for the fuzz target: a 6 x 6 grid with a bump, stepped
// a few times, saved by the engine itself as a state (first byte 0), a world
// element (first byte 1) and a scene snapshot (first byte 2).

#include <stdio.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyWater.h"
#include "players/Player.h"
#include "world/editor/Editor.h"

static int write_file(const std::string &name, unsigned char kind, const void *data, size_t size) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return 0;
	int ok = fwrite(&kind, 1, 1, file) == 1 && fwrite(data, 1, size, file) == size;
	fclose(file);
	return ok;
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = argv[1];
	engine.editor = new Editor();
	Player player;
	player.setModelview(inverse(translate(vec3(0.0f, 0.0f, 4.0f))));
	engine.editor->setPlayer(&player);
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	for(int i = 0; i < 6; i++) {
		for(int j = 0; j < 6; j++) object->addVertex(vec3((float)j, (float)i, 0.0f));
	}
	object->update_world_position();
	BodyWater *water = new BodyWater(object);
	water->setDepth(2.0f);
	water->setAbsorption(1);
	water->addParticleHeight(vec3(2.5f, 2.5f, 0.0f), 0.2f);
	for(int i = 0; i < 4; i++) water->response(1.0f / 60.0f);
	int ret = 0;
	Buffer state;
	if(water->saveState(state) == 0 || write_file(out + "/grid.state", 0, state.getData(), state.getSize()) == 0) ret = 1;
	Xml xml("body");
	xml.setArg("type", "BodyWater");
	std::string text;
	if(water->saveWorld(&xml)) text = xml.getFormattedSubTree().get();
	if(text.empty() || write_file(out + "/grid.xml", 1, text.data(), text.size()) == 0) ret = 1;
	Buffer scene;
	if(water->saveScene(scene) == 0 || write_file(out + "/grid.scene", 2, scene.getData(), scene.getSize()) == 0) ret = 1;
	engine.editor->setPlayer(nullptr);
	delete object;
	return ret;
}
