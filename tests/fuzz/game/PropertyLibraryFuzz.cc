// libFuzzer target for property library files: the input is loaded as a
// library, saved, cleared and loaded and saved again; the two saves must be
// equal, so whatever the reader accepts the writer keeps.

#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "FuzzFiles.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "game/PropertyManager.h"

static std::string input;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	input = fuzz::path("library.prop");
	engine.property_manager = new PropertyManager();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	PropertyManager *manager = engine.property_manager;
	fuzz::write(input, data, size);
	if(manager->load(input.c_str()) == 0) return 0;
	int editable = manager->isLibraryEditable(manager->findLibrary(input.c_str()));
	if(editable && manager->save(input.c_str())) {
		std::string first = fuzz::read(input);
		manager->clear(input.c_str());
		if(manager->load(input.c_str()) == 0) abort();
		if(manager->save(input.c_str()) == 0) abort();
		if(fuzz::read(input) != first) abort();
	}
	manager->clear(input.c_str());
	if(manager->getNumLibraries() != 0) abort();
	return 0;
}
