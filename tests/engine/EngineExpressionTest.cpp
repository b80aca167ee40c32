// Run-time expressions: compiling into the evaluator's own interpreter, the
// conversions to the type an owner wants with their error messages, ids
// that are gone, and runs from several threads under the interpreter lock.

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "engine/scripts/EngineInterpreter.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClassObjects.h"
#include "world/NodeDummy.h"

namespace {

template <class F> std::string logged(F f) {
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

std::string bad_type(const char *function,const char *type) {
	return std::string("EngineExpression::") + function + "(): bad expression type " + type + "\n";
}

class EngineExpressionTest : public testing::Test {
	protected:
		void SetUp() override {
			saved = Interpreter::get();
			expression = new EngineExpression();
		}
		void TearDown() override {
			delete expression;
			Interpreter::set(saved);
		}
		
		int add(const char *source) {
			int id = -1;
			std::string log = logged([&]() { id = expression->addExpression(source); });
			EXPECT_EQ(log,"") << source;
			EXPECT_GE(id,0) << source;
			return id;
		}
		
		EngineExpression *expression = nullptr;
		Interpreter *saved = nullptr;
};

void expect_vec(const float *got,const float *want,int size,const char *source) {
	for(int i = 0; i < size; i++) EXPECT_NEAR(got[i],want[i],1e-5f) << source << " [" << i << "]";
}

} // namespace

/******************************************************************************\
*
* Conversions
*
\******************************************************************************/

/* Each wanted type against the result types it takes and one it refuses;
 * the refused ones name the result's type and give the fallback value.
 */
TEST_F(EngineExpressionTest, IntAndFloatConversions) {
	struct Case { const char *source; int int_value; float float_value; const char *type; } cases[] = {
		{ "2.9", 2, 2.9f, nullptr },
		{ "-2.9", -2, -2.9f, nullptr },
		{ "0.5 - 1.0", 0, -0.5f, nullptr },
		{ "7", 7, 7.0f, nullptr },
		{ "-3 * 5", -15, -15.0f, nullptr },
		{ "vec3(1, 2, 3)", 0, 0.0f, "vec3" },
		{ "vec4(1, 2, 3, 4)", 0, 0.0f, "vec4" },
		{ "mat4(2)", 0, 0.0f, "mat4" },
		{ "quat(0, 0, 1, 90)", 0, 0.0f, "quat" },
		{ "\"12\"", 0, 0.0f, "string" },
	};
	for(const Case &c : cases) {
		int id = add(c.source);
		int i = -1;
		float f = -1.0f;
		std::string int_log = logged([&]() { i = expression->runExpressionInt(id); });
		std::string float_log = logged([&]() { f = expression->runExpressionFloat(id); });
		EXPECT_EQ(i,c.int_value) << c.source;
		EXPECT_FLOAT_EQ(f,c.float_value) << c.source;
		EXPECT_EQ(int_log,c.type ? bad_type("runExpressionInt",c.type) : "") << c.source;
		EXPECT_EQ(float_log,c.type ? bad_type("runExpressionFloat",c.type) : "") << c.source;
	}
}

/* Out-of-range floats must not reach a plain cast to int.
 */
TEST_F(EngineExpressionTest, IntOfHugeFloatIsClamped) {
	EXPECT_EQ(expression->runExpressionInt(add("1e20")),2147483647);
	EXPECT_EQ(expression->runExpressionInt(add("-1e20")),-2147483647 - 1);
	// NaN has no int: it reads as 0
	int nan_id = add("sqrt(-1.0)");
	ASSERT_TRUE(std::isnan(expression->runExpressionFloat(nan_id)));
	EXPECT_EQ(expression->runExpressionInt(nan_id),0);
}

TEST_F(EngineExpressionTest, VectorConversions) {
	struct Case { const char *source; float vec3_value[3]; const char *vec3_type; float vec4_value[4]; const char *vec4_type; } cases[] = {
		{ "2", { 2, 2, 2 }, nullptr, { 2, 2, 2, 2 }, nullptr },
		{ "0.25", { 0.25f, 0.25f, 0.25f }, nullptr, { 0.25f, 0.25f, 0.25f, 0.25f }, nullptr },
		// a vec3 gets w = 1, but a vec4 is not cut down to a vec3
		{ "vec3(1, 2, 3)", { 1, 2, 3 }, nullptr, { 1, 2, 3, 1 }, nullptr },
		{ "vec4(1, 2, 3, 4)", { 0, 0, 0 }, "vec4", { 1, 2, 3, 4 }, nullptr },
		{ "mat4(2)", { 0, 0, 0 }, "mat4", { 0, 0, 0, 0 }, "mat4" },
		{ "quat(0, 0, 1, 90)", { 0, 0, 0 }, "quat", { 0, 0, 0, 0 }, "quat" },
		{ "\"x\"", { 0, 0, 0 }, "string", { 0, 0, 0, 0 }, "string" },
	};
	for(const Case &c : cases) {
		int id = add(c.source);
		vec3 v3(-1.0f);
		vec4 v4(-1.0f);
		std::string vec3_log = logged([&]() { v3 = expression->runExpressionVec3(id); });
		std::string vec4_log = logged([&]() { v4 = expression->runExpressionVec4(id); });
		expect_vec(&v3.x,c.vec3_value,3,c.source);
		expect_vec(&v4.x,c.vec4_value,4,c.source);
		EXPECT_EQ(vec3_log,c.vec3_type ? bad_type("runExpressionVec3",c.vec3_type) : "") << c.source;
		EXPECT_EQ(vec4_log,c.vec4_type ? bad_type("runExpressionVec4",c.vec4_type) : "") << c.source;
	}
}

TEST_F(EngineExpressionTest, MatrixConversions) {
	mat4 rotation(quat(0.0f,0.0f,1.0f,90.0f));
	mat4 twos(2.0f);
	struct Case { const char *source; const mat4 *value; const char *type; } cases[] = {
		{ "mat4(2)", &twos, nullptr },
		{ "quat(0, 0, 1, 90)", &rotation, nullptr },
		{ "1", &mat4_identity, "int" },
		{ "1.5", &mat4_identity, "float" },
		{ "vec3(1, 2, 3)", &mat4_identity, "vec3" },
		{ "vec4(1, 2, 3, 4)", &mat4_identity, "vec4" },
		{ "\"m\"", &mat4_identity, "string" },
	};
	for(const Case &c : cases) {
		int id = add(c.source);
		mat4 m(-1.0f);
		std::string log = logged([&]() { m = expression->runExpressionMat4(id); });
		expect_vec(m.get(),c.value->get(),16,c.source);
		EXPECT_EQ(log,c.type ? bad_type("runExpressionMat4",c.type) : "") << c.source;
	}
	// the rotation turns x into y
	EXPECT_NEAR(rotation.m10,1.0f,1e-5f);
}

TEST_F(EngineExpressionTest, RunGivesTheScriptValue) {
	Variable v = expression->runExpression(add("vec3(1, 2, 3) * 2.0"));
	ASSERT_EQ(v.getType(),VARIABLE_VEC3);
	EXPECT_FLOAT_EQ(v.getVec3().z,6.0f);
	
	// a block with its own variables
	v = expression->runExpression(add("{ int a = 4; return a * a; }"));
	ASSERT_EQ(v.getType(),VARIABLE_INT);
	EXPECT_EQ(v.getInt(),16);
}

/******************************************************************************\
*
* Names, failures and ids
*
\******************************************************************************/

/* "time" is the evaluator's field, read live and set from the game clock
 * once a frame; scripts cannot assign it.
 */
TEST_F(EngineExpressionTest, TimeIsTheGameTimeOfTheFrame) {
	Game game;
	engine.game = &game;
	EngineExpression timed;
	int id = timed.addExpression("time * 2.0");
	ASSERT_GE(id,0);
	
	game.setTime(1.25f);
	timed.update();
	Variable v = timed.runExpression(id);
	ASSERT_EQ(v.getType(),VARIABLE_FLOAT);
	EXPECT_FLOAT_EQ(v.getFloat(),2.5f);
	// the value of the frame: a later clock is seen after the next update
	game.setTime(3.0f);
	EXPECT_FLOAT_EQ(timed.runExpressionFloat(id),2.5f);
	timed.update();
	EXPECT_FLOAT_EQ(timed.runExpressionFloat(id),6.0f);
	
	int assign = 0;
	std::string log = logged([&]() { assign = timed.addExpression("time = 3.0"); });
	EXPECT_EQ(assign,-1);
	EXPECT_NE(log,"");
	EXPECT_FLOAT_EQ(timed.runExpressionFloat(id),6.0f);
	engine.game = nullptr;
}

/* After long uptimes "time" still moves with the frames: 10 s of frames at
 * 144 and 240 a second move it 10 s, from 10 hours, 36.4 hours (2^17 s) and
 * 10 days of game time.
 */
TEST_F(EngineExpressionTest, TimeKeepsTheFrameAfterLongUptimes) {
	Game game;
	engine.game = &game;
	EngineExpression timed;
	int id = timed.addExpression("time");
	ASSERT_GE(id,0);
	for(double uptime : { 36000.0, 131072.0, 864000.0 }) {
		for(int fps : { 144, 240 }) {
			game.setTime(uptime + 0.1);
			game.setIFps(1.0f / (float)fps);
			timed.update();
			float start = timed.runExpressionFloat(id);
			for(int i = 0; i < 10 * fps; i++) {
				game.update();
				timed.update();
			}
			double advanced = (double)timed.runExpressionFloat(id) - start;
			EXPECT_NEAR(advanced,10.0,1e-2) << uptime << " s at " << fps << " fps";
		}
	}
	engine.game = nullptr;
}

/* "noise" and "random" are the game's: the same noise for the same point,
 * and draws inside [from, to) that advance the game's random state.
 */
TEST_F(EngineExpressionTest, NoiseAndRandomOfTheGame) {
	Game game;
	engine.game = &game;
	EngineExpression drawn;
	int noise = drawn.addExpression("noise(0.3, 4.0, 2.0)");
	int random = drawn.addExpression("random(2.0, 3.0)");
	ASSERT_GE(noise,0);
	ASSERT_GE(random,0);
	EXPECT_FLOAT_EQ(drawn.runExpressionFloat(noise),game.getNoise1(0.3f,4.0f,2.0f));
	
	game.setSeed(12345);
	float first = drawn.runExpressionFloat(random);
	EXPECT_NE(game.getSeed(),12345u) << "a draw advances the game's state";
	bool differ = false;
	for(int i = 0; i < 50; i++) {
		float f = drawn.runExpressionFloat(random);
		EXPECT_GE(f,2.0f);
		EXPECT_LT(f,3.0f);
		differ |= (f != first);
	}
	EXPECT_TRUE(differ);
	// the same seed gives the same draw
	game.setSeed(12345);
	EXPECT_FLOAT_EQ(drawn.runExpressionFloat(random),first);
	engine.game = nullptr;
}

/* The node functions see the node set for the run; without one the
 * parent and child are null and the count 0; an index past the children
 * gives null instead of a read past the list.
 */
TEST_F(EngineExpressionTest, NodeFunctionsSeeTheNodeOfTheRun) {
	int parent_is_null = add("getParent() == 0");
	int node_is_null = add("getNode() == 0");
	int count = add("getNumChilds()");
	int child_name = add("{ Node c = getChild(1); return c == 0 ? \"none\" : c.getName(); }");
	int parent_name = add("{ Node p = getParent(); return p.getName(); }");
	int node_name = add("{ Node n = getNode(); return n.getName(); }");
	int past = add("getChild(2) == 0 && getChild(-1) == 0");
	
	EXPECT_EQ(expression->runExpressionInt(parent_is_null),1);
	EXPECT_EQ(expression->runExpressionInt(node_is_null),1);
	EXPECT_EQ(expression->runExpressionInt(count),0);
	EXPECT_STREQ(expression->runExpression(child_name).getString(),"none");
	
	NodeDummy root;
	NodeDummy middle;
	NodeDummy a;
	NodeDummy b;
	root.setName("root");
	middle.setName("middle");
	a.setName("a");
	b.setName("b");
	middle.setParent(&root);
	a.setParent(&middle);
	b.setParent(&middle);
	
	expression->setNode(&middle);
	EXPECT_EQ(expression->getNode(),&middle);
	EXPECT_EQ(expression->runExpressionInt(node_is_null),0);
	EXPECT_EQ(expression->runExpressionInt(parent_is_null),0);
	EXPECT_EQ(expression->runExpressionInt(count),2);
	EXPECT_STREQ(expression->runExpression(child_name).getString(),"b");
	EXPECT_STREQ(expression->runExpression(parent_name).getString(),"root");
	EXPECT_STREQ(expression->runExpression(node_name).getString(),"middle");
	EXPECT_EQ(expression->runExpressionInt(past),1);
	
	expression->setNode(&root);
	EXPECT_EQ(expression->runExpressionInt(parent_is_null),1);
	EXPECT_EQ(expression->runExpressionInt(count),1);
	expression->setNode(nullptr);
	EXPECT_EQ(expression->runExpressionInt(count),0);
	EXPECT_EQ(expression->getParent(),nullptr);
	EXPECT_EQ(expression->getChild(0),nullptr);
}

/* A source that does not compile gives -1 and a log with the source; the
 * evaluator keeps working afterwards.
 */
TEST_F(EngineExpressionTest, SyntaxErrorGivesMinusOne) {
	const char *sources[] = { "1 +", "vec3(1, 2", "{ int a = ; }", "no_such_function(1)" };
	for(const char *source : sources) {
		int id = 0;
		std::string log = logged([&]() { id = expression->addExpression(source); });
		EXPECT_EQ(id,-1) << source;
		EXPECT_NE(log.find(source),std::string::npos) << log;
	}
	EXPECT_EQ(expression->runExpressionInt(add("40 + 2")),42);
}

/* Running a removed or unknown id is reported by the interpreter and gives
 * int 0 without a type error; the other ids stay valid.
 */
TEST_F(EngineExpressionTest, RemovedAndUnknownIds) {
	int first = add("1");
	int second = add("2");
	expression->removeExpression(first);
	
	int value = -1;
	std::string log = logged([&]() { value = expression->runExpressionInt(first); });
	EXPECT_EQ(value,0);
	EXPECT_NE(log.find("expression is removed"),std::string::npos) << log;
	EXPECT_EQ(log.find("bad expression type"),std::string::npos) << log;
	
	log = logged([&]() { expression->removeExpression(first); });
	EXPECT_NE(log.find("already removed"),std::string::npos) << log;
	
	vec3 v(-1.0f);
	log = logged([&]() { v = expression->runExpressionVec3(12345); });
	EXPECT_NE(log.find("bad expression index 12345"),std::string::npos) << log;
	EXPECT_FLOAT_EQ(v.x,0.0f);
	
	log = logged([&]() { expression->removeExpression(-1); });
	EXPECT_NE(log.find("bad expression index -1"),std::string::npos) << log;
	
	EXPECT_EQ(expression->runExpressionInt(second),2);
}

/* Two evaluators are two programs: ids of one mean nothing in the other.
 */
TEST_F(EngineExpressionTest, EachEvaluatorHasItsOwnInterpreter) {
	EngineExpression other;
	EXPECT_NE(other.getInterpreter(),expression->getInterpreter());
	EXPECT_NE(other.getInterpreter()->getInterpreter(),expression->getInterpreter()->getInterpreter());
	int id = add("5");
	std::string log = logged([&]() { EXPECT_EQ(other.runExpressionInt(id),0); });
	EXPECT_NE(log.find("bad expression index"),std::string::npos) << log;
	EXPECT_EQ(expression->runExpressionInt(id),5);
}

/* The evaluator leaves the current interpreter as it found it.
 */
TEST_F(EngineExpressionTest, CurrentInterpreterIsRestored) {
	Interpreter outer;
	Interpreter::set(&outer);
	int id = add("3 * 3");
	EXPECT_EQ(expression->runExpressionInt(id),9);
	EXPECT_EQ(Interpreter::get(),&outer);
	std::string log = logged([&]() { expression->runExpressionInt(id + 100); });
	EXPECT_EQ(Interpreter::get(),&outer);
}

/******************************************************************************\
*
* Threads
*
\******************************************************************************/

/* Runs from several threads at once share one interpreter: the lock keeps
 * each run whole, so every thread reads its own expression's value.
 */
TEST_F(EngineExpressionTest, RunsFromThreadsAreSerialised) {
	EngineThreads threads(2);
	engine.threads = &threads;
	
	enum { NUM_THREADS = 4, NUM_RUNS = 300 };
	int ids[NUM_THREADS];
	for(int i = 0; i < NUM_THREADS; i++) {
		std::string source = "{ int s = 0; for(int k = 0; k < 20; k++) s += " + std::to_string(i + 1) + "; return s; }";
		ids[i] = add(source.c_str());
	}
	int wrong[NUM_THREADS] = {};
	std::vector<std::thread> runners;
	for(int i = 0; i < NUM_THREADS; i++) {
		runners.emplace_back([&,i]() {
			for(int n = 0; n < NUM_RUNS; n++) {
				if(expression->runExpressionInt(ids[i]) != 20 * (i + 1)) wrong[i]++;
				if(n % 50 == 0 && expression->runExpressionFloat(ids[i]) != 20.0f * (i + 1)) wrong[i]++;
			}
		});
	}
	for(std::thread &t : runners) t.join();
	engine.threads = nullptr;
	
	for(int i = 0; i < NUM_THREADS; i++) EXPECT_EQ(wrong[i],0) << "thread " << i;
}

/* A class result read as a number gives its reference back to the
 * evaluator's interpreter, whichever interpreter the caller has current.
 */
TEST_F(EngineExpressionTest, ClassResultIsReleasedInItsInterpreter) {
	Interpreter outer;
	Interpreter::set(&outer);
	int id = add("new Xml(\"root\")");
	int value = -1;
	std::string log = logged([&]() { value = expression->runExpressionInt(id); });
	EXPECT_EQ(value,0);
	EXPECT_EQ(log,bad_type("runExpressionInt","extern class"));
	EXPECT_EQ(Interpreter::get(),&outer);
	
	ExternClassObjects *objects = dynamic_cast<ExternClassObjects*>(expression->getInterpreter()->getInterpreter()->getExternClass("Xml"));
	ASSERT_NE(objects,nullptr);
	ASSERT_GT(objects->get_num_objects(),0);
	for(int i = 0; i < objects->get_num_objects(); i++) EXPECT_EQ(objects->get_counter(i),0) << i;
}
