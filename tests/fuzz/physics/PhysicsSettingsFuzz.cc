// libFuzzer target of the physics settings file: the input is the file,
// read without the loaded-world test and written again, so every value read
// is used again.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/Xml.h"
#include "physics/Physics.h"

namespace {

class FuzzPhysics : public Physics {
	public:
		FuzzPhysics() : Physics(1) { }
		using Physics::load_settings;
		using Physics::save_settings;
};

char path[256];

void remove_input() {
	unlink(path);
}

}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-physics-%d.xml", dir, (int)getpid());
	atexit(remove_input);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static FuzzPhysics *physics = new FuzzPhysics();
	physics->clear();
	FILE *file = fopen(path, "wb");
	if(file == nullptr) return 0;
	fwrite(data, 1, size, file);
	fclose(file);
	if(physics->load_settings(path)) physics->save_settings(path);
	Xml xml("physics");
	physics->saveWorld(&xml);
	return 0;
}
