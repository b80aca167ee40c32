// libFuzzer target for the sky's saved state: the input is restored into a
// new sky; a state that restores saves and restores to the same bytes. A
// sky kept for the whole run holds the shared clouds, made once (their
// tables take millions of draws); a clouds state that fails leaves them as
// they were.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/Buffer.h"
#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "objects/sky/ObjectSky.h"
#include "render/materials/MaterialManager.h"

static ObjectSky *keeper;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	engine.material_manager = new MaterialManager();
	engine.property_manager = new PropertyManager();
	keeper = new ObjectSky();
	ObjectSky::create_clouds();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Buffer buffer;
	if(size) buffer.write(data, 1, (int)size);
	buffer.seekSet(0);
	ObjectSky *sky = new ObjectSky();
	if(sky->restoreState(buffer)) {
		// the shared clouds ride along in every sky's state: compare the skies without them
		Buffer first;
		if(sky->saveState(first) == 0) abort();
		ObjectSky *copy = new ObjectSky();
		first.seekSet(0);
		if(copy->restoreState(first) == 0) abort();
		Buffer second;
		copy->saveState(second);
		if(first.getSize() != second.getSize() || memcmp(first.getData(), second.getData(), first.getSize()) != 0) abort();
		delete copy;
	}
	delete sky;
	Node::clearID();
	return 0;
}
