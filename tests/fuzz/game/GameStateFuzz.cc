// libFuzzer target for the game's parts of saved states: the input is
// restored as the own values of a child of a library property, then as the
// property manager's world library list and as the game's state.

#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "FuzzFiles.h"
#include "GameFuzzCommon.h"
#include "base/Buffer.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "game/Property.h"
#include "game/PropertyManager.h"

static Property *base;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	std::string library = fuzz::path("state.prop");
	fuzz::write(library, fuzz_game_library, strlen(fuzz_game_library));
	engine.property_manager = new PropertyManager();
	engine.game = new Game();
	if(engine.property_manager->load(library.c_str()) == 0) abort();
	unlink(library.c_str());
	base = engine.property_manager->findProperty("wet");
	if(base == nullptr) abort();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Property *property = base->inherit(nullptr);
	Buffer buffer;
	if(size) buffer.write(data, 1, (int)size);
	buffer.seekSet(0);
	try {
		if(property->restoreState(buffer)) {
			// what was restored saves and restores to the same bytes
			Buffer first;
			property->saveState(first);
			Property *copy = base->inherit(nullptr);
			first.seekSet(0);
			if(copy->restoreState(first) == 0) abort();
			Buffer second;
			copy->saveState(second);
			if(first.getSize() != second.getSize() || memcmp(first.getData(), second.getData(), first.getSize()) != 0) abort();
			delete copy;
		}
	} catch(const char *) {
	}
	delete property;
	
	buffer.seekSet(0);
	try {
		engine.game->restoreState(buffer);
	} catch(const char *) {
	}
	engine.game->clear();
	return 0;
}
