// Writes the seeds of the game's fuzz targets with the engine's own
// writers: a saved library, and property and game states.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "FuzzFiles.h"
#include "GameFuzzCommon.h"
#include "base/Buffer.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "game/Property.h"
#include "game/PropertyManager.h"

// Main stores the library text, loads it and saves it back to the same path, so the seed left
// there is in the engine's own format. It then saves the states of two children of "wet", one with
// changed values and one untouched, and last the state of a game after one update. The library
// must load first, because the children inherit from a property found in it.
static void write_buffer(const std::string &name, const Buffer &buffer) {
	fuzz::write(name, buffer.getData(), (size_t)buffer.getSize());
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = argv[1];
	std::string library = out + "/fuzz_property_library/library.prop";
	fuzz::write(library, fuzz_game_library, strlen(fuzz_game_library));
	engine.property_manager = new PropertyManager();
	engine.game = new Game();
	if(engine.property_manager->load(library.c_str()) == 0) return 1;
	if(engine.property_manager->save(library.c_str()) == 0) return 1;
	
	Property *wet = engine.property_manager->findProperty("wet");
	Property *own = wet->inherit(nullptr);
	own->setCollision(1);
	own->setState(own->findState("mode"), 0);
	// The library gives lit the value 1; 0 is the value that the lit condition on grip names.
	own->setState(own->findState("lit"), 0);
	own->setParameterInt(own->findParameter("count"), 8);
	own->setParameterFloat(own->findParameter("grip"), 1.5f);
	own->setParameterString(own->findParameter("label"), "sand");
	Buffer state;
	own->saveState(state);
	write_buffer(out + "/fuzz_game_state/property.state", state);
	Buffer empty;
	Property *none = wet->inherit(nullptr);
	none->saveState(empty);
	write_buffer(out + "/fuzz_game_state/empty.state", empty);
	
	engine.game->setSeed(1234);
	engine.game->setScale(0.5f);
	engine.game->setIFps(0.02f);
	engine.game->update();
	Buffer game;
	engine.game->saveState(game);
	write_buffer(out + "/fuzz_game_state/game.state", game);
	// The children go before the manager that supplied the property they inherit from.
	delete own;
	delete none;
	delete engine.property_manager;
	delete engine.game;
	return 0;
}
