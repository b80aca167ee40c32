// Contact callbacks of a script host fed by the physics step: balls dropped
// on a floor call their function for contacts the solver pushed apart, never
// more often than there are such contacts, with a contact number the body
// answers to.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <utility>
#include <string>

#include "common/LogCapture.h"
#include "world/WorldFixture.h"

#include "engine/EngineInterpreter.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/Body.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/ShapeBox.h"
#include "physics/ShapeSphere.h"
#include "players/Player.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "world/World.h"
#include "world/WorldSpatial.h"

using namespace world_test;
using test_common::logOf;

namespace {

const float IFPS = 1.0f / 60.0f;

// The @A@, @B@ and @F@ marks are filled in by watch() before the script is loaded. on_contact()
// only adds words to bad, so one string read at the end tells which checks failed in any frame.
// The else keeps getContactImpulse() from being asked for a number out of range.
const char *script =
	"int calls = 0;\n"
	"string bad = \"\";\n"
	"int first = @A@;\n"
	"int second = @B@;\n"
	"void on_contact(Body b,int n) {\n"
	"	calls++;\n"
	"	if(b.getID() != first && b.getID() != second) bad += \"body \";\n"
	"	if(n < 0 || n >= b.getNumContacts()) bad += \"number \";\n"
	"	else if(b.getContactImpulse(n) < 0.000001) bad += \"impulse \";\n"
	"}\n"
	"void watch() {\n"
	"	{ Body t_ = engine.physics.getBody(first); t_.setContactCallback(\"@F@\"); }\n"
	"	{ Body t_ = engine.physics.getBody(second); t_.setContactCallback(\"@F@\"); }\n"
	"}\n"
	"int get_calls() { return calls; }\n"
	"string get_bad() { return bad; }\n"
	"int update() { return 1; }\n";

// Builds a floor and two balls in an empty world, then steps physics and a script host by hand. A
// test calls watch() before step() or get(), since both use the host made there.
class PhysicsContactScriptTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			saved_interpreter = Interpreter::get();
			// A writable array, because mkdtemp() puts the chosen name over the X's in place.
			char path[] = "/tmp/velmora-physicscontact-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
			// bodies take transforms in a loaded world
			std::ofstream(dir + "empty.cpp") << "int init() { return 1; }\n";
			std::ofstream(dir + "empty.world") << "<world version=\"1.09\"/>\n";
			ASSERT_EQ(engine.world->loadWorld((dir + "empty").c_str()),1);
			engine.game = new Game();
			player = new Player();
			engine.game->setPlayer(player);
			
			floor = new ObjectDummy();
			BodyDummy *ground = new BodyDummy(floor);
			ground->addShape(new ShapeBox(vec3(40.0f,40.0f,1.0f)));
			// The box is 1 high and centred at -0.5, so its top face lies at z = 0.
			floor->setWorldTransform(translate(0.0f,0.0f,-0.5f));
			for(int i = 0; i < 2; i++) {
				balls[i] = new ObjectDummy();
				bodies[i] = new BodyRigid(balls[i]);
				bodies[i]->addShape(new ShapeSphere(0.5f));
				// With radius 0.5 and the centre at 0.55 each ball starts 0.05 above the floor, so
				// contacts come only after a short fall. Centres 3 apart keep the balls from
				// touching each other.
				balls[i]->setWorldTransform(translate(3.0f * i,0.0f,0.55f));
			}
			engine.world->getSpatial()->update();
		}
		void TearDown() override {
			host.reset();
			for(int i = 0; i < 2; i++) delete balls[i];
			delete floor;
			// The game lets go of the player before it is deleted.
			engine.game->setPlayer(nullptr);
			delete player;
			delete engine.game;
			engine.game = nullptr;
			Interpreter::set(saved_interpreter);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
			WorldFixture::TearDown();
		}
		// a host whose function watches both balls
		void watch(const char *function) {
			std::string source = script;
			const std::pair<std::string,std::string> keys[] = {
				{ "@A@", std::to_string(bodies[0]->getID()) },
				{ "@B@", std::to_string(bodies[1]->getID()) },
				{ "@F@", function },
			};
			for(const auto &k : keys) {
				// The search resumes where the last replacement began, which ends because no
				// replacement contains its own mark. @F@ occurs twice, so one pass would not do.
				for(size_t at = source.find(k.first); at != std::string::npos; at = source.find(k.first,at)) source.replace(at,k.first.size(),k.second);
			}
			std::string path = dir + function + ".cpp";
			// The temporary stream closes at the end of this statement, so the whole source is on
			// disk before load() reads it.
			std::ofstream(path) << source;
			host.reset(new EngineInterpreter());
			ASSERT_EQ(host->load(path.c_str(),NULL),1);
			host->runFunction("watch",1);
		}
		// one physics frame, then the host's entry runs the queued callbacks
		std::string step() {
			engine.game->setIFps(IFPS);
			// The log text captured during the frame is the return value, so an empty string means
			// nothing was logged.
			return logOf([&] {
				engine.physics->update();
				engine.physics->flush();
				engine.physics->run_callbacks();
				host->runFunction("update",1);
			});
		}
		Variable get(const char *name) {
			host->begin();
			Variable ret = host->getInterpreter()->runFunction(name);
			host->end();
			return ret;
		}
		// contacts of a body the solver pushed apart this frame
		static int pushed(const Body *body) {
			int ret = 0;
			for(int i = 0; i < body->getNumContacts(); i++) {
				// The same limit as the script's 0.000001, so both sides count the same contacts.
				if(body->getContactImpulse(i) >= 1e-6f) ret++;
			}
			return ret;
		}
		Interpreter *saved_interpreter = nullptr;
		// Ends in a slash, so file names are appended directly.
		std::string dir;
		std::unique_ptr<EngineInterpreter> host;
		Player *player = nullptr;
		ObjectDummy *floor = nullptr;
		ObjectDummy *balls[2] = { nullptr, nullptr };
		BodyRigid *bodies[2] = { nullptr, nullptr };
};

} // namespace

TEST_F(PhysicsContactScriptTest,ContactsWithImpulseReachTheScript) {
	watch("on_contact");
	int most = 0;
	int last = 0;
	for(int frame = 0; frame < 30; frame++) {
		EXPECT_EQ(step(),"") << frame;
		// a contact reported by both bodies, or twice, is one call; one
		// without impulse none
		int calls = get("get_calls").getInt();
		// Both sides are running totals, as the script never resets calls. If each ball has one
		// pushed contact for three frames, the bound grows by 6.
		most += pushed(bodies[0]) + pushed(bodies[1]);
		ASSERT_LE(calls,most) << "frame " << frame;
		ASSERT_GE(calls,last) << "frame " << frame;
		last = calls;
	}
	// Without this the test would also pass if no callback ever ran.
	EXPECT_GT(last,0);
	EXPECT_EQ(std::string(get("get_bad").getString()),"");
}
