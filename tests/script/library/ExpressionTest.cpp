// Run-time expressions and the script class "Expression": texts compiled
// into a running interpreter, block variables set and read by name, the
// failure messages, and the class's argument names.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/library/LibraryExpression.h"

namespace {

template <class F> std::string expressionLogged(F f) {
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

std::string expressionInfo(const Variable &v) { return v.getTypeInfo().get(); }

int expressionLoad(Interpreter &interpreter,const std::string &source,std::string *log = nullptr) {
	std::string path = testing::TempDir() + "velmora_expression_" + std::to_string(getpid()) + ".cpp";
	{
		std::ofstream file(path,std::ios::binary);
		file << source;
	}
	testing::internal::CaptureStderr();
	int ok = interpreter.load(path.c_str(),nullptr);
	std::string text = testing::internal::GetCapturedStderr();
	if(log) *log = text;
	std::remove(path.c_str());
	return ok;
}

class ExpressionTest : public ::testing::Test {
	protected:
		void SetUp() override { saved = Interpreter::get(); }
		void TearDown() override { Interpreter::set(saved); }
		Interpreter *saved;
};

} // namespace

/* Plain expressions and blocks, with and without a loaded script.
 */
TEST_F(ExpressionTest, ValuesOfExpressionsAndBlocks) {
	struct Case { const char *name; const char *text; const char *result; } cases[] = {
		{ "sum", "1 + 2", "int: 3" },
		{ "precedence", "2 + 3 * 4", "int: 14" },
		{ "block return", "{ return 5; }", "int: 5" },
		{ "empty block", "{ }", "int: 0" },
		{ "leading blanks before the brace", " \n\t{ int k = 3; return k * k; }", "int: 9" },
		{ "float", "1.5 * 2.0", "float: 3" },
	};
	// a fresh interpreter, a loaded one, and one with the optimiser off
	for(int variant = 0; variant < 3; variant++) {
		Interpreter interpreter;
		if(variant > 0) {
			ASSERT_EQ(expressionLoad(interpreter,"int main() { return 0; }\n"),1);
		}
		if(variant == 2) interpreter.setOptimize(0);
		for(const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + " variant " + std::to_string(variant));
			int index = interpreter.addExpression(c.text);
			ASSERT_GE(index,0);
			EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),c.result);
			EXPECT_EQ(interpreter.getStack(),0);
		}
	}
}

/* A declaration without initialiser keeps the value set from outside; one
 * with an initialiser resets it on every run.
 */
TEST_F(ExpressionTest, BlockVariablesByName) {
	Interpreter interpreter;
	int index = interpreter.addExpression("{ int a; return a * 2; }");
	ASSERT_GE(index,0);
	interpreter.setExpressionVariable(index,"a",Variable(21));
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 42");
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 42");
	EXPECT_EQ(expressionInfo(interpreter.getExpressionVariable(index,"a")),"int: 21");
	
	int reset = interpreter.addExpression("{ int a = 1; a++; return a; }");
	interpreter.setExpressionVariable(reset,"a",Variable(40));
	EXPECT_EQ(expressionInfo(interpreter.runExpression(reset)),"int: 2");
	EXPECT_EQ(expressionInfo(interpreter.runExpression(reset)),"int: 2");
	EXPECT_EQ(expressionInfo(interpreter.getExpressionVariable(reset,"a")),"int: 2");
	
	// the first block keeps its own a
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 42");
	
	std::string log = expressionLogged([&] { EXPECT_EQ(expressionInfo(interpreter.getExpressionVariable(index,"b")),"int: 0"); });
	EXPECT_EQ(log,"Interpreter::getExpressionVariable(): unknown variable \"b\"\n");
	log = expressionLogged([&] { interpreter.setExpressionVariable(index,"b",Variable(1)); });
	EXPECT_EQ(log,"Interpreter::setExpressionVariable(): unknown variable \"b\"\n");
	
	// a plain expression has no scope to ask
	int plain = interpreter.addExpression("1 + 2");
	log = expressionLogged([&] { interpreter.setExpressionVariable(plain,"a",Variable(1)); });
	EXPECT_EQ(log,"Interpreter::setExpressionVariable(): unknown variable \"a\"\n");
	log = expressionLogged([&] { EXPECT_EQ(expressionInfo(interpreter.getExpressionVariable(plain,"a")),"int: 0"); });
	EXPECT_EQ(log,"Interpreter::getExpressionVariable(): unknown variable \"a\"\n");
}

/* Script globals and functions are visible, with their values at each run.
 */
TEST_F(ExpressionTest, SeesTheRunningScript) {
	Interpreter interpreter;
	ASSERT_EQ(expressionLoad(interpreter,"int g = 2;\nint twice(int v) { return v * 2; }\nint bump() { g++; return g; }\n"),1);
	int index = interpreter.addExpression("twice(g) + 1");
	ASSERT_GE(index,0);
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 5");
	interpreter.runFunction("bump");
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 7");
	int block = interpreter.addExpression("{ int k; return g * 10 + k; }");
	interpreter.setExpressionVariable(block,"k",Variable(4));
	EXPECT_EQ(expressionInfo(interpreter.runExpression(block)),"int: 34");
}

/* A compile error logs the text and the message on two lines, adds nothing,
 * leaves no code behind and keeps the script's suspended waits.
 */
TEST_F(ExpressionTest, CompileErrorsKeepTheWaits) {
	Interpreter interpreter;
	ASSERT_EQ(expressionLoad(interpreter,"int n = 0;\nint update() { wait 1; n = 9; return 0; }\n"),1);
	interpreter.runFunction("update");
	int waits = interpreter.get_waits().size();
	ASSERT_GT(waits,0);
	int code = interpreter.get_code_size();
	int count = interpreter.getNumExpressions();
	
	const char *bad[] = { "1 +", "{ int a; return a * ; }", "{ return 1; ", "nosuchname + 1" };
	for(const char *text : bad) {
		SCOPED_TRACE(text);
		std::string log = expressionLogged([&] { EXPECT_EQ(interpreter.addExpression(text),-1); });
		ASSERT_EQ(log.compare(0,strlen(text) + 1,std::string(text) + "\n"),0) << log;
		EXPECT_GT(log.size(),strlen(text) + 1);
		EXPECT_EQ(log.back(),'\n');
		EXPECT_EQ(interpreter.getNumExpressions(),count);
		EXPECT_EQ(interpreter.get_code_size(),code);
		EXPECT_EQ((int)interpreter.get_waits().size(),waits);
	}
	// the suspended code still resumes, and new expressions still compile
	EXPECT_EQ(interpreter.runWaits(),1);
	EXPECT_EQ(interpreter.getVariable("n").getInt(),9);
	int index = interpreter.addExpression("n + 1");
	EXPECT_EQ(index,count);
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 10");
}

/* A goto inside a block reaches its label; a missing label is a compile
 * error and never a jump to a stray address.
 */
TEST_F(ExpressionTest, GotoInsideABlock) {
	Interpreter interpreter;
	int index = interpreter.addExpression("{ int n = 0; again: n++; if(n < 4) goto again; return n; }");
	ASSERT_GE(index,0);
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 4");
	int code = interpreter.get_code_size();
	std::string log = expressionLogged([&] { EXPECT_EQ(interpreter.addExpression("{ goto nowhere; return 1; }"),-1); });
	EXPECT_NE(log.find("Interpreter::addExpression(): can't find \"nowhere\" label\n"),std::string::npos) << log;
	EXPECT_EQ(interpreter.get_code_size(),code);
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 4");
}

/* Removing marks the entry; the index stays taken and bad indices are
 * refused cleanly.
 */
TEST_F(ExpressionTest, RemovedAndBadIndices) {
	Interpreter interpreter;
	int index = interpreter.addExpression("1 + 2");
	ASSERT_EQ(index,0);
	EXPECT_EQ(expressionLogged([&] { interpreter.removeExpression(index); }),"");
	EXPECT_EQ(expressionLogged([&] { interpreter.removeExpression(index); }),"Interpreter::removeExpression(): expression is already removed\n");
	std::string log = expressionLogged([&] { EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 0"); });
	EXPECT_EQ(log,"Interpreter::runExpression(): expression is removed\n");
	EXPECT_EQ(interpreter.addExpression("4"),1);
	
	for(int bad : { -1, 2, 1000 }) {
		SCOPED_TRACE(bad);
		log = expressionLogged([&] { EXPECT_EQ(expressionInfo(interpreter.runExpression(bad)),"int: 0"); });
		EXPECT_EQ(log,"Interpreter::runExpression(): bad expression index " + std::to_string(bad) + "\n");
		log = expressionLogged([&] { interpreter.removeExpression(bad); });
		EXPECT_EQ(log,"Interpreter::removeExpression(): bad expression index " + std::to_string(bad) + "\n");
		log = expressionLogged([&] { interpreter.setExpressionVariable(bad,"a",Variable(1)); });
		EXPECT_NE(log.find("bad expression index"),std::string::npos);
		log = expressionLogged([&] { interpreter.getExpressionVariable(bad,"a"); });
		EXPECT_NE(log.find("bad expression index"),std::string::npos);
	}
	
	// clearing empties the table
	interpreter.clear();
	EXPECT_EQ(interpreter.getNumExpressions(),0);
}

/* Values already on the stack are no business of the expression; run-time
 * errors are reported and leave the stack as it was.
 */
TEST_F(ExpressionTest, CountsTheStackFromItsDepthAtEntry) {
	Interpreter interpreter;
	int index = interpreter.addExpression("1 + 2");
	int failing = interpreter.addExpression("{ int z; return 1 / z; }");
	interpreter.push_state();
	interpreter.pushStack(Variable(100));
	interpreter.pushStack(Variable(200));
	EXPECT_EQ(expressionInfo(interpreter.runExpression(index)),"int: 3");
	EXPECT_EQ(interpreter.getStack(),2);
	std::string log = expressionLogged([&] { EXPECT_EQ(expressionInfo(interpreter.runExpression(failing)),"int: 0"); });
	EXPECT_EQ(log.compare(0,34,"Variable::div(): division by zero\n"),0) << log;
	ASSERT_EQ(interpreter.getStack(),2);
	EXPECT_EQ(interpreter.topStack()->getInt(),200);
	interpreter.popStack();
	interpreter.popStack();
	interpreter.pop_state();
}

/* The script class: arguments by name, counts, bad sources, and use inside a
 * larger script expression.
 */
TEST_F(ExpressionTest, ScriptClass) {
	Interpreter interpreter;
	// the built-in library registers it when it is switched on
	if(interpreter.is_extern_class("Expression") == 0) InterpreterLibraryExpressionClass(&interpreter);
	std::string log;
	int ok = expressionLoad(interpreter,
		"int plain() { Expression e = new Expression(\"1 + 2\"); return e.run(); }\n"
		"int inside() { Expression e = new Expression(\"{ int x; return x * 2; }\", \"x\"); return 1 + e.run(20); }\n"
		"int two() { Expression e = new Expression(\"{ int x; int y; return x * 10 + y; }\", \"x,y\"); return e.run(1, 2); }\n"
		"int unknown() { Expression e = new Expression(\"{ int x; return x; }\", \"x,q\"); return e.run(7, 8); }\n"
		"int wrong_count() { Expression e = new Expression(\"1 + 2\"); return e.run(1); }\n"
		"int bad_source() { Expression e = new Expression(\"1 +\"); return e.run(); }\n"
		"int bad_source_2() { Expression e = new Expression(\"1 +\", \"a,b\"); return e.run(1, 2); }\n",&log);
	ASSERT_EQ(ok,1) << log;
	
	struct Case { const char *function; const char *result; const char *message; } cases[] = {
		{ "plain", "int: 3", nullptr },
		{ "inside", "int: 41", nullptr },
		{ "two", "int: 12", nullptr },
		{ "unknown", "int: 7", "Interpreter::setExpressionVariable(): unknown variable \"q\"\n" },
		{ "wrong_count", "int: 0", "Expression::run_1(): bad number of arguments\n" },
		{ "bad_source", "int: 0", "Expression::run_0(): bad expression\n" },
		{ "bad_source_2", "int: 0", "Expression::run_2(): bad expression\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.function);
		Variable ret;
		std::string text = expressionLogged([&] { ret = interpreter.runFunction(c.function); });
		EXPECT_EQ(expressionInfo(ret),c.result);
		if(c.message) EXPECT_NE(text.find(c.message),std::string::npos) << text;
		else EXPECT_EQ(text,"");
		EXPECT_EQ(interpreter.getStack(),0);
	}
}

/* Names split at commas without trimming; destroying removes the record;
 * the object's state round-trips.
 */
TEST_F(ExpressionTest, NativeObject) {
	Interpreter interpreter;
	Interpreter::set(&interpreter);
	
	struct Case { const char *names; std::vector<std::string> expected; } cases[] = {
		{ nullptr, { } },
		{ "", { } },
		{ "x,y", { "x", "y" } },
		{ "x, y", { "x", " y" } },
		{ "a,,b,", { "a", "b" } },
		{ ",,", { } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.names ? c.names : "(null)");
		Expression e("1",c.names);
		ASSERT_EQ(e.getNumNames(),(int)c.expected.size());
		for(int i = 0; i < e.getNumNames(); i++) EXPECT_EQ(e.getName(i),c.expected[i]);
	}
	
	Buffer buffer;
	int index;
	{
		Expression e("{ float x; return x * 2; }","x");
		index = e.getIndex();
		ASSERT_GE(index,0);
		Variable half;
		half.setFloat(2.5f);
		EXPECT_EQ(expressionInfo(e.run_1(half)),"float: 5");
		EXPECT_EQ(e.saveState(buffer),1);
	}
	// the destructor removed it
	EXPECT_EQ(expressionLogged([&] { interpreter.removeExpression(index); }),"Interpreter::removeExpression(): expression is already removed\n");
	
	buffer.seekSet(0);
	Expression restored;
	EXPECT_EQ(restored.restoreState(buffer),1);
	EXPECT_EQ(restored.getIndex(),index);
	ASSERT_EQ(restored.getNumNames(),1);
	EXPECT_STREQ(restored.getName(0),"x");
	
	// a damaged count of names is refused
	Buffer damaged;
	damaged.writeInt(0);
	damaged.writeInt(-5);
	damaged.seekSet(0);
	Expression broken;
	EXPECT_EQ(expressionLogged([&] { EXPECT_EQ(broken.restoreState(damaged),0); }),"Expression::restoreState(): bad number of names -5\n");
	EXPECT_EQ(broken.getIndex(),-1);
	
	// the restored object would remove the already removed record again on
	// destruction: that is only logged
	testing::internal::CaptureStderr();
	restored.~Expression();
	new(&restored) Expression();
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log,"Interpreter::removeExpression(): expression is already removed\n");
	Interpreter::set(nullptr);
}
