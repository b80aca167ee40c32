// libFuzzer target of the water body's readers: the world element (first
// byte 1 mod 3, the rest as text), the saved-state record (0 mod 3) and the
// scene snapshot (2 mod 3), read into a body bound to a 6 x 6 grid of a
// dynamic mesh. Whatever was read is then stepped, coupled, probed, stirred
// and refreshed near a camera, and saved again both ways.

#include <stdint.h>
#include <stddef.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyWater.h"
#include "players/Player.h"
#include "world/editor/Editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size < 1) return 0;
	if(engine.editor == nullptr) {
		engine.editor = new Editor();
		Player *player = new Player();
		player->setModelview(inverse(translate(vec3(0.0f, 0.0f, 4.0f))));
		engine.editor->setPlayer(player);
	}
	engine.editor->clearBuffers();
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	for(int i = 0; i < 6; i++) {
		for(int j = 0; j < 6; j++) object->addVertex(vec3((float)j, (float)i, 0.0f));
	}
	BodyWater *water = new BodyWater(object);
	int ok = 0;
	try {
		Buffer record;
		record.write(data + 1, 1, (unsigned int)(size - 1));
		record.seekSet(0);
		switch(data[0] % 3) {
			case 1: {
				std::string text((const char *)data + 1, size - 1);
				Xml xml;
				xml.parse(text.c_str());
				ok = water->loadWorld(&xml);
				break;
			}
			case 0: ok = water->restoreState(record); break;
			default: ok = water->restoreScene(record); break;
		}
	} catch(...) {
		ok = 0;
	}
	// a refused or odd grid must stay safe to use
	for(int i = 0; i < 3; i++) {
		water->response(1.0f / 60.0f);
		water->accumulate(1.0f / 60.0f);
	}
	const vec3 points[] = { vec3(0.0f), vec3(5.0f, 5.0f, 0.0f), vec3(2.5f, 1.5f, 0.0f), vec3(-1.0f, 3.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f) };
	for(const vec3 &p : points) {
		water->getParticleHeight(p);
		water->getParticleVelocity(p);
		water->addParticleHeight(p, 0.1f);
		water->addParticleVelocity(p, vec3(1.0f, -1.0f, 0.0f));
	}
	water->updateMesh();
	if(ok) {
		engine.editor->clearBuffers();
		Buffer out;
		water->saveState(out);
		water->saveScene(out);
		Xml xml("body");
		water->saveWorld(&xml);
	}
	// the object owns the body it carries
	delete object;
	return 0;
}
