// Virtual machine and disassembler on hand-assembled bytecode: instruction
// lengths, listings, dumps, the dispatch loop, calls, yield, wait, jumps, and
// the limits (runaway recursion, value stack, nested runs, corrupt code).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "script/bindings/ExternFunction.h"

#include "common/LogCapture.h"
#include "common/ScriptError.h"

namespace {

using test_common::raised;

template <class F> std::string virtualMachineLogged(F f) {
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

std::string virtualMachineText(const String &s) { return std::string(s.get()); }

/* A program assembled by hand: the interpreter is current for the test, the
 * global scope holds the constants, variables and functions.
 */
class Program : public ::testing::Test {
	protected:
		void SetUp() override {
			saved = Interpreter::get();
			Interpreter::set(nullptr);
			in = new Interpreter();
			in->push_state();
			global = new NameSpace(nullptr,nullptr);
		}
		void TearDown() override {
			in->pop_state();
			Interpreter::set(in);
			in->clear();
			Interpreter::set(nullptr);
			delete global;
			delete in;
			Interpreter::set(saved);
		}
		
		int constant(const Variable &v) { return global->addConstant(v); }
		int constant(int i) { return constant(Variable(i)); }
		int variable(const char *name,NameSpace *ns = nullptr) { return (ns ? ns : global)->addVariable(VARIABLE_INT,-1,name); }
		
		// a function of the global scope whose body starts at the address;
		// its arguments are int variables of its body scope
		int function(const char *name,int num_args,int address,NameSpace *ns = nullptr) {
			if(ns == nullptr) ns = global;
			int id = ns->addFunction(name,num_args);
			NameSpace *body = new NameSpace(ns,nullptr);
			body->setFunctionID(id);
			NameSpace::NSFunction &f = ns->getFunctionRecord(bytecodeIndex(id));
			f.address = address;
			f.entry_address = address;
			f.body = body;
			for(int i = 0; i < num_args; i++) {
				NameSpace::NSArgument a;
				a.name = String::format("a%d",i);
				a.type = "int";
				a.slot = body->addVariable(VARIABLE_INT,-1,a.name.get());
				ns->getFunctionRecord(bytecodeIndex(id)).arguments.append(a);
			}
			return id;
		}
		NameSpace::NSFunction &record(int id) {
			return in->getNameSpace(bytecodeNameSpace(id))->getFunctionRecord(bytecodeIndex(id));
		}
		int slot(int function_id,int arg) { return record(function_id).arguments[arg].slot; }
		
		int here() const { return in->get_code_size(); }
		// sets a variable by running a two-instruction program after the code
		void set(int v,int value) {
			int at = here();
			in->emit(OP_PUSHC,constant(value),OP_POPV,v);
			in->emit(OP_PUSHC,constant(0),OP_RET);
			in->run(at);
			in->popStack();
		}
		Variable &top() { return *in->topStack(); }
		int pop_int() { return in->popStack()->getInt(); }
		
		Interpreter *in = nullptr;
		NameSpace *global = nullptr;
		Interpreter *saved = nullptr;
};

typedef Program Disassembler;
typedef Program VirtualMachine;

/* A native function that runs code of the current interpreter again. */
int reentry_address = 0;
class Reenter : public ExternFunctionBase {
	public:
		ExternFunctionBase *clone() const override { return new Reenter(); }
		int get_num_args() const override { return 0; }
		const String &get_args() const override { return args; }
		String get_info(const char *name) const override { return String(name); }
		void run(Interpreter *interpreter) const override {
			interpreter->run(reentry_address);
		}
		String args;
};

} // namespace

/******************************************************************************\
*
* Instruction lengths and the opcode table
*
\******************************************************************************/

TEST_F(Disassembler, LengthsFollowTheOperandListsAndBadOpcodesRaise) {
	struct { int op; int size; } table[] = {
		{ OP_NOP, 0 }, { OP_PUSHC, 1 }, { OP_PUSHVS, 2 }, { OP_PUSHUCVS, 3 }, { OP_POPUC, 1 },
		{ OP_CALLFD, 2 }, { OP_CALLUCF, 3 }, { OP_CALLCFD, 1 }, { OP_CALLCD, 0 }, { OP_YIELD, 1 },
		{ OP_WAIT, 0 }, { OP_RET, 0 }, { OP_SWITCH, 3 }, { OP_FOREKS, 3 }, { OP_BREAK, 1 },
	};
	for(auto &row : table) EXPECT_EQ(in->get_size(row.op),row.size) << row.op;
	EXPECT_EQ(raised([&] { in->get_size(93); }),"Interpreter::get_size(): unknown opcode 0x0000005d\n");
	EXPECT_EQ(raised([&] { in->get_size(-1); }),"Interpreter::get_size(): unknown opcode 0xffffffff\n");
	EXPECT_STREQ(Interpreter::get_opcode_name(OP_PUSHUCAV),"pushucav");
	EXPECT_STREQ(Interpreter::get_opcode_name(OP_BREAK),"break");
	EXPECT_EQ(Interpreter::get_opcode_name(NUM_OPCODES),nullptr);
}

/******************************************************************************\
*
* Listings
*
\******************************************************************************/

TEST_F(Disassembler, EmptyProgramIsLoggedAndGivesNoText) {
	std::string listing;
	std::string log = virtualMachineLogged([&] { listing = virtualMachineText(in->disassemble()); });
	EXPECT_EQ(listing,"");
	EXPECT_NE(log.find("Interpreter::disassemble(): empty program\n"),std::string::npos);
}

TEST_F(Disassembler, ConstantAndReturnListInTheFixedColumns) {
	in->emit(OP_PUSHC,constant(5));
	in->emit(OP_RET);
	EXPECT_EQ(virtualMachineText(in->disassemble()),"0x00000000: pushc    int: 5\n0x00000002: ret\n");
}

TEST_F(Disassembler, EveryOperandKindHasItsField) {
	int x = variable("x");
	int y = variable("y");
	int f = function("f",1,100);
	NameSpace *cases = new NameSpace(global,nullptr);
	cases->getCases().append(1,10);
	cases->getCases().append(2,20);
	struct { std::vector<int> words; const char *line; } table[] = {
		{ { OP_PUSHV, x }, "pushv    x\n" },
		{ { OP_PUSHVE, y }, "pushve   y[]\n" },
		{ { OP_PUSHVS, x, 0x1c3 }, "pushvs   x.451\n" },
		{ { OP_POPVS, y, 65 }, "popvs    y.65\n" },
		{ { OP_INCV, x }, "incv     x\n" },
		{ { OP_CALLF, f }, "callf    f 0x00000064\n" },
		{ { OP_CALLFD, 0, 3 }, "callfd   3\n" },
		{ { OP_CALLCCD, 0, -1 }, "callccd  -1\n" },
		{ { OP_CALLCFD, 2 }, "callcfd  2\n" },
		{ { OP_JZ, 0x1234 }, "jz       0x00001234\n" },
		{ { OP_GOTO, 7 }, "goto     0x00000007\n" },
		{ { OP_SWITCH, cases->getID(), x, 0x30 }, "switch   2 0x00000030\n" },
		{ { OP_FORLC, x, y, 0x40 }, "forlc    x < y 0x00000040\n" },
		{ { OP_FORLS, x, y, 0x10 }, "forls    x += y 0x00000010\n" },
		{ { OP_BREAK, 4 }, "break    4\n" },
		{ { OP_CALLCD }, "callcd\n" },
		{ { OP_GOTOD }, "gotod\n" },
	};
	for(auto &row : table) {
		int at = here();
		for(size_t i = 0; i < row.words.size(); i++) in->emit(row.words[i]);
		EXPECT_EQ(virtualMachineText(in->disassemble(at,at + 1)),String::format("0x%08x: %s",at,row.line).get());
	}
}

TEST_F(Disassembler, FunctionStartsAndEndsAreMarked) {
	NameSpace *a = new NameSpace(global,"a");
	int f = function("f",0,40,a);
	record(f).end_address = 42;
	for(int i = 0; i < 40; i++) in->emit(OP_NOP);
	in->emit(OP_PUSHC,constant(1));
	in->emit(OP_RET);
	std::string listing = virtualMachineText(in->disassemble(39,here()));
	EXPECT_EQ(listing,"0x00000027: nop\n\na::f()\n0x00000028: pushc    int: 1\n\n0x0000002a: ret\n");
}

TEST_F(Disassembler, OneInstructionWhateverItsLengthAndYieldTakesTwoWords) {
	int x = variable("x");
	int f = function("g",0,100);
	in->emit(OP_FORLS,x,x,0);
	in->emit(OP_YIELD,f);
	in->emit(OP_POP);
	EXPECT_EQ(virtualMachineText(in->disassemble(0,1)),"0x00000000: forls    x += x 0x00000000\n");
	EXPECT_EQ(virtualMachineText(in->disassemble(4,here())),"0x00000004: yield\n0x00000006: pop\n");
}

TEST_F(Disassembler, CorruptWordEndsTheListingWithWhatCameBefore) {
	in->emit(OP_PUSHC,constant(2));
	in->emit(0x77);
	in->emit(OP_RET);
	std::string listing;
	std::string log = virtualMachineLogged([&] { listing = virtualMachineText(in->disassemble()); });
	EXPECT_EQ(listing,"0x00000000: pushc    int: 2\n");
	EXPECT_NE(log.find("Interpreter::disassemble(): unknown opcode 0x77 at 0x00000002 address\n"),std::string::npos);
	// an instruction cut short by the end of the code is no better
	Program::TearDown();
	Program::SetUp();
	in->emit(OP_PUSHC);
	log = virtualMachineLogged([&] { listing = virtualMachineText(in->disassemble()); });
	EXPECT_EQ(listing,"");
	EXPECT_NE(log.find("at 0x00000000 address"),std::string::npos);
}

TEST_F(Disassembler, StackDumpListsTheTopFirst) {
	in->pushStack()->setInt(1);
	in->pushStack()->setString("two");
	EXPECT_EQ(virtualMachineText(in->stackDump()),"0x0000: string: \"two\"\n0x0001: int: 1\n");
	in->popStack();
	in->popStack();
	EXPECT_EQ(virtualMachineText(in->stackDump()),"");
}

/******************************************************************************\
*
* Dispatch loop
*
\******************************************************************************/

TEST_F(VirtualMachine, ConstantThenReturnLeavesTheValue) {
	in->emit(OP_PUSHC,constant(7));
	in->emit(OP_RET);
	in->run(0);
	ASSERT_EQ(in->getStack(),1);
	EXPECT_EQ(top().getType(),VARIABLE_INT);
	EXPECT_EQ(pop_int(),7);
}

TEST_F(VirtualMachine, OperatorsFollowTheValueRules) {
	struct { Variable a; Variable b; int op; const char *result; } table[] = {
		{ Variable(7), Variable(2), OP_SUB, "int: 5" },
		{ Variable(7), Variable(2), OP_DIV, "int: 3" },
		{ Variable(-7), Variable(2), OP_MOD, "int: -1" },
		{ Variable(0x7fffffff), Variable(1), OP_ADD, "int: -2147483648" },
		{ Variable(3), Variable(4), OP_MUL, "int: 12" },
		{ Variable(1), Variable(4), OP_SHL, "int: 16" },
		{ Variable(6), Variable(3), OP_BAND, "int: 2" },
		{ Variable(6), Variable(3), OP_BXOR, "int: 5" },
		{ Variable(6), Variable(3), OP_BOR, "int: 7" },
		{ Variable(2), Variable(3), OP_LT, "int: 1" },
		{ Variable(2), Variable(3), OP_GE, "int: 0" },
		{ Variable(3), Variable(3), OP_EQ, "int: 1" },
	};
	for(auto &row : table) {
		int at = here();
		in->emit(OP_PUSHC,constant(row.a));
		in->emit(OP_PUSHC,constant(row.b));
		in->emit(row.op,OP_RET);
		in->run(at);
		EXPECT_EQ(std::string(in->popStack()->getTypeInfo().get()),row.result) << Interpreter::get_opcode_name(row.op);
		EXPECT_EQ(in->getStack(),0);
	}
	// floats and mixed operands take the general path with the same results
	Variable half;
	half.setFloat(0.5f);
	Variable three;
	three.setFloat(3.0f);
	int at = here();
	in->emit(OP_PUSHC,constant(half),OP_PUSHC,constant(three));
	in->emit(OP_MUL,OP_PUSHC,constant(2),OP_ADD);
	in->emit(OP_NEG,OP_RET);
	in->run(at);
	EXPECT_EQ(std::string(in->popStack()->getTypeInfo().get()),"float: -3.5");
	// a bad operand is the operator's own error
	at = here();
	Variable s;
	s.setString("s");
	in->emit(OP_PUSHC,constant(s),OP_PUSHC,constant(1));
	in->emit(OP_SUB,OP_RET);
	EXPECT_EQ(raised([&] { in->run(at); }),"Variable::sub(): bad operands string and int\n");
}

TEST_F(VirtualMachine, RegistersVariablesElementsAndSwizzles) {
	int v = variable("v");
	vec3 value(1.0f,2.0f,3.0f);
	Variable vv;
	vv.setVec3(value);
	in->emit(OP_PUSHC,constant(vv),OP_POPV,v);
	// x = 2; push v[x] (element 2), then v.zy
	in->emit(OP_PUSHC,constant(2),OP_POPX);
	in->emit(OP_PUSHX,OP_PUSHVE,v);
	in->emit(OP_PUSHVS,v,3 | (2 << 6) | (1 << 12) | (0 << 18));
	in->emit(OP_POPY,OP_POPX,OP_PUSHY,OP_PUSHX,OP_RET);
	in->run(0);
	EXPECT_EQ(std::string(in->popStack()->getTypeInfo().get()),"float: 3");
	EXPECT_EQ(std::string(in->popStack()->getTypeInfo().get()),"vec3: 3 2 1");
	EXPECT_EQ(in->getStack(),0);
}

TEST_F(VirtualMachine, JumpsTestTheIntegerValue) {
	Variable half;
	half.setFloat(0.5f);
	int h = constant(half);
	int one = constant(1);
	int two = constant(2);
	// jz on 0.5 jumps: its integer value is 0
	in->emit(OP_PUSHC,h,OP_JZ,7);
	in->emit(OP_PUSHC,one,OP_RET);
	in->emit(OP_PUSHC,two,OP_RET);
	in->run(0);
	EXPECT_EQ(pop_int(),2);
	int at = here();
	in->emit(OP_PUSHC,h,OP_JNZ,at + 7);
	in->emit(OP_PUSHC,one,OP_RET);
	in->emit(OP_PUSHC,two,OP_RET);
	in->run(at);
	EXPECT_EQ(pop_int(),1);
	// fused comparisons pop both operands
	at = here();
	in->emit(OP_PUSHC,one,OP_PUSHC,two);
	in->emit(OP_JLT,at + 9);
	in->emit(OP_PUSHC,one,OP_RET);
	in->emit(OP_PUSHC,two,OP_RET);
	in->run(at);
	EXPECT_EQ(pop_int(),2);
	EXPECT_EQ(in->getStack(),0);
}

TEST_F(VirtualMachine, SwitchWithoutTheCaseTakesTheDefault) {
	int v = variable("v");
	NameSpace *cases = new NameSpace(global,nullptr);
	// 0: switch; 4: case 1; 7: case 2; 10: default
	cases->getCases().append(1,4);
	cases->getCases().append(2,7);
	in->emit(OP_SWITCH,cases->getID(),v,10);
	in->emit(OP_PUSHC,constant(10),OP_RET);
	in->emit(OP_PUSHC,constant(20),OP_RET);
	in->emit(OP_PUSHC,constant(99),OP_RET);
	set(v,2);
	in->run(0);
	EXPECT_EQ(pop_int(),20);
	set(v,5);
	in->run(0);
	EXPECT_EQ(pop_int(),99);
}

TEST_F(VirtualMachine, ForLoopCountsAndStopsBeforeTheFirstStepAtTheLimit) {
	int i = variable("i");
	int n = variable("n");
	int step = variable("step");
	int sum = variable("sum");
	// 0: forlc i n 15; sum += i; forls i step 0; 15: push sum
	in->emit(OP_FORLC,i,n,15);
	in->emit(OP_PUSHV,sum,OP_PUSHV,i);
	in->emit(OP_ADD,OP_POPV,sum);
	in->emit(OP_FORLS,i,step,0);
	in->emit(OP_PUSHV,sum,OP_RET);
	ASSERT_EQ(here(),18);
	set(i,0);
	set(n,5);
	set(step,1);
	in->run(0);
	EXPECT_EQ(pop_int(),10);
	set(i,5);
	set(sum,-1);
	in->run(0);
	EXPECT_EQ(pop_int(),-1);
}

TEST_F(VirtualMachine, GotoByNameNeedsALabel) {
	Variable name;
	name.setString("nowhere");
	in->emit(OP_PUSHC,constant(name),OP_GOTOD);
	EXPECT_EQ(raised([&] { in->run(0); }),"Interpreter::run(): can't find \"nowhere\" label\n");
}

TEST_F(VirtualMachine, UnknownOpcodeRaises) {
	in->emit(OP_NOP,0x5d,OP_RET);
	EXPECT_EQ(raised([&] { in->run(0); }),"Interpreter::run(): unknown opcode 0x5d\n");
}

/******************************************************************************\
*
* Calls, yield and wait
*
\******************************************************************************/

TEST_F(VirtualMachine, RecursionKeepsEachCallersLocals) {
	// sum(n): n <= 0 ? 0 : sum(n - 1) + n, with n read after the inner call
	int f = function("sum",1,2);
	int n = slot(f,0);
	in->emit(OP_JMP,27);
	int body = here();
	ASSERT_EQ(body,2);
	in->emit(OP_POPV,n);
	in->emit(OP_PUSHV,n,OP_PUSHC,constant(0));
	in->emit(OP_JGT,13);
	in->emit(OP_PUSHC,constant(0),OP_RET);
	ASSERT_EQ(here(),13);
	in->emit(OP_PUSHV,n,OP_PUSHC,constant(1));
	in->emit(OP_SUB,OP_CALLF,f);
	in->emit(OP_PUSHV,n,OP_ADD,OP_RET);
	in->emit(OP_PUSHC,constant(0),OP_RET);
	ASSERT_EQ(here(),27);
	// top level: push 10, call, return the result
	in->emit(OP_PUSHC,constant(10),OP_CALLF,f,OP_RET);
	in->run(27);
	EXPECT_EQ(pop_int(),55);
	EXPECT_EQ(in->getStack(),0);
	EXPECT_EQ(record(f).depth,0);
}

TEST_F(VirtualMachine, YieldMakesTheNextCallResumeAfterIt) {
	// counter(a): yields 1, then 2, then returns 3 on every later call
	int f = function("counter",1,0);
	int a = slot(f,0);
	int one = constant(1);
	in->emit(OP_POPV,a);
	in->emit(OP_PUSHC,one,OP_YIELD,f,OP_POP);
	in->emit(OP_PUSHC,constant(2),OP_YIELD,f,OP_POP);
	in->emit(OP_PUSHC,constant(3),OP_RET);
	int caller = here();
	in->emit(OP_PUSHC,constant(100),OP_CALLF,f,OP_RET);
	std::vector<int> results;
	for(int i = 0; i < 4; i++) {
		in->run(caller);
		results.push_back(pop_int());
		EXPECT_EQ(in->getStack(),0);
	}
	EXPECT_EQ(results,(std::vector<int>{ 1, 2, 3, 3 }));
	EXPECT_EQ(record(f).entry_address,11);
}

TEST_F(VirtualMachine, WaitSuspendsEveryFrameInnermostFirst) {
	int f = function("inner",0,0);
	in->emit(OP_PUSHC,constant(42),OP_WAIT);
	in->emit(OP_PUSHC,constant(1),OP_RET);
	int caller = here();
	in->emit(OP_CALLF,f,OP_RET);
	in->getState().thread = 3;
	in->getState().wait = 0;
	in->run(caller);
	EXPECT_EQ(in->getState().wait,1);
	EXPECT_EQ(pop_int(),42);
	const Vector<int> &waits = in->get_waits();
	ASSERT_EQ(waits.size(),4);
	EXPECT_EQ(waits[0],3);
	EXPECT_EQ(waits[1],3);
	EXPECT_EQ(waits[2],caller + 2);
	EXPECT_EQ(waits[3],3);
	EXPECT_EQ(in->getStack(),0);
	EXPECT_EQ(record(f).depth,0);
	// resuming the frames in order finishes the call: inner returns 1 to
	// the caller's return
	in->getState().wait = 0;
	in->run(3);
	in->run(caller + 2);
	EXPECT_EQ(pop_int(),1);
	in->getState().thread = -1;
}

TEST_F(VirtualMachine, CallByAddressHasNoFunction) {
	in->emit(OP_CALL,5,OP_RET,OP_NOP,OP_NOP);
	in->emit(OP_PUSHC,constant(9),OP_RET);
	in->run(0);
	EXPECT_EQ(pop_int(),9);
}

TEST_F(VirtualMachine, NativeFunctionsPopTheirArgumentsAndPushTheResult) {
	// the built-in library's functions come first
	int twice = in->getNumExternFunctions();
	in->addExternFunction("twice",MakeExternFunction(+[](int a) { return a * 2; }));
	in->emit(OP_PUSHC,constant(21),OP_CALLEF,twice,OP_RET);
	in->run(0);
	EXPECT_EQ(pop_int(),42);
	EXPECT_EQ(virtualMachineText(in->disassemble(2,3)),"0x00000002: callef   twice\n");
}

/******************************************************************************\
*
* Limits and corrupt code
*
\******************************************************************************/

TEST_F(VirtualMachine, RunawayRecursionIsAnErrorAndTheDepthsUnwind) {
	int f = function("forever",0,0);
	in->emit(OP_CALLF,f,OP_RET);
	in->emit(OP_CALLF,f,OP_RET);
	EXPECT_EQ(raised([&] { in->run(3); }),"Interpreter::run(): too many nested calls\n");
	EXPECT_EQ(record(f).depth,0);
	// the error left a call stack naming the function, innermost first
	std::string calls = virtualMachineText(in->callStack());
	EXPECT_EQ(calls.substr(0,24),"00: 0x00000000 forever()");
	// the report names it too and clears it; the interpreter still runs
	std::string report = test_common::logOf([&] { in->get_error("report\n"); });
	EXPECT_EQ(report.substr(0,7),"report\n");
	EXPECT_NE(report.find("Call stack:\n00: 0x00000000 forever()"),std::string::npos) << report.substr(0,200);
	EXPECT_EQ(in->callStack().size(),0);
	int at = here();
	in->emit(OP_PUSHC,constant(5),OP_RET);
	in->run(at);
	EXPECT_EQ(pop_int(),5);
}

TEST_F(VirtualMachine, RecursionWhoseLocalsDoNotFitIsAnError) {
	// each call saves 400 locals before recursing
	int f = function("wide",0,0);
	NameSpace *body = record(f).body;
	for(int i = 0; i < 400; i++) variable(String::format("v%d",i).get(),body);
	in->emit(OP_CALLF,f,OP_RET);
	in->emit(OP_CALLF,f,OP_RET);
	EXPECT_EQ(raised([&] { in->run(3); }),"Interpreter::run(): stack overflow\n");
	EXPECT_EQ(record(f).depth,0);
}

TEST_F(VirtualMachine, ValueStackOverflowIsAnError) {
	in->emit(OP_PUSHC,constant(1),OP_JMP,0);
	EXPECT_EQ(raised([&] { in->run(0); }),"Interpreter::run(): stack overflow\n");
	EXPECT_EQ(in->getStack(),Interpreter::STACK_SIZE);
	std::string report = test_common::logOf([&] { in->get_error("report\n"); });
	EXPECT_EQ(report.substr(0,19),"report\nStack dump:\n") << report.substr(0,200);
	// and popping past the bottom
	int at = here();
	in->emit(OP_POP,OP_RET);
	EXPECT_EQ(raised([&] { in->run(at); }),"Interpreter::run(): stack underflow\n");
}

TEST_F(VirtualMachine, TooManyNestedRunsIsAnError) {
	int reenter = in->getNumExternFunctions();
	in->addExternFunction("reenter",new Reenter());
	reentry_address = 0;
	in->emit(OP_CALLEF,reenter,OP_RET);
	EXPECT_EQ(raised([&] { in->run(0); }),"Interpreter::run(): too many nested runs\n");
	// the count unwound: a plain run works again
	int at = here();
	in->emit(OP_PUSHC,constant(3),OP_RET);
	in->run(at);
	EXPECT_EQ(pop_int(),3);
}

TEST_F(VirtualMachine, CorruptCodeIsAnErrorNeverAStrayRead) {
	struct { std::vector<int> words; const char *message; } table[] = {
		{ { OP_JMP, 1000 }, "Interpreter::run(): bad address 0x000003e8\n" },
		{ { OP_JMP, -5 }, "Interpreter::run(): bad address 0xfffffffb\n" },
		{ { OP_NOP }, "Interpreter::run(): bad address 0x00000001\n" },
		{ { OP_PUSHC, 500, OP_RET }, "Interpreter::run(): bad constant 500\n" },
		{ { OP_PUSHV, -1, OP_RET }, "Interpreter::run(): bad variable -1\n" },
		{ { OP_CALLF, 0x7fff0000 }, "Interpreter::run(): bad namespace 32767\n" },
		{ { OP_CALLF, 0x00000009 }, "Interpreter::run(): bad function id 0x00000009\n" },
		// the first id past the built-in library's functions (filled in below)
		{ { OP_CALLEF, -1, OP_RET }, "" },
		{ { OP_CALLEF, -1, OP_RET }, "Interpreter::run(): bad extern function -1\n" },
		{ { OP_PUSHVS }, "Interpreter::run(): bad address 0x00000000\n" },
	};
	for(auto &row : table) {
		Program::TearDown();
		Program::SetUp();
		std::string message = row.message;
		if(message.empty()) {
			int past = in->getNumExternFunctions();
			row.words[1] = past;
			message = "Interpreter::run(): bad extern function " + std::to_string(past) + "\n";
		}
		for(int w : row.words) in->emit(w);
		EXPECT_EQ(raised([&] { in->run(0); }),message);
	}
}

/******************************************************************************\
*
* Compiled programs: golden listings
*
\******************************************************************************/

/* Small programs through the whole road: preprocessing, compiling, the
 * listing of the code and a call by name. A change of the code that the
 * compiler emits shows up here first.
 */
TEST(CompiledProgram, ListingsAndResultsMatchTheGoldenOnes) {
	struct { const char *name; const char *source; const char *argument; const char *result; const char *listing; } table[] = {
		{ "precedence",
			"int f() { return 1 + 2 * 3 - 8 / 4 % 3 << 1; }\n",
			"",
			"int: 10",
			"0x00000000: jmp      0x0000001a\n"
			"\n"
			"f()\n"
			"0x00000002: pushc    int: 1\n"
			"0x00000004: pushc    int: 2\n"
			"0x00000006: pushc    int: 3\n"
			"0x00000008: mul\n"
			"0x00000009: add\n"
			"0x0000000a: pushc    int: 8\n"
			"0x0000000c: pushc    int: 4\n"
			"0x0000000e: div\n"
			"0x0000000f: pushc    int: 3\n"
			"0x00000011: mod\n"
			"0x00000012: sub\n"
			"0x00000013: pushc    int: 1\n"
			"0x00000015: shl\n"
			"0x00000016: ret\n"
			"0x00000017: pushc    int: 0\n"
			"0x00000019: ret\n"
			"\n"
			"0x0000001a: pushc    int: 0\n"
			"0x0000001c: ret\n" },
		{ "increments",
			"int f() { int i = 1; return ++i + i++; }\n",
			"",
			"int: 4",
			"0x00000000: jmp      0x00000013\n"
			"\n"
			"f()\n"
			"0x00000002: pushc    int: 1\n"
			"0x00000004: popv     i\n"
			"0x00000006: incv     i\n"
			"0x00000008: pushv    i\n"
			"0x0000000a: pushv    i\n"
			"0x0000000c: add\n"
			"0x0000000d: incv     i\n"
			"0x0000000f: ret\n"
			"0x00000010: pushc    int: 0\n"
			"0x00000012: ret\n"
			"\n"
			"0x00000013: pushc    int: 0\n"
			"0x00000015: ret\n" },
		{ "calls",
			"int g(int a, int b) { return a - b; }\n"
			"int f() { return g(5, g(3, 1)); }\n",
			"",
			"int: 3",
			"0x00000000: jmp      0x0000000f\n"
			"\n"
			"g()\n"
			"0x00000002: popv     a\n"
			"0x00000004: popv     b\n"
			"0x00000006: pushv    a\n"
			"0x00000008: pushv    b\n"
			"0x0000000a: sub\n"
			"0x0000000b: ret\n"
			"0x0000000c: pushc    int: 0\n"
			"0x0000000e: ret\n"
			"\n"
			"0x0000000f: jmp      0x0000001f\n"
			"\n"
			"f()\n"
			"0x00000011: pushc    int: 1\n"
			"0x00000013: pushc    int: 3\n"
			"0x00000015: callf    g 0x00000002\n"
			"0x00000017: pushc    int: 5\n"
			"0x00000019: callf    g 0x00000002\n"
			"0x0000001b: ret\n"
			"0x0000001c: pushc    int: 0\n"
			"0x0000001e: ret\n"
			"\n"
			"0x0000001f: pushc    int: 0\n"
			"0x00000021: ret\n" },
		{ "loops",
			"int f() { int s = 0; for(int i = 0; i < 4; i++) { if(i == 2) continue; s += i; } while(s > 10) s--; return s; }\n",
			"",
			"int: 4",
			"0x00000000: jmp      0x00000036\n"
			"\n"
			"f()\n"
			"0x00000002: pushc    int: 0\n"
			"0x00000004: popv     s\n"
			"0x00000006: pushc    int: 0\n"
			"0x00000008: popv     i\n"
			"0x0000000a: pushv    i\n"
			"0x0000000c: pushc    int: 4\n"
			"0x0000000e: lt\n"
			"0x0000000f: jz       0x00000025\n"
			"0x00000011: pushv    i\n"
			"0x00000013: pushc    int: 2\n"
			"0x00000015: eq\n"
			"0x00000016: jz       0x0000001a\n"
			"0x00000018: jmp      0x00000021\n"
			"0x0000001a: pushv    s\n"
			"0x0000001c: pushv    i\n"
			"0x0000001e: add\n"
			"0x0000001f: popv     s\n"
			"0x00000021: incv     i\n"
			"0x00000023: jmp      0x0000000a\n"
			"0x00000025: pushv    s\n"
			"0x00000027: pushc    int: 10\n"
			"0x00000029: gt\n"
			"0x0000002a: jz       0x00000030\n"
			"0x0000002c: decv     s\n"
			"0x0000002e: jmp      0x00000025\n"
			"0x00000030: pushv    s\n"
			"0x00000032: ret\n"
			"0x00000033: pushc    int: 0\n"
			"0x00000035: ret\n"
			"\n"
			"0x00000036: pushc    int: 0\n"
			"0x00000038: ret\n" },
		{ "switch",
			"int f(int v) { int r = 0; switch(v) { case 1: r = 10; break; case 3: r = 30; break; default: r = -1; } return r; }\n",
			"int:3",
			"int: 30",
			"0x00000000: jmp      0x00000027\n"
			"\n"
			"f()\n"
			"0x00000002: popv     v\n"
			"0x00000004: pushc    int: 0\n"
			"0x00000006: popv     r\n"
			"0x00000008: pushv    v\n"
			"0x0000000a: popv     \n"
			"0x0000000c: switch   2 0x0000001c\n"
			"0x00000010: pushc    int: 10\n"
			"0x00000012: popv     r\n"
			"0x00000014: jmp      0x00000021\n"
			"0x00000016: pushc    int: 30\n"
			"0x00000018: popv     r\n"
			"0x0000001a: jmp      0x00000021\n"
			"0x0000001c: pushc    int: 1\n"
			"0x0000001e: neg\n"
			"0x0000001f: popv     r\n"
			"0x00000021: pushv    r\n"
			"0x00000023: ret\n"
			"0x00000024: pushc    int: 0\n"
			"0x00000026: ret\n"
			"\n"
			"0x00000027: pushc    int: 0\n"
			"0x00000029: ret\n" },
	};
	Interpreter *saved = Interpreter::get();
	for(auto &row : table) {
		std::string path = std::string(VELMORA_TEST_BINARY_DIR) + "/golden_" + row.name + ".c";
		FILE *file = fopen(path.c_str(),"wb");
		ASSERT_NE(file,nullptr);
		fputs(row.source,file);
		fclose(file);
		Interpreter in;
		in.setOptimize(0);	// the code as the compiler emits it
		ASSERT_TRUE(in.load(path.c_str(),nullptr)) << row.name;
		EXPECT_EQ(virtualMachineText(in.disassemble()),row.listing) << row.name;
		Variable ret;
		if(row.argument[0]) {
			int value = atoi(row.argument + 4);
			ret = in.runFunction("f",1,"int",&value);
		} else {
			ret = in.runFunction("f");
		}
		EXPECT_EQ(std::string(ret.getTypeInfo().get()),row.result) << row.name;
		remove(path.c_str());
	}
	EXPECT_EQ(Interpreter::get(),saved);
}
