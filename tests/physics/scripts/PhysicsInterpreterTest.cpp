// "engine.physics" as scripts see it, and the physics event callbacks of a
// script host: delivery around the host's entry functions, removal when
// their bodies go, and their record in the script state.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "world/WorldFixture.h"

#include "base/Buffer.h"
#include "engine/scripts/EngineInterpreter.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/joints/Joint.h"
#include "physics/joints/JointBall.h"
#include "physics/Physics.h"
#include "physics/PhysicsCallbacks.h"
#include "physics/scripts/PhysicsInterpreter.h"
#include "physics/shapes/ShapeSphere.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternBase.h"
#include "script/Variable.h"
#include "script/library/Builtins.h"
#include "world/scripts/WorldInterpreter.h"

using namespace world_test;
using test_common::logOf;

namespace {

// the callbacks write into "trace", which result() returns
const char *trace_lib =
	"string trace = \"\";\n"
	"string result() { return trace; }\n"
	"void note(string s) { trace += s + \";\"; }\n";

class PhysicsInterpreterTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			saved_interpreter = Interpreter::get();
			char path[] = "/tmp/velmora-physicsscript-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
		}
		void TearDown() override {
			for(Body *b : bodies) delete b;
			for(Joint *j : joints) delete j;
			hosts.clear();
			Interpreter::set(saved_interpreter);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
			WorldFixture::TearDown();
		}
		EngineInterpreter *host(const std::string &source) {
			std::string path = dir + "script" + std::to_string(hosts.size()) + ".cpp";
			std::ofstream(path) << trace_lib << source;
			hosts.emplace_back(new EngineInterpreter());
			EngineInterpreter *h = hosts.back().get();
			std::string log = logOf([&] { EXPECT_EQ(h->load(path.c_str(),nullptr),1); });
			EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			return h;
		}
		static PhysicsInterpreter *binding(EngineInterpreter *h) {
			h->begin();
			PhysicsInterpreter *p = PhysicsInterpreter::get();
			h->end();
			return p;
		}
		// a function's result as "type: value", or the log it wrote
		static std::string call(EngineInterpreter *h,const char *name) {
			Variable ret;
			std::string log = logOf([&] {
				h->begin();
				ret = h->getInterpreter()->runFunction(name);
				h->end();
			});
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		static std::string trace(EngineInterpreter *h) {
			h->begin();
			Variable ret = h->getInterpreter()->runFunction("result");
			h->end();
			return ret.getType() == VARIABLE_STRING ? ret.getString() : "?";
		}
		// the physics delivers its queued events, then the host's next entry
		static std::string frame(EngineInterpreter *h) {
			return logOf([&] {
				engine.physics->run_callbacks();
				h->runFunction("update",1);
			});
		}
		BodyRigid *rigid() {
			BodyRigid *b = new BodyRigid();
			bodies.push_back(b);
			return b;
		}
		// a body the script reaches as engine.physics.getBody(id)
		static std::string withId(const char *source,int id) {
			std::string s = source;
			std::string key = "@ID@";
			for(size_t at = s.find(key); at != std::string::npos; at = s.find(key,at)) s.replace(at,key.size(),std::to_string(id));
			return s;
		}
		Interpreter *saved_interpreter = nullptr;
		std::string dir;
		std::vector<std::unique_ptr<EngineInterpreter>> hosts;
		std::vector<Body*> bodies;
		std::vector<Joint*> joints;
};

} // namespace

/******************************************************************************\
*
* Library
*
\******************************************************************************/

TEST_F(PhysicsInterpreterTest,LibraryReachesTheSettingsAndConstants) {
	EngineInterpreter *h = host(
		"string constants() { return format(\"%d %d %d %d\",BODY_WATER,SHAPE_CONVEX,JOINT_PIN,JOINT_FIXED); }\n"
		"string settings() {\n"
		"	engine.physics.setIFps(0.02); engine.physics.setNumIterations(0); engine.physics.setPenetrationFactor(3);\n"
		"	engine.physics.setGravity(vec3(0,0,-5));\n"
		"	vec3 g = engine.physics.getGravity();\n"
		"	return format(\"%g %d %g %g %d\",engine.physics.getIFps(),engine.physics.getNumIterations(),engine.physics.getPenetrationFactor(),g.z,engine.physics.isEnabled());\n"
		"}\n"
		"int missing() { return engine.physics.getJoint(123456) == 0; }\n"
		"int lookups() { return engine.physics.isBody(0) + engine.physics.isShape(0) + engine.physics.isJoint(0); }\n");
	EXPECT_EQ(call(h,"constants"),"string: \"5 4 7 0\"");
	EXPECT_EQ(call(h,"settings"),"string: \"0.02 1 1 -5 1\"");
	EXPECT_EQ(engine.physics->getIFps(),0.02f);
	EXPECT_EQ(call(h,"missing"),"log: Joint::getJoint(): can't find 123456 joint id\n");
	EXPECT_EQ(call(h,"lookups"),"int: 0");
}

// a script that outlives the physics root gets a script error at its next
// call instead of reaching a stale root
TEST_F(PhysicsInterpreterTest,LibraryWithoutPhysicsStopsTheScript) {
	EngineInterpreter *h = host(
		"float ifps() { return engine.physics.getIFps(); }\n"
		"int gravity() { engine.physics.setGravity(vec3(0,0,-1)); return 1; }\n"
		"int body() { return engine.physics.isBody(0); }\n");
	Physics *physics = engine.physics;
	engine.physics = nullptr;
	for(const char *f : { "ifps", "gravity" }) {
		EXPECT_NE(call(h,f).find("engine.physics: physics is not initialized\n"),std::string::npos) << f;
	}
	// registry lookups need no root
	EXPECT_EQ(call(h,"body"),"int: 0");
	engine.physics = physics;
	EXPECT_EQ(call(h,"ifps").rfind("float: ",0),0u);
}

TEST_F(PhysicsInterpreterTest,ClassesReachTheirNativeKinds) {
	EngineInterpreter *h = host(
		"string hinge() {\n"
		"	JointHinge j = new JointHinge();\n"
		"	j.setAngularLimitFrom(200); j.setAngularLimitTo(200);\n"
		"	string ret = format(\"%g %g %s %d\",j.getAngularLimitFrom(),j.getAngularLimitTo(),j.getTypeName(),j.getType() == JOINT_HINGE);\n"
		"	delete j;\n"
		"	return ret;\n"
		"}\n"
		"string rigid() {\n"
		"	BodyRigid b = new BodyRigid();\n"
		"	b.setMass(4);\n"
		"	ShapeSphere s0 = new ShapeSphere(1); ShapeBox s1 = new ShapeBox(vec3(1,2,3));\n"
		"	b.addShape(s0); b.addShape(s1,translate(vec3(0,0,2)));\n"
		"	class_remove(s0); class_remove(s1);\n"
		"	b.addForce(vec3(1,0,0)); b.addForce(vec3(0,0,1),vec3(1,0,0));\n"
		"	BodyRigid c = b.clone();\n"
		"	class_append(c);\n"
		"	Shape s = b.getShape(1);\n"
		"	string ret = format(\"%s %d %d %s \",c.getTypeName(),b.getNumShapes(),c.getType() == BODY_RIGID,s.getTypeName()) + typeinfo(c);\n"
		"	delete c; delete b;\n"
		"	return ret;\n"
		"}\n"
		"string shapes() {\n"
		"	ShapeSphere s = new ShapeSphere(2);\n"
		"	ShapeCapsule c = new ShapeCapsule(1,2);\n"
		"	ShapeCapsule k = c.clone();\n"
		"	class_append(k);\n"
		"	string ret = format(\"%g %g %g %s\",s.getRadius(),c.getHeight(),s.getVolume(),k.getTypeName());\n"
		"	delete s; delete c; delete k;\n"
		"	return ret;\n"
		"}\n");
	EXPECT_EQ(call(h,"hinge"),"string: \"180 180 JointHinge 1\"");
	std::string r = call(h,"rigid");
	// the copy reaches the script as a BodyRigid object
	EXPECT_EQ(r.find("string: \"BodyRigid 2 1 ShapeBox BodyRigid "),0u) << r;
	EXPECT_NE(call(h,"shapes").find("2 2 33.5"),std::string::npos) << call(h,"shapes");
}

// the ragdoll and fracture classes: defaults, refusals, clones, and bone
// indices a script passes checked before they reach the body
TEST_F(PhysicsInterpreterTest,RagDollAndFractureClassesCheckTheirIndices) {
	EngineInterpreter *h = host(
		"string fracture() {\n"
		"	BodyFracture f = new BodyFracture();\n"
		"	f.setError(-1);\n"
		"	BodyFracture c = f.clone();\n"
		"	class_append(c);\n"
		"	string ret = format(\"%g %g %d %d %s %d\",f.getError(),f.getThreshold(),f.createShatterPieces(8),f.createCrackPieces(vec3(0,0,0),vec3(0,0,1),2,1,0.1),c.getTypeName(),f.getType() == BODY_FRACTURE);\n"
		"	delete c; delete f;\n"
		"	return ret;\n"
		"}\n"
		"string ragdoll() {\n"
		"	BodyRagDoll r = new BodyRagDoll();\n"
		"	r.setRigidity(2);\n"
		"	string ret = format(\"%g %d %d %d\",r.getRigidity(),r.getNumBones(),r.findBone(\"x\"),r.createBones());\n"
		"	delete r;\n"
		"	return ret;\n"
		"}\n"
		"BodyRagDoll held;\n"
		"void make() { held = new BodyRagDoll(); }\n"
		"void bad_name() { held.getBoneName(5); }\n"
		"void bad_transform() { held.getBoneTransform(-1); }\n"
		"void bad_flag() { held.setBoneFrameBased(0,1); }\n"
		"void bad_test() { held.isBoneFrameBased(3); }\n"
		"void drop() { delete held; }\n");
	EXPECT_EQ(call(h,"fracture"),"string: \"0 1 0 0 BodyFracture 1\"");
	EXPECT_EQ(call(h,"ragdoll"),"string: \"1 0 -1 0\"");
	call(h,"make");
	const struct { const char *function; const char *message; } cases[] = {
		{ "bad_name", "BodyRagDoll::getBoneName(): bad index 5" },
		{ "bad_transform", "BodyRagDoll::getBoneTransform(): bad index -1" },
		{ "bad_flag", "BodyRagDoll::setBoneFrameBased(): bad index 0" },
		{ "bad_test", "BodyRagDoll::isBoneFrameBased(): bad index 3" },
	};
	for(const auto &c : cases) {
		std::string r = call(h,c.function);
		EXPECT_NE(r.find(c.message),std::string::npos) << c.function << ": " << r;
	}
	call(h,"drop");
}

// the force fields: their parameters, their base, and contact indices
// checked before they reach the water
TEST_F(PhysicsInterpreterTest,ForceFieldClassesCheckTheirIndices) {
	EngineInterpreter *h = host(
		"string fields() {\n"
		"	PhysicalWind w = new PhysicalWind(vec3(1,2,3));\n"
		"	w.setVelocity(vec3(4,0,0));\n"
		"	w.setPhysicalMask(6);\n"
		"	PhysicalForce f = new PhysicalForce(3);\n"
		"	f.setAttractor(-2);\n"
		"	PhysicalWater water = new PhysicalWater(vec3(2,2,2));\n"
		"	water.setDensity(10);\n"
		"	vec3 size = w.getSize();\n"
		"	vec3 velocity = w.getVelocity();\n"
		"	string ret = format(\"%g %g %d %g %g %g %d\",size.z,velocity.x,w.getPhysicalMask(),f.getRadius(),f.getAttractor(),water.getDensity(),water.getNumContacts());\n"
		"	delete w; delete f; delete water;\n"
		"	return ret;\n"
		"}\n"
		"PhysicalWater water;\n"
		"void make() { water = new PhysicalWater(vec3(2,2,2)); }\n"
		"void point() { water.getContactPoint(0); }\n"
		"void velocity() { water.getContactVelocity(-1); }\n"
		"void force() { water.getContactForce(1); }\n"
		"void depth() { water.getContactDepth(2); }\n"
		"void body() { water.getContactBody(7); }\n"
		"void drop() { delete water; }\n");
	EXPECT_EQ(call(h,"fields"),"string: \"3 4 6 3 -2 10 0\"");
	call(h,"make");
	const struct { const char *function; const char *message; } cases[] = {
		{ "point", "PhysicalWater::getContactPoint(): bad index 0" },
		{ "velocity", "PhysicalWater::getContactVelocity(): bad index -1" },
		{ "force", "PhysicalWater::getContactForce(): bad index 1" },
		{ "depth", "PhysicalWater::getContactDepth(): bad index 2" },
		{ "body", "PhysicalWater::getContactBody(): bad index 7" },
	};
	for(const auto &c : cases) {
		std::string r = call(h,c.function);
		EXPECT_NE(r.find(c.message),std::string::npos) << c.function << ": " << r;
	}
	call(h,"drop");
}

// a body, its shape and its joint handed over to an object go with the
// object: the script's references to them read as null, a new body is not
// one of them, and the slots they held are used again
TEST_F(PhysicsInterpreterTest,ReferencesToPhysicsDeletedWithTheirObjectReadAsNull) {
	EngineInterpreter *h = host(
		"string cycle() {\n"
		"	ObjectDummy o = new ObjectDummy();\n"
		"	BodyRigid b = new BodyRigid(o);\n"
		"	ShapeBox s = new ShapeBox(b,vec3(1,1,1));\n"
		"	BodyRigid other = new BodyRigid();\n"
		"	JointBall j = new JointBall(b,other);\n"
		"	class_remove(b); class_remove(s); class_remove(j);\n"
		"	delete o;\n"
		"	BodyRigid n = new BodyRigid();\n"
		"	n.setLinearDamping(0.25);\n"
		"	string ret = format(\"%d %d %d %d %d %g\",b == 0,s == 0,j == 0,n == b,other.getNumJoints(),n.getLinearDamping());\n"
		"	delete n; delete other;\n"
		"	return ret;\n"
		"}\n");
	EXPECT_EQ(call(h,"cycle"),"string: \"1 1 1 0 0 0.25\"");
	struct { const char *name; int slots; } classes[] = { { "BodyRigid", 0 }, { "ShapeBox", 0 }, { "JointBall", 0 } };
	for(auto &c : classes) c.slots = h->getInterpreter()->getExternClass(c.name)->get_num_objects();
	for(int i = 0; i < 20; i++) call(h,"cycle");
	for(const auto &c : classes) {
		EXPECT_EQ(h->getInterpreter()->getExternClass(c.name)->get_num_objects(),c.slots) << c.name;
	}
}

// a library hit fills four elements, a body or shape hit two, a miss empties
TEST_F(PhysicsInterpreterTest,IntersectionsFillTheResultArray) {
	EngineInterpreter *h = host(
		"string run() {\n"
		"	BodyRigid b = new BodyRigid();\n"
		"	ShapeSphere s = new ShapeSphere(b,1);\n"
		"	class_remove(s);\n"
		"	int ret[] = (1,2,3,4,5);\n"
		"	string out = \"\";\n"
		"	Shape hit = b.getIntersection(vec3(-5,0,0),vec3(5,0,0),~0,ret);\n"
		"	vec3 p = ret[0];\n"
		"	out += format(\"%d %d %g;\",hit != 0,ret.size(),p.x);\n"
		"	hit = b.getIntersection(vec3(-5,5,0),vec3(5,5,0),~0,ret);\n"
		"	out += format(\"%d %d;\",hit != 0,ret.size());\n"
		"	int n = s.getIntersection(vec3(0,-5,0),vec3(0,5,0),ret);\n"
		"	out += format(\"%d %d;\",n,ret.size());\n"
		"	n = s.getIntersection(vec3(0,-5,9),vec3(0,5,9),ret);\n"
		"	out += format(\"%d %d;\",n,ret.size());\n"
		"	ret.append(1);\n"
		"	Object o = engine.physics.getIntersection(vec3(0,0,100),vec3(0,0,90),~0,ret);\n"
		"	out += format(\"%d %d\",o == 0,ret.size());\n"
		"	delete b;\n"
		"	return out;\n"
		"}\n");
	EXPECT_EQ(call(h,"run"),"string: \"1 2 -1;0 0;1 2;0 0;1 0\"");
}

/******************************************************************************\
*
* Callbacks
*
\******************************************************************************/

// frozen and unfrozen within one frame: one call, with the body and value 0
TEST_F(PhysicsInterpreterTest,FrozenCallbackRunsOncePerFrame) {
	BodyRigid *b = rigid();
	EngineInterpreter *h = host(withId(
		"void on_frozen(Body b, int v) { note(format(\"%d %d %d\",b.getID(),b.isFrozen(),v)); }\n"
		"void init() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(\"on_frozen\"); } }\n",b->getID()));
	h->runFunction("init",1);
	EXPECT_EQ(binding(h)->getNumFrozenCallbacks(),1);
	b->setFrozen(1);
	b->setFrozen(0);
	EXPECT_EQ(frame(h),"");
	EXPECT_EQ(trace(h),std::to_string(b->getID()) + " 0 0;");
	// nothing new: no call
	EXPECT_EQ(frame(h),"");
	EXPECT_EQ(trace(h),std::to_string(b->getID()) + " 0 0;");
	b->setFrozen(1);
	frame(h);
	EXPECT_EQ(trace(h),std::to_string(b->getID()) + " 0 0;" + std::to_string(b->getID()) + " 1 0;");
}

TEST_F(PhysicsInterpreterTest,CallbackWithoutAFittingFunctionLogsEachRun) {
	BodyRigid *b = rigid();
	EngineInterpreter *h = host(withId(
		"void f(Body b, int v, int w, int x) { note(\"never\"); }\n"
		"void init() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(\"f\"); } }\n",b->getID()));
	h->runFunction("init",1);
	for(int i = 0; i < 2; i++) {
		b->setFrozen(i == 0);
		EXPECT_EQ(frame(h),"PhysicsBodyFrozenCallback::run(): can't find \"f\" callback function\n");
	}
	EXPECT_EQ(trace(h),"");
}

// distance 0 fires on every move; distance d only past d from the last call
TEST_F(PhysicsInterpreterTest,PositionCallbackHonoursItsDistance) {
	loadEmptyWorld();
	BodyRigid *near = rigid();
	BodyRigid *far = rigid();
	std::string source = "void on_move(Body b, string tag) { note(tag); }\n"
		"void init() {\n"
		"	Body n = engine.physics.getBody(" + std::to_string(near->getID()) + "); n.setPositionCallback(\"on_move\",0,\"n\");\n"
		"	Body f = engine.physics.getBody(" + std::to_string(far->getID()) + "); f.setPositionCallback(\"on_move\",2,\"f\");\n"
		"}\n";
	EngineInterpreter *h = host(source);
	h->runFunction("init",1);
	const float steps[] = { 1.0f, 1.5f, 2.5f, 3.0f, 5.0f };
	std::string expected;
	for(float x : steps) {
		for(BodyRigid *b : { near, far }) {
			b->setTransform(translate(vec3(x,0.0f,0.0f)));
			b->runPositionCallback();
		}
		frame(h);
	}
	// far: 2.5 is past 2 from the origin, then 5 is past 2 from 2.5
	EXPECT_EQ(trace(h),"n;n;n;f;n;n;f;");
}

TEST_F(PhysicsInterpreterTest,BrokenJointGivesOneCall) {
	BodyRigid *b0 = rigid();
	BodyRigid *b1 = rigid();
	JointBall *j = new JointBall(b0,b1);
	EngineInterpreter *h = host(withId(
		"void on_broken(Joint j, string a, string b) { note(format(\"%s %s %s %d\",j.getTypeName(),a,b,j.isBroken())); }\n"
		"void init() { { Joint t_ = engine.physics.getJoint(@ID@); t_.setBrokenCallback(\"on_broken\",\"x\",\"y\"); } }\n",j->getID()));
	h->runFunction("init",1);
	j->setBroken(1);
	j->setBroken(1);
	frame(h);
	EXPECT_EQ(trace(h),"JointBall x y 1;");
}

// a body deleted with its callback takes it out of the registry and queue
TEST_F(PhysicsInterpreterTest,DeletedBodyLeavesTheRegistry) {
	BodyRigid *b = new BodyRigid();
	EngineInterpreter *h = host(withId(
		"void on_frozen() { note(\"never\"); }\n"
		"void init() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(\"on_frozen\"); } { Body t_ = engine.physics.getBody(@ID@); t_.setContactCallback(\"on_frozen\"); } }\n",b->getID()));
	h->runFunction("init",1);
	PhysicsInterpreter *p = binding(h);
	EXPECT_EQ(p->getNumFrozenCallbacks(),1);
	EXPECT_EQ(p->getNumContactCallbacks(),1);
	b->setFrozen(1);
	engine.physics->run_callbacks();
	EXPECT_EQ(p->getNumQueued(),1);
	delete b;
	EXPECT_EQ(p->getNumFrozenCallbacks(),0);
	EXPECT_EQ(p->getNumContactCallbacks(),0);
	EXPECT_EQ(p->getNumQueued(),0);
	frame(h);
	EXPECT_EQ(trace(h),"");
	Buffer buffer;
	EXPECT_EQ(h->saveState(buffer),1);
}

// a name argument that is no string and no 0 is refused; 0 removes
TEST_F(PhysicsInterpreterTest,SettersCheckTheirName) {
	BodyRigid *b = rigid();
	EngineInterpreter *h = host(withId(
		"void bad() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(1.5); } }\n"
		"void set() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(\"f\"); } }\n"
		"void unset() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(0); } }\n",b->getID()));
	std::string log = call(h,"bad");
	EXPECT_NE(log.find("Variable::getStringSafe(): can't convert float to string"),std::string::npos) << log;
	EXPECT_EQ(b->getFrozenCallback(),nullptr);
	call(h,"set");
	EXPECT_NE(b->getFrozenCallback(),nullptr);
	call(h,"unset");
	EXPECT_EQ(b->getFrozenCallback(),nullptr);
	EXPECT_EQ(binding(h)->getNumFrozenCallbacks(),0);
}

// an interpreter run outside a script host has no physics binding current
TEST_F(PhysicsInterpreterTest,SettersNeedARunningHost) {
	BodyRigid *b = rigid();
	std::unique_ptr<Interpreter> interpreter(new Interpreter());
	if(interpreter->is_extern_function("format") == 0) InterpreterInitLibrary(interpreter.get());
	interpreter->addExternLibrary("engine");
	WorldInterpreter::init(interpreter.get());
	PhysicsInterpreter::init(interpreter.get());
	std::string path = dir + "bare.cpp";
	std::ofstream(path) << withId("void set() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(\"f\"); } }\n",b->getID());
	ASSERT_EQ(interpreter->load(path.c_str(),nullptr),1);
	std::string log = logOf([&] { interpreter->runFunction("set"); });
	EXPECT_NE(log.find("Body::setFrozenCallback(): no physics script host is running"),std::string::npos) << log;
	EXPECT_EQ(b->getFrozenCallback(),nullptr);
	Interpreter::set(saved_interpreter);
}

/******************************************************************************\
*
* Script state
*
\******************************************************************************/

TEST_F(PhysicsInterpreterTest,StateRoundTripRecreatesTheCallbacks) {
	loadEmptyWorld();
	BodyRigid *b0 = rigid();
	BodyRigid *b1 = rigid();
	JointBall *j = new JointBall(b0,b1);
	std::string ids = "int b0 = " + std::to_string(b0->getID()) + "; int b1 = " + std::to_string(b1->getID()) + "; int jid = " + std::to_string(j->getID()) + ";\n";
	const char *source =
		"void fz(Body b, string v) { note(\"frozen \" + v); }\n"
		"void mv(Body b, string v) { note(\"moved \" + v); }\n"
		"void br(Joint j, int v, vec3 w) { note(format(\"broken %d %g\",v,w.z)); }\n"
		"void init() {\n"
		"	{ Body t_ = engine.physics.getBody(b0); t_.setFrozenCallback(\"fz\",\"a\"); }\n"
		"	{ Body t_ = engine.physics.getBody(b1); t_.setFrozenCallback(\"fz\",\"b\"); }\n"
		"	{ Body t_ = engine.physics.getBody(b1); t_.setPositionCallback(\"mv\",0.5,\"c\"); }\n"
		"	{ Body t_ = engine.physics.getBody(b0); t_.setContactCallback(\"fz\"); }\n"
		"	{ Joint t_ = engine.physics.getJoint(jid); t_.setBrokenCallback(\"br\",7,vec3(1,2,3)); }\n"
		"}\n";
	EngineInterpreter *first = host(ids + source);
	first->runFunction("init",1);
	
	// no callbacks: four zero counts
	EngineInterpreter *empty = host(ids + source);
	Buffer none;
	PhysicsInterpreter *p = binding(empty);
	empty->begin();
	EXPECT_EQ(p->saveState(none),1);
	empty->end();
	EXPECT_EQ(none.getSize(),16);
	
	Buffer buffer;
	first->begin();
	EXPECT_EQ(binding(first)->saveState(buffer),1);
	first->end();
	// the callbacks move to the second host
	EngineInterpreter *second = host(ids + source);
	buffer.seekSet(0);
	second->begin();
	EXPECT_EQ(binding(second)->restoreState(buffer),1);
	second->end();
	PhysicsInterpreter *q = binding(second);
	EXPECT_EQ(q->getNumFrozenCallbacks(),2);
	EXPECT_EQ(q->getNumPositionCallbacks(),1);
	EXPECT_EQ(q->getNumContactCallbacks(),1);
	EXPECT_EQ(q->getNumBrokenCallbacks(),1);
	EXPECT_EQ(binding(first)->getNumFrozenCallbacks(),0);
	b1->setFrozen(1);
	b0->setFrozen(1);
	b1->setTransform(translate(vec3(1.0f,0.0f,0.0f)));
	b1->runPositionCallback();
	j->setBroken(1);
	frame(second);
	EXPECT_EQ(trace(second),"frozen b;frozen a;moved c;broken 7 3;");
	EXPECT_EQ(trace(first),"");
	
	// the same state with a body gone
	Buffer again;
	second->begin();
	EXPECT_EQ(binding(second)->saveState(again),1);
	second->end();
	delete j;
	delete b1;
	bodies.erase(bodies.begin() + 1);
	again.seekSet(0);
	int ret = -1;
	std::string log = logOf([&] {
		first->begin();
		ret = binding(first)->restoreState(again);
		first->end();
	});
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("PhysicsInterpreter::restoreState(): can't restore body frozen callback state\n"),std::string::npos) << log;
	EXPECT_EQ(binding(first)->getNumFrozenCallbacks(),1);
}

// a truncated or garbled state fails cleanly
TEST_F(PhysicsInterpreterTest,BadStateFailsCleanly) {
	rigid();
	EngineInterpreter *h = host("");
	const std::vector<std::vector<unsigned char>> cases = {
		{},
		{ 1, 0, 0 },
		{ 0xff, 0xff, 0xff, 0x7f },
		{ 1, 0, 0, 0, 0x39, 0x30, 0, 0 },
	};
	for(const auto &bytes : cases) {
		Buffer buffer;
		if(bytes.size()) buffer.write(bytes.data(),1,(unsigned int)bytes.size());
		buffer.seekSet(0);
		int ret = -1;
		std::string log = logOf([&] {
			h->begin();
			ret = binding(h)->restoreState(buffer);
			h->end();
		});
		EXPECT_EQ(ret,0);
		EXPECT_EQ(log,"PhysicsInterpreter::restoreState(): can't restore body frozen callback state\n");
	}
}

// without the world's Node the physical base still registers, with an error
TEST_F(PhysicsInterpreterTest,PhysicalWithoutNodeHasNoBase) {
	std::unique_ptr<Interpreter> interpreter(new Interpreter());
	std::string log = logOf([&] { PhysicsInterpreter::init(interpreter.get()); });
	EXPECT_EQ(log,"PhysicsInterpreter::init(): can't find \"Node\" class\n");
	EXPECT_EQ(interpreter->is_extern_class("Physical"),1);
	EXPECT_EQ(interpreter->is_extern_class("BodyRigid"),1);
	Interpreter::set(saved_interpreter);
}

// a callback replaced by native code or by another host leaves the registry
// of the host that made it: its state no longer names it
TEST_F(PhysicsInterpreterTest,ReplacedCallbackLeavesItsHostsRegistry) {
	BodyRigid *b = rigid();
	const char *source =
		"void f() { }\n"
		"void set() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(\"f\"); t_.setContactCallback(\"f\"); } }\n";
	EngineInterpreter *first = host(withId(source,b->getID()));
	EngineInterpreter *second = host(withId(source,b->getID()));
	call(first,"set");
	PhysicsInterpreter *p = binding(first);
	EXPECT_EQ(p->getNumFrozenCallbacks(),1);
	EXPECT_EQ(p->getNumContactCallbacks(),1);
	// native code drops the frozen one, the other host takes the contact one
	b->setFrozenCallback(nullptr);
	call(second,"set");
	EXPECT_EQ(p->getNumFrozenCallbacks(),0);
	EXPECT_EQ(p->getNumContactCallbacks(),0);
	EXPECT_EQ(binding(second)->getNumContactCallbacks(),1);
	Buffer buffer;
	first->begin();
	EXPECT_EQ(p->saveState(buffer),1);
	first->end();
	EXPECT_EQ(buffer.getSize(),16);
}

// hosts nested past the stack of current bindings: the setter has none and
// fails as a script error
TEST_F(PhysicsInterpreterTest,SettersPastTheHostStackFail) {
	BodyRigid *b = rigid();
	EngineInterpreter *h = host(withId("void set() { { Body t_ = engine.physics.getBody(@ID@); t_.setFrozenCallback(\"f\"); } }\n",b->getID()));
	PhysicsInterpreter *p = binding(h);
	for(int i = 0; i < PhysicsInterpreter::STACK_SIZE; i++) p->begin();
	std::string log = call(h,"set");
	for(int i = 0; i < PhysicsInterpreter::STACK_SIZE; i++) p->end();
	EXPECT_NE(log.find("Body::setFrozenCallback(): no physics script host is running"),std::string::npos) << log;
	EXPECT_EQ(b->getFrozenCallback(),nullptr);
	// back inside the stack the same call sets it
	EXPECT_EQ(call(h,"set"),"int: 0");
	EXPECT_NE(b->getFrozenCallback(),nullptr);
}
