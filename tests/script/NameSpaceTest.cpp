// NameSpace: declarations, lookups with hiding, qualified names, limits,
// saving locals around recursive calls, the check after loading and the
// state section.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/Buffer.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"

#include "common/ScriptError.h"

namespace {

using test_common::raised;

template <class F> std::string nameSpaceLogged(F f) {
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

/* One interpreter, current for the test, with a global scope that the test
 * owns (nothing is loaded, so the interpreter does not).
 */
class NameSpaceTest : public ::testing::Test {
	protected:
		void SetUp() override {
			saved = Interpreter::get();
			interpreter.push_state();
			global = new NameSpace(nullptr,nullptr);
		}
		void TearDown() override {
			delete global;
			interpreter.pop_state();
			Interpreter::set(saved);
		}
		
		// a function record with arguments; a non-empty default makes it optional
		int function(NameSpace *ns,const char *name,std::vector<const char*> defaults) {
			int id = ns->addFunction(name,(int)defaults.size());
			NameSpace *body = new NameSpace(ns,nullptr);
			body->setFunctionID(id);
			NameSpace::NSFunction &f = ns->getFunctionRecord(bytecodeIndex(id));
			f.body = body;
			for(size_t i = 0; i < defaults.size(); i++) {
				NameSpace::NSArgument a;
				a.name = String::format("a%d",(int)i);
				a.type = "int";
				a.default_value = defaults[i];
				a.slot = body->addVariable(VARIABLE_INT,-1,a.name.get());
				f.arguments.append(a);
			}
			return id;
		}
		
		Interpreter *saved;
		Interpreter interpreter;
		NameSpace *global;
};

} // namespace

/******************************************************************************\
*
* Declarations
*
\******************************************************************************/

/* Reserved words and own names of every kind are taken; constants are not.
 */
TEST_F(NameSpaceTest, TakenNames) {
	const char *reserved[] = {
		"void", "auto", "int", "float", "vec3", "vec4", "mat4", "quat", "string", "class", "namespace", "enum", "this", "new",
		"delete", "goto", "call", "thread", "if", "else", "forloop", "foreach", "foreachkey", "for", "while", "do", "switch",
		"break", "continue", "case", "yield", "wait", "return", "throw", "typeof", "typeinfo", "class_info", "class_cast",
		"class_append", "class_remove", "is_int", "is_float", "is_vec3", "is_vec4", "is_mat4", "is_quat", "is_string",
		"is_user_class", "is_extern_class", "is_function", "extern_info", "stack_dump", "call_stack", "disassemble", "breakpoint",
	};
	EXPECT_EQ(sizeof(reserved) / sizeof(reserved[0]),55u);
	for(const char *name : reserved) {
		EXPECT_EQ(global->checkName(name),1) << name;
		EXPECT_EQ(raised([&] { global->addVariable(VARIABLE_INT,-1,name); }),std::string("NameSpace::addVariable(): name \"") + name + "\" is already defined\n");
	}
	EXPECT_EQ(global->checkName("interval"),0);
	EXPECT_EQ(global->checkName(nullptr),0);
	
	function(global,"f",{});
	EXPECT_EQ(raised([&] { global->addVariable(VARIABLE_INT,-1,"f"); }),"NameSpace::addVariable(): name \"f\" is already defined\n");
	
	// a constant may share a name with a variable declared after it
	global->addConstant("k",Variable(1));
	EXPECT_EQ(global->checkName("k"),0);
	global->addVariable(VARIABLE_INT,-1,"k");
	EXPECT_EQ(raised([&] { global->addConstant("k",Variable(2)); }),"NameSpace::addConstant(): name \"k\" is already defined\n");
	
	// qualified names are never declared
	EXPECT_EQ(raised([&] { global->addVariable(VARIABLE_INT,-1,"a::b"); }),"NameSpace::checkName(): bad name \"a::b\"\n");
	EXPECT_EQ(raised([&] { global->addFunction("::g",0); }),"NameSpace::checkName(): bad name \"::g\"\n");
}

/* Overloads by argument count; a clash with another kind of name.
 */
TEST_F(NameSpaceTest, FunctionOverloads) {
	function(global,"f",{ "" });
	function(global,"f",{ "", "" });
	EXPECT_EQ(raised([&] { global->addFunction("f",1); }),"NameSpace::addFunction(): \"f\" function with 1 arguments is already defined\n");
	global->addVariable(VARIABLE_INT,-1,"v");
	EXPECT_EQ(raised([&] { global->addFunction("v",0); }),"NameSpace::addFunction(): name \"v\" is already defined\n");
	EXPECT_EQ(raised([&] { global->addFunction("while",0); }),"NameSpace::addFunction(): name \"while\" is already defined\n");
}

/* Equal literals share one constant; an int and a float never do.
 */
TEST_F(NameSpaceTest, ConstantsAreShared) {
	NameSpace *child = new NameSpace(global,nullptr);
	int a = global->addConstant(Variable(1));
	int b = child->addConstant(Variable(1));
	Variable f;
	f.setFloat(1.0f);
	int c = global->addConstant(f);
	Variable s;
	s.setString("1");
	int d = global->addConstant(s);
	EXPECT_EQ(a,b);
	EXPECT_NE(a,c);
	EXPECT_NE(c,d);
	EXPECT_EQ(interpreter.getNumConstants(),3);
	EXPECT_EQ(global->getNumConstants(),3);
	EXPECT_EQ(child->getNumConstants(),0);
}

/* A value shares a constant only with one of its type holding the same
 * bits in every word; the tolerance of == never makes two values one.
 */
TEST_F(NameSpaceTest, ConstantsAreSharedOnlyWhenEveryWordIsTheSame) {
	auto f = [](float x) { Variable v; v.setFloat(x); return v; };
	auto v3 = [](float z) { Variable v; v.setVec3(vec3(1.0f,2.0f,z)); return v; };
	auto v4 = [](float w) { Variable v; v.setVec4(vec4(1.0f,2.0f,3.0f,w)); return v; };
	auto q = [](float w) { Variable v; v.setQuat(quat::fromComponents(0.0f,0.0f,0.0f,w)); return v; };
	auto m = [](float last) { mat4 a; a.m33 = last; Variable v; v.setMat4(a); return v; };
	auto s = [](const char *text) { Variable v; v.setString(text); return v; };
	struct Case { const char *name; Variable first; Variable second; int shared; } cases[] = {
		{ "float within 1e-6", f(1.0000005f), f(1.0f), 0 },
		{ "float above zero", f(0.0f), f(3e-7f), 0 },
		{ "tiny float", f(0.0f), f(1e-9f), 0 },
		{ "signed zero", f(0.0f), f(-0.0f), 0 },
		{ "same float", f(0.25f), f(0.25f), 1 },
		{ "int and float", Variable(1), f(1.0f), 0 },
		{ "vec3 last word", v3(3.0f), v3(3.0000002f), 0 },
		{ "same vec3", v3(3.0f), v3(3.0f), 1 },
		{ "vec4 last word", v4(4.0f), v4(4.0000005f), 0 },
		{ "same vec4", v4(4.0f), v4(4.0f), 1 },
		{ "quat last word", q(1.0f), q(0.9999999f), 0 },
		{ "mat4 last element", m(1.0f), m(1.0000001f), 0 },
		{ "same mat4", m(1.0f), m(1.0f), 1 },
		{ "vec3 and vec4", v3(0.0f), v4(0.0f), 0 },
		{ "string case", s("abc"), s("ABC"), 0 },
		{ "same string", s("abc"), s("abc"), 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		NameSpace *scope = new NameSpace(global,nullptr);
		int a = scope->addConstant(c.first);
		int b = scope->addConstant(c.second);
		EXPECT_EQ(a == b,c.shared == 1);
		// each index gives back the value that was added, word for word
		const Variable &second = interpreter.getConstant(b);
		EXPECT_EQ(second.getType(),c.second.getType());
		if(second.getType() == VARIABLE_FLOAT) {
			float want = c.second.getFloat();
			float got = second.getFloat();
			EXPECT_EQ(memcmp(&got,&want,sizeof(float)),0) << got << " " << want;
		}
	}
}

TEST_F(NameSpaceTest, RenamesKeepIndexes) {
	NameSpace *body = new NameSpace(global,nullptr);
	int slot = body->addVariable(VARIABLE_FLOAT,-1,"a");
	body->addVariable(VARIABLE_INT,-1,"b");
	EXPECT_EQ(body->renameVariable("a","c"),1);
	EXPECT_EQ(body->isVariable("a"),0);
	EXPECT_EQ(body->isVariable("c"),1);
	EXPECT_EQ(body->getVariable("c"),slot);
	EXPECT_EQ(raised([&] { body->renameVariable("c","b"); }),"NameSpace::renameVariable(): name \"b\" is already defined\n");
	EXPECT_EQ(raised([&] { body->renameVariable("x","y"); }),"NameSpace::renameVariable(): can't find \"x\" variable\n");
	EXPECT_EQ(raised([&] { body->renameArray("x","y"); }),"NameSpace::renameArray(): can't find \"x\" array\n");
}

/* Scopes of a few names compare them in turn, larger ones keep an index:
 * every name is found at each size, of its own kind only, across the growth
 * of the index and after a rename.
 */
TEST_F(NameSpaceTest, NamesFoundInScopesOfEverySize) {
	for(int count : { 1, 7, 8, 9, 17, 33, 200 }) {
		SCOPED_TRACE(count);
		NameSpace *scope = new NameSpace(global,nullptr);
		std::vector<int> slots;
		for(int i = 0; i < count; i++) {
			std::string name = "name_" + std::to_string(i);
			if(i % 4 == 0) slots.push_back(scope->addVariable(VARIABLE_INT,-1,name.c_str()));
			else if(i % 4 == 1) slots.push_back(scope->addConstant(name.c_str(),Variable(i)));
			else if(i % 4 == 2) slots.push_back(scope->addFunction(name.c_str(),0));
			else slots.push_back(scope->addArray(VARIABLE_INT,-1,name.c_str()));
			// unnamed records take no entry
			scope->addVariable(VARIABLE_INT,-1,nullptr);
		}
		for(int i = 0; i < count; i++) {
			std::string name = "name_" + std::to_string(i);
			EXPECT_EQ(scope->isVariable(name.c_str()),(i % 4 == 0) ? 1 : 0) << name;
			EXPECT_EQ(scope->isConstant(name.c_str()),(i % 4 == 1) ? 1 : 0) << name;
			EXPECT_EQ(scope->isFunction(name.c_str()),(i % 4 == 2) ? 1 : 0) << name;
			EXPECT_EQ(scope->isArray(name.c_str()),(i % 4 == 3) ? 1 : 0) << name;
			int found = (i % 4 == 0) ? scope->getVariable(name.c_str()) : (i % 4 == 1) ? scope->getConstant(name.c_str()) : (i % 4 == 3) ? scope->getArrayID(name.c_str()) : slots[i];
			EXPECT_EQ(found,slots[i]) << name;
			EXPECT_EQ(scope->checkName(name.c_str()),(i % 4 == 1) ? 0 : 1) << name;
		}
		EXPECT_EQ(scope->isVariable("name_"),0);
		EXPECT_EQ(scope->isVariable("name_0x"),0);
		EXPECT_EQ(scope->checkName("other"),0);
		// an outer variable is seen through the scope, an own name hides it
		global->addVariable(VARIABLE_INT,-1,("outer_" + std::to_string(count)).c_str());
		EXPECT_EQ(scope->isVariable(("outer_" + std::to_string(count)).c_str()),1);
		EXPECT_EQ(scope->renameVariable("name_0","renamed"),1);
		EXPECT_EQ(scope->isVariable("name_0"),0);
		EXPECT_EQ(scope->getVariable("renamed"),slots[0]);
		if(count > 4) {
			EXPECT_EQ(scope->getArrayID("name_3"),slots[3]);
		}
	}
}

/* The per-scope and per-interpreter limits.
 */
TEST_F(NameSpaceTest, Limits) {
	NameSpace *scope = new NameSpace(global,nullptr);
	for(int i = 0; i < NameSpace::MAX_RECORDS; i++) scope->addVariable(VARIABLE_INT,-1,nullptr);
	EXPECT_EQ(raised([&] { scope->addVariable(VARIABLE_INT,-1,nullptr); }),"NameSpace::addVariable(): maximum variable count per namespace is 65536\n");
	EXPECT_EQ(scope->getNumVariables(),65536);
	
	for(int i = interpreter.getNumNameSpaces(); i < NameSpace::MAX_NAMESPACES; i++) new NameSpace(global,nullptr);
	EXPECT_EQ(raised([&] { new NameSpace(global,nullptr); }),"NameSpace::NameSpace(): maximum namespace is is 65536\n");
	EXPECT_EQ(interpreter.getNumNameSpaces(),65536);
}

/******************************************************************************\
*
* Lookups
*
\******************************************************************************/

/* A function whose last argument has a default answers two counts; the
 * tests ask for exact counts.
 */
TEST_F(NameSpaceTest, FunctionsWithDefaults) {
	int id = function(global,"f",{ "", "5" });
	EXPECT_EQ(global->getFunctionID("f",2),id);
	EXPECT_EQ(global->getFunctionID("f",1),id);
	EXPECT_EQ(raised([&] { global->getFunctionID("f",0); }),"NameSpace::getFunctionID(): can't find \"f\" function with 0 arguments\n");
	EXPECT_EQ(global->isFunction("f",2),1);
	EXPECT_EQ(global->isFunction("f",1),0);
	EXPECT_EQ(global->isFunction("f"),1);
	// the first function of the global scope has id 0, which is also "nothing"
	EXPECT_EQ(id,0);
	EXPECT_EQ(global->get_function_id("g",0),0);
}

/* An own name of any kind hides outer declarations from the tests, while
 * the plain lookups still reach them.
 */
TEST_F(NameSpaceTest, OwnNamesHideOuterOnes) {
	function(global,"g",{ "", "" });
	NameSpace *body = new NameSpace(global,nullptr);
	function(body,"g",{ "" });
	EXPECT_EQ(body->isFunction("g",2),0);
	EXPECT_EQ(body->isFunction("g",1),1);
	EXPECT_EQ(global->isFunction("g",2),1);
	
	int outer = global->addVariable(VARIABLE_INT,-1,"x");
	NameSpace *local = new NameSpace(global,nullptr);
	function(local,"x",{});
	EXPECT_EQ(local->isVariable("x"),0);
	EXPECT_EQ(local->getVariable("x"),outer);
	EXPECT_EQ(local->getVariableID("x"),bytecodeMakeID(0,0));
	
	// reserved words hide too: no script name can take them over
	EXPECT_EQ(local->isFunction("is_int"),0);
}

/* The one walk for an operand's name answers as findConstant and then
 * findVariable do: constants, variables and other kinds hiding each other
 * across scopes, reserved words, qualified and unknown names.
 */
TEST_F(NameSpaceTest, ConstantOrVariableAgreesWithTheTwoLookups) {
	NameSpace *named = new NameSpace(global,"n");
	named->addVariable(VARIABLE_INT,-1,"inside");
	named->addConstant("NK",Variable(8));
	global->addConstant("K",Variable(1));
	global->addVariable(VARIABLE_INT,-1,"v");
	global->addVariable(VARIABLE_INT,-1,"x");
	global->addVariable(VARIABLE_INT,-1,"w");
	function(global,"f",{});
	NameSpace *body = new NameSpace(global,nullptr);
	body->addVariable(VARIABLE_INT,-1,"K");
	body->addConstant("v",Variable(3));
	body->addVariable(VARIABLE_INT,-1,"local");
	NameSpace *block = new NameSpace(body,nullptr);
	function(block,"x",{});
	block->addConstant("w",Variable(2));
	NameSpace *inner = new NameSpace(block,nullptr);
	inner->addConstant("local",Variable(4));
	NameSpace *empty = new NameSpace(inner,nullptr);
	const char *names[] = { "K", "v", "x", "w", "f", "local", "inside", "NK", "n::inside", "n::NK", "::K", "::v", "int", "is_int", "nothing", "" };
	for(NameSpace *ns : { global, named, body, block, inner, empty }) {
		for(const char *name : names) {
			SCOPED_TRACE(std::string(name) + " in scope " + std::to_string(ns->getID()));
			int expected = 0;
			int expected_constant = ns->findConstant(name,expected);
			int expected_found = expected_constant;
			if(expected_found == 0) expected_found = ns->findVariable(name,expected);
			int constant = -1;
			int result = -1;
			int found = ns->findConstantOrVariable(name,constant,result);
			EXPECT_EQ(found,expected_found);
			EXPECT_EQ(constant,expected_constant);
			if(expected_found) {
				EXPECT_EQ(result,expected);
			}
		}
	}
	// a found variable counts as used, as through findVariable
	NameSpace *fresh = new NameSpace(empty,nullptr);
	int slot = fresh->addVariable(VARIABLE_INT,-1,"u");
	int constant = 0;
	int result = 0;
	EXPECT_EQ(fresh->getVariableRecord(0).used,0);
	EXPECT_EQ(fresh->findConstantOrVariable("u",constant,result),1);
	EXPECT_EQ(result,slot);
	EXPECT_EQ(fresh->getVariableRecord(0).used,1);
}

/* Qualified names: "::" reaches the global scope, a path goes down through
 * children, and only the target scope (not its parents) is searched.
 */
TEST_F(NameSpaceTest, QualifiedNames) {
	NameSpace *a = new NameSpace(global,"a");
	NameSpace *b = new NameSpace(a,"b");
	NameSpace *block = new NameSpace(b,nullptr);
	int top = global->addVariable(VARIABLE_INT,-1,"x");
	int in_a = a->addVariable(VARIABLE_INT,-1,"x");
	int in_b = b->addVariable(VARIABLE_INT,-1,"y");
	a->addConstant("K",Variable(3));
	
	EXPECT_EQ(block->getVariable("::x"),top);
	EXPECT_EQ(block->getVariable("x"),in_a);
	EXPECT_EQ(block->getVariable("a::x"),in_a);
	EXPECT_EQ(block->getVariable("b::y"),in_b);
	EXPECT_EQ(global->getVariable("a::b::y"),in_b);
	EXPECT_EQ(global->isVariable("a::b::y"),1);
	EXPECT_EQ(global->isConstant("a::K"),1);
	EXPECT_EQ(b->isConstant("K"),1);
	// the target's parents are not searched
	EXPECT_EQ(global->isVariable("a::b::x"),0);
	EXPECT_EQ(global->isConstant("b::K"),0);
	// a path that names nothing finds nothing
	EXPECT_EQ(global->isVariable("c::x"),0);
	EXPECT_EQ(global->isVariable("a::"),0);
	
	char rest[16];
	EXPECT_EQ(block->getNameSpace("a::b::y",rest,sizeof(rest)),a);
	EXPECT_STREQ(rest,"b::y");
	EXPECT_EQ(block->getNameSpace("::q",rest,sizeof(rest)),global);
	EXPECT_STREQ(rest,"q");
	EXPECT_EQ(block->getNameSpace("a::0123456789abcdefghij",rest,8),a);
	EXPECT_STREQ(rest,"0123456");
	
	EXPECT_EQ(block->getNameSpaceRelative("b"),b);
	EXPECT_EQ(block->getNameSpaceRelative("a"),a);
	EXPECT_EQ(b->getNameSpaceRelative("b"),b);
	EXPECT_EQ(block->getNameSpaceRelative("c"),(NameSpace*)nullptr);
	
	EXPECT_EQ(std::string(global->getPath().get()),"");
	EXPECT_EQ(std::string(block->getPath().get()),"a::b::");
	EXPECT_EQ(a->getNameSpaceChild("b"),b);
	EXPECT_EQ(a->getNameSpaceChild("c"),(NameSpace*)nullptr);
	
	// names of many parts are looked up without exhausting the stack
	std::string colons(4000,':');
	EXPECT_EQ(block->isVariable(colons.c_str()),0);
	std::string path;
	for(int i = 0; i < 1300; i++) path += "a::";
	EXPECT_EQ(block->isConstant((path + "K").c_str()),1);
	// names are cut at 4095 characters
	for(int i = 0; i < 100; i++) path += "a::";
	EXPECT_EQ(block->isConstant((path + "K").c_str()),0);
	EXPECT_EQ(global->isConstant("a::a::a::K"),1);
	
	// the parent links are whole again after the lookups
	EXPECT_EQ(b->getParent(),a);
	EXPECT_EQ(a->getParent(),global);
}

TEST_F(NameSpaceTest, ScopeStructure) {
	NameSpace *function_body = new NameSpace(global,nullptr);
	function_body->setFunctionID(bytecodeMakeID(0,3));
	NameSpace *loop = new NameSpace(function_body,nullptr);
	NameSpace *sw = new NameSpace(loop,nullptr);
	NameSpace *inner = new NameSpace(sw,nullptr);
	loop->setLoopFlag(1);
	sw->setSwitchFlag(1);
	
	EXPECT_EQ(inner->isSwitch(),1);
	EXPECT_EQ(inner->isLoop(),0);
	EXPECT_EQ(inner->getLoop(),loop);
	EXPECT_EQ(inner->getSwitch(),sw);
	EXPECT_EQ(loop->isLoop(),1);
	EXPECT_EQ(function_body->isLoop(),0);
	EXPECT_EQ(function_body->getSwitch(),(NameSpace*)nullptr);
	EXPECT_EQ(inner->findFunctionID(),bytecodeMakeID(0,3));
	EXPECT_EQ(inner->findClassID(),-1);
	EXPECT_EQ(global->findFunctionID(),-1);
	
	// ids are handed out in creation order
	EXPECT_EQ(global->getID(),0);
	EXPECT_EQ(inner->getID(),4);
	EXPECT_EQ(interpreter.getNameSpace(4),inner);
	
	function_body->setAccess(1);
	function_body->addVariable(VARIABLE_INT,-1,"hidden");
	function_body->setAccess(0);
	function_body->addVariable(VARIABLE_INT,-1,"open");
	EXPECT_EQ(function_body->getScope("hidden"),1);
	EXPECT_EQ(function_body->getScope("open"),0);
	EXPECT_EQ(function_body->getScope("none"),0);
}

/* Scope blocks are kept per thread. A scope may be freed by another thread,
 * also after the thread that made it ended and a new one took its place:
 * the scopes that thread has in use keep their blocks.
 */
TEST_F(NameSpaceTest, ScopesFreedByAnotherThread) {
	auto make = [&](std::vector<NameSpace*> &scopes,int count,const char *prefix) {
		for(int i = 0; i < count; i++) scopes.push_back(new NameSpace(nullptr,String::format("%s%d",prefix,i).get()));
	};
	auto intact = [&](const std::vector<NameSpace*> &scopes,const char *prefix) {
		for(size_t i = 0; i < scopes.size(); i++) {
			if(std::string(scopes[i]->getName()) != std::string(String::format("%s%d",prefix,(int)i).get())) return false;
		}
		return true;
	};
	// more scopes than one slab holds
	std::vector<NameSpace*> first;
	std::thread([&] { make(first,600,"a"); }).join();
	std::vector<NameSpace*> kept;
	std::vector<NameSpace*> later;
	std::thread([&] {
		make(kept,600,"k");
		for(NameSpace *ns : first) delete ns;
		make(later,600,"l");
	}).join();
	EXPECT_TRUE(intact(kept,"k"));
	EXPECT_TRUE(intact(later,"l"));
	std::set<NameSpace*> blocks(kept.begin(),kept.end());
	blocks.insert(later.begin(),later.end());
	EXPECT_EQ(blocks.size(),kept.size() + later.size());
	for(NameSpace *ns : kept) delete ns;
	for(NameSpace *ns : later) delete ns;
}

// a block freed by another thread goes back to its own thread's pool
TEST_F(NameSpaceTest, ScopesFreedElsewhereComeBackToTheirThread) {
	std::vector<NameSpace*> first;
	std::vector<NameSpace*> again;
	std::thread([&] {
		for(int i = 0; i < 100; i++) first.push_back(new NameSpace(nullptr,String::format("f%d",i).get()));
		std::thread([&] { for(NameSpace *ns : first) delete ns; }).join();
		for(int i = 0; i < 100; i++) again.push_back(new NameSpace(nullptr,String::format("g%d",i).get()));
		for(NameSpace *ns : again) delete ns;
	}).join();
	std::set<NameSpace*> freed(first.begin(),first.end());
	std::set<NameSpace*> reused(again.begin(),again.end());
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "the address sanitizer keeps every scope's own block";
#elif defined(__has_feature)
	#if __has_feature(address_sanitizer)
	GTEST_SKIP() << "the address sanitizer keeps every scope's own block";
	#endif
#endif
	EXPECT_EQ(reused,freed);
}

/******************************************************************************\
*
* Run time
*
\******************************************************************************/

/* Locals of a scope and its children go onto the value stack and come back
 * in the reverse order.
 */
TEST_F(NameSpaceTest, PushAndPopVariables) {
	NameSpace *body = new NameSpace(global,nullptr);
	NameSpace *block = new NameSpace(body,nullptr);
	int a = body->addVariable(VARIABLE_INT,-1,"a");
	int b = body->addVariable(VARIABLE_INT,-1,"b");
	int c = block->addVariable(VARIABLE_INT,-1,"c");
	interpreter.get_variable(a).setInt(1);
	interpreter.get_variable(b).setInt(2);
	interpreter.get_variable(c).setInt(3);
	interpreter.pushStack(Variable(99));
	
	body->pushVariables();
	EXPECT_EQ(interpreter.getStack(),4);
	EXPECT_EQ(interpreter.topStack()->getInt(),3);
	interpreter.get_variable(a).setInt(10);
	interpreter.get_variable(c).setString("changed");
	body->popVariables();
	EXPECT_EQ(interpreter.get_variable(a).getInt(),1);
	EXPECT_EQ(interpreter.get_variable(b).getInt(),2);
	EXPECT_EQ(interpreter.get_variable(c).getType(),VARIABLE_INT);
	EXPECT_EQ(interpreter.get_variable(c).getInt(),3);
	EXPECT_EQ(interpreter.getStack(),1);
	interpreter.popStack();
	
	// saved locals that do not fit are refused before anything is pushed
	for(int i = 0; i < Interpreter::STACK_SIZE - 2; i++) interpreter.pushStack(Variable(0));
	EXPECT_EQ(raised([&] { body->pushVariables(); }),"NameSpace::pushVariables(): stack overflow\n");
	EXPECT_EQ(interpreter.getStack(),Interpreter::STACK_SIZE - 2);
	while(interpreter.getStack() > 0) interpreter.popStack();
}

TEST_F(NameSpaceTest, ReleaseObjectsResetsArgumentValues) {
	int id = function(global,"f",{ "", "" });
	NameSpace::NSFunction &f = global->getFunctionRecord(bytecodeIndex(id));
	f.arguments[0].value.setString("held");
	f.arguments[1].value.setFloat(2.0f);
	global->releaseObjects();
	for(int i = 0; i < 2; i++) {
		EXPECT_EQ(f.arguments[i].value.getType(),VARIABLE_INT);
		EXPECT_EQ(f.arguments[i].value.getInt(),0);
	}
}

/* Unused names are warned about; the first declared-only function stops
 * the load.
 */
TEST_F(NameSpaceTest, CheckAfterLoading) {
	NameSpace *n = new NameSpace(global,"n");
	n->addVariable(VARIABLE_INT,-1,"quiet");
	n->addVariable(VARIABLE_INT,-1,"read");
	n->addVariable(VARIABLE_INT,-1,nullptr);
	EXPECT_EQ(n->isVariable("read"),1);
	int id = function(n,"f",{ "" });
	NameSpace *body = n->getFunctionRecord(bytecodeIndex(id)).body;
	
	std::string message;
	std::string log = nameSpaceLogged([&] { message = raised([&] { n->check(); }); });
	EXPECT_EQ(log,"NameSpace::check(): unused variable \"n::quiet\"\n");
	EXPECT_EQ(message,"NameSpace::check(): function \"n::f\" with 1 arguments is not defined\n");
	
	log = nameSpaceLogged([&] { message = raised([&] { body->check(); }); });
	EXPECT_EQ(log,"NameSpace::check(): unused variable \"a0\" in \"n::f\" function\n");
	EXPECT_EQ(message,"<none>");
	
	n->getFunctionRecord(bytecodeIndex(id)).address = 10;
	log = nameSpaceLogged([&] { message = raised([&] { n->check(); }); });
	EXPECT_EQ(message,"<none>");
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

/* Every scope saved and restored into a fresh interpreter keeps its ids,
 * names, table indexes, addresses and cases; used flags come back as 0.
 */
TEST_F(NameSpaceTest, StateRoundTrip) {
	NameSpace *a = new NameSpace(global,"a");
	global->addConstant("K",Variable(4));
	global->addConstant(Variable(7));
	global->addVariable(VARIABLE_INT,-1,"x");
	a->addVariable(VARIABLE_FLOAT,-1,"y");
	EXPECT_EQ(a->isVariable("y"),1);
	int id = function(a,"f",{ "", "2" });
	NameSpace::NSFunction &f = a->getFunctionRecord(bytecodeIndex(id));
	f.address = 12;
	f.end_address = 40;
	f.entry_address = 20;
	f.depth = 1;
	f.arguments[0].reference = 1;
	a->getCases().append(5,100);
	a->getCases().append(-1,60);
	
	int count = interpreter.getNumNameSpaces();
	std::vector<Buffer*> sections;
	for(int i = 0; i < count; i++) {
		Buffer *buffer = new Buffer();
		interpreter.getNameSpace(i)->saveState(*buffer);
		buffer->seekSet(0);
		sections.push_back(buffer);
	}
	
	Interpreter restored;
	restored.push_state();
	std::vector<NameSpace*> scopes;
	for(int i = 0; i < count; i++) scopes.push_back(new NameSpace(nullptr,nullptr));
	for(int i = 0; i < count; i++) scopes[i]->restoreState(*sections[i]);
	
	NameSpace *ra = scopes[a->getID()];
	EXPECT_EQ(ra->getParent(),scopes[0]);
	EXPECT_EQ(scopes[0]->getNameSpaceChild("a"),ra);
	EXPECT_STREQ(ra->getName(),"a");
	EXPECT_EQ(scopes[0]->getConstant("K"),global->getConstant("K"));
	EXPECT_EQ(scopes[0]->getNumConstants(),2);
	EXPECT_EQ(scopes[0]->getVariable("x"),global->getVariable("x"));
	EXPECT_EQ(ra->getVariableRecord(0).used,0);
	EXPECT_EQ(scopes[0]->getVariable("a::y"),a->getVariable("y"));
	EXPECT_EQ(scopes[0]->getFunctionID("a::f",1),id);
	const NameSpace::NSFunction &rf = ra->getFunctionRecord(bytecodeIndex(id));
	EXPECT_EQ(rf.address,12);
	EXPECT_EQ(rf.end_address,40);
	EXPECT_EQ(rf.entry_address,20);
	EXPECT_EQ(rf.depth,1);
	ASSERT_EQ(rf.arguments.size(),2);
	EXPECT_EQ(rf.arguments[0].reference,1);
	EXPECT_STREQ(rf.arguments[1].default_value.get(),"2");
	EXPECT_EQ(rf.arguments[1].slot,f.arguments[1].slot);
	EXPECT_EQ(rf.body,scopes[f.body->getID()]);
	EXPECT_EQ(rf.body->getFunctionID(),id);
	ASSERT_EQ(ra->getCases().size(),2);
	EXPECT_EQ(ra->getCases().find(5)->data,100);
	EXPECT_EQ(ra->getCases().find(-1)->data,60);
	
	// a truncated section fails the restore instead of reading zeros
	Buffer truncated;
	f.body->saveState(truncated);
	truncated.resize(truncated.getSize() - 3);
	truncated.seekSet(0);
	NameSpace *spare = new NameSpace(nullptr,nullptr);
	EXPECT_EQ(raised([&] { spare->restoreState(truncated); }),"NameSpace::restoreState(): can't read state\n");
	delete spare;
	
	// a bad parent id is refused
	Buffer bad;
	bad.writeInt(0);
	bad.writeInt(count + 5);
	bad.seekSet(0);
	spare = new NameSpace(nullptr,nullptr);
	EXPECT_EQ(raised([&] { spare->restoreState(bad); }),String::format("NameSpace::restoreState(): bad namespace id %d\n",count + 5).get());
	delete spare;
	
	delete scopes[0];
	restored.pop_state();
	for(Buffer *b : sections) delete b;
}
