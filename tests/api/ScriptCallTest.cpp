// Script calls from the host: the shared result, the current interpreter
// switched and restored, the 16-deep stacks, the world and editor scripts
// that do not exist yet, variables by name, function tests and arguments of
// every type; then the engine interface's slot order and its forwarding in a
// running engine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineFakes.h"
#include "api/Engine.h"
#include "api/ExternFunction.h"
#include "api/Interpreter.h"
#include "api/ScriptCalls.h"
#include "api/Variable.h"

#include "ApiTestUtil.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternFunction.h"

using testing::HasSubstr;

namespace {

const char *const system_overflow = "Velmora::Engine::pushSystem(): system interpreter overflow\n";
const char *const system_underflow = "Velmora::Engine::popSystem(): system interpreter underflow\n";
const char *const world_not_loaded = "Velmora::Interpreter::check_world(): world is not loaded\n";
const char *const editor_not_loaded = "Velmora::Interpreter::check_editor(): editor is not loaded\n";

// the message a call throws, "" when it returns
std::string thrown(const std::function<void()> &call) {
	try {
		call();
	} catch(const char *message) {
		return message ? message : "(null)";
	}
	return "";
}

// the interpreter that was current inside the script's native probe
Interpreter *seen = nullptr;
int probe() {
	seen = Interpreter::get();
	return 5;
}

/* The system script: a counter, a text, an array, "update" without
 * arguments, and "take" with 1 to 8 arguments, which keeps them in the
 * globals g0 to g7 and returns their number.
 */
std::string system_script(bool with_probe) {
	std::string s =
		"int counter = 0;\n"
		"string text = \"start\";\n"
		"int values[3];\n"
		"int g0; int g1; int g2; int g3; int g4; int g5; int g6; int g7;\n"
		"int init() { values[0] = 10; values[1] = 20; values[2] = 30; return 1; }\n"
		"int update() { return 1; }\n"
		"int next() { counter++; return counter; }\n"
		"string greet() { return \"hello \" + text; }\n"
		"int fail() { throw(\"failed on purpose\"); return 1; }\n";
	// the native probe exists in the test's own host only
	s += with_probe ? "int native() { return probe() + 1; }\n" : "int native() { return 6; }\n";
	for(int n = 1; n <= 8; n++) {
		s += "int take(";
		for(int i = 0; i < n; i++) s += std::string(i ? "," : "") + "int a" + std::to_string(i);
		s += ") { ";
		for(int i = 0; i < n; i++) s += "g" + std::to_string(i) + " = a" + std::to_string(i) + "; ";
		s += "return " + std::to_string(n) + "; }\n";
	}
	return s;
}

/* A real script host as the system script's, loaded from a temporary file;
 * the log lands in the fixture's console.
 */
class ScriptCallTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			saved = Interpreter::get();
			host = new EngineInterpreter();
			host->getInterpreter()->addExternFunction("probe",MakeExternFunction(probe));
			std::string path = dir.file("system.c");
			std::ofstream(path,std::ios::binary) << system_script(true);
			ASSERT_EQ(host->load(path.c_str(),nullptr),1) << output();
			ASSERT_EQ(host->runFunction("init",0),1) << output();
			engine.interpreter = host;
			interpreter = host->getInterpreter();
			seen = nullptr;
			clear();
		}
		void TearDown() override {
			EXPECT_EQ(Velmora::get_system_depth(),0);
			EXPECT_EQ(Velmora::get_world_depth(),0);
			EXPECT_EQ(Velmora::get_editor_depth(),0);
			// leave no object of the host in the shared result
			Velmora::get_result().setInt(0);
			engine.interpreter = nullptr;
			delete host;
			host = nullptr;
			Interpreter::set(saved);
			ConsoleFixture::TearDown();
		}
		
		TempDir dir;
		EngineInterpreter *host = nullptr;
		Interpreter *interpreter = nullptr;
		Interpreter *saved = nullptr;
};

} // namespace

/******************************************************************************\
*
* Running functions
*
\******************************************************************************/

/* Every run returns the one shared value: a reference kept from the first
 * call shows the second call's result.
 */
TEST_F(ScriptCallTest, RunsShareOneResult) {
	const Velmora::Variable &first = Velmora::run_system("next");
	EXPECT_EQ(first.getInt(),1);
	const Velmora::Variable &second = Velmora::run_system("next");
	EXPECT_EQ(&first,&second);
	EXPECT_EQ(first.getInt(),2);
	EXPECT_EQ(&first,&Velmora::get_result());
	
	EXPECT_STREQ(Velmora::run_system("greet").getString(),"hello start");
	// get writes the same value
	const Velmora::Variable &counter = Velmora::get_system("counter");
	EXPECT_EQ(&counter,&first);
	EXPECT_EQ(first.getInt(),2);
	const Velmora::Variable &text = Velmora::get_system("text");
	EXPECT_STREQ(counter.getString(),"start");
	EXPECT_EQ(&text,&counter);
}

/* The script's interpreter is current during the call, and whatever was
 * current before is current again afterwards, a null one included.
 */
TEST_F(ScriptCallTest, CallRunsInTheScriptsInterpreterAndRestoresTheCurrentOne) {
	Interpreter other;
	const std::vector<Interpreter*> befores = { nullptr, &other, interpreter };
	for(Interpreter *before : befores) {
		Interpreter::set(before);
		seen = nullptr;
		EXPECT_EQ(Velmora::run_system("native").getInt(),6);
		EXPECT_EQ(seen,interpreter);
		EXPECT_EQ(Interpreter::get(),before);
		EXPECT_EQ(Velmora::get_system_depth(),0);
	}
	Interpreter::set(saved);
}

/* Failures inside the script are the interpreter's: logged, and the result
 * is the integer 0; the stack stays balanced.
 */
TEST_F(ScriptCallTest, FailingAndMissingFunctionsGiveZero) {
	Velmora::run_system("next");
	const Velmora::Variable &missing = Velmora::run_system("missing");
	EXPECT_EQ(missing.getType(),0);
	EXPECT_EQ(missing.getInt(),0);
	EXPECT_THAT(output(),HasSubstr("Interpreter::runFunction(): can't find \"missing\" function\n"));
	clear();
	Velmora::run_system("next");
	EXPECT_EQ(Velmora::run_system("fail").getInt(),0);
	EXPECT_THAT(output(),HasSubstr("failed on purpose"));
	clear();
	// a missing overload with arguments, and a null name
	EXPECT_EQ(Velmora::run_system("next",Velmora::Variable(1)).getInt(),0);
	EXPECT_THAT(output(),HasSubstr("can't find \"next\" function"));
	EXPECT_EQ(Velmora::run_system(nullptr).getInt(),0);
	EXPECT_EQ(Velmora::get_system_depth(),0);
	EXPECT_EQ(Interpreter::get(),saved);
}

/* Each argument reaches the script as the value the host made, whatever its
 * type, for every number of arguments.
 */
TEST_F(ScriptCallTest, ArgumentsOfEveryTypeReachTheScriptUnchanged) {
	Velmora::mat4 m;
	for(int i = 0; i < 16; i++) m.mat[i] = (float)i * 0.5f;
	const Velmora::Variable args[8] = {
		Velmora::Variable(7),
		Velmora::Variable(2.5f),
		Velmora::Variable("a \"text\" 100%s"),
		Velmora::Variable(Velmora::vec3(1.0f,2.0f,3.0f)),
		Velmora::Variable(Velmora::vec4(4.0f,5.0f,6.0f,7.0f)),
		Velmora::Variable(m),
		Velmora::Variable(Velmora::quat(0.0f,0.6f,0.0f,0.8f)),
		Velmora::Variable(-2147483647 - 1),
	};
	const Velmora::Variable &a0 = args[0], &a1 = args[1], &a2 = args[2], &a3 = args[3];
	const Velmora::Variable &a4 = args[4], &a5 = args[5], &a6 = args[6], &a7 = args[7];
	const std::vector<std::function<const Velmora::Variable&()>> calls = {
		[&]() -> const Velmora::Variable& { return Velmora::run_system("take",a0); },
		[&]() -> const Velmora::Variable& { return Velmora::run_system("take",a0,a1); },
		[&]() -> const Velmora::Variable& { return Velmora::run_system("take",a0,a1,a2); },
		[&]() -> const Velmora::Variable& { return Velmora::run_system("take",a0,a1,a2,a3); },
		[&]() -> const Velmora::Variable& { return Velmora::run_system("take",a0,a1,a2,a3,a4); },
		[&]() -> const Velmora::Variable& { return Velmora::run_system("take",a0,a1,a2,a3,a4,a5); },
		[&]() -> const Velmora::Variable& { return Velmora::run_system("take",a0,a1,a2,a3,a4,a5,a6); },
		[&]() -> const Velmora::Variable& { return Velmora::run_system("take",a0,a1,a2,a3,a4,a5,a6,a7); },
	};
	for(int n = 1; n <= 8; n++) {
		for(int i = 0; i < 8; i++) Velmora::set_system(("g" + std::to_string(i)).c_str(),Velmora::Variable(-1));
		EXPECT_EQ(calls[n - 1]().getInt(),n) << output();
		for(int i = 0; i < 8; i++) {
			std::string name = "g" + std::to_string(i);
			Velmora::Variable got = Velmora::get_system(name.c_str());
			SCOPED_TRACE(name + " after " + std::to_string(n) + " arguments");
			if(i >= n) {
				EXPECT_EQ(got.getType(),0);
				EXPECT_EQ(got.getInt(),-1);
				continue;
			}
			const Velmora::Variable &want = args[i];
			ASSERT_EQ(got.getType(),want.getType());
			switch(want.getType()) {
				case 0: EXPECT_EQ(got.getInt(),want.getInt()); break;
				case 1: EXPECT_EQ(got.getFloat(),want.getFloat()); break;
				case 2: EXPECT_EQ(memcmp(&got.getVec3(),&want.getVec3(),sizeof(Velmora::vec3)),0); break;
				case 3: EXPECT_EQ(memcmp(&got.getVec4(),&want.getVec4(),sizeof(Velmora::vec4)),0); break;
				case 4: EXPECT_EQ(memcmp(&got.getMat4(),&want.getMat4(),sizeof(Velmora::mat4)),0); break;
				case 5: EXPECT_EQ(memcmp(&got.getQuat(),&want.getQuat(),sizeof(Velmora::quat)),0); break;
				case 6: EXPECT_STREQ(got.getString(),want.getString()); break;
				default: ADD_FAILURE() << "unexpected type " << want.getType();
			}
		}
	}
	EXPECT_EQ(Interpreter::get(),saved);
}

/******************************************************************************\
*
* Variables and functions by name
*
\******************************************************************************/

TEST_F(ScriptCallTest, VariablesAreReadAndWritten) {
	EXPECT_EQ(Velmora::get_system("counter").getInt(),0);
	Velmora::set_system("counter",Velmora::Variable(41));
	EXPECT_EQ(Velmora::run_system("next").getInt(),42);
	EXPECT_EQ(Velmora::get_system("counter").getInt(),42);
	
	// a value of another type replaces the old one
	Velmora::set_system("text",Velmora::Variable("world"));
	EXPECT_STREQ(Velmora::run_system("greet").getString(),"hello world");
	
	// array elements by index
	EXPECT_EQ(Velmora::get_system("values[1]").getInt(),20);
	Velmora::set_system("values[2]",Velmora::Variable(2.5f));
	EXPECT_EQ(Velmora::get_system("values[2]").getFloat(),2.5f);
	
	// unknown names and bad indexes are logged and read as 0
	clear();
	Velmora::get_result().setInt(99);
	EXPECT_EQ(Velmora::get_system("nothing").getInt(),0);
	EXPECT_THAT(output(),HasSubstr("Interpreter::getVariable(): unknown variable \"nothing\"\n"));
	EXPECT_EQ(Velmora::get_system("values[3]").getInt(),0);
	EXPECT_THAT(output(),HasSubstr("Interpreter::getVariable(): bad array index \"3\" for \"values\" variable\n"));
	Velmora::set_system("nothing",Velmora::Variable(1));
	EXPECT_THAT(output(),HasSubstr("Interpreter::setVariable(): unknown variable \"nothing\"\n"));
	EXPECT_EQ(Velmora::get_system_depth(),0);
	EXPECT_EQ(Interpreter::get(),saved);
}

TEST_F(ScriptCallTest, FunctionTestsNameAndArgumentCount) {
	struct Case { const char *name; int args; int expected; } cases[] = {
		{ "update", 0, 1 }, { "update", 1, 0 }, { "take", 1, 1 }, { "take", 8, 1 }, { "take", 0, 0 },
		{ "take", 9, 0 }, { "missing", 0, 0 }, { "probe", 0, 1 }, { "probe", 1, 0 },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(Velmora::is_system(c.name,c.args) != 0,c.expected != 0) << c.name << " " << c.args;
	}
	// no switch of the current interpreter is needed
	EXPECT_EQ(Interpreter::get(),saved);
}

/******************************************************************************\
*
* Stacks
*
\******************************************************************************/

/* Sixteen pushes nest, the seventeenth overflows without changing anything,
 * sixteen pops bring back what was current before, one more underflows.
 */
TEST_F(ScriptCallTest, SixteenPushesNestAndTheStackChecksBothEnds) {
	Interpreter other;
	Interpreter::set(&other);
	for(int i = 0; i < 16; i++) {
		ASSERT_EQ(thrown([]() { Velmora::push_system(); }),"") << i;
		EXPECT_EQ(Interpreter::get(),interpreter);
		// calls inside a push nest on the same stack (they need one more
		// level) and restore it
		if(i < 15) {
			EXPECT_EQ(Velmora::get_system("counter").getInt(),0);
			EXPECT_EQ(Interpreter::get(),interpreter);
			EXPECT_EQ(Velmora::get_system_depth(),i + 1);
		}
	}
	EXPECT_EQ(Velmora::get_system_depth(),16);
	EXPECT_EQ(thrown([]() { Velmora::push_system(); }),system_overflow);
	EXPECT_EQ(Velmora::get_system_depth(),16);
	// a call needs one more level: it overflows too, and keeps the stack
	EXPECT_EQ(thrown([]() { Velmora::run_system("next"); }),system_overflow);
	EXPECT_EQ(Velmora::get_system_depth(),16);
	EXPECT_EQ(Interpreter::get(),interpreter);
	
	for(int i = 0; i < 16; i++) ASSERT_EQ(thrown([]() { Velmora::pop_system(); }),"") << i;
	EXPECT_EQ(Interpreter::get(),&other);
	EXPECT_EQ(thrown([]() { Velmora::pop_system(); }),system_underflow);
	EXPECT_EQ(Velmora::get_system_depth(),0);
	EXPECT_EQ(Interpreter::get(),&other);
	Interpreter::set(saved);
	
	// the counter was never run
	EXPECT_EQ(Velmora::get_system("counter").getInt(),0);
}

TEST_F(ScriptCallTest, PopWithoutPushUnderflows) {
	EXPECT_EQ(thrown([]() { Velmora::pop_system(); }),system_underflow);
	EXPECT_EQ(Velmora::get_system_depth(),0);
	EXPECT_EQ(Interpreter::get(),saved);
}

/* No world or editor exists in this build: every operation on them but the
 * loaded tests throws the check's message and pushes nothing.
 */
TEST_F(ScriptCallTest, WorldAndEditorAreNotLoaded) {
	EXPECT_EQ(Velmora::is_world_loaded(),0);
	EXPECT_EQ(Velmora::is_editor_loaded(),0);
	const Velmora::Variable v(1);
	struct Case { const char *name; std::function<void()> call; const char *message; } cases[] = {
		{ "run_world", [&]() { Velmora::run_world("update"); }, world_not_loaded },
		{ "run_world 3", [&]() { Velmora::run_world("update",v,v,v); }, world_not_loaded },
		{ "run_world 8", [&]() { Velmora::run_world("update",v,v,v,v,v,v,v,v); }, world_not_loaded },
		{ "get_world", [&]() { Velmora::get_world("counter"); }, world_not_loaded },
		{ "set_world", [&]() { Velmora::set_world("counter",v); }, world_not_loaded },
		{ "is_world", [&]() { Velmora::is_world("update",0); }, world_not_loaded },
		{ "push_world", [&]() { Velmora::push_world(); }, world_not_loaded },
		{ "pop_world", [&]() { Velmora::pop_world(); }, world_not_loaded },
		{ "run_editor", [&]() { Velmora::run_editor("update"); }, editor_not_loaded },
		{ "run_editor 5", [&]() { Velmora::run_editor("update",v,v,v,v,v); }, editor_not_loaded },
		{ "get_editor", [&]() { Velmora::get_editor("counter"); }, editor_not_loaded },
		{ "set_editor", [&]() { Velmora::set_editor("counter",v); }, editor_not_loaded },
		{ "is_editor", [&]() { Velmora::is_editor("update",0); }, editor_not_loaded },
		{ "push_editor", [&]() { Velmora::push_editor(); }, editor_not_loaded },
		{ "pop_editor", [&]() { Velmora::pop_editor(); }, editor_not_loaded },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(thrown(c.call),c.message) << c.name;
		EXPECT_EQ(Velmora::get_world_depth(),0) << c.name;
		EXPECT_EQ(Velmora::get_editor_depth(),0) << c.name;
		EXPECT_EQ(Interpreter::get(),saved) << c.name;
	}
}

/* Outside the engine's life there is no system script: a call is refused
 * with a message instead of running in no interpreter.
 */
TEST_F(ScriptCallTest, NoSystemScriptIsAnError) {
	engine.interpreter = nullptr;
	const char *message = "Velmora::Interpreter::check_system(): system is not loaded\n";
	EXPECT_EQ(thrown([]() { Velmora::run_system("next"); }),message);
	EXPECT_EQ(thrown([]() { Velmora::get_system("counter"); }),message);
	EXPECT_EQ(thrown([]() { Velmora::push_system(); }),message);
	EXPECT_EQ(thrown([]() { Velmora::is_system("next",0); }),message);
	EXPECT_EQ(Velmora::get_system_depth(),0);
	engine.interpreter = host;
}

/******************************************************************************\
*
* The engine interface
*
\******************************************************************************/

namespace {

/* An implementation that notes each call. Compiled hosts call the operations
 * by their slot: called slot by slot after the two destructor slots, the
 * probe must see them in their order.
 */
class ScriptCallSlotProbe : public Velmora::Engine {
	public:
		std::vector<std::string> calls;
		Velmora::Variable result;
		
		const Velmora::Variable &note(const char *name) { calls.push_back(name); return result; }
		typedef const Velmora::Variable &V;
		
		int getWidth() override { note("getWidth"); return 0; }
		int getHeight() override { note("getHeight"); return 0; }
		int getFlags() override { note("getFlags"); return 0; }
		void stopFps() override { note("stopFps"); }
		void startFps() override { note("startFps"); }
		float getFps() override { note("getFps"); return 0.0f; }
		float getIFps() override { note("getIFps"); return 0.0f; }
		float getFTime() override { note("getFTime"); return 0.0f; }
		int isDone() override { note("isDone"); return 0; }
		void update() override { note("update"); }
		void render() override { note("render"); }
		void swap() override { note("swap"); }
		void main() override { note("main"); }
		void runConsole(const char*) override { note("runConsole"); }
		int isSystem() override { note("isSystem"); return 0; }
		
		#define SLOT_PROBE_SCRIPT(T) \
		void pop ## T() override { note("pop" #T); } \
		void push ## T() override { note("push" #T); } \
		void set ## T(const char*,const Velmora::Variable&) override { note("set" #T); } \
		const Velmora::Variable &get ## T(const char*) override { return note("get" #T); } \
		int is ## T(const char*,int) override { note("is" #T "(name,num_args)"); return 0; } \
		V run ## T(const char*) override { return note("run" #T "0"); } \
		V run ## T(const char*,V) override { return note("run" #T "1"); } \
		V run ## T(const char*,V,V) override { return note("run" #T "2"); } \
		V run ## T(const char*,V,V,V) override { return note("run" #T "3"); } \
		V run ## T(const char*,V,V,V,V) override { return note("run" #T "4"); } \
		V run ## T(const char*,V,V,V,V,V) override { return note("run" #T "5"); } \
		V run ## T(const char*,V,V,V,V,V,V) override { return note("run" #T "6"); } \
		V run ## T(const char*,V,V,V,V,V,V,V) override { return note("run" #T "7"); } \
		V run ## T(const char*,V,V,V,V,V,V,V,V) override { return note("run" #T "8"); }
		
		SLOT_PROBE_SCRIPT(System)
		int isWorld() override { note("isWorld"); return 0; }
		int isWorldLoaded() override { note("isWorldLoaded"); return 0; }
		SLOT_PROBE_SCRIPT(World)
		int isEditor() override { note("isEditor"); return 0; }
		int isEditorLoaded() override { note("isEditorLoaded"); return 0; }
		SLOT_PROBE_SCRIPT(Editor)
		
		#undef SLOT_PROBE_SCRIPT
};

std::vector<std::string> script_slots(const std::string &t,bool with_is) {
	std::vector<std::string> ret;
	if(with_is) {
		ret.push_back("is" + t);
		ret.push_back("is" + t + "Loaded");
	}
	for(const char *op : { "pop", "push", "set", "get" }) ret.push_back(op + t);
	ret.push_back("is" + t + "(name,num_args)");
	for(int i = 0; i <= 8; i++) ret.push_back("run" + t + std::to_string(i));
	return ret;
}

} // namespace

TEST(ScriptCallSlotTest, OperationsKeepTheirSlots) {
	std::vector<std::string> order = {
		"getWidth", "getHeight", "getFlags", "stopFps", "startFps", "getFps", "getIFps", "getFTime",
		"isDone", "update", "render", "swap", "main", "runConsole", "isSystem",
	};
	for(const std::string &s : script_slots("System",false)) order.push_back(s);
	for(const std::string &s : script_slots("World",true)) order.push_back(s);
	for(const std::string &s : script_slots("Editor",true)) order.push_back(s);
	ASSERT_EQ(order.size(),61u);
	
	ScriptCallSlotProbe probe;
	Velmora::Engine *e = &probe;
	// every operation takes at most pointers and ints, which the probe ignores
	typedef void (*Slot)(Velmora::Engine*,const char*,const void*,const void*,const void*,const void*,const void*,const void*,const void*,const void*);
	Slot *table = *reinterpret_cast<Slot**>(e);
	const Velmora::Variable v;
	for(size_t i = 0; i < order.size(); i++) table[2 + i](e,"",&v,&v,&v,&v,&v,&v,&v,&v);
	EXPECT_EQ(probe.calls,order);
	// slot numbers as the hosts count them, from 1
	EXPECT_EQ(order[16 - 1],"popSystem");
	EXPECT_EQ(order[20 - 1],"isSystem(name,num_args)");
	EXPECT_EQ(order[29 - 1],"runSystem8");
	EXPECT_EQ(order[31 - 1],"isWorldLoaded");
	EXPECT_EQ(order[47 - 1],"isEditorLoaded");
	EXPECT_EQ(order[61 - 1],"runEditor8");
	
	// the overloads reach their own slots through the interface
	probe.calls.clear();
	e->runSystem("f",v,v,v);
	e->isSystem();
	e->isSystem("f",0);
	e->runWorld("f");
	e->getEditor("x");
	EXPECT_EQ(probe.calls,(std::vector<std::string>{ "runSystem3", "isSystem", "isSystem(name,num_args)", "runWorld0", "getEditor" }));
}

namespace {

/* The directories of a running engine, with the script of the calls.
 */
struct ScriptCallEngineDirs : public api_test::EngineDirs {
	ScriptCallEngineDirs() : api_test::EngineDirs("calls_system.cpp",system_script(false) +
		"int shutdown() { return 1; }\n"
		"int render() { return 1; }\n") { }
};

} // namespace

/* A running engine: the interface forwards the script operations to the
 * system script and refuses the world's and the editor's. It runs in a child:
 * the engine claims the process-wide registry.
 */
static void call_through_the_interface(const ScriptCallEngineDirs &dirs) {
	api_test::child_setup(dirs);
	api_test::Argv args(dirs.arguments("calls_test"));
	Velmora::Engine *e = Velmora::Engine::init(VELMORA_VERSION,args.argc(),args.argv(),"velmora_calls_test",nullptr);
	CHILD_CHECK(e != nullptr);
	
	const Velmora::Variable &first = e->runSystem("next");
	CHILD_CHECK(first.getInt() == 1);
	const Velmora::Variable &second = e->runSystem("next");
	CHILD_CHECK(&first == &second && first.getInt() == 2);
	CHILD_CHECK(e->runSystem("take",Velmora::Variable(3),Velmora::Variable("x")).getInt() == 2);
	CHILD_CHECK(strcmp(e->getSystem("g1").getString(),"x") == 0);
	e->setSystem("counter",Velmora::Variable(10));
	CHILD_CHECK(e->getSystem("counter").getInt() == 10);
	CHILD_CHECK(e->isSystem("update",0) != 0);
	CHILD_CHECK(e->isSystem("update",1) == 0);
	CHILD_CHECK(e->isSystem() == 0);
	e->pushSystem();
	CHILD_CHECK(e->isSystem() == 1);
	e->popSystem();
	CHILD_CHECK(e->isSystem() == 0);
	
	CHILD_CHECK(e->isWorldLoaded() == 0);
	CHILD_CHECK(e->isEditorLoaded() == 0);
	CHILD_CHECK(e->isWorld() == 0);
	CHILD_CHECK(e->isEditor() == 0);
	std::string message;
	try { e->runWorld("update"); } catch(const char *m) { message = m; }
	CHILD_CHECK(message == world_not_loaded);
	message.clear();
	try { e->getEditor("counter"); } catch(const char *m) { message = m; }
	CHILD_CHECK(message == editor_not_loaded);
	message.clear();
	try { e->popSystem(); } catch(const char *m) { message = m; }
	CHILD_CHECK(message == system_underflow);
	
	Velmora::Engine::shutdown();
	_exit(0);
}

TEST(ScriptCallEngineDeathTest, InterfaceCallsTheSystemScript) {
	ScriptCallEngineDirs dirs;
	EXPECT_EXIT(call_through_the_interface(dirs),testing::ExitedWithCode(0),"");
}

namespace {

int host_is_editor() {
	Velmora::Engine *e = Velmora::Engine::get();
	return (e) ? e->isEditor() : -1;
}

/* A system script that calls into the editor script, which calls back into
 * the system script and asks the host whether it runs as the editor.
 */
struct EditorDirs : public api_test::EngineDirs {
	EditorDirs() : api_test::EngineDirs("editor_system.cpp",
		"int init() { return 1; }\n"
		"int update() { return 1; }\n"
		"int shutdown() { return 1; }\n"
		"int pong(int v) { return v + 100; }\n"
		"int ask() { return engine.editor.call(\"ping\",1); }\n"
		"int seen() { return engine.editor.get(\"inside\"); }\n"
		"int counter() { return engine.editor.get(\"counter\"); }\n") {
		EXPECT_EQ(system(("mkdir -p '" + data + "core/editor'").c_str()),0);
		std::ofstream(data + "core/editor/editor.cpp",std::ios::binary) <<
			"int counter = 7;\n"
			"int inside = -1;\n"
			"int init() { return 1; }\n"
			"int update() { return 1; }\n"
			"int shutdown() { return 1; }\n"
			"int ping(int v) { inside = host_is_editor(); return engine.system.call(\"pong\",v + 1) * 10; }\n";
	}
};

} // namespace

/* With the editor script loaded its host is found: calls and reads reach it
 * from the system script and from the host, and inside it isEditor is 1.
 */
static void call_the_editor(const EditorDirs &dirs) {
	api_test::child_setup(dirs);
	Velmora::Interpreter::addExternFunction("host_is_editor",Velmora::MakeExternFunction(host_is_editor));
	std::vector<std::string> arguments = dirs.arguments("editor_test");
	arguments.push_back("-console_command");
	arguments.push_back("editor_load");
	api_test::Argv args(arguments);
	Velmora::Engine *e = Velmora::Engine::init(VELMORA_VERSION,args.argc(),args.argv(),"velmora_editor_test",nullptr);
	CHILD_CHECK(e != nullptr);
	
	CHILD_CHECK(e->isEditorLoaded() == 1);
	CHILD_CHECK(e->isEditor() == 0);
	// system -> editor -> system and back: (1 + 1 + 100) * 10
	CHILD_CHECK(e->runSystem("ask").getInt() == 1020);
	CHILD_CHECK(e->runSystem("seen").getInt() == 1);
	CHILD_CHECK(e->runSystem("counter").getInt() == 7);
	CHILD_CHECK(e->isEditor() == 0);
	
	// and from the host
	CHILD_CHECK(e->getEditor("counter").getInt() == 7);
	CHILD_CHECK(e->runEditor("ping",Velmora::Variable(2)).getInt() == 1030);
	CHILD_CHECK(e->isEditor("ping",1) == 1);
	e->pushEditor();
	CHILD_CHECK(e->isEditor() == 1);
	CHILD_CHECK(e->isSystem() == 0);
	e->popEditor();
	CHILD_CHECK(e->isEditor() == 0);
	
	Velmora::Engine::shutdown();
	_exit(0);
}

TEST(ScriptCallEngineDeathTest, EditorScriptIsFoundAndCalled) {
	EditorDirs dirs;
	EXPECT_EXIT(call_the_editor(dirs),testing::ExitedWithCode(0),"");
}
