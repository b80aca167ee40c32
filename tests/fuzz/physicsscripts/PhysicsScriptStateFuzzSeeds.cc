// Writes the states that seed fuzz_physics_script_state with the binding's
// own writer: no callbacks, and one of each kind with values of several
// types, into OUT/fuzz_physics_script_state/.

#include <stdio.h>
#include <sys/stat.h>

#include "PhysicsScriptFuzz.h"
#include "base/Buffer.h"
#include "script/Variable.h"

// Fills the physics binding of one script host with callbacks and saves it at three points, so
// each later seed also holds the callbacks set before it. Calls on the binding run between the
// host's begin and end; write_seed opens its own pair, so main closes its pair before calling it.
// A save that fails leaves no file.
static void write_seed(const std::string &name, EngineInterpreter *host, PhysicsInterpreter *physics) {
	Buffer buffer;
	host->begin();
	int ok = physics->saveState(buffer);
	host->end();
	if(ok) fuzz::write(name, buffer.getData(), buffer.getSize());
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = std::string(argv[1]) + "/fuzz_physics_script_state";
	mkdir(argv[1], 0755);
	mkdir(out.c_str(), 0755);
	// Has to come before make_host, which loads the program file written here.
	physics_script_fuzz::init();
	EngineInterpreter *host = physics_script_fuzz::make_host();
	if(host == nullptr) return 1;
	PhysicsInterpreter *physics = physics_script_fuzz::binding(host);
	if(physics == nullptr) return 1;
	write_seed(out + "/empty.state", host, physics);
	physics_script_fuzz::Scene &s = physics_script_fuzz::scene();
	Variable one(1);
	Variable two(2);
	Variable half;
	half.setFloat(0.5f);
	host->begin();
	physics->setBodyFrozenCallback(s.bodies[0], "f2", one, two);
	physics->setBodyPositionCallback(s.bodies[1], "f3", 0.25f, two, half);
	physics->setBodyContactCallback(s.bodies[2], "c2", one, one);
	physics->setJointBrokenCallback(s.joint, "j1", half, one);
	host->end();
	write_seed(out + "/all.state", host, physics);
	host->begin();
	// Body 0 keeps its callback from above, so this state has three frozen callbacks among six in
	// all.
	physics->setBodyFrozenCallback(s.bodies[1], "f1", one, one);
	physics->setBodyFrozenCallback(s.bodies[2], "f0", two, two);
	host->end();
	write_seed(out + "/frozen.state", host, physics);
	delete host;
	return 0;
}
