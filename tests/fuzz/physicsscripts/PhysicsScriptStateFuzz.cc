// libFuzzer target of the physics binding's part of a script state: the four
// lists of callbacks, each naming a body or joint by id, a function and two
// values. What restores is used: the callbacks run, the bodies change, and
// the state is saved again.

#include "PhysicsScriptFuzz.h"
#include "base/Buffer.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	physics_script_fuzz::init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	EngineInterpreter *host = physics_script_fuzz::make_host();
	if(host == nullptr) abort();
	PhysicsInterpreter *physics = physics_script_fuzz::binding(host);
	if(physics == nullptr) abort();
	Buffer buffer;
	if(size) buffer.write(data, 1, (unsigned int)size);
	buffer.seekSet(0);
	host->begin();
	int restored = physics->restoreState(buffer);
	host->end();
	if(restored) {
		physics_script_fuzz::Scene &s = physics_script_fuzz::scene();
		for(int i = 0; i < 3; i++) {
			s.bodies[i]->setFrozen(1);
			s.bodies[i]->runFrozenCallback();
			s.bodies[i]->runPositionCallback();
		}
		host->runFunction("f0", 1);
		Buffer again;
		host->begin();
		physics->saveState(again);
		host->end();
	}
	// the host takes its callbacks off the bodies and joint
	delete host;
	return 0;
}
