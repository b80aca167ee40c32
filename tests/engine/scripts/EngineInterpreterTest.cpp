// The script host: loading with its defines and timing line, named functions
// with the bindings' callbacks around them, the walks over the bindings for
// world files and saved states, the exports of the embedding program, the
// listings and which script is running.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineFakes.h"
#include "common/SaveFaults.h"
#include "base/Buffer.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/EngineInterpreterBase.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

namespace {

// what the probes and the scripts saw, in order
std::vector<std::string> engineInterpreterEvents;

int note(const char *text) {
	engineInterpreterEvents.push_back(std::string("script.") + text);
	return 0;
}

/* A binding that records every call and fails where told to.
 */
struct Probe : public EngineInterpreterBase {
	Probe(EngineInterpreter *host, const char *name) : EngineInterpreterBase(host), name(name) { }
	~Probe() override { engineInterpreterEvents.push_back(name + ".delete"); }
	
	void clear() override { engineInterpreterEvents.push_back(name + ".clear"); }
	void begin() override { engineInterpreterEvents.push_back(name + ".begin"); }
	void end() override { engineInterpreterEvents.push_back(name + ".end"); }
	int run() override { engineInterpreterEvents.push_back(name + ".run"); return run_result; }
	int run(const Stream &) override { engineInterpreterEvents.push_back(name + ".run_stream"); return run_result; }
	int loadWorld() override { engineInterpreterEvents.push_back(name + ".loadWorld"); return result; }
	int saveWorld() override { engineInterpreterEvents.push_back(name + ".saveWorld"); return result; }
	int saveState(const Stream &stream) override {
		engineInterpreterEvents.push_back(name + ".saveState");
		stream.writeInt(0x1234);
		return result;
	}
	int restoreState(const Stream &stream) override {
		engineInterpreterEvents.push_back(name + ".restoreState");
		return (stream.readInt() == 0x1234) ? result : 0;
	}
	
	std::string name;
	int run_result = 1;
	int result = 1;
};

/* A host with two probes after its module bindings.
 */
struct ProbedHost : public EngineInterpreter {
	ProbedHost() {
		first = new Probe(this, "a");
		second = new Probe(this, "b");
		addBinding(first);
		addBinding(second);
		getInterpreter()->addExternFunction("note", MakeExternFunction(note));
	}
	Probe *first;
	Probe *second;
};

/* Scripts are written to a temporary directory; the log lands in the
 * fixture's console.
 */
class EngineInterpreterTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			saved = Interpreter::get();
			engineInterpreterEvents.clear();
		}
		void TearDown() override {
			EngineInterpreter::clearExterns();
			for(ExternFunctionBase *f : prototypes) delete f;
			for(ExternVariableBase *v : variables) delete v;
		for(ExternClassBase *c : classes) delete c;
			Interpreter::set(saved);
			ConsoleFixture::TearDown();
		}
		
		std::string write(const char *name, const std::string &source) {
			std::string path = dir.file(name);
			std::ofstream file(path, std::ios::binary);
			file << source;
			return path;
		}
		int load(EngineInterpreter &host, const std::string &source) {
			std::string path = write("script.c", source);
			return host.load(path.c_str(), nullptr);
		}
		
		// the events without the begin and end calls
		static std::vector<std::string> calls() {
			std::vector<std::string> ret;
			for(const std::string &e : engineInterpreterEvents) {
				if(e.find(".begin") == std::string::npos && e.find(".end") == std::string::npos) ret.push_back(e);
			}
			return ret;
		}
		static std::string joined(const std::vector<std::string> &list) {
			std::string ret;
			for(const std::string &e : list) ret += e + " ";
			return ret;
		}
		
		TempDir dir;
		Interpreter *saved = nullptr;
		std::vector<ExternFunctionBase*> prototypes;
		std::vector<ExternVariableBase*> variables;
		std::vector<ExternClassBase*> classes;
};

} // namespace

/******************************************************************************\
*
* Loading
*
\******************************************************************************/

TEST_F(EngineInterpreterTest, LoadLogsThePathAndTheTime) {
	EngineInterpreter host;
	std::string path = write("timed.c", "int init() { return 1; }\n");
	clear();
	ASSERT_EQ(host.load(path.c_str(), nullptr), 1);
	std::regex line("Loading \"" + path + "\" [0-9]+ms\n");
	EXPECT_TRUE(std::regex_match(output(), line)) << output();
	EXPECT_EQ(count(Console::LEVEL_MESSAGE), 1);
	
	// a failed load logs its error and no timing line
	clear();
	std::string bad = write("bad.c", "int init() { return 1 +; }\n");
	EXPECT_EQ(host.load(bad.c_str(), nullptr), 0);
	EXPECT_EQ(output().find("Loading"), std::string::npos) << output();
	EXPECT_GE(count(Console::LEVEL_ERROR), 1);
	clear();
	EXPECT_EQ(host.load(dir.file("missing.c").c_str(), nullptr), 0);
	EXPECT_NE(output().find("can't open"), std::string::npos) << output();
}

TEST_F(EngineInterpreterTest, DefinesReachEveryHostLoadedAfterwards) {
	const char *source =
		"int f() {\n"
		"	int ret = 0;\n"
		"#ifdef HAS_OPENGL\n"
		"	ret += 1;\n"
		"#endif\n"
		"#ifdef HAS_OPENAL\n"
		"	ret += 2;\n"
		"#endif\n"
		"#ifdef FIRST_NAME\n"
		"	ret += 4;\n"
		"#endif\n"
		"#ifdef SECOND_NAME\n"
		"	ret += 8;\n"
		"#endif\n"
		"	return ret;\n"
		"}\n";
	
	EngineInterpreter before;
	ASSERT_EQ(load(before, source), 1);
	EXPECT_EQ(before.runFunction("f", 0), 3);
	
	EXPECT_EQ(EngineInterpreter::addExternDefine("FIRST_NAME,SECOND_NAME"), 1);
	EXPECT_EQ(EngineInterpreter::addExternDefine("FIRST_NAME,SECOND_NAME"), 1);
	EXPECT_EQ(EngineInterpreter::extern_defines.size(), 1);
	EXPECT_EQ(EngineInterpreter::addExternLibrary("host"), 1);
	EXPECT_EQ(EngineInterpreter::addExternLibrary("host"), 1);
	EXPECT_EQ(EngineInterpreter::extern_libraries.size(), 1);
	
	// the defines are set at load time, in every host
	for(int i = 0; i < 2; i++) {
		EngineInterpreter host;
		ASSERT_EQ(load(host, source), 1);
		EXPECT_EQ(host.runFunction("f", 0), 15);
	}
	ASSERT_EQ(load(before, source), 1);
	EXPECT_EQ(before.runFunction("f", 0), 15);
	
	EngineInterpreter::clearExterns();
	EXPECT_EQ(EngineInterpreter::extern_defines.size(), 0);
	EXPECT_EQ(EngineInterpreter::extern_libraries.size(), 0);
	EngineInterpreter after;
	ASSERT_EQ(load(after, source), 1);
	EXPECT_EQ(after.runFunction("f", 0), 3);
}

/******************************************************************************\
*
* Exports
*
\******************************************************************************/

int twice(int v) { return v * 2; }
int thrice(int v) { return v * 3; }

struct HostCounter {
	int get() const { return 3; }
};

ExternClassBase *make_counter_class() {
	ExternClass<HostCounter> *c = MakeExternClass<HostCounter>();
	c->add_constructor(MakeExternClassConstructor<HostCounter>());
	c->addFunction("get", &HostCounter::get);
	return c;
}

TEST_F(EngineInterpreterTest, ExportsAreClonedIntoHostsMadeAfterTheirRegistration) {
	EngineInterpreter early;
	
	EngineInterpreter::addExternLibrary("host");
	prototypes.push_back(EngineInterpreter::addExternFunction("host.twice", MakeExternFunction(twice)));
	variables.push_back(EngineInterpreter::addExternVariable("HOST_ANSWER", MakeExternConstant<int>(42)));
	classes.push_back(EngineInterpreter::addExternClass("HostCounter", make_counter_class()));
	// the same names again: the lists take them, the interpreter refuses their clones
	prototypes.push_back(EngineInterpreter::addExternFunction("host.twice", MakeExternFunction(thrice)));
	variables.push_back(EngineInterpreter::addExternVariable("HOST_ANSWER", MakeExternConstant<int>(1)));
	classes.push_back(EngineInterpreter::addExternClass("HostCounter", make_counter_class()));
	EXPECT_EQ(EngineInterpreter::extern_functions.size(), 2);
	EXPECT_EQ(EngineInterpreter::extern_variables.size(), 2);
	EXPECT_EQ(EngineInterpreter::extern_classes.size(), 2);
	EXPECT_EQ(EngineInterpreter::extern_functions[1].function, prototypes[1]);
	
	clear();
	{
		EngineInterpreter host;
		EXPECT_NE(output().find("Interpreter::addExternFunction(): \"host.twice\" function with 1 arguments is already defined\n"), std::string::npos) << output();
		EXPECT_NE(output().find("Interpreter::addExternVariable(): \"HOST_ANSWER\" variable is already defined\n"), std::string::npos) << output();
		EXPECT_NE(output().find("Interpreter::addExternClass(): \"HostCounter\" class is already defined\n"), std::string::npos) << output();
		ASSERT_EQ(load(host, "int f() { HostCounter c = new HostCounter(); return host.twice(5) + HOST_ANSWER + c.get() * 100; }\n"), 1);
		EXPECT_EQ(host.runFunction("f", 0), 352);
		// each host owns its clones: the prototypes stay the program's
		EXPECT_NE(host.getInterpreter()->getExternFunction("host.twice", 1), prototypes[0]);
	}
	
	// a host made before the registration does not know the exports
	clear();
	EXPECT_EQ(load(early, "int f() { return host.twice(5); }\n"), 0);
	
	// after clearExterns new hosts lack them; the prototypes are not deleted
	EngineInterpreter::clearExterns();
	EXPECT_EQ(EngineInterpreter::extern_functions.size(), 0);
	EXPECT_EQ(EngineInterpreter::extern_variables.size(), 0);
	EXPECT_EQ(EngineInterpreter::extern_classes.size(), 0);
	EngineInterpreter late;
	EXPECT_EQ(load(late, "int f() { return HOST_ANSWER; }\n"), 0);
	EXPECT_EQ(prototypes[0]->get_num_args(), 1);
}

/******************************************************************************\
*
* Running functions
*
\******************************************************************************/

TEST_F(EngineInterpreterTest, RunFunctionResults) {
	struct Case {
		const char *name;
		const char *source;
		int flag;
		int expected;
		const char *logged;
	} cases[] = {
		{ "no init", "int update() { return 5; }\n", 1, -1, nullptr },
		{ "init returns an int", "int init() { return 7; }\n", 1, 7, nullptr },
		{ "init returns zero", "int init() { return 0; }\n", 0, 0, nullptr },
		{ "init returns a string", "string init() { return \"done\"; }\n", 1, -1, nullptr },
		{ "init returns a float", "float init() { return 2.5; }\n", 0, -1, nullptr },
		{ "init takes an argument", "int init(int a) { return a; }\n", 1, -1, nullptr },
		{ "init throws", "int init() { throw(\"init failed\"); return 1; }\n", 1, 0, "throw(): init failed" },
		{ "init with a bad index", "int init() { int a[2]; return a[5]; }\n", 1, 0, "" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EngineInterpreter host;
		ASSERT_EQ(load(host, c.source), 1);
		clear();
		EXPECT_EQ(host.runFunction("init", c.flag), c.expected);
		if(c.logged) {
			EXPECT_GE(count(Console::LEVEL_ERROR), 1);
			EXPECT_NE(output().find(c.logged), std::string::npos) << output();
		} else {
			EXPECT_EQ(count(Console::LEVEL_ERROR), 0) << output();
		}
		EXPECT_EQ(host.getInterpreter()->getStack(), 0);
	}
	
	// nothing loaded at all
	EngineInterpreter empty;
	EXPECT_EQ(empty.runFunction("init", 1), -1);
	EXPECT_EQ(empty.runFunction(nullptr, 1), -1);
}

TEST_F(EngineInterpreterTest, BindingsRunAroundTheFunctionInsideBeginAndEnd) {
	ProbedHost host;
	ASSERT_EQ(load(host, "int update() { note(\"update\"); return 3; }\n"), 1);
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.runFunction("update", 1), 3);
	EXPECT_EQ(joined(engineInterpreterEvents), "a.begin b.begin a.run b.run script.update a.run b.run a.end b.end ");
	
	// without the flag only the function runs
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.runFunction("update", 0), 3);
	EXPECT_EQ(joined(calls()), "script.update ");
	
	// a binding that fails makes the result 0 whatever the function returned
	engineInterpreterEvents.clear();
	host.second->run_result = 0;
	EXPECT_EQ(host.runFunction("update", 1), 0);
	EXPECT_EQ(joined(calls()), "a.run b.run script.update a.run b.run ");
	// also when nothing ran
	EXPECT_EQ(host.runFunction("missing", 1), 0);
	EXPECT_EQ(host.runFunction("missing", 0), -1);
}

TEST_F(EngineInterpreterTest, RunFunctionWithAStreamPrefersTheOneArgumentForm) {
	ProbedHost host;
	ASSERT_EQ(load(host,
		"int save(Stream s) { s.puts(\"one\"); note(\"save1\"); return 1; }\n"
		"int save() { note(\"save0\"); return 0; }\n"
		"int restore() { note(\"restore0\"); return 4; }\n"
		"string other(Stream s) { note(\"other\"); return \"x\"; }\n"), 1);
	Buffer buffer;
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.runFunction("save", buffer, 1), 1);
	EXPECT_EQ(joined(calls()), "a.run_stream b.run_stream script.save1 a.run_stream b.run_stream ");
	EXPECT_EQ(buffer.getSize(), 3);
	
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.runFunction("restore", buffer, 0), 4);
	EXPECT_EQ(joined(calls()), "script.restore0 ");
	
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.runFunction("other", buffer, 0), -1);
	EXPECT_EQ(joined(calls()), "script.other ");
	
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.runFunction("missing", buffer, 0), -1);
	EXPECT_TRUE(calls().empty());
}

TEST_F(EngineInterpreterTest, RunWaitsResumesTheWaitingCode) {
	ProbedHost host;
	ASSERT_EQ(load(host, "int update() { note(\"before\"); wait 1; note(\"after\"); return 1; }\n"), 1);
	engineInterpreterEvents.clear();
	host.runFunction("update", 0);
	EXPECT_EQ(joined(calls()), "script.before ");
	engineInterpreterEvents.clear();
	EXPECT_NE(host.runWaits(), 0);
	EXPECT_EQ(joined(engineInterpreterEvents), "a.begin b.begin script.after a.end b.end ");
}

/******************************************************************************\
*
* Clearing and deleting
*
\******************************************************************************/

TEST_F(EngineInterpreterTest, ClearDropsTheProgramAndKeepsTheHost) {
	ProbedHost host;
	ASSERT_EQ(load(host, "int init() { return 2; }\n"), 1);
	engineInterpreterEvents.clear();
	host.clear();
	EXPECT_EQ(joined(engineInterpreterEvents), "a.begin b.begin a.clear b.clear a.end b.end ");
	EXPECT_EQ(host.runFunction("init", 0), -1);
	// and it loads again, with its exports still registered
	ASSERT_EQ(load(host, "int init() { note(\"again\"); return 6; }\n"), 1);
	EXPECT_EQ(host.runFunction("init", 0), 6);
}

TEST_F(EngineInterpreterTest, DeletingRunsTheScriptDestructorsInsideBeginAndEnd) {
	{
		ProbedHost host;
		ASSERT_EQ(load(host,
			"class Item { ~Item() { note(\"destructor\"); } };\n"
			"Item item = new Item();\n"), 1);
		engineInterpreterEvents.clear();
	}
	EXPECT_EQ(joined(engineInterpreterEvents), "a.begin b.begin script.destructor a.end b.end a.delete b.delete ");
}

/******************************************************************************\
*
* World files and saved states
*
\******************************************************************************/

TEST_F(EngineInterpreterTest, WorldWalksStopAtTheFirstFailingBinding) {
	ProbedHost host;
	EXPECT_EQ(host.loadWorld(), 1);
	EXPECT_EQ(joined(calls()), "a.loadWorld b.loadWorld ");
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.saveWorld(), 1);
	EXPECT_EQ(joined(engineInterpreterEvents), "a.begin b.begin a.saveWorld b.saveWorld a.end b.end ");
	
	host.first->result = 0;
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.loadWorld(), 0);
	EXPECT_EQ(joined(calls()), "a.loadWorld ");
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.saveWorld(), 0);
	EXPECT_EQ(joined(calls()), "a.saveWorld ");
}

TEST_F(EngineInterpreterTest, SavedStatesHoldTheInterpreterThenTheBindings) {
	ProbedHost host;
	ASSERT_EQ(load(host, "int counter = 5;\nint get() { return counter; }\nvoid set(int v) { counter = v; }\n"), 1);
	Buffer buffer;
	engineInterpreterEvents.clear();
	ASSERT_EQ(host.saveState(buffer), 1);
	EXPECT_EQ(joined(calls()), "a.saveState b.saveState ");
	// the bindings' blocks come last, in binding order
	ASSERT_GE(buffer.getSize(), 8);
	buffer.seekSet(buffer.getSize() - 8);
	EXPECT_EQ(buffer.readInt(), 0x1234);
	EXPECT_EQ(buffer.readInt(), 0x1234);
	
	Interpreter *in = host.getInterpreter();
	int value = 9;
	in->runFunction("set", 1, "int", &value);
	EXPECT_EQ(host.runFunction("get", 0), 9);
	
	buffer.seekSet(0);
	engineInterpreterEvents.clear();
	ASSERT_EQ(host.restoreState(buffer), 1);
	EXPECT_EQ(joined(calls()), "a.restoreState b.restoreState ");
	EXPECT_EQ(host.runFunction("get", 0), 5);
	
	// a failing binding stops the walk and the result is 0
	host.first->result = 0;
	buffer.seekSet(0);
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.restoreState(buffer), 0);
	EXPECT_EQ(joined(calls()), "a.restoreState ");
	Buffer other;
	engineInterpreterEvents.clear();
	EXPECT_EQ(host.saveState(other), 0);
	EXPECT_EQ(joined(calls()), "a.saveState ");
	
	// a broken interpreter block stops before the bindings
	host.first->result = 1;
	Buffer garbage;
	garbage.writeInt(77);
	garbage.seekSet(0);
	engineInterpreterEvents.clear();
	clear();
	EXPECT_EQ(host.restoreState(garbage), 0);
	EXPECT_TRUE(calls().empty()) << joined(calls());
}

/******************************************************************************\
*
* Listings
*
\******************************************************************************/

TEST_F(EngineInterpreterTest, ListingsGoToAFileOrTheConsole) {
	FakeApp app;
	EngineInterpreter host;
	ASSERT_EQ(load(host, "int f() { return 1; }\n"), 1);
	
	std::string path = dir.file("listing.txt");
	host.analyze(path.c_str());
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	EXPECT_EQ(text.str(), "this binary is built without analyzer\n");
	
	std::string listing = dir.file("code.txt");
	host.disassemble(listing.c_str());
	std::ifstream code(listing, std::ios::binary);
	std::stringstream code_text;
	code_text << code.rdbuf();
	EXPECT_EQ(code_text.str(), host.getInterpreter()->disassemble().get());
	EXPECT_FALSE(code_text.str().empty());
	
	// without a path the console prints it
	clear();
	host.analyze(nullptr);
	EXPECT_EQ(output(), "this binary is built without analyzer\n");
	
	// a file that can't be created is an error; the timing is resumed
	clear();
	std::string bad = dir.file("no/such/dir/code.txt");
	host.disassemble(bad.c_str());
	EXPECT_NE(output().find("Interpreter::disassemble(): can't create \"" + bad + "\" file\n"), std::string::npos) << output();
	clear();
	host.analyze(bad.c_str());
	EXPECT_NE(output().find("Interpreter::analyze(): can't create \"" + bad + "\" file\n"), std::string::npos) << output();
	EXPECT_EQ(app.isFps(), 1);
}

// a listing that can't be written whole is reported and the previous
// listing stays whole under its name
TEST_F(EngineInterpreterTest, FailedListingKeepsThePreviousFile) {
	FakeApp app;
	EngineInterpreter host;
	ASSERT_EQ(load(host, "int f() { return 1; }\n"), 1);
	std::string path = dir.file("code.txt");
	host.disassemble(path.c_str());
	std::string before = test_common::saveFaultsRead(path);
	ASSERT_FALSE(before.empty());
	int tried = test_common::forEachSaveFault(
		[&]() {
			clear();
			host.disassemble(path.c_str());
			return (output().find("Interpreter::disassemble(): can't create \"" + path + "\" file\n") == std::string::npos) ? 1 : 0;
		},
		[&]() { EXPECT_EQ(test_common::saveFaultsRead(path), before); });
	EXPECT_GE(tried, 4);
	EXPECT_EQ(app.isFps(), 1);
}

/******************************************************************************\
*
* Which script runs
*
\******************************************************************************/

TEST_F(EngineInterpreterTest, SystemWorldAndEditorTests) {
	EngineInterpreter system;
	EngineInterpreter other;
	EXPECT_EQ(system.getVersion(), std::string("2.31"));
	engine.interpreter = &system;
	EXPECT_EQ(EngineInterpreter::getSystem(), &system);
	EXPECT_EQ(EngineInterpreter::getWorld(), nullptr);
	EXPECT_EQ(EngineInterpreter::getEditor(), nullptr);
	
	Interpreter::set(system.getInterpreter());
	EXPECT_EQ(system.isSystem(), 1);
	EXPECT_EQ(other.isSystem(), 0);
	// no world or editor script exists
	EXPECT_EQ(system.isWorld(), 0);
	EXPECT_EQ(system.isEditor(), 0);
	Interpreter::set(other.getInterpreter());
	EXPECT_EQ(system.isSystem(), 0);
	EXPECT_EQ(other.isSystem(), 1);
	Interpreter::set(nullptr);
	EXPECT_EQ(system.isSystem(), 0);
	engine.interpreter = nullptr;
}
