// Script threads and waits: code suspended by wait resumes in the next
// runWaits, groups of nested frames stay whole, threads keep their own
// locals, finished threads free their numbers, and errors end the frame.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/UserThread.h"
#include "script/Variable.h"

namespace {

struct Script {
	Interpreter interpreter;
	std::string log;
	
	explicit Script(const std::string &source) {
		std::string path = testing::TempDir() + "velmora_thread_" + std::to_string(getpid()) + ".cpp";
		{
			std::ofstream file(path,std::ios::binary);
			file << source;
		}
		testing::internal::CaptureStderr();
		ok = interpreter.load(path.c_str(),nullptr);
		log = testing::internal::GetCapturedStderr();
		std::remove(path.c_str());
	}
	
	int call(const char *name) {
		Variable ret = interpreter.runFunction(name);
		EXPECT_EQ(ret.getType(),VARIABLE_INT);
		return ret.getInt();
	}
	int var(const char *name) { return interpreter.getVariable(name).getIntSafe(); }
	std::vector<int> waits() const {
		const Vector<int> &w = interpreter.get_waits();
		return std::vector<int>(w.get(),w.get() + w.size());
	}
	int ok;
};

// group shape of the waits list: the thread numbers of the pairs, and -1
// where a group closes
std::vector<int> shape(const std::vector<int> &waits) {
	std::vector<int> out;
	for(size_t i = 0; i < waits.size();) {
		if(waits[i] == -1) { out.push_back(-1); i++; continue; }
		out.push_back(i + 1 < waits.size() ? waits[i + 1] : -99);
		i += 2;
	}
	return out;
}

class ThreadTest : public ::testing::Test {
	protected:
		void SetUp() override { saved = Interpreter::get(); }
		void TearDown() override { Interpreter::set(saved); }
		Interpreter *saved;
};

} // namespace

/* The call returns the value given to wait at once; the rest runs in the next
 * runWaits and its final result is dropped.
 */
TEST_F(ThreadTest, WaitInUpdateResumesOnTheNextCall) {
	Script s("int n = 0;\n"
		"int update() { n++; wait 5; n += 10; return 7; }\n");
	ASSERT_EQ(s.ok,1) << s.log;
	EXPECT_EQ(s.call("update"),5);
	EXPECT_EQ(s.var("n"),1);
	EXPECT_EQ(shape(s.waits()),(std::vector<int>{ -1, -1 }));
	EXPECT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("n"),11);
	EXPECT_TRUE(s.waits().empty());
	EXPECT_EQ(s.interpreter.getStack(),0);
	// nothing suspended: a no-op that succeeds
	EXPECT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("n"),11);
}

/* f waits inside g: f's pair, g's pair, one -1. The rest of f runs first and
 * hands its result to the rest of g.
 */
TEST_F(ThreadTest, NestedFramesResumeInnermostFirst) {
	Script s("int trace = 0;\n"
		"int f() { trace = trace * 10 + 1; wait 0; trace = trace * 10 + 2; return 3; }\n"
		"int g() { int r = f(); trace = trace * 10 + r; return r; }\n");
	ASSERT_EQ(s.ok,1) << s.log;
	EXPECT_EQ(s.call("g"),0);
	EXPECT_EQ(s.var("trace"),1);
	EXPECT_EQ(shape(s.waits()),(std::vector<int>{ -1, -1, -1 }));
	EXPECT_EQ(s.waits().size(),5u);
	EXPECT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("trace"),123);
	EXPECT_TRUE(s.waits().empty());
	EXPECT_EQ(s.interpreter.getStack(),0);
}

/* A frame that waits again goes first and the outer frame and -1 follow, so
 * the caller still gets the callee's result in the end.
 */
TEST_F(ThreadTest, WaitingAgainKeepsTheGroupWhole) {
	Script s("int c = 0;\n"
		"int f() { for(int i = 0; i < 3; i++) { c++; wait 0; } return 4; }\n"
		"int g() { int r = f(); c += r * 100; return 0; }\n"
		"int other() { c += 1000; wait 0; c += 1000; return 0; }\n");
	ASSERT_EQ(s.ok,1) << s.log;
	s.call("g");
	s.call("other");
	EXPECT_EQ(s.var("c"),1001);
	EXPECT_EQ(shape(s.waits()),(std::vector<int>{ -1, -1, -1, -1, -1 }));
	EXPECT_EQ(s.waits().size(),8u);
	ASSERT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("c"),2002);
	// only f's group is left, still whole
	EXPECT_EQ(s.waits().size(),5u);
	EXPECT_EQ(shape(s.waits()),(std::vector<int>{ -1, -1, -1 }));
	ASSERT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("c"),2003);
	ASSERT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("c"),2403);
	EXPECT_TRUE(s.waits().empty());
	EXPECT_EQ(s.interpreter.getStack(),0);
}

/* The thread's locals live on between frames while a plain call of the same
 * function runs with the function's own variables.
 */
TEST_F(ThreadTest, ThreadLocalsPersistAcrossFrames) {
	Script s("int seen = 0;\n"
		"int plain = 0;\n"
		"int count(int step) {\n"
		"	int local = 0;\n"
		"	for(int k = 0; k < 3; k++) { local += step; if(step == 5) seen = local; else plain = local; wait local; }\n"
		"	return local;\n"
		"}\n"
		"int start() { thread(\"count\", 5); return 0; }\n");
	ASSERT_EQ(s.ok,1) << s.log;
	s.call("start");
	// the first run comes right after the call
	EXPECT_EQ(s.var("seen"),5);
	ASSERT_EQ(s.interpreter.getNumThreads(),1);
	ASSERT_NE(s.interpreter.getThread(0),nullptr);
	EXPECT_EQ(s.interpreter.getThread(0)->getAddress(),-1);
	EXPECT_EQ(shape(s.waits()),(std::vector<int>{ 0, -1 }));
	
	// a plain call meanwhile starts from the function's own variables
	int step = 1;
	Variable first = s.interpreter.runFunction("count",1,"int",&step);
	EXPECT_EQ(first.getInt(),1);
	
	const int expected[][2] = { { 10, 2 }, { 15, 3 } };
	for(const auto &e : expected) {
		ASSERT_EQ(s.interpreter.runWaits(),1);
		EXPECT_EQ(s.var("seen"),e[0]);
		EXPECT_EQ(s.var("plain"),e[1]);
		EXPECT_NE(s.interpreter.getThread(0),nullptr);
	}
	// the thread's function returns: it is deleted and its number freed
	ASSERT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.interpreter.getThread(0),nullptr);
	EXPECT_TRUE(s.waits().empty());
	EXPECT_EQ(s.interpreter.getStack(),0);
}

/* A thread that never waits runs once and keeps its slot; a freed number is
 * taken by the next thread statement.
 */
TEST_F(ThreadTest, ThreadSlotsAndReuse) {
	Script s("int runs = 0;\n"
		"int once() { runs++; return 0; }\n"
		"int twice() { runs += 10; wait 0; runs += 10; return 0; }\n"
		"int start_once() { thread(\"once\"); return 0; }\n"
		"int start_twice() { thread(\"twice\"); return 0; }\n");
	ASSERT_EQ(s.ok,1) << s.log;
	s.call("start_twice");
	EXPECT_EQ(s.var("runs"),10);
	s.call("start_once");
	EXPECT_EQ(s.var("runs"),11);
	ASSERT_EQ(s.interpreter.getNumThreads(),2);
	ASSERT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("runs"),21);
	EXPECT_EQ(s.interpreter.getThread(0),nullptr);
	ASSERT_NE(s.interpreter.getThread(1),nullptr);
	ASSERT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("runs"),21);
	// number 0 is free again
	s.call("start_twice");
	EXPECT_EQ(s.interpreter.getNumThreads(),2);
	EXPECT_NE(s.interpreter.getThread(0),nullptr);
	EXPECT_EQ(s.var("runs"),31);
}

/* Two threads started by one call get their first runs in table order; a
 * thread started by resumed code starts in the same runWaits.
 */
TEST_F(ThreadTest, FirstRunsInTableOrder) {
	Script s("int order = 0;\n"
		"int a() { order = order * 10 + 1; return 0; }\n"
		"int b() { order = order * 10 + 2; return 0; }\n"
		"int start() { thread(\"a\"); thread(\"b\"); return 0; }\n"
		"int later() { wait 0; thread(\"b\"); return 0; }\n");
	ASSERT_EQ(s.ok,1) << s.log;
	s.call("start");
	EXPECT_EQ(s.var("order"),12);
	s.call("later");
	EXPECT_EQ(s.var("order"),12);
	ASSERT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("order"),122);
}

/* An error in resumed code logs the report, drops the rest of the frame's
 * waits and makes the run return 0; the interpreter stays usable.
 */
TEST_F(ThreadTest, ErrorInAResumedWaitFailsTheRun) {
	Script s("int n = 0;\n"
		"int bad() { wait 0; int z = 0; return 1 / z; }\n"
		"int good() { wait 0; n = 5; return 0; }\n"
		"int worker() { int k = 0; while(1) { k++; n = k; wait 0; if(k == 2) { int z = 0; return k / z; } } return 0; }\n"
		"int start() { thread(\"worker\"); return 0; }\n");
	ASSERT_EQ(s.ok,1) << s.log;
	s.call("bad");
	s.call("good");
	testing::internal::CaptureStderr();
	EXPECT_EQ(s.interpreter.runWaits(),0);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("division by zero"),std::string::npos) << log;
	EXPECT_EQ(s.var("n"),0);
	EXPECT_TRUE(s.waits().empty());
	EXPECT_EQ(s.interpreter.getStack(),0);
	
	// a failing thread gives its locals back; the function's own variables are restored
	s.call("start");
	EXPECT_EQ(s.var("n"),1);
	ASSERT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.var("n"),2);
	testing::internal::CaptureStderr();
	EXPECT_EQ(s.interpreter.runWaits(),0);
	log = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(log.empty());
	EXPECT_EQ(s.interpreter.getStack(),0);
	EXPECT_EQ(s.interpreter.runWaits(),1);
	EXPECT_EQ(s.call("good"),0);
}

/* A thread's saved state comes back field by field; a damaged count is a
 * clean error.
 */
TEST_F(ThreadTest, SavedStateRoundTrip) {
	Script s("int count(int step) { int local = step; wait 0; return local; }\n");
	ASSERT_EQ(s.ok,1) << s.log;
	s.interpreter.push_state();
	s.interpreter.pushStack(Variable(7));
	UserThread *thread = new UserThread(s.interpreter.getGlobalNameSpace()->getFunctionID("count",1));
	ASSERT_EQ(thread->getArguments().size(),1);
	EXPECT_EQ(thread->getArguments()[0].getInt(),7);
	EXPECT_EQ(s.interpreter.getStack(),0);
	
	Buffer buffer;
	thread->saveState(buffer);
	buffer.seekSet(0);
	UserThread *copy = new UserThread();
	copy->restoreState(buffer);
	EXPECT_EQ(copy->getFunction(),thread->getFunction());
	EXPECT_EQ(copy->getAddress(),thread->getAddress());
	ASSERT_EQ(copy->getArguments().size(),1);
	EXPECT_EQ(copy->getArguments()[0].getInt(),7);
	EXPECT_EQ(copy->getLocals().size(),thread->getLocals().size());
	delete copy;
	
	// a negative or huge count of values is refused before anything is sized
	for(int bad : { -1, 1 << 30 }) {
		Buffer damaged;
		damaged.writeInt(thread->getFunction());
		damaged.writeInt(0);
		damaged.writeInt(bad);
		damaged.seekSet(0);
		UserThread *t = new UserThread();
		std::string message = "<none>";
		try {
			t->restoreState(damaged);
		} catch(const char *m) {
			message = m;
		}
		EXPECT_EQ(message,"UserThread::restoreState(): bad number of arguments " + std::to_string(bad) + "\n");
		delete t;
	}
	delete thread;
	s.interpreter.pop_state();
}

/* A thread's frames resumed after a wait in a called function: each caller
 * finds the result of the frame it called, not the function's own values
 * kept on the stack while the thread's locals are in. Each case also runs
 * on from a state saved while it waits, in a fresh interpreter. get() gives
 * the result once every thread is done.
 */
TEST_F(ThreadTest, CallersOfAWaitingFrameGetItsResult) {
	struct Case {
		const char *name;
		const char *source;
		int expected;
	};
	const Case cases[] = {
		{ "callee from a loop",
			"int total = 0;\n"
			"int g(int a) { int b = a * 3; wait 0; return b + 1; }\n"
			"int worker() { for(int i = 0; i < 3; i++) { int d = g(i); total = total * 10 + d; } return 0; }\n"
			"int start() { thread(\"worker\"); return 0; }\n"
			"int get() { return total; }\n", 147 },
		{ "two callees deep, the outer with an argument",
			"int total = 0;\n"
			"int inner(int a) { int c = a + 1; wait 0; return c * 2; }\n"
			"int outer(int a) { int e = inner(a) + 5; return e; }\n"
			"int worker(int base) { int k = base; int x = outer(k); int y = outer(k + 1); total = x * 100 + y; return 0; }\n"
			"int start() { thread(\"worker\", 3); return 0; }\n"
			"int get() { return total; }\n", 1315 },
		{ "recursive callee waiting at its outermost call",
			"int total = 0;\n"
			"int dive(int n, float x, int top) { int k = n * 7; float h = x + 0.5; vec3 v = vec3(h, k, 1.0); if(n <= 0) return 1; int s = dive(n - 1, h * 2.0, 0); int t = dive(n - 2, h, 0); if(top) wait 0; return s + t + k % 4 + int(v.x) % 3 + int(v.y) % 5; }\n"
			"int worker() { for(int i = 0; i < 3; i++) { int d = dive(i + 3, 1.0, 1); total = total * 100 + d; } return 0; }\n"
			"int start() { thread(\"worker\"); return 0; }\n"
			"int get() { return total; }\n", 274679 },
		{ "a recursion after resuming, outside a thread",
			"int res = 0;\n"
			"int r(int n, int top) { int m = n * 10; if(top) wait 0; if(n > 0 && top) { int x = r(n - 1, 0); return x + m; } return m; }\n"
			"int start() { res = r(3, 1); return 0; }\n"
			"int get() { return res; }\n", 50 },
		{ "a recursion after resuming in a thread, then waiting again",
			"int res = 0;\n"
			"int r(int n, int top) { int m = n * 10; if(top) { wait 0; int x = r(n - 1, 0); wait 0; return x + m; } return m; }\n"
			"int worker() { int k = 3; res = r(k, 1) * 10 + k; return 0; }\n"
			"int start() { thread(\"worker\"); return 0; }\n"
			"int get() { return res; }\n", 503 },
		{ "a method waiting, its object on the stack",
			"class C { int v; C(int x) { v = x; } int step(int a) { int b = a + v; wait 0; v++; return b * 2; } int get() { return v; } };\n"
			"C c = new C(5);\nint total = 0;\n"
			"int worker() { for(int i = 0; i < 2; i++) { int x = c.step(i); total = total * 100 + x; } return 0; }\n"
			"int start() { thread(\"worker\"); return 0; }\n"
			"int get() { return total * 10 + c.get(); }\n", 10147 },
		{ "two threads interleaving their recursive callees",
			"int ra = 0;\nint rb = 0;\n"
			"int fib(int n, int top) { if(n < 2) return n; int a = fib(n - 1, 0); int b = fib(n - 2, 0); if(top) wait 0; return a + b; }\n"
			"int tri(int n, int top) { if(n < 1) return 0; int a = tri(n - 1, 0); if(top) wait 0; return a + n; }\n"
			"int wa(int base) { int acc = 0; for(int i = 0; i < 3; i++) { int f = fib(base + i, 1); acc = acc * 10 + f; } ra = acc; return 0; }\n"
			"int wb(int base) { int acc = 0; for(int i = 0; i < 3; i++) { int f = tri(base + i, 1); acc = acc * 100 + f; } rb = acc; return 0; }\n"
			"int start() { thread(\"wa\", 4); thread(\"wb\", 2); return 0; }\n"
			"int get() { return ra * 1000000 + rb; }\n", 358030610 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Script s(c.source);
		ASSERT_EQ(s.ok,1) << s.log;
		EXPECT_EQ(s.call("start"),0);
		testing::internal::CaptureStderr();
		EXPECT_EQ(s.interpreter.runWaits(),1);
		Buffer buffer;
		int saved = s.interpreter.saveState(buffer);
		std::string log = testing::internal::GetCapturedStderr();
		ASSERT_EQ(saved,1) << log;
		Script fresh(c.source);
		ASSERT_EQ(fresh.ok,1) << fresh.log;
		buffer.seekSet(0);
		testing::internal::CaptureStderr();
		int restored = fresh.interpreter.restoreState(buffer);
		log = testing::internal::GetCapturedStderr();
		ASSERT_EQ(restored,1) << log;
		for(Script *run : { &s, &fresh }) {
			Interpreter::set(&run->interpreter);
			testing::internal::CaptureStderr();
			for(int i = 0; i < 8; i++) EXPECT_EQ(run->interpreter.runWaits(),1);
			log = testing::internal::GetCapturedStderr();
			EXPECT_EQ(log,"");
			EXPECT_TRUE(run->waits().empty());
			EXPECT_EQ(run->call("get"),c.expected);
		}
	}
}
