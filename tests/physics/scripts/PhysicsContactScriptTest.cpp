// Contact callbacks of a script host fed by the physics step: balls dropped
// on a floor call their function for contacts the solver pushed apart, never
// more often than there are such contacts, with a contact number the body
// answers to.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "world/WorldFixture.h"

#include "engine/scripts/EngineInterpreter.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/PhysicsCallbacks.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "players/Player.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

using namespace world_test;
using test_common::logOf;

namespace {

const float PHYSICS_CONTACT_SCRIPT_IFPS = 1.0f / 60.0f;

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
	"void on_five(Body b,int n,int x,int y,int z) { calls += b.getID() * 0 + n + x + y + z + 1; }\n"
	"void watch() {\n"
	"	{ Body t_ = engine.physics.getBody(first); t_.setContactCallback(\"@F@\"); }\n"
	"	{ Body t_ = engine.physics.getBody(second); t_.setContactCallback(\"@F@\"); }\n"
	"}\n"
	"int get_calls() { return calls; }\n"
	"string get_bad() { return bad; }\n"
	"int update() { return 1; }\n";

class PhysicsContactScriptTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			saved_interpreter = Interpreter::get();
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
			floor->setWorldTransform(translate(0.0f,0.0f,-0.5f));
			for(int i = 0; i < 2; i++) {
				balls[i] = new ObjectDummy();
				bodies[i] = new BodyRigid(balls[i]);
				bodies[i]->addShape(new ShapeSphere(0.5f));
				balls[i]->setWorldTransform(translate(3.0f * i,0.0f,0.55f));
			}
			engine.world->getSpatial()->update();
		}
		void TearDown() override {
			host.reset();
			for(int i = 0; i < 2; i++) delete balls[i];
			delete floor;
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
				for(size_t at = source.find(k.first); at != std::string::npos; at = source.find(k.first,at)) source.replace(at,k.first.size(),k.second);
			}
			std::string path = dir + function + ".cpp";
			std::ofstream(path) << source;
			host.reset(new EngineInterpreter());
			ASSERT_EQ(host->load(path.c_str(),nullptr),1);
			host->runFunction("watch",1);
		}
		// one physics frame, then the host's entry runs the queued callbacks
		std::string step() {
			engine.game->setIFps(PHYSICS_CONTACT_SCRIPT_IFPS);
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
				if(body->getContactImpulse(i) >= 1e-6f) ret++;
			}
			return ret;
		}
		Interpreter *saved_interpreter = nullptr;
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
		most += pushed(bodies[0]) + pushed(bodies[1]);
		ASSERT_LE(calls,most) << "frame " << frame;
		ASSERT_GE(calls,last) << "frame " << frame;
		last = calls;
	}
	EXPECT_GT(last,0);
	EXPECT_EQ(std::string(get("get_bad").getString()),"");
}

// every contact handed to the callbacks twice more: one call for each that
// the solver pushed apart, none for the others
TEST_F(PhysicsContactScriptTest,ContactReportedTwiceGivesOneCall) {
	// one ball falls on the floor, the other leaves it: touching, but
	// nothing to push apart
	engine.physics->setGravity(vec3(0.0f,0.0f,0.0f));
	balls[1]->setWorldTransform(translate(3.0f,0.0f,0.5f));
	bodies[0]->setLinearVelocity(vec3(0.0f,0.0f,-2.0f));
	bodies[1]->setLinearVelocity(vec3(0.0f,0.0f,2.0f));
	watch("on_contact");
	int total = 0,idle = 0;
	for(int frame = 0; frame < 40; frame++) {
		engine.game->setIFps(PHYSICS_CONTACT_SCRIPT_IFPS);
		engine.physics->update();
		engine.physics->flush();
		engine.physics->run_callbacks();
		int expected = 0;
		for(BodyRigid *body : bodies) {
			BodyContactCallbackBase *callback = body->getContactCallback();
			ASSERT_NE(callback,nullptr);
			for(int n = 0; n < body->getNumContacts(); n++) {
				(*callback)(body,n);
				(*callback)(body,n);
			}
			expected += pushed(body);
			idle += body->getNumContacts() - pushed(body);
		}
		int before = get("get_calls").getInt();
		EXPECT_EQ(logOf([&] { host->runFunction("update",1); }),"");
		EXPECT_EQ(get("get_calls").getInt() - before,expected) << "frame " << frame;
		total += expected;
	}
	EXPECT_GT(total,0);
	EXPECT_GT(idle,0) << "no contact without impulse came up";
	EXPECT_EQ(std::string(get("get_bad").getString()),"");
}

// no function of a fitting arity: one message per callback, at the run that
// found its first records; later contacts only add records
TEST_F(PhysicsContactScriptTest,ContactWithoutAFittingFunctionLogsOnce) {
	watch("on_five");
	std::string log;
	for(int frame = 0; frame < 30; frame++) log += step();
	const std::string message = "PhysicsBodyContactCallback::run(): can't find \"on_five\" callback function\n";
	int count = 0;
	for(size_t at = log.find(message); at != std::string::npos; at = log.find(message,at + 1)) count++;
	EXPECT_EQ(count,2) << log;
	EXPECT_EQ(log.size(),count * message.size()) << log;
	EXPECT_EQ(get("get_calls").getInt(),0);
}

/******************************************************************************\
*
* Contact functions that delete bodies
*
\******************************************************************************/

namespace {

// boxes the script makes on its own objects and owns; a contact function
// deletes them by slot
const char *killer_script =
	"ObjectDummy o0; ObjectDummy o1; ObjectDummy o2;\n"
	"BodyRigid b0; BodyRigid b1; BodyRigid b2;\n"
	"string trace = \"\";\n"
	"BodyRigid box(ObjectDummy o,float x) {\n"
	"	o.setWorldTransform(translate(vec3(x,0.0,0.52)));\n"
	"	BodyRigid b = new BodyRigid(o);\n"
	"	ShapeBox s = new ShapeBox(b,vec3(1.0,1.0,1.0));\n"
	"	class_remove(s);\n"
	"	return b;\n"
	"}\n"
	"void make(int n,string function) {\n"
	"	if(n == 1) {\n"
	"		// a box on a box, watched later\n"
	"		o0 = new ObjectDummy(); b0 = box(o0,10.0); o0.setWorldTransform(translate(vec3(10.0,0.0,1.54)));\n"
	"		o1 = new ObjectDummy(); b1 = box(o1,10.0);\n"
	"		return;\n"
	"	}\n"
	"	o0 = new ObjectDummy(); b0 = box(o0,10.0);\n"
	"	o1 = new ObjectDummy(); b1 = box(o1,13.0);\n"

	"	if(n > 2) { o2 = new ObjectDummy(); b2 = box(o2,16.0); }\n"
	"	b0.setContactCallback(function,0);\n"
	"	b1.setContactCallback(function,1);\n"
	"	if(n > 2) b2.setContactCallback(function,2);\n"
	"}\n"
	"int alive(int slot) {\n"
	"	if(slot == 0) return b0 != 0;\n"
	"	if(slot == 1) return b1 != 0;\n"
	"	return b2 != 0;\n"
	"}\n"
	"int get_id(int slot) {\n"
	"	if(slot == 0) return b0.getID();\n"
	"	if(slot == 1) return b1.getID();\n"
	"	return b2.getID();\n"
	"}\n"
	"void kill(int slot) {\n"
	"	if(slot == 0 && b0 != 0) { delete b0; b0 = 0; }\n"
	"	if(slot == 1 && b1 != 0) { delete b1; b1 = 0; }\n"
	"	if(slot == 2 && b2 != 0) { delete b2; b2 = 0; }\n"
	"}\n"
	"void note(Body b,int n,int slot) {\n"
	"	trace += format(\"%d\",slot);\n"
	"	if(n < 0 || n >= b.getNumContacts()) trace += \"?\";\n"
	"}\n"
	"void kill_self(Body b,int n,int slot) { note(b,n,slot); kill(slot); }\n"
	"void kill_other(Body b,int n,int slot) { note(b,n,slot); kill(1 - slot); }\n"
	"void kill_rider(Body b,int n,int slot) {\n"
	"	if(b.getID() == b1.getID()) { trace += \"1\"; return; }\n"
	"	trace += \"0\";\n"
	"	if(n >= 0 && slot >= 0) kill(0);\n"
	"}\n"
	"void watch_lower(int unused) { b1.setContactCallback(\"kill_rider\",unused); }\n"
	"void cleanup() {\n"
	"	kill(0); kill(1); kill(2);\n"
	"	if(o0 != 0) delete o0; if(o1 != 0) delete o1; if(o2 != 0) delete o2;\n"
	"	o0 = 0; o1 = 0; o2 = 0;\n"
	"}\n"
	"string get_trace() { return trace; }\n"
	"int update() { return 1; }\n";

class PhysicsContactKillTest : public PhysicsContactScriptTest {
	protected:
		void make(int n,const char *function) {
			std::string path = dir + "killer.cpp";
			std::ofstream(path) << killer_script;
			host.reset(new EngineInterpreter());
			ASSERT_EQ(host->load(path.c_str(),nullptr),1);
			host->begin();
			std::string log = logOf([&] {
				Variable name;
				name.setString(function);
				host->getInterpreter()->runFunction("make",2,"int,*",&n,&name);
			});
			host->end();
			ASSERT_EQ(log,"");
			for(int i = 0; i < (n == 1 ? 2 : n); i++) {
				Variable id = call("get_id",i);
				boxes.push_back(Body::getBody(id.getInt()));
				ASSERT_NE(boxes.back(),nullptr);
			}
			engine.world->getSpatial()->update();
		}
		void TearDown() override {
			if(host) {
				host->begin();
				host->getInterpreter()->runFunction("cleanup");
				host->end();
			}
			PhysicsContactScriptTest::TearDown();
		}
		Variable call(const char *name,int arg) {
			host->begin();
			Variable ret = host->getInterpreter()->runFunction(name,1,"int",&arg);
			host->end();
			return ret;
		}
		// the physics frame, the records waiting for the script, then the
		// host's entry runs them
		std::string frame(int *queued,int *most_records) {
			engine.game->setIFps(PHYSICS_CONTACT_SCRIPT_IFPS);
			return logOf([&] {
				engine.physics->update();
				engine.physics->flush();
				engine.physics->run_callbacks();
				*queued = 0;
				*most_records = 0;
				for(size_t i = 0; i < boxes.size(); i++) {
					if(call("alive",(int)i).getInt() == 0) continue;
					auto *c = dynamic_cast<PhysicsBodyContactCallback*>(boxes[i]->getContactCallback());
					if(c == nullptr || c->getNumRecords() == 0) continue;
					(*queued)++;
					if(c->getNumRecords() > *most_records) *most_records = c->getNumRecords();
				}
				host->runFunction("update",1);
			});
		}
		std::vector<Body*> boxes;
};

} // namespace

// each box deletes itself at its first contact: its other records, of the
// same run, are not run, and the others' are
TEST_F(PhysicsContactKillTest,FunctionDeletingItsOwnBodyEndsItsRecords) {
	make(3,"kill_self");
	int most = 0;
	for(int frame = 0; frame < 40; frame++) {
		int queued = 0,records = 0;
		EXPECT_EQ(this->frame(&queued,&records),"") << frame;
		if(records > most) most = records;
	}
	// a box lands on more than one corner: the deleted body's later records
	// were waiting
	EXPECT_GT(most,1);
	std::string trace = get("get_trace").getString();
	std::string sorted = trace;
	std::sort(sorted.begin(),sorted.end());
	EXPECT_EQ(sorted,"012") << trace;
	for(int i = 0; i < 3; i++) EXPECT_EQ(call("alive",i).getInt(),0) << i;
	EXPECT_EQ(engine.physics->getNumCallbacks(),0);
}

// the first function of the run deletes the other box, whose callback was
// queued in the same run: that one is not run, now or later
TEST_F(PhysicsContactKillTest,FunctionDeletingAnotherQueuedBodySkipsIt) {
	make(2,"kill_other");
	int both = -1;
	for(int frame = 0; frame < 40; frame++) {
		int queued = 0,records = 0;
		size_t before = std::string(get("get_trace").getString()).size();
		EXPECT_EQ(this->frame(&queued,&records),"") << frame;
		std::string added = std::string(get("get_trace").getString()).substr(before);
		if(queued == 2 && both == -1) {
			// the first callback runs all its records; the second none
			both = frame;
			ASSERT_FALSE(added.empty()) << "frame " << frame;
			EXPECT_EQ(added.find_first_not_of(added[0]),std::string::npos) << added;
		}
	}
	ASSERT_NE(both,-1) << "the boxes never landed in one frame";
	std::string trace = get("get_trace").getString();
	ASSERT_FALSE(trace.empty());
	// the survivor keeps its calls; the deleted box never had one
	EXPECT_EQ(trace.find_first_not_of(trace[0]),std::string::npos) << trace;
	int survivor = trace[0] - '0';
	EXPECT_EQ(call("alive",survivor).getInt(),1);
	EXPECT_EQ(call("alive",1 - survivor).getInt(),0);
}

// a box resting on another, both watched: the function deletes the upper
// one at its first record; the lower box's own records of the run still
// each get their call, whatever their place behind the dropped ones
TEST_F(PhysicsContactKillTest,DroppedRecordsSkipNoOtherRecord) {
	make(1,"");
	Body *upper = boxes[0];
	Body *lower = boxes[1];
	// until the upper box rests on the lower, and its own list holds
	// contacts between them
	auto settled = [&] {
		int pair = 0;
		for(int h = 0; h < upper->getNumContacts(); h++) pair += upper->getContactImpulse(h) >= 1e-6f;
		return pair > 0 && pushed(lower) > 0;
	};
	int frame = 0;
	for(; frame < 60 && (frame < 10 || !settled()); frame++) {
		engine.game->setIFps(PHYSICS_CONTACT_SCRIPT_IFPS);
		engine.physics->update();
		engine.physics->flush();
		engine.physics->run_callbacks();
	}
	ASSERT_TRUE(settled()) << "frame " << frame;
	// the records as the physics hands them over, the upper box's first
	call("watch_lower",1);
	BodyContactCallbackBase *callback = lower->getContactCallback();
	ASSERT_NE(callback,nullptr);
	for(int h = 0; h < upper->getNumContacts(); h++) (*callback)(upper,h);
	for(int h = 0; h < lower->getNumContacts(); h++) (*callback)(lower,h);
	EXPECT_EQ(logOf([&] { host->runFunction("update",1); }),"");
	// the first call deletes the upper box; its records go, none of the
	// lower box's is skipped
	std::string trace = get("get_trace").getString();
	EXPECT_EQ(trace,"0" + std::string(pushed(lower),'1'));
	EXPECT_EQ(call("alive",0).getInt(),0);
}
