// The terminal debugger: stops at breakpoints under a pseudo terminal, its
// commands and messages, skipped breakpoints, completion, breakpoints that
// pass when standard input is no terminal, and the terminal's settings
// coming back on every way out, errors and hang-ups included.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "script/Bytecode.h"
#include "math/Sort.h"
#include "script/Debugger.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"

struct DebuggerGadget {
	int value = 0;
};

namespace {

long long nowMs() {
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* What a terminal shows for the bytes written to it: printable bytes overwrite
 * the cell under the cursor, backspace moves left, CR and LF move as usual.
 */
std::vector<std::string> render(const std::string &bytes) {
	std::vector<std::string> rows(1);
	size_t row = 0;
	size_t col = 0;
	for(unsigned char c : bytes) {
		if(c == '\b') {
			if(col > 0) col--;
		} else if(c == '\r') {
			col = 0;
		} else if(c == '\n') {
			row++;
			if(rows.size() <= row) rows.resize(row + 1);
		} else if(c >= 32) {
			std::string &r = rows[row];
			if(r.size() <= col) r.resize(col + 1,' ');
			r[col++] = (char)c;
		}
	}
	for(std::string &r : rows) {
		while(!r.empty() && r.back() == ' ') r.pop_back();
	}
	return rows;
}

// one step of a session: once the text appears, the keys are typed
struct Step {
	std::string wait;
	std::string send;
};

struct Session {
	std::string result;				// type info of the result, or "log: ..." after an error
	std::string log;
	std::vector<std::string> rows;	// the screen, line by line
	std::string output;
	bool timed_out = false;
	
	int count(const std::string &text) const {
		int num = 0;
		for(const std::string &r : rows) num += (r == text);
		return num;
	}
	// the rows that follow a row equal to text, by default its first one
	std::vector<std::string> after(const std::string &text,size_t num,int occurrence = 0) const {
		for(size_t i = 0; i < rows.size(); i++) {
			if(rows[i] != text || occurrence-- > 0) continue;
			return std::vector<std::string>(rows.begin() + i + 1,rows.begin() + std::min(rows.size(),i + 1 + num));
		}
		return std::vector<std::string>();
	}
	std::string transcript() const {
		std::string ret;
		for(const std::string &r : rows) ret += r + "\n";
		return ret;
	}
};

/* An interpreter with a debugger attached. While a function runs, a pseudo
 * terminal stands in for standard input and output, and a second thread
 * plays the user: it reads the screen and types each step's keys once the
 * step's text has appeared.
 */
class PtyDebugger : public ::testing::Test {
	protected:
		void SetUp() override {
			// a runner without standard input or output still gets descriptors
			// 0 and 1, so that the pseudo terminal does not take their numbers
			for(int fd = 0; fd <= 1; fd++) {
				if(fcntl(fd,F_GETFD) == -1) {
					int null = open("/dev/null",O_RDWR);
					if(null >= 0 && null != fd) {
						dup2(null,fd);
						close(null);
					}
				}
			}
			saved = Interpreter::get();
			in = new Interpreter();
			debugger = new Debugger(in);
			in->setDebugger(debugger);
			ASSERT_EQ(openpty(&master,&slave,nullptr,nullptr,nullptr),0);
			ASSERT_EQ(fcntl(master,F_SETFL,fcntl(master,F_GETFL) | O_NONBLOCK),0);
			ASSERT_EQ(tcgetattr(slave,&original),0);
		}
		void TearDown() override {
			delete debugger;
			delete in;
			Interpreter::set(saved);
			if(master >= 0) close(master);
			close(slave);
			for(const std::string &f : files) remove(f.c_str());
		}
		
		int load(const std::string &source) {
			std::string path = std::string(VELMORA_TEST_BINARY_DIR) + "/debugger_" +
				::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(files.size()) + ".c";
			FILE *file = fopen(path.c_str(),"wb");
			if(file == nullptr) return 0;
			fputs(source.c_str(),file);
			fclose(file);
			files.push_back(path);
			testing::internal::CaptureStderr();
			int ret = in->load(path.c_str(),nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			if(ret == 0) ADD_FAILURE() << log;
			return ret;
		}
		
		// runs the function under the pseudo terminal, the user typing the steps
		Session run(const char *function,const std::vector<Step> &steps,bool hang_up = false) {
			Session session;
			std::mutex lock;
			std::atomic<bool> done(false);
			std::string output;
			
			std::thread user([&] {
				size_t step = 0;
				size_t from = 0;
				long long deadline = nowMs() + 10000;
				for(;;) {
					struct pollfd p = { master,POLLIN,0 };
					if(master < 0) usleep(1000);
					else if(poll(&p,1,10) > 0) {
						char buffer[4096];
						ssize_t num = read(master,buffer,sizeof(buffer));
						if(num > 0) {
							std::lock_guard<std::mutex> guard(lock);
							output.append(buffer,(size_t)num);
						}
						continue;
					}
					if(done) break;
					if(step < steps.size()) {
						size_t found;
						{
							std::lock_guard<std::mutex> guard(lock);
							found = output.find(steps[step].wait,from);
						}
						if(found != std::string::npos) {
							from = found + steps[step].wait.size();
							if(write(master,steps[step].send.data(),steps[step].send.size()) < 0) break;
							step++;
							if(step == steps.size() && hang_up) {
								close(master);
								master = -1;
							}
						}
					}
					// a session that went wrong must not hang the test; after a
					// hang-up nothing can be typed any more
					if(nowMs() > deadline && master < 0) {
						fprintf(stderr,"the debugger still waits after the hang-up\n");
						abort();
					}
					if(nowMs() > deadline && master >= 0) {
						session.timed_out = true;
						if(write(master,"run\n",4) < 0) break;
						deadline = nowMs() + 100;
					}
				}
			});
			
			// nothing typed for an earlier session is read in this one
			tcflush(slave,TCIFLUSH);
			fflush(stdout);
			int saved_in = dup(0);
			int saved_out = dup(1);
			dup2(slave,0);
			dup2(slave,1);
			testing::internal::CaptureStderr();
			Variable ret = in->runFunction(function);
			session.log = testing::internal::GetCapturedStderr();
			dup2(saved_in,0);
			dup2(saved_out,1);
			close(saved_in);
			close(saved_out);
			
			// what is still on its way to the screen
			long long quiet = nowMs() + 100;
			while(nowMs() < quiet) usleep(5000);
			done = true;
			user.join();
			
			session.result = (session.log.size()) ? "log: " + session.log : std::string(ret.getTypeInfo().get());
			session.output = output;
			session.rows = render(output);
			return session;
		}
		
		int modes() const {
			struct termios t;
			if(tcgetattr(slave,&t) != 0) return -1;
			return (int)(t.c_lflag & (ICANON | ECHO));
		}
		
		Interpreter *saved = nullptr;
		Interpreter *in = nullptr;
		Debugger *debugger = nullptr;
		int master = -1;
		int slave = -1;
		struct termios original;
		std::vector<std::string> files;
};

/* f stops with 40 on the value stack (the left operand of its call), then
 * ns::h stops inside a namespace.
 */
const char *DEBUGGER_SOURCE =
	"int g = 5;\n"
	"float fl = 1.5;\n"
	"string s = \"two words\";\n"
	"vec3 v;\n"
	"namespace ns { int inner = 3; int h() { int hl = 2; breakpoint; return hl; } }\n"
	"int f(int a) {\n"
	"	int loc = a * 2;\n"
	"	{ int deep = 1; breakpoint; loc += deep; }\n"
	"	return loc + g + ns::inner + ns::h();\n"
	"}\n"
	"int main() { v.y = 2.5; s += \"\"; fl += 0.0; return 40 + f(4); }\n";

const std::string STOP = "Breakpoint at";

// the address of the n-th stop of a transcript
int stop_address(const Session &s,int n) {
	std::regex stop("Breakpoint at 0x([0-9a-f]{8})");
	for(const std::string &r : s.rows) {
		std::smatch m;
		if(std::regex_match(r,m,stop) && n-- == 0) return (int)std::stoul(m[1],nullptr,16);
	}
	return -1;
}

/******************************************************************************\
*
* Stops
*
\******************************************************************************/

TEST_F(PtyDebugger, StopsAtBreakpointAndShowsVariables) {
	ASSERT_TRUE(load(DEBUGGER_SOURCE));
	Session s = run("main",{
		{ STOP, "info loc a g fl s v ns::inner deep\nlist\nrun\n" },
		{ STOP, "list\nrun\n" },
	});
	ASSERT_FALSE(s.timed_out) << s.transcript();
	EXPECT_EQ(s.result,"int: 59");
	EXPECT_EQ(s.count("Continue"),2) << s.transcript();
	
	// the announcement starts on a line of its own and names a break instruction
	ASSERT_GE(s.rows.size(),2u);
	EXPECT_EQ(s.rows[0],"");
	int address = stop_address(s,0);
	ASSERT_GE(address,0) << s.transcript();
	EXPECT_EQ(in->get_code(address),OP_BREAK);
	EXPECT_EQ(in->get_code(stop_address(s,1)),OP_BREAK);
	EXPECT_NE(stop_address(s,0),stop_address(s,1));
	
	std::vector<std::string> info = {
		"loc: int: 8", "a: int: 4", "g: int: 5", "fl: float: 1.5", "s: string: \"two words\"",
		"v: vec3: 0 2.5 0", "ns::inner: int: 3", "deep: int: 1",
	};
	EXPECT_EQ(s.after("info loc a g fl s v ns::inner deep",info.size()),info) << s.transcript();
	
	// the names visible from the block, sorted; ns::inner is not among them
	std::vector<std::string> list = {
		"Variables:", "a: int: 4", "deep: int: 1", "fl: float: 1.5", "g: int: 5", "loc: int: 8",
		"s: string: \"two words\"", "v: vec3: 0 2.5 0", "run",
	};
	EXPECT_EQ(s.after("list",list.size()),list) << s.transcript();
	
	// inside the namespace the names carry its path
	std::vector<std::string> inner = {
		"Variables:", "fl: float: 1.5", "g: int: 5", "ns::hl: int: 2", "ns::inner: int: 3",
		"s: string: \"two words\"", "v: vec3: 0 2.5 0", "run",
	};
	EXPECT_EQ(s.after("list",inner.size(),1),inner) << s.transcript();
	
	EXPECT_EQ(modes(),(int)(original.c_lflag & (ICANON | ECHO))) << "the terminal is itself again";
}

TEST_F(PtyDebugger, RunWithCountPassesThatManyBreakpoints) {
	ASSERT_TRUE(load(
		"int hit = 0;\n"
		"int main() {\n"
		"	hit = 1; breakpoint; hit = 2; breakpoint; hit = 3; breakpoint;\n"
		"	hit = 4; breakpoint; hit = 5; breakpoint; hit = 6; breakpoint;\n"
		"	return hit;\n"
		"}\n"));
	Session s = run("main",{
		{ STOP, "info hit\nrun 2\n" },
		{ STOP, "info hit\nr\n" },
		{ STOP, "info hit\nr 1\n" },
	});
	ASSERT_FALSE(s.timed_out) << s.transcript();
	EXPECT_EQ(s.result,"int: 6");
	std::vector<std::string> hits;
	for(const std::string &r : s.rows) {
		if(r.compare(0,5,"hit: ") == 0) hits.push_back(r);
	}
	// "run 2" passes the stops at 2 and 3; "r" stops at the next one; "r 1" passes the last
	EXPECT_EQ(hits,std::vector<std::string>({ "hit: int: 1", "hit: int: 4", "hit: int: 5" })) << s.transcript();
	int stops = 0;
	for(const std::string &r : s.rows) stops += (r.compare(0,STOP.size(),STOP) == 0);
	EXPECT_EQ(stops,3);
	EXPECT_EQ(debugger->getSkip(),0);
}

TEST_F(PtyDebugger, CommandsAndTheirMessages) {
	ASSERT_TRUE(load(DEBUGGER_SOURCE));
	Session s = run("main",{
		{ STOP,
			"help\nh\ncalls\nstack\ndasm\ndasm 20\nfoo  bar\ninfo\ni\n\"\"\n \t \n"
			"info \"g\"\ninfo \"g\ninfo \"two words\"\ninfo v.x\ninfo v[0]\ninfo v garbage\nrun\n" },
		{ STOP, "r\n" },
	});
	ASSERT_FALSE(s.timed_out) << s.transcript();
	EXPECT_EQ(s.result,"int: 59");
	int address = stop_address(s,0);
	
	std::vector<std::string> help = {
		"run   (r) - run interpreter", "stack (s) - stack dump", "calls (c) - call stack",
		"dasm  (d) - disassmeble", "info  (i) - variable or array info", "list  (l) - available variables and arrays",
	};
	EXPECT_EQ(s.after("help",help.size()),help);
	EXPECT_EQ(s.after("h",help.size()),help);
	EXPECT_EQ(s.after("calls",2),std::vector<std::string>({ "Call stack", "stack" }));
	EXPECT_EQ(s.after("stack",3),std::vector<std::string>({ "Stack dump", "0x0000: int: 40", "dasm" }));
	
	// the instructions that start within 8 and 20 words of the breakpoint
	for(int num : { 8, 20 }) {
		std::vector<std::string> listing = render(std::regex_replace(std::string(in->disassemble(address,address + num).get()),std::regex("\n"),"\r\n"));
		if(listing.back().empty()) listing.pop_back();
		listing.insert(listing.begin(),"Disassemble:");
		EXPECT_EQ(s.after(num == 8 ? "dasm" : "dasm 20",listing.size()),listing) << s.transcript();
		EXPECT_EQ(listing[1].substr(0,17),std::string(String::format("0x%08x: break",address).get()));
		EXPECT_EQ(listing.size(),num == 8 ? 6u : 13u);
	}
	
	EXPECT_EQ(s.after("foo  bar",1),std::vector<std::string>({ "Unknown command \"foo  bar\" type \"help\" to get info" }));
	EXPECT_EQ(s.after("info",1),std::vector<std::string>({ "Usage: info name" }));
	EXPECT_EQ(s.after("i",1),std::vector<std::string>({ "Usage: i name" }));
	EXPECT_EQ(s.after("\"\"",1),std::vector<std::string>({ "Can't parse \"\"\"\"" }));
	EXPECT_EQ(s.after("\"\"",3),std::vector<std::string>({ "Can't parse \"\"\"\"", "", "info \"g\"" })) << "a line of blanks does nothing";
	EXPECT_EQ(s.after("info \"g\"",1),std::vector<std::string>({ "g: int: 5" }));
	EXPECT_EQ(s.after("info \"g",2),std::vector<std::string>({ "Unquoted arguments", "g: int: 5" }));
	EXPECT_EQ(s.after("info \"two words\"",1),std::vector<std::string>({ "Unknown name \"two words\"" }));
	EXPECT_EQ(s.after("info v.x",1),std::vector<std::string>({ "v: Is not a user class" }));
	EXPECT_EQ(s.after("info v[0]",1),std::vector<std::string>({ "v: Is not a user array" }));
	EXPECT_EQ(s.after("info v garbage",2),std::vector<std::string>({ "v: vec3: 0 2.5 0", "Unknown name \"garbage\"" }));
}

TEST_F(PtyDebugger, CompletionOffersVisibleNamesWithAndWithoutTheirPath) {
	ASSERT_TRUE(load(DEBUGGER_SOURCE));
	Session s = run("main",{
		{ STOP, "r\n" },
		{ STOP, "info ns::i\t\nrun\n" },
	});
	ASSERT_FALSE(s.timed_out) << s.transcript();
	EXPECT_EQ(s.after("info ns::inner",1),std::vector<std::string>({ "ns::inner: int: 3" })) << s.transcript();
	
	// the names of the last stop, inside ns::h
	auto complete = [&](const char *text,int length) {
		Vector<String> candidates;
		debugger->get_completion(text,length,candidates);
		std::vector<std::string> ret;
		for(int i = 0; i < candidates.size(); i++) ret.push_back(candidates[i].get());
		return ret;
	};
	EXPECT_EQ(complete("ns::",4),std::vector<std::string>({ "ns::hl", "ns::inner" }));
	EXPECT_EQ(complete("h",1),std::vector<std::string>({ "hl" }));
	EXPECT_EQ(complete("fxyz",1),std::vector<std::string>({ "fl" })) << "only the first length characters count";
	EXPECT_EQ(complete("",0),std::vector<std::string>({ "fl", "g", "hl", "inner", "ns::hl", "ns::inner", "s", "v" }));
	EXPECT_TRUE(complete("q",1).empty());
}

/* Arrays and script objects: each level of a path takes the ": " of the
 * level before it back, so that one line reads as the whole path.
 */
TEST_F(PtyDebugger, InfoWalksIntoArrayElementsAndObjectMembers) {
	ASSERT_TRUE(load(
		"int arr[10];\n"
		"int sm[];\n"
		"int im[];\n"
		"int fm[];\n"
		"class Base { int b = 3; int bs[2]; };\n"
		"class Item : Base { vec3 pos; int items[2]; Item() { pos.x = 1.0; pos.y = 2.0; items[1] = 9; } };\n"
		"Item obj;\n"
		"Item none;\n"
		"int main() {\n"
		"	for(int i = 0; i < 10; i++) arr[i] = i * i;\n"
		"	sm[\"one\"] = 1; sm[\"two\"] = 2;\n"
		"	im[7] = 70; im[3] = 30;\n"
		"	fm[0.5] = 5;\n"
		"	obj = new Item();\n"
		"	breakpoint;\n"
		"	return arr[3];\n"
		"}\n"));
	Session s = run("main",{ { STOP,
		"info arr\n"
		"info arr[3] arr[10] arr[-1] arr[3]x arr[3].y arr[2\n"
		"info sm sm[two] sm[three]\n"
		"info im[07] im im[x]\n"
		"info fm[0.50] fm[1]\n"
		"info obj.pos obj.items obj.items[1] obj.b obj.bs[1] obj.nothing obj.pos.x obj.b[0] none.pos\n"
		"list\n"
		"run\n" } });
	ASSERT_FALSE(s.timed_out) << s.transcript();
	EXPECT_EQ(s.result,"int: 9");
	
	std::vector<std::string> vector = { "arr: Vector of 10 elements" };
	for(int i = 0; i < 10; i++) vector.push_back(std::to_string(i) + ": int: " + std::to_string(i * i));
	EXPECT_EQ(s.after("info arr",vector.size()),vector) << s.transcript();
	
	struct Case { const char *command; std::vector<std::string> rows; } cases[] = {
		{ "info arr[3] arr[10] arr[-1] arr[3]x arr[3].y arr[2", {
			"arr[3]: int: 9", "arr: Bad array index \"10\"", "arr: Bad array index \"-1\"",
			"arr[3]: Extra tokens \"x\"", "arr[3]: Is not a user class", "arr[2]: int: 4" } },
		{ "info sm sm[two] sm[three]", {
			"sm: Map of 2 elements", "string: \"one\": int: 1", "string: \"two\": int: 2",
			"sm[two]: int: 2", "sm: Bad array key \"three\"" } },
		// an int key takes the text as a number: 07 is the key 7
		{ "info im[07] im im[x]", {
			"im[07]: int: 70", "im: Map of 2 elements", "int: 3: int: 30", "int: 7: int: 70", "im: Bad array key \"x\"" } },
		{ "info fm[0.50] fm[1]", { "fm[0.50]: int: 5", "fm: Bad array key \"1\"" } },
		// members of the class and of its base part; a null reference has none
		{ "info obj.pos obj.items obj.items[1] obj.b obj.bs[1] obj.nothing obj.pos.x obj.b[0] none.pos", {
			"obj.pos: vec3: 1 2 0", "obj.items: Vector of 2 elements", "0: int: 0", "1: int: 9",
			"obj.items[1]: int: 9", "obj.b: int: 3", "obj.bs[1]: int: 0",
			"obj: Unknown user class member \"nothing\"", "obj.pos: Is not a user class", "obj.b: Is not a user array",
			"none: NULL user class" } },
	};
	for(const Case &c : cases) EXPECT_EQ(s.after(c.command,c.rows.size()),c.rows) << c.command;
	
	std::vector<std::string> list = s.after("list",8);
	ASSERT_EQ(list.size(),8u) << s.transcript();
	EXPECT_EQ(list[0],"Variables:");
	EXPECT_EQ(list[1].substr(0,12),"none: Item (");
	EXPECT_EQ(list[2].substr(0,10),"obj: Item ");
	EXPECT_EQ(std::vector<std::string>(list.begin() + 3,list.end()),std::vector<std::string>({
		"Arrays:", "arr: Vector of 10 elements", "fm: Map of 1 elements", "im: Map of 2 elements", "sm: Map of 2 elements" }));
}

/******************************************************************************\
*
* Ways out
*
\******************************************************************************/

TEST_F(PtyDebugger, BreakpointsPassSilentlyWhenInputIsNoTerminal) {
	ASSERT_TRUE(load(DEBUGGER_SOURCE));
	int null_in = open("/dev/null",O_RDONLY);
	int pipe_out[2];
	ASSERT_GE(null_in,0);
	ASSERT_EQ(pipe(pipe_out),0);
	fcntl(pipe_out[0],F_SETFL,O_NONBLOCK);
	
	fflush(stdout);
	int saved_in = dup(0);
	int saved_out = dup(1);
	dup2(null_in,0);
	dup2(pipe_out[1],1);
	testing::internal::CaptureStderr();
	Variable ret = in->runFunction("main");
	std::string log = testing::internal::GetCapturedStderr();
	dup2(saved_in,0);
	dup2(saved_out,1);
	close(saved_in);
	close(saved_out);
	
	char buffer[256];
	ssize_t num = read(pipe_out[0],buffer,sizeof(buffer));
	EXPECT_LE(num,0) << "nothing was written";
	EXPECT_EQ(log,"");
	EXPECT_EQ(std::string(ret.getTypeInfo().get()),"int: 59");
	close(null_in);
	close(pipe_out[0]);
	close(pipe_out[1]);
}

TEST_F(PtyDebugger, ScriptErrorInACommandRestoresTheTerminal) {
	// a reference to a slot its class never had, as a stale saved state may hold
	in->addExternClass("Gadget",MakeExternClass<DebuggerGadget>());
	ASSERT_TRUE(load("int obj;\nint main() { breakpoint; return 1; }\nint again() { breakpoint; return 2; }\n"));
	Variable stale;
	stale.setExternClass(0,999,0);
	in->setVariable("obj",stale);
	
	Session s = run("main",{ { STOP, "info obj\n" } });
	ASSERT_FALSE(s.timed_out) << s.transcript();
	const std::string message = "log: ExternClass::get_object(): bad object 999\n";
	EXPECT_EQ(s.result.substr(0,message.size()),message);
	EXPECT_EQ(s.after("info obj",1),std::vector<std::string>({ "obj:" })) << s.transcript();
	EXPECT_EQ(modes(),(int)(original.c_lflag & (ICANON | ECHO))) << "the error left the terminal raw";
	
	// the debugger stops again at the next breakpoint
	Session next = run("again",{ { STOP, "list\nrun\n" } });
	ASSERT_FALSE(next.timed_out) << next.transcript();
	EXPECT_EQ(next.result.substr(0,message.size()),message) << "list shows obj too";
	EXPECT_EQ(modes(),(int)(original.c_lflag & (ICANON | ECHO)));
	
	in->setVariable("obj",Variable(7));
	Session last = run("again",{ { STOP, "list\nrun\n" } });
	ASSERT_FALSE(last.timed_out) << last.transcript();
	EXPECT_EQ(last.result,"int: 2");
	EXPECT_EQ(last.after("list",2),std::vector<std::string>({ "Variables:", "obj: int: 7" })) << last.transcript();
	EXPECT_EQ(modes(),(int)(original.c_lflag & (ICANON | ECHO)));
}

TEST_F(PtyDebugger, HangUpLetsTheScriptGoOn) {
	ASSERT_TRUE(load(DEBUGGER_SOURCE));
	Session s = run("main",{ { STOP, "" } },true);
	EXPECT_FALSE(s.timed_out);
	EXPECT_EQ(s.result,"int: 59") << "the stops end when the input does";
}

/******************************************************************************\
*
* Sorting
*
\******************************************************************************/

TEST(DebuggerSort, QuickSortOrdersAscending) {
	std::vector<std::vector<std::string>> cases = {
		{},
		{ "a" },
		{ "b", "a" },
		{ "a", "b", "c", "d", "e" },
		{ "e", "d", "c", "b", "a" },
		{ "m", "a", "m", "z", "a", "m", "b" },
		{ "x", "x", "x", "x" },
		{ "ab", "a", "abc", "", "b", "ba" },
	};
	// and a long one with many equal keys
	std::vector<std::string> many;
	for(int i = 0; i < 3000; i++) many.push_back(std::to_string((i * 7919) % 101));
	cases.push_back(many);
	
	for(const std::vector<std::string> &c : cases) {
		Vector<String> items;
		for(const std::string &s : c) items.append(String(s.c_str()));
		quickSort(items.begin(),items.end());
		std::vector<std::string> expected = c;
		std::sort(expected.begin(),expected.end());
		std::vector<std::string> got;
		for(int i = 0; i < items.size(); i++) got.push_back(items[i].get());
		EXPECT_EQ(got,expected);
	}
}

} // namespace
