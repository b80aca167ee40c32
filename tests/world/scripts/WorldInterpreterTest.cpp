// The world script host: trigger callbacks made by world files and scripts,
// delivered at the context's next hooked call, and their saved record.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "engine/scripts/EngineInterpreter.h"
#include "math/Transform.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "world/NodeDummy.h"
#include "world/scripts/WorldInterpreter.h"
#include "world/nodes/WorldTrigger.h"
#include "world/nodes/WorldTriggerCallback.h"

using namespace world_test;
using test_common::logOf;

namespace {

// a node with a box of its own that the test moves about
class Mover : public Node {
	public:
		// Starts at x = 50, outside the triggers used here, which reach 2 from the origin. A Mover
		// therefore enters nothing until a test moves it in, and going back to 50 is how it
		// leaves.
		explicit Mover(const char *name) : Node(WORLD_EXPRESSION), box(vec3(-0.25f),vec3(0.25f)), sphere(box) {
			setName(name);
			moveTo(vec3(50.0f,0.0f,0.0f));
		}
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		void moveTo(const vec3 &p) { setWorldTransform(translate(p)); }
	private:
		BoundBox box;
		BoundSphere sphere;
};

// the callbacks write into "trace", which result() returns
const char *trace_lib =
	"string trace = \"\";\n"
	"string result() { return trace; }\n"
	"void note(string s) { trace += s + \";\"; }\n";

class WorldInterpreterTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			// The current interpreter is shared by the whole process and the hosts made here may
			// change it, so it is kept now and put back in TearDown() once they are gone.
			saved_interpreter = Interpreter::get();
			char path[] = "/tmp/velmora-worldscript-XXXXXX";
			// mkdtemp() writes the final name over the X's, so the path has to be a writable array
			// and not a pointer to a literal.
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
		}
		void TearDown() override {
			// the triggers go while the hosts of their callbacks still exist
			engine.editor->clear();
			hosts.clear();
			Interpreter::set(saved_interpreter);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
			WorldFixture::TearDown();
		}
		EngineInterpreter *host(const std::string &source) {
			std::string path = dir + "script" + std::to_string(hosts.size()) + ".cpp";
			// The temporary stream is closed at the end of this statement, so the text is on disk
			// before load() opens it. The number of hosts so far makes each file name different.
			std::ofstream(path) << trace_lib << source;
			hosts.emplace_back(new EngineInterpreter());
			EngineInterpreter *h = hosts.back().get();
			std::string log = logOf([&] { EXPECT_EQ(h->load(path.c_str(),nullptr),1); });
			// Leaving out the first letter matches both "Error" and "error".
			EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			return h;
		}
		static WorldInterpreter *binding(EngineInterpreter *h) {
			// WorldInterpreter::get() answers for the context that is current, so it is asked
			// between begin() and end() of the host in question.
			h->begin();
			WorldInterpreter *w = WorldInterpreter::get();
			h->end();
			return w;
		}
		static std::string trace(EngineInterpreter *h) {
			h->begin();
			// Goes straight to the interpreter and not through the host's runFunction(), so
			// reading the trace does not itself deliver the callbacks that are waiting. The tests
			// rely on this to look at the trace before a hooked call.
			Variable ret = h->getInterpreter()->runFunction("result");
			h->end();
			return ret.getType() == VARIABLE_STRING ? ret.getString() : "?";
		}
		// spatial membership, the world's dispatch, then the context's next
		// hooked call
		void frame(EngineInterpreter *h = nullptr) {
			spatial()->update();
			engine.world->run_world_trigger_callbacks();
			// The 1 turns the hooks on, and it is the hooks that deliver the waiting callbacks.
			// The scripts here define no update(); the call is made for the hooks alone.
			if(h) h->runFunction("update",1);
		}
		WorldTrigger *worldTrigger(const char *enter,const char *leave) {
			WorldTrigger *t = new WorldTrigger(vec3(4.0f));
			t->setName("gate");
			// Only names are stored at this point. They become callbacks when a host runs
			// loadWorld(), so the trigger has to exist before that. The editor then owns it, and
			// TearDown() clears it from there.
			t->setEnterCallbackName(enter);
			t->setLeaveCallbackName(leave);
			engine.editor->addNode(t);
			return t;
		}
		Interpreter *saved_interpreter;
		std::string dir;
		std::vector<std::unique_ptr<EngineInterpreter>> hosts;
};

} // namespace

TEST_F(WorldInterpreterTest,WorldFileNamesRunAtTheNextHookedCallEnterFirst) {
	worldTrigger("on_enter","on_leave");
	EngineInterpreter *h = host(
		"void on_enter(Node node, WorldTrigger trigger, int v) { note(format(\"enter %s %s %d\",node.getName(),trigger.getName(),v)); }\n"
		"void on_leave(Node node) { note(\"leave \" + node.getName()); }\n");
	ASSERT_EQ(h->loadWorld(),1);
	WorldInterpreter *w = binding(h);
	EXPECT_EQ(w->getNumEnterCallbacks(),1);
	EXPECT_EQ(w->getNumLeaveCallbacks(),1);
	
	Mover a("a"),b("b");
	a.moveTo(vec3(0.0f));
	// Without a host, the event goes from the spatial update through the world's dispatch and
	// stops in the host's queue.
	frame();
	EXPECT_EQ(trace(h),"") << "nothing runs before the context's next hooked call";
	h->runFunction("update",1);
	EXPECT_EQ(trace(h),"enter a gate 0;");
	// a leave queued before an enter still runs after it
	a.moveTo(vec3(50.0f,0.0f,0.0f));
	// Updating before b moves puts the leave of a in the world's queue ahead of the enter of b.
	// The trace still shows the enter first, so the order comes from the kind of event, not from
	// its age.
	spatial()->update();
	b.moveTo(vec3(0.5f,0.0f,0.0f));
	frame(h);
	EXPECT_EQ(trace(h),"enter a gate 0;enter b gate 0;leave a;");
	// without the hooks nothing runs
	b.moveTo(vec3(50.0f,0.0f,0.0f));
	frame();
	// With hooks off, the leave of b stays in the queue rather than being lost: the next call with
	// 1 delivers it.
	h->runFunction("update",0);
	EXPECT_EQ(trace(h),"enter a gate 0;enter b gate 0;leave a;");
	h->runFunction("update",1);
	EXPECT_EQ(trace(h),"enter a gate 0;enter b gate 0;leave a;leave b;");
}

TEST_F(WorldInterpreterTest,ParameterCountsFromNoneToThree) {
	struct Case { const char *source; const char *trace; const char *log; };
	// The lookup tries the function with no parameters up to three. With versions of one and
	// three, the one is called; with four parameters only, nothing matches and the event is
	// dropped with a message.
	const Case cases[] = {
		{ "void cb() { note(\"none\"); }\n", "none;", "" },
		{ "void cb(Node n) { note(n.getName()); }\n", "a;", "" },
		{ "void cb(Node n, WorldTrigger first) { note(n.getName() + \" \" + first.getName()); }\n", "a gate;", "" },
		// the smallest count wins
		{ "void cb(Node n) { note(\"one\"); }\nvoid cb(Node n, auto a, auto b) { note(\"three\"); }\n", "one;", "" },
		{ "void cb(Node n, auto a, auto b, auto c) { note(\"four\"); }\n", "", "WorldTriggerCallback::run(): can't find \"cb\" callback function\n" },
	};
	for(const Case &c : cases) {
		WorldTrigger *t = worldTrigger("cb","");
		EngineInterpreter *h = host(c.source);
		h->loadWorld();
		Mover a("a");
		a.moveTo(vec3(0.0f));
		spatial()->update();
		engine.world->run_world_trigger_callbacks();
		// The steps of frame() are written out here so that the log holds only what the hooked
		// call itself writes.
		std::string log = logOf([&] { h->runFunction("update",1); });
		EXPECT_EQ(trace(h),c.trace) << c.source;
		EXPECT_EQ(log,c.log) << c.source;
		// a dropped event leaves the callback idle, not stuck
		EXPECT_EQ(binding(h)->getNumEnterQueue(),0);
		// The next pass puts another trigger in the same place, so this one has to be gone before
		// a new node moves in.
		engine.editor->removeNode(t);
	}
}

TEST_F(WorldInterpreterTest,CallbackThatDeletesItsTriggerGetsNoFurtherCall) {
	EngineInterpreter *h = host(
		"WorldTrigger t;\n"
		"int init() { t = new WorldTrigger(vec3(4.0,4.0,4.0)); t.setEnterCallback(\"on_enter\"); return 1; }\n"
		"void on_enter(Node node) { note(node.getName()); delete t; }\n");
	// Run through the host, so that a world host is current when the script calls
	// setEnterCallback().
	h->runFunction("init",1);
	Mover a("a"),b("b");
	a.moveTo(vec3(0.0f));
	b.moveTo(vec3(0.5f,0.0f,0.0f));
	// Both nodes are waiting when the first call deletes the trigger, and the callback goes with
	// it. The loop that delivers calls has to notice this and stop, so the trace ends at "a;" and
	// b is not reported.
	frame(h);
	EXPECT_EQ(trace(h),"a;");
	EXPECT_EQ(binding(h)->getNumEnterCallbacks(),0) << "the host forgets a callback its trigger took along";
	frame(h);
	EXPECT_EQ(trace(h),"a;");
}

TEST_F(WorldInterpreterTest,DeletedNodesNeverReachTheScript) {
	worldTrigger("on_enter","on_leave");
	EngineInterpreter *h = host(
		"void on_enter(Node node) { note(\"enter \" + node.getName()); }\n"
		"void on_leave(Node node) { note(\"leave \" + node.getName()); }\n");
	h->loadWorld();
	// deleted after the world's dispatch, while its call waits in the host
	Mover *a = new Mover("a");
	Mover b("b");
	a->moveTo(vec3(0.0f));
	b.moveTo(vec3(0.5f,0.0f,0.0f));
	spatial()->update();
	engine.world->run_world_trigger_callbacks();
	// At this point the call for a has left the world's queue and waits in the host, so the host
	// too has to forget a node that is deleted.
	delete a;
	frame(h);
	EXPECT_EQ(trace(h),"enter b;");
	// deleted inside the trigger before the dispatch: its leave goes too
	Mover *c = new Mover("c");
	c->moveTo(vec3(0.0f));
	frame(h);
	// c was reported as entered and is deleted while inside. The trace gains no "leave c", since a
	// script handed that node would hold a dead one.
	delete c;
	frame(h);
	EXPECT_EQ(trace(h),"enter b;enter c;");
}

TEST_F(WorldInterpreterTest,SettersReplaceAndClearOnlyTheirOwn) {
	WorldTrigger trigger(vec3(4.0f));
	EngineInterpreter *h1 = host("void f(Node n) { note(\"one\"); }\n");
	EngineInterpreter *h2 = host("void f(Node n) { note(\"two\"); }\n");
	WorldInterpreter *w1 = binding(h1);
	WorldInterpreter *w2 = binding(h2);
	Variable zero(0);
	h1->begin();
	w1->setWorldTriggerEnterCallback(&trigger,"f",zero,zero);
	// Setting the callback again replaces the first one, so the host counts 1, not 2, and the
	// trigger points at the one it has listed.
	w1->setWorldTriggerEnterCallback(&trigger,"f",zero,zero);
	h1->end();
	EXPECT_EQ(w1->getNumEnterCallbacks(),1);
	EXPECT_EQ(trigger.getEnterCallback(),w1->getEnterCallback(0));
	// another host's clearing leaves it
	w2->setWorldTriggerEnterCallback(&trigger,nullptr,zero,zero);
	EXPECT_EQ(trigger.getEnterCallback(),w1->getEnterCallback(0));
	// a host's clear drops the waiting nodes: the callback queues again later
	Mover a("a");
	a.moveTo(vec3(0.0f));
	frame();
	EXPECT_EQ(w1->getNumEnterQueue(),1);
	WorldTriggerCallback *callback = w1->getEnterCallback(0);
	// The callback object outlives clear(), but its waiting nodes go along with the host's queue.
	// If it still believed itself queued, the next enter would not be delivered; the "one;" below
	// shows that it is.
	w1->clear();
	EXPECT_EQ(callback->getNumNodes(),0);
	EXPECT_EQ(w1->getNumEnterQueue(),0);
	a.moveTo(vec3(50.0f,0.0f,0.0f));
	frame();
	a.moveTo(vec3(0.0f));
	frame(h1);
	EXPECT_EQ(trace(h1),"one;");
	// a host that goes first leaves its callbacks on the trigger, inert
	hosts[0].reset();
	a.moveTo(vec3(50.0f,0.0f,0.0f));
	frame();
	a.moveTo(vec3(0.0f));
	frame(h2);
	EXPECT_EQ(trace(h2),"");
	w2->setWorldTriggerEnterCallback(&trigger,nullptr,zero,zero);
	EXPECT_NE(trigger.getEnterCallback(),nullptr);
}

TEST_F(WorldInterpreterTest,StateRecordRoundTripAndRefusals) {
	EngineInterpreter *h = host("void f(Node n, auto a, auto b) { note(format(\"%s %s %d\",n.getName(),a,b)); }\n");
	WorldInterpreter *w = binding(h);
	// nothing made: two int32 zeros
	Buffer empty;
	ASSERT_EQ(w->saveState(empty),1);
	// Two counts of four bytes each, enter callbacks first and leave callbacks second, as the
	// cases further down also have it.
	ASSERT_EQ(empty.getSize(),8);
	empty.seekSet(0);
	EXPECT_EQ(empty.readInt(),0);
	EXPECT_EQ(empty.readInt(),0);
	
	WorldTrigger *trigger = new WorldTrigger(vec3(4.0f));
	Variable first;
	first.setString("x");
	Variable second(7);
	h->begin();
	// The two variables are handed to the script function after the node, which is how "x" and 7
	// end up in the trace after restoring.
	w->setWorldTriggerLeaveCallback(trigger,"f",first,second);
	h->end();
	Buffer state;
	ASSERT_EQ(w->saveState(state),1);
	
	// into a fresh context
	EngineInterpreter *fresh = host("void f(Node n, auto a, auto b) { note(format(\"%s %s %d\",n.getName(),a,b)); }\n");
	WorldInterpreter *r = binding(fresh);
	state.seekSet(0);
	// The record finds the trigger by its node id. The trigger is still alive, so restoring moves
	// its leave callback from the first context to this one.
	ASSERT_EQ(r->restoreState(state),1);
	ASSERT_EQ(r->getNumLeaveCallbacks(),1);
	EXPECT_EQ(trigger->getLeaveCallback(),r->getLeaveCallback(0));
	EXPECT_STREQ(r->getLeaveCallback(0)->getFunction(),"f");
	Mover a("a");
	a.moveTo(vec3(0.0f));
	frame();
	a.moveTo(vec3(50.0f,0.0f,0.0f));
	frame(fresh);
	EXPECT_EQ(trace(fresh),"a x 7;");
	
	struct Case { std::vector<int> ints; const char *log; };
	Node *dummy = new NodeDummy();
	// The first number is the count of enter callbacks, so { 0, 1, 999 } has none of these and
	// fails on its one leave callback. The dummy's id does exist but is not a trigger's: it is
	// refused without the "can't find" line. Negative and huge counts are refused as well.
	const Case cases[] = {
		{ { 1, 999 }, "Node::getNode(): can't find 999 node id\nWorldInterpreter::restoreState(): can't restore world trigger enter callback state\n" },
		{ { 1, dummy->getID() }, "WorldInterpreter::restoreState(): can't restore world trigger enter callback state\n" },
		{ { -1 }, "WorldInterpreter::restoreState(): can't restore world trigger enter callback state\n" },
		{ { 1000000 }, "WorldInterpreter::restoreState(): can't restore world trigger enter callback state\n" },
		{ { 0, 1, 999 }, "Node::getNode(): can't find 999 node id\nWorldInterpreter::restoreState(): can't restore world trigger leave callback state\n" },
	};
	for(const Case &c : cases) {
		Buffer bad;
		for(int v : c.ints) bad.writeInt(v);
		// room for the entries the counts announce
		for(int i = 0; i < 8; i++) bad.writeInt(-1);
		bad.seekSet(0);
		EngineInterpreter *target = host("");
		int ret = 1;
		std::string log = logOf([&] { ret = binding(target)->restoreState(bad); });
		EXPECT_EQ(ret,0);
		EXPECT_EQ(log,c.log);
		// A refused record must leave no callback behind in either list.
		EXPECT_EQ(binding(target)->getNumEnterCallbacks() + binding(target)->getNumLeaveCallbacks(),0);
	}
	delete dummy;
	delete trigger;
	EXPECT_EQ(r->getNumLeaveCallbacks(),0);
}

namespace {

// records the nodes the world hands it
class WorldInterpreterRecorder : public WorldTriggerCallbackBase {
	public:
		explicit WorldInterpreterRecorder(std::vector<std::string> *names) : names(names) { }
		// Stores the name and not the pointer, so the list can be compared as plain text.
		void operator()(Node *node) override { names->push_back(node->getName()); }
	private:
		std::vector<std::string> *names;
};

} // namespace

TEST_F(WorldInterpreterTest,TargetNodesQueueLeavesLastFirst) {
	WorldTrigger trigger(vec3(4.0f));
	std::vector<std::string> left;
	trigger.setLeaveCallback(new WorldInterpreterRecorder(&left));
	Mover a("a"),b("b"),c("c");
	a.moveTo(vec3(0.0f));
	b.moveTo(vec3(0.1f,0.0f,0.0f));
	c.moveTo(vec3(0.2f,0.0f,0.0f));
	frame();
	ASSERT_EQ(trigger.getNumNodes(),3);
	Set<Node*> only;
	only.append(&b);
	trigger.setTargetNodes(only);
	// The leaves were queued by setTargetNodes() itself, so no spatial update is needed. The nodes
	// entered as a, b, c and are dropped from the end: c, then a, with b passed over as the
	// target.
	engine.world->run_world_trigger_callbacks();
	EXPECT_EQ(left,(std::vector<std::string>{ "c", "a" }));
}
