// Writes seeds of the sky state target with the engine's own writer: a sky
// without clouds, one with settings and a density image name, and the head
// of one that carries the clouds.

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "FuzzFiles.h"
#include "base/Buffer.h"
#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "objects/sky/ObjectSky.h"
#include "render/materials/MaterialManager.h"

static void seed(const ObjectSky &sky, const std::string &name, size_t limit) {
	Buffer buffer;
	if(sky.saveState(buffer) == 0) exit(1);
	size_t size = (size_t)buffer.getSize();
	fuzz::write(name, buffer.getData(), size < limit ? size : limit);
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	engine.material_manager = new MaterialManager();
	engine.property_manager = new PropertyManager();
	std::string out = std::string(argv[1]) + "/";
	ObjectSky sky;
	seed(sky, out + "plain.state", 1 << 20);
	sky.setSize(vec3(100.0f, 200.0f, 0.0f));
	sky.setHumidity(0.5f);
	sky.setDensityVelocity(vec3(1.0f, -2.0f, 0.5f));
	sky.setDensityLayer(-3);
	seed(sky, out + "settings.state", 1 << 20);
	ObjectSky::create_clouds();
	seed(sky, out + "clouds.state", 8192);
	return 0;
}
