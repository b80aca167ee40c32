// Saved states: a running program with its variables, waits and native
// objects (constructed ones with state hooks, engine-owned ones with pointer
// hooks, one held by its base class), failed writes, long strings and
// damaged states.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <random>
#include <string>

#include "base/Buffer.h"
#include "filesystem/File.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"

// a script-constructed object that writes its own state
struct StateProbe {
	int value;
	explicit StateProbe(int v = 0) : value(v) { }
	int get() const { return value; }
	int add(int n) { value += n; return value; }
	int saveState(const Stream &stream) const { return stream.writeInt(value); }
	int restoreState(const Stream &stream) {
		value = stream.readInt();
		return (value >= 0);
	}
};

// an engine-owned object, written as its id
struct StateNode {
	int id;
	int getID() const { return id; }
	static StateNode nodes[4];
	static void savePointer(const Stream &stream,StateNode *node) { stream.writeInt(node->id); }
	static StateNode *restorePointer(const Stream &stream) {
		int id = stream.readInt();
		return (id >= 0 && id < 4) ? &nodes[id] : nullptr;
	}
};
StateNode StateNode::nodes[4] = { { 0 }, { 1 }, { 2 }, { 3 } };

// a base class binding that holds objects another binding constructed
struct StateShape {
	virtual ~StateShape() { }
	int size = 0;
	int getSize() const { return size; }
};
struct StateBox : public StateShape {
	explicit StateBox(int s = 0) { size = s; }
	int saveState(const Stream &stream) const { return stream.writeInt(size); }
	int restoreState(const Stream &stream) {
		size = stream.readInt();
		return 1;
	}
};

namespace {

StateNode *state_node(int id) { return &StateNode::nodes[id & 3]; }
StateShape *state_as_shape(StateBox *box) { return box; }

/* An engine with the same bindings every time; `extra` adds one function,
 * so that its signature differs, and `box_hooks` 0 leaves Box without state
 * hooks.
 */
struct StateEngine {
	Interpreter interpreter;
	explicit StateEngine(int extra = 0,int box_hooks = 1) {
		ExternClass<StateProbe> *probes = MakeExternClassSaveRestoreState<StateProbe>(ExternClassSaveState<StateProbe>,ExternClassRestoreState<StateProbe>);
		probes->add_constructor(MakeExternClassConstructor<StateProbe,int>());
		probes->addFunction("get",&StateProbe::get);
		probes->addFunction("add",&StateProbe::add);
		interpreter.addExternClass("Probe",probes);
		ExternClass<StateNode> *nodes = MakeExternClassSaveRestorePointer<StateNode>(ExternClassSavePointer<StateNode>,ExternClassRestorePointer<StateNode>);
		nodes->addFunction("getID",&StateNode::getID);
		interpreter.addExternClass("Node",nodes);
		ExternClass<StateShape> *shapes = MakeExternClass<StateShape>();
		shapes->addFunction("getSize",&StateShape::getSize);
		interpreter.addExternClass("Shape",shapes);
		ExternClass<StateBox> *boxes = (box_hooks) ? MakeExternClassSaveRestoreState<StateBox>(ExternClassSaveState<StateBox>,ExternClassRestoreState<StateBox>) : MakeExternClass<StateBox>();
		boxes->add_constructor(MakeExternClassConstructor<StateBox,int>());
		boxes->addBaseClass(shapes);
		interpreter.addExternClass("Box",boxes);
		interpreter.addExternFunction("node",MakeExternFunction(state_node));
		interpreter.addExternFunction("as_shape",MakeExternFunction(state_as_shape));
		if(extra) interpreter.addExternFunction("extra",MakeExternFunction(state_node));
	}
	std::string run(const char *function) {
		testing::internal::CaptureStderr();
		Variable ret = interpreter.runFunction(function);
		std::string log = testing::internal::GetCapturedStderr();
		if(log.size()) return "log: " + log;
		return ret.getTypeInfo().get();
	}
};

const char *STATE_SOURCE =
	"int counter = 5;\n"
	"string text = \"short\";\n"
	"Probe probe = new Probe(7);\n"
	"Node held = node(2);\n"
	"Box box = new Box(11);\n"
	"Shape shape = as_shape(box);\n"
	"int x = 1;\n"
	"wait 1;\n"
	"x = 2;\n"
	"int bump() { counter++; probe.add(1); return counter; }\n"
	"int probe_value() { return probe.get(); }\n"
	"int node_id() { return held.getID(); }\n"
	"int shape_size() { return shape.getSize(); }\n"
	"int get_x() { return x; }\n"
	"int text_length() { return strlen_of(text); }\n"
	"int strlen_of(string s) { return 0; }\n";

std::string state_temp_path(const std::string &name) {
	return testing::TempDir() + "velmora_state_" + std::to_string(getpid()) + "_" + name;
}

int stateLoad(StateEngine &engine) {
	std::string path = state_temp_path("main.cpp");
	{
		std::ofstream file(path,std::ios::binary | std::ios::trunc);
		file << STATE_SOURCE;
	}
	testing::internal::CaptureStderr();
	int ret = engine.interpreter.load(path.c_str(),nullptr);
	std::string log = testing::internal::GetCapturedStderr();
	std::remove(path.c_str());
	EXPECT_EQ(ret,1) << log;
	return ret;
}

std::string state_bytes_of(const Buffer &buffer) {
	return std::string((const char*)buffer.getData(),(size_t)buffer.getSize());
}

void fill(Buffer &buffer,const std::string &bytes) {
	buffer.clear();
	buffer.seekSet(0);
	buffer.write(bytes.data(),1,(unsigned int)bytes.size());
	buffer.seekSet(0);
}

}

/******************************************************************************\
*
* Round trip
*
\******************************************************************************/

/* The running program, its changed data, a 5,000-character string, the
 * native objects of the three kinds and a suspended wait all come back in an
 * interpreter that never loaded the script.
 */
TEST(StateTest, RunningProgramRoundTrips) {
	StateEngine first;
	ASSERT_EQ(stateLoad(first),1);
	EXPECT_EQ(first.run("bump"),"int: 6");
	EXPECT_EQ(first.run("bump"),"int: 7");
	std::string long_text(5000,'q');
	long_text[4999] = 'z';
	Variable value;
	value.setString(long_text.c_str());
	first.interpreter.setVariable("text",value);
	
	Buffer buffer;
	testing::internal::CaptureStderr();
	int saved = first.interpreter.saveState(buffer);
	std::string log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(saved,1) << log;
	std::string listing = first.interpreter.disassemble().get();
	
	StateEngine second;
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = second.interpreter.restoreState(buffer);
	log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(restored,1) << log;
	EXPECT_EQ(std::string(second.interpreter.disassemble().get()),listing);
	
	EXPECT_EQ(second.run("probe_value"),"int: 9");
	EXPECT_EQ(second.run("bump"),"int: 8");
	EXPECT_EQ(second.run("probe_value"),"int: 10");
	EXPECT_EQ(second.run("node_id"),"int: 2");
	EXPECT_EQ(second.run("shape_size"),"int: 11");
	Variable text = second.interpreter.getVariable("text");
	ASSERT_EQ(text.getType(),VARIABLE_STRING);
	EXPECT_EQ(std::string(text.getString()),long_text);
	
	// the wait of the top-level code is still pending
	EXPECT_EQ(second.run("get_x"),"int: 1");
	testing::internal::CaptureStderr();
	second.interpreter.runWaits();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(second.run("get_x"),"int: 2");
	
	// the slots and counts of the native objects are those of the saved state
	ExternClassObjects *probes = static_cast<ExternClassObjects*>(second.interpreter.getExternClass("Probe"));
	ExternClassObjects *first_probes = static_cast<ExternClassObjects*>(first.interpreter.getExternClass("Probe"));
	ASSERT_EQ(probes->get_num_objects(),first_probes->get_num_objects());
	EXPECT_EQ(probes->get_next_instance(),first_probes->get_next_instance());
	for(int i = 0; i < probes->get_num_objects(); i++) {
		EXPECT_EQ(probes->get_counter(i),first_probes->get_counter(i));
		EXPECT_EQ(probes->get_instance(i),first_probes->get_instance(i));
	}
	// the node is the engine's own, found again through its id
	ExternClassObjects *nodes = static_cast<ExternClassObjects*>(second.interpreter.getExternClass("Node"));
	EXPECT_NE(nodes->find_object(&StateNode::nodes[2]),-1);
}

/* A class binding without hooks keeps its slots; what it cannot write reads
 * back as null, never as a dangling object.
 */
TEST(StateTest, ObjectsWithoutHooksComeBackAsNull) {
	StateEngine first(0,0);
	ASSERT_EQ(stateLoad(first),1);
	Buffer buffer;
	ASSERT_EQ(first.interpreter.saveState(buffer),1);
	
	// the Box binding has no state hooks: its constructed object is lost,
	// and the Shape slot that held it restores empty
	StateEngine second(0,0);
	buffer.seekSet(0);
	ASSERT_EQ(second.interpreter.restoreState(buffer),1);
	ExternClassObjects *boxes = static_cast<ExternClassObjects*>(second.interpreter.getExternClass("Box"));
	ASSERT_EQ(boxes->get_num_constructed_objects(),1);
	EXPECT_EQ(boxes->get_constructed_object(0),nullptr);
	std::string result = second.run("shape_size");
	EXPECT_NE(result.find("log: "),std::string::npos) << result;
	EXPECT_EQ(second.run("node_id"),"int: 2");
}

/******************************************************************************\
*
* Failures
*
\******************************************************************************/

TEST(StateTest, FailedWriteReportsFailure) {
	if(access("/dev/full",W_OK) != 0) GTEST_SKIP() << "no /dev/full";
	StateEngine engine;
	ASSERT_EQ(stateLoad(engine),1);
	// larger than any stdio buffer, so the device refuses a write before the end
	std::string big(70000,'x');
	Variable value;
	value.setString(big.c_str());
	engine.interpreter.setVariable("text",value);
	File file;
	ASSERT_EQ(file.open("/dev/full","wb"),1);
	testing::internal::CaptureStderr();
	int saved = engine.interpreter.saveState(file);
	std::string log = testing::internal::GetCapturedStderr();
	file.close();
	EXPECT_EQ(saved,0);
	EXPECT_NE(log.find("Interpreter::save_state(): can't write state"),std::string::npos) << log;
	EXPECT_NE(log.find("Interpreter::saveState(): can't save state"),std::string::npos) << log;
	// the interpreter still runs
	EXPECT_EQ(engine.run("get_x"),"int: 1");
}

TEST(StateTest, OtherBindingsFailAndClear) {
	StateEngine first;
	ASSERT_EQ(stateLoad(first),1);
	Buffer buffer;
	ASSERT_EQ(first.interpreter.saveState(buffer),1);
	
	StateEngine other(1);
	ASSERT_EQ(stateLoad(other),1);
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = other.interpreter.restoreState(buffer);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(restored,0);
	EXPECT_NE(log.find("Interpreter::restore_state(): different number of functions\n"),std::string::npos) << log;
	EXPECT_NE(log.find("Interpreter::restoreState(): can't restore state\n"),std::string::npos) << log;
	EXPECT_EQ(other.interpreter.getGlobalNameSpace(),nullptr);
	EXPECT_EQ(other.interpreter.get_code_size(),0);
}

/* Truncations, bit flips and junk after the header: each restore fails with
 * a logged message and leaves the interpreter cleared, with no crash or leak
 * (the suite runs under the sanitizers too).
 */
TEST(StateTest, DamagedStatesFailCleanly) {
	StateEngine first;
	ASSERT_EQ(stateLoad(first),1);
	Buffer buffer;
	ASSERT_EQ(first.interpreter.saveState(buffer),1);
	const std::string good = state_bytes_of(buffer);
	ASSERT_GT(good.size(),64u);
	
	StateEngine second;
	std::mt19937 random(1214);
	for(int i = 0; i < 1000; i++) {
		std::string bad = good;
		int kind = i % 3;
		if(kind == 0) {
			bad.resize(random() % good.size());
		} else if(kind == 1) {
			int flips = 1 + random() % 3;
			for(int j = 0; j < flips; j++) {
				size_t at = random() % good.size();
				bad[at] = (char)(bad[at] ^ (1 << (random() % 8)));
			}
		} else {
			bad.resize(4 + random() % 64);
			for(size_t j = 4; j < bad.size(); j++) bad[j] = (char)random();
		}
		if(bad == good) continue;
		SCOPED_TRACE("case " + std::to_string(i));
		fill(buffer,bad);
		testing::internal::CaptureStderr();
		int restored = second.interpreter.restoreState(buffer);
		std::string log = testing::internal::GetCapturedStderr();
		ASSERT_EQ(restored,0) << log;
		ASSERT_NE(log.find("Interpreter::restore_state(): "),std::string::npos) << log;
		ASSERT_EQ(second.interpreter.getGlobalNameSpace(),nullptr);
		ASSERT_EQ(second.interpreter.get_code_size(),0);
	}
	
	// and the good state still restores in the same interpreter afterwards
	fill(buffer,good);
	ASSERT_EQ(second.interpreter.restoreState(buffer),1);
	EXPECT_EQ(second.run("bump"),"int: 6");
}

/******************************************************************************\
*
* Script objects
*
\******************************************************************************/

namespace {

int state_load_text(Interpreter &interpreter,const char *source,std::string &log) {
	std::string path = state_temp_path("objects.cpp");
	{
		std::ofstream file(path,std::ios::binary | std::ios::trunc);
		file << source;
	}
	testing::internal::CaptureStderr();
	int ret = interpreter.load(path.c_str(),nullptr);
	log = testing::internal::GetCapturedStderr();
	std::remove(path.c_str());
	return ret;
}

// the interpreter's state into a buffer, with what it printed on the way
int state_save_text(Interpreter &interpreter,Buffer &buffer,std::string &log) {
	testing::internal::CaptureStderr();
	int ret = interpreter.saveState(buffer);
	log = testing::internal::GetCapturedStderr();
	return ret;
}

std::string call(Interpreter &interpreter,const char *function) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction(function);
	std::string log = testing::internal::GetCapturedStderr();
	if(log.size()) return "log: " + log;
	return ret.getTypeInfo().get();
}

}

/* User-class objects, arrays, a script thread suspended in a wait, a
 * finished thread's free slot and a run-time expression survive a saved
 * state and go on running in an interpreter that never loaded the script.
 */
TEST(StateTest, ScriptObjectsRoundTrip) {
	const char *source =
		"class Point { int x; int y; Point(int a,int b) { x = a; y = b; } int sum() { return x * 10 + y; } };\n"
		"Point p = new Point(3,4);\n"
		"int list[0];\n"
		"int total = 0;\n"
		"int ticks = 0;\n"
		"int fill() { list.append(5); list.append(7); return list.size(); }\n"
		"int once() { return 0; }\n"
		"int worker() { while(1) { ticks++; wait 0; } return 0; }\n"
		"int start() { thread(\"once\"); thread(\"worker\"); return 0; }\n"
		"int point_sum() { return p.sum(); }\n"
		"int list_sum() { return list[0] + list[1] + list.size() * 100; }\n"
		"int get_ticks() { return ticks; }\n";
	Interpreter first;
	std::string log;
	ASSERT_EQ(state_load_text(first,source,log),1) << log;
	EXPECT_EQ(call(first,"fill"),"int: 2");
	EXPECT_EQ(call(first,"start"),"int: 0");
	EXPECT_EQ(call(first,"get_ticks"),"int: 1");
	testing::internal::CaptureStderr();
	int expression = first.addExpression("total + 40");
	log = testing::internal::GetCapturedStderr();
	ASSERT_NE(expression,-1) << log;
	
	Buffer buffer;
	ASSERT_EQ(state_save_text(first,buffer,log),1) << log;
	
	Interpreter second;
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = second.restoreState(buffer);
	log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(restored,1) << log;
	
	EXPECT_EQ(call(second,"point_sum"),"int: 34");
	EXPECT_EQ(call(second,"list_sum"),"int: 212");
	EXPECT_EQ(second.getNumThreads(),first.getNumThreads());
	for(int i = 0; i < first.getNumThreads(); i++) {
		EXPECT_EQ(second.getThread(i) == nullptr,first.getThread(i) == nullptr) << "thread " << i;
	}
	ASSERT_EQ(second.getNumExpressions(),1);
	EXPECT_EQ(second.runExpression(expression).getTypeInfo().get(),std::string("int: 40"));
	
	// the worker resumes from its wait
	testing::internal::CaptureStderr();
	second.runWaits();
	log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(call(second,"get_ticks"),"int: 2") << log;
	
	// damaged copies of this state fail cleanly in the pieces of every kind
	const std::string good = state_bytes_of(buffer);
	std::mt19937 random(777);
	for(int i = 0; i < 1000; i++) {
		std::string bad = good;
		if(i % 2 == 0) {
			bad.resize(random() % good.size());
		} else {
			size_t at = random() % good.size();
			bad[at] = (char)(bad[at] ^ (1 << (random() % 8)));
		}
		if(bad == good) continue;
		SCOPED_TRACE("case " + std::to_string(i));
		fill(buffer,bad);
		testing::internal::CaptureStderr();
		int ret = second.restoreState(buffer);
		log = testing::internal::GetCapturedStderr();
		ASSERT_EQ(ret,0) << log;
		ASSERT_NE(log.find("Interpreter::restore_state(): "),std::string::npos) << log;
		ASSERT_EQ(second.getGlobalNameSpace(),nullptr);
		ASSERT_EQ(second.getNumThreads(),0);
	}
}

/* A text that the state reader could not read back is refused when the
 * state is written, rather than producing a state that cannot be restored.
 */
TEST(StateTest, OverlongScopeTextIsRefusedAtSave) {
	std::string source = "int f(string s = \"" + std::string(5000,'a') + "\") { return 1; }\nint main() { return f(); }\n";
	Interpreter interpreter;
	std::string log;
	if(state_load_text(interpreter,source.c_str(),log) != 1) GTEST_SKIP() << "the compiler refuses the source: " << log;
	Buffer buffer;
	testing::internal::CaptureStderr();
	int saved = interpreter.saveState(buffer);
	log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(saved,0);
	EXPECT_NE(log.find("is too long"),std::string::npos) << log;
	EXPECT_EQ(buffer.getSize(),0);
	EXPECT_EQ(call(interpreter,"main"),"int: 1");
}

/* The script's own hooks run after the state, classes first: a class's
 * one-argument operator wins over its plain one, and the script's hook runs
 * once.
 */
TEST(StateTest, ScriptHooksRunAfterTheState) {
	const char *source =
		"int order = 0;\n"
		"int restored = 0;\n"
		"class Item { int id; Item(int i) { id = i; } void __save__() { order = order * 10 + id; } void __restore__() { restored = restored * 10 + id; } };\n"
		"Item a = new Item(1);\n"
		"Item b = new Item(2);\n"
		"void __save__() { order = order * 10 + 9; }\n"
		"void __restore__() { restored = restored * 10 + 9; }\n"
		"int get_order() { return order; }\n"
		"int get_restored() { return restored; }\n";
	Interpreter first;
	std::string log;
	ASSERT_EQ(state_load_text(first,source,log),1) << log;
	Buffer buffer;
	ASSERT_EQ(state_save_text(first,buffer,log),1) << log;
	EXPECT_EQ(call(first,"get_order"),"int: 129");
	
	Interpreter second;
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = second.restoreState(buffer);
	log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(restored,1) << log;
	// the state was written before the hooks ran
	EXPECT_EQ(call(second,"get_order"),"int: 0");
	EXPECT_EQ(call(second,"get_restored"),"int: 129");
}

/* With both forms defined, only the hook that takes the stream runs, and what
 * it appends after the state comes back to the restore hook.
 */
TEST(StateTest, StreamHookAppendsAfterTheState) {
	const char *source =
		"int value = 5;\n"
		"int plain = 0;\n"
		"int got = 0;\n"
		"void __save__(Stream s) { s.writeInt(value * 100); }\n"
		"void __save__() { plain = 1; }\n"
		"void __restore__(Stream s) { got = s.readInt(); }\n"
		"void __restore__() { plain = 2; }\n"
		"int get_plain() { return plain; }\n"
		"int get_got() { return got; }\n";
	Interpreter first;
	std::string log;
	ASSERT_EQ(state_load_text(first,source,log),1) << log;
	if(first.is_extern_class("Stream") == 0) GTEST_SKIP() << "no Stream class in the built-in library";
	Buffer buffer;
	ASSERT_EQ(state_save_text(first,buffer,log),1) << log;
	EXPECT_EQ(call(first,"get_plain"),"int: 0");
	
	Interpreter second;
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = second.restoreState(buffer);
	log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(restored,1) << log;
	EXPECT_EQ(call(second,"get_got"),"int: 500");
	EXPECT_EQ(call(second,"get_plain"),"int: 0");
}

/* A saved state whose first class binding fails after its next instance
 * number is rejected whole: the interpreter is cleared, and the bindings
 * number their objects from where they stood before the restore, not from
 * what the rejected state held.
 */
TEST(StateTest, RejectedStateLeavesNoInstanceNumberBehind) {
	const char *source = "int main() { return 7; }\n";
	// 4321 numbers given out mark the binding's slots section in the state
	Interpreter first;
	ASSERT_GT(first.getNumExternClasses(),0);
	ExternClassBase *used = first.getExternClass(0);
	for(int i = 0; i < 4321; i++) used->add_object(nullptr);
	used->clear();
	std::string log;
	ASSERT_EQ(state_load_text(first,source,log),1) << log;
	Buffer buffer;
	ASSERT_EQ(state_save_text(first,buffer,log),1) << log;
	std::string good = state_bytes_of(buffer);
	const std::string marker = std::string("\xe1\x10\0\0" "\0\0\0\0" "\0\0\0\0",12);
	size_t at = good.find(marker);
	ASSERT_NE(at,std::string::npos);
	ASSERT_EQ(good.rfind(marker),at);
	std::string bad = good;
	bad.replace(at,8,std::string("\x39\x30\0\0" "\xff\xff\xff\xff",8));
	
	Interpreter second;
	ExternClassBase *binding = second.getExternClass(0);
	int before = binding->get_instance(binding->add_object(nullptr));
	binding->clear();
	Buffer damaged;
	fill(damaged,bad);
	testing::internal::CaptureStderr();
	int restored = second.restoreState(damaged);
	log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(restored,0);
	EXPECT_NE(log.find("ExternClass::read_count(): bad count -1"),std::string::npos) << log;
	EXPECT_EQ(second.getGlobalNameSpace(),nullptr);
	EXPECT_EQ(binding->get_instance(binding->add_object(nullptr)),before + 1);
}
