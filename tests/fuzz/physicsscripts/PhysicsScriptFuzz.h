// The script host of the physics binding's state target and its seeds: three
// rigid bodies and a ball joint that callbacks can name by id, and a program
// with callback functions of every arity.

#ifndef VELMORA_TESTS_FUZZ_PHYSICS_SCRIPT_FUZZ_H
#define VELMORA_TESTS_FUZZ_PHYSICS_SCRIPT_FUZZ_H

#include <string>

#include "FuzzFiles.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "base/Allocator.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/joints/JointBall.h"
#include "physics/Physics.h"
#include "physics/scripts/PhysicsInterpreter.h"
#include "physics/shapes/ShapeSphere.h"

namespace physics_script_fuzz {

constexpr const char *program =
	"int count = 0;\n"
	"void f0() { count++; }\n"
	"void f1(Body b) { count += b.getID() != 0; }\n"
	"void f2(Body b,int v) { count += v; }\n"
	"void f3(Body b,int v,float w) { count++; }\n"
	"void c2(Body b,int contact) { count += contact; }\n"
	"void j1(Joint j) { count += j.getID() != 0; }\n";

struct Scene {
	BodyRigid *bodies[3];
	Joint *joint;
};

inline Scene &scene() {
	static Scene s;
	return s;
}

inline std::string &source_path() {
	static std::string path;
	return path;
}

inline void remove_source() {
	unlink(source_path().c_str());
}

// the physics, the bodies and the program's file, once per process; the
// seeds are written by a process that makes them in the same order, so the
// ids agree
inline void init() {
	engine.physics = new Physics();
	Body::clearID();
	Shape::clearID();
	Joint::clearID();
	Scene &s = scene();
	for(int i = 0; i < 3; i++) {
		s.bodies[i] = new BodyRigid();
		new ShapeSphere(s.bodies[i], 0.5f);
	}
	s.joint = new JointBall(s.bodies[0], s.bodies[1]);
	source_path() = fuzz::path("physics-script.c");
	fuzz::write(source_path(), program, strlen(program));
	atexit(remove_source);
}

// a host with the program loaded, null when it does not load
inline EngineInterpreter *make_host() {
	EngineInterpreter *host = new EngineInterpreter();
	if(host->load(source_path().c_str(), nullptr) == 0) {
		delete host;
		return nullptr;
	}
	return host;
}

inline PhysicsInterpreter *binding(EngineInterpreter *host) {
	host->begin();
	PhysicsInterpreter *ret = PhysicsInterpreter::get();
	host->end();
	return ret;
}

} // namespace physics_script_fuzz

#endif
