// The camera node script classes as scripts see them: node functions on a
// player, the lens on each kind, a scripted player through a saved state,
// deleted controls, bounded frames and the contact index check.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

using test_common::logOf;

namespace {

// Runs a small script in a fresh EngineInterpreter and checks what its functions return or log.
// host() writes the source to a temporary directory, loads it and keeps the interpreter; call()
// then runs one script function by name and turns the outcome into a string to compare. Script
// globals live on between calls to the same host, so make has to run before the functions that use
// s, p or d. The saved-state checks restore into a second host loaded from the same source.
class PlayerInterpreterTest : public testing::Test {
	protected:
		void SetUp() override {
			saved = Interpreter::get();
			// mkdtemp() writes the final name over the X's, so this must be a writable array.
			char path[] = "/tmp/velmora-playerscript-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = path;
		}
		void TearDown() override {
			// The hosts are deleted first, so that set() has the last word on which interpreter is
			// current.
			hosts.clear();
			Interpreter::set(saved);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
		}
		EngineInterpreter *host(const std::string &source) {
			// Numbered by the hosts made so far: a second host in one test gets script1.cpp and
			// leaves script0.cpp alone.
			std::string file = dir + "/script" + std::to_string(hosts.size()) + ".cpp";
			// The temporary stream closes at the end of this statement, so the text is on file
			// before load() reads it.
			std::ofstream(file) << source;
			hosts.emplace_back(new EngineInterpreter());
			EngineInterpreter *h = hosts.back().get();
			int ok = 0;
			std::string log = logOf([&] { ok = h->load(file.c_str(),nullptr); });
			EXPECT_EQ(ok,1) << log;
			return h;
		}
		// Log output takes the place of the return value, so a match with a plain value such as
		// "int: 1" also proves that the call logged nothing.
		static std::string call(EngineInterpreter *h,const char *function) {
			Variable ret;
			std::string log = logOf([&] {
				h->begin();
				ret = h->getInterpreter()->runFunction(function);
				h->end();
			});
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		Interpreter *saved = nullptr;
		std::string dir;
		std::vector<std::unique_ptr<EngineInterpreter>> hosts;
};

const char *source =
	"PlayerSpectator s;\n"
	"PlayerPersecutor p;\n"
	"PlayerDummy d;\n"
	"ControlsDummy c;\n"
	"int make() { s = new PlayerSpectator(); p = new PlayerPersecutor(); d = new PlayerDummy(); return 1; }\n"
	"string node() { s.setName(\"eye\"); s.setPosition(vec3(1.0,2.0,3.0)); vec3 v = s.getPosition(); return s.getName() + format(\" %g\",v.z); }\n"
	"float fov() { s.setFov(500.0); p.setFov(45.0); d.setFov(-1.0); return s.getFov() + p.getFov() + d.getFov(); }\n"
	"string settings() { s.setMinThetaAngle(-120.0); s.setDamping(-1.0); return format(\"%g %g\",s.getMinThetaAngle(),s.getDamping()); }\n"
	"int controls() { c = new ControlsDummy(); s.setControls(c); delete c; return s.getControls() == 0; }\n"
	"int huge() { s.setControls(0); s.updateControls(1e9); return 1; }\n"
	"int chase() { Node n = p; p.setTarget(d); p.setCollisionRadius(0.0); p.updateControls(0.0); return p.getTarget() == d; }\n"
	"vec3 contact() { return s.getContactPoint(99); }\n"
	"float saved() { return s.getMaxVelocity(); }\n"
	"int keep() { s.setMaxVelocity(7.0); return 1; }\n"
	"PlayerActor a;\n"
	"string actor() { a = new PlayerActor(); a.setFov(45.0); a.setMinThetaAngle(-120.0); a.setDamping(-1.0); a.setPosition(vec3(0.0,0.0,2.0));\n"
	"  return format(\"%g %g %g %d %d %d\",a.getFov(),a.getMinThetaAngle(),a.getDamping(),PLAYER_ACTOR_STATE_FORWARD,PLAYER_ACTOR_STATE_DISABLED,PLAYER_ACTOR_STATE_FIRE); }\n"
	"int state() { return a.getState(99); }\n"
	"float stateTime() { return a.getStateTime(-1); }\n"
	"string body() { Body b = a.getBody(); ShapeCapsule c = a.getShape(); return format(\"%d %g\",b.getNumShapes(),c.getRadius()); }\n"
	"int kinematic() { a.setControls(0); a.setPhysical(0); a.setAcceleration(0.0); a.updateControls(1e9); a.updateControls(0.0); return a.isPhysical(); }\n"
	"float actorSaved() { return a.getJumping(); }\n"
	"int actorKeep() { a.setJumping(1.5); return 1; }\n";

} // namespace

TEST_F(PlayerInterpreterTest,ClassesAndBoundedCalls) {
	EngineInterpreter *h = host(source);
	EXPECT_EQ(call(h,"make"),"int: 1");
	EXPECT_EQ(call(h,"node"),"string: \"eye 3\"");
	// p's 45 is in range, so the 500 and the -1 must come back as 180 together, as limits of 180
	// and 0 give.
	EXPECT_EQ(call(h,"fov"),"float: 225");
	// The angle of -120 is held at -89.9 and the damping of -1 at 0.
	EXPECT_EQ(call(h,"settings"),"string: \"-89.9 0\"");
	// The script deletes the controls while s still refers to them; getControls() must then give
	// 0.
	EXPECT_EQ(call(h,"controls"),"int: 1");
	// A frame time of 1e9 must still let the update return.
	EXPECT_EQ(call(h,"huge"),"int: 1");
	EXPECT_EQ(call(h,"chase"),"int: 1");
	EXPECT_NE(call(h,"contact").find("PlayerSpectator::getContactPoint(): bad index 99"),std::string::npos);
}

TEST_F(PlayerInterpreterTest,ActorClassConstantsAndIndexChecks) {
	EngineInterpreter *h = host(source);
	// The last three numbers are the state constants: forward and disabled are both 0, fire is 12.
	EXPECT_EQ(call(h,"actor"),"string: \"45 -89.9 0 0 0 12\"");
	EXPECT_NE(call(h,"state").find("PlayerActor::getState(): bad index 99"),std::string::npos);
	EXPECT_NE(call(h,"stateTime").find("PlayerActor::getStateTime(): bad index -1"),std::string::npos);
	// the physics classes bind after the players: looked up when called
	EXPECT_EQ(call(h,"body"),"string: \"1 0.3\"");
	EXPECT_EQ(call(h,"kinematic"),"int: 0");
	EXPECT_EQ(call(h,"actorKeep"),"int: 1");
	Buffer state;
	ASSERT_EQ(h->saveState(state),1);
	EngineInterpreter *back = host(source);
	// Saving leaves the position behind the written data; restoring has to read from the start.
	state.seekSet(0);
	ASSERT_EQ(back->restoreState(state),1);
	// Neither actor nor actorKeep ran in this host, so both the object and its 1.5 come from the
	// saved state.
	EXPECT_EQ(call(back,"actorSaved"),"float: 1.5");
}

TEST_F(PlayerInterpreterTest,ScriptedPlayerThroughASavedState) {
	EngineInterpreter *h = host(source);
	EXPECT_EQ(call(h,"make"),"int: 1");
	EXPECT_EQ(call(h,"keep"),"int: 1");
	Buffer state;
	ASSERT_EQ(h->saveState(state),1);
	EngineInterpreter *back = host(source);
	state.seekSet(0);
	ASSERT_EQ(back->restoreState(state),1);
	EXPECT_EQ(call(back,"saved"),"float: 7");
}
