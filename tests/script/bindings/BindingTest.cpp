// Function, variable and constant bindings: the calling contract on the value
// stack, argument and result conversion, prototypes and cloning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

#include "common/ScriptError.h"

// native classes seen by the bindings (global, so their run-time names are short)
struct BindGadget {
	int id;
	explicit BindGadget(int id = 0) : id(id) { }
};
struct BindUnbound { };

namespace {

using test_common::raised;

std::string bindingText(const String &s) { return std::string(s.get()); }

// every call of a native function below is recorded here
struct Calls {
	int count = 0;
	std::vector<std::string> log;
	void reset() { count = 0; log.clear(); }
};
Calls calls;

vec3 g_a;
vec3 g_b;
int g_n;

float take_vec3_vec3_int(vec3 a,const vec3 &b,int n) {
	calls.count++;
	g_a = a;
	g_b = b;
	g_n = n;
	return a.x + b.y + (float)n;
}

void nothing() { calls.count++; }

int string_is_null(const char *s) { calls.count++; return (s == nullptr) ? 1 : 0; }
int gadget_is_null(const BindGadget *g) { calls.count++; return (g == nullptr) ? 1 : 0; }
int gadget_id(BindGadget &g) { calls.count++; return g.id; }
int as_int(int i) { return i; }
float as_float(float f) { return f; }
unsigned int as_unsigned(unsigned int u) { return u; }
short as_short(short s) { return s; }
char as_char(char c) { return c; }
const char *pass_string(const char *s) { return s; }
String upper_string(const String &s) { return String::upper(s.get()); }
StringStack stack_string(int i) { return String::format("n%d",i); }
const String &ref_string() { static String s("fixed"); return s; }
mat4 scale_mat4(const mat4 &m,float k) { mat4 r = m; r *= k; return r; }
mat3 pass_mat3(const mat3 &m) { return m; }
quat pass_quat(quat q) { return q; }
vec4 pass_vec4(const vec4 &v) { return v; }
float sum_floats(const float *f) { return (f) ? f[0] + f[1] + f[2] : -1.0f; }
Variable pass_variable(const Variable &v) { return v; }
BindGadget *gadget_result(int i);
BindUnbound *unbound_result() { static BindUnbound u; return &u; }

void ret_concat(Variable &ret,const Variable &a,const Variable &b) {
	// copies the first argument before reading the second: the second shares the result slot
	ret = a;
	calls.log.push_back(std::string(b.getTypeName(b.getType())));
}

void ret_string_slot(Variable &ret,const char *s) {
	calls.log.push_back(std::string(s));
	ret.setInt((int)strlen(s));
}

void ret_nothing(Variable &ret) {
	calls.count++;
}

class Clock {
	public:
		virtual ~Clock() { }
		virtual float noise(float x,float y,float z) const { return x + y + z; }
		virtual int kind() { return 1; }
		void tick() { ticks++; }
		int ticks = 0;
};

class FastClock : public Clock {
	public:
		int kind() override { return 2; }
};

/* One interpreter, current for the whole test, with BindGadget bound.
 */
class BindingTest : public ::testing::Test {
	protected:
		void SetUp() override {
			calls.reset();
			gadgets = MakeExternClass<BindGadget>();
			// the built-in library already holds classes: Gadget comes after them
			gadget_class = interpreter.getNumExternClasses();
			interpreter.addExternClass("Gadget",gadgets);
			interpreter.push_state();
		}
		void TearDown() override {
			interpreter.pop_state();
		}
		
		// pushes the arguments last to first, so that the first is on top
		void push(std::initializer_list<Variable> args) {
			std::vector<Variable> list(args);
			for(int i = (int)list.size() - 1; i >= 0; i--) interpreter.pushStack(list[i]);
		}
		
		Interpreter interpreter;
		ExternClass<BindGadget> *gadgets;
		int gadget_class;
};

BindGadget *gadget_result(int i) {
	static BindGadget g1(1), g2(2);
	if(i == 0) return nullptr;
	return (i == 1) ? &g1 : &g2;
}

Variable vec3_value(float x,float y,float z) { Variable v; v.setVec3(vec3(x,y,z)); return v; }
Variable vec4_value(float x,float y,float z,float w) { Variable v; v.setVec4(vec4(x,y,z,w)); return v; }
Variable float_value(float f) { Variable v; v.setFloat(f); return v; }
Variable string_value(const char *s) { Variable v; v.setString(s); return v; }

} // namespace

/******************************************************************************\
*
* Calling contract
*
\******************************************************************************/

TEST_F(BindingTest, ArgumentsArriveInOrderAndTheResultTakesTheLastSlot) {
	ExternFunctionBase *f = MakeExternFunction(take_vec3_vec3_int);
	interpreter.pushStack(Variable(99));		// something below the call
	push({ vec3_value(1,2,3),vec3_value(4,5,6),Variable(5) });
	ASSERT_EQ(interpreter.getStack(),4);
	Variable *last = &interpreter.getStackSlot(1);
	f->run(&interpreter);
	EXPECT_EQ(calls.count,1);
	EXPECT_EQ(g_a.x,1.0f); EXPECT_EQ(g_a.y,2.0f); EXPECT_EQ(g_a.z,3.0f);
	EXPECT_EQ(g_b.x,4.0f); EXPECT_EQ(g_b.y,5.0f); EXPECT_EQ(g_b.z,6.0f);
	EXPECT_EQ(g_n,5);
	// two values lower than with the arguments on it; the result is where 5 was
	EXPECT_EQ(interpreter.getStack(),2);
	EXPECT_EQ(interpreter.topStack(),last);
	ASSERT_EQ(last->getType(),VARIABLE_FLOAT);
	EXPECT_EQ(last->getFloat(),1.0f + 5.0f + 5.0f);
	EXPECT_EQ(interpreter.getStackSlot(0).getInt(),99);
	EXPECT_EQ(bindingText(f->get_info("f")),"float f(vec3,vec3,int);\n");
	EXPECT_EQ(f->get_num_args(),3);
	delete f;
}

TEST_F(BindingTest, WithoutArgumentsTheResultTakesANewSlot) {
	ExternFunctionBase *f = MakeExternFunction(nothing);
	f->run(&interpreter);
	EXPECT_EQ(calls.count,1);
	ASSERT_EQ(interpreter.getStack(),1);
	EXPECT_EQ(interpreter.topStack()->getType(),VARIABLE_INT);
	EXPECT_EQ(interpreter.topStack()->getInt(),0);
	EXPECT_EQ(bindingText(f->get_info("nothing")),"void nothing();\n");
	delete f;
}

TEST_F(BindingTest, AVec4ForAVec3IsAConversionErrorAndTheNativeIsNotCalled) {
	ExternFunctionBase *f = MakeExternFunction(take_vec3_vec3_int);
	push({ vec3_value(1,2,3),vec4_value(4,5,6,7),Variable(5) });
	EXPECT_EQ(raised([&]() { f->run(&interpreter); }),"Variable::getVec3Safe(): can't convert vec4 to vec3\n");
	EXPECT_EQ(calls.count,0);
	// the arguments popped so far stay popped; nothing is pushed
	EXPECT_EQ(interpreter.getStack(),1);
	delete f;
}

TEST_F(BindingTest, TooFewArgumentsUnderflow) {
	ExternFunctionBase *f = MakeExternFunction(take_vec3_vec3_int);
	push({ vec3_value(1,2,3) });
	EXPECT_EQ(raised([&]() { f->run(&interpreter); }),"Interpreter::popStack(): stack underflow\n");
	EXPECT_EQ(calls.count,0);
	EXPECT_EQ(interpreter.getStack(),0);
	delete f;
}

/******************************************************************************\
*
* Argument and result conversion
*
\******************************************************************************/

TEST_F(BindingTest, ZeroIsNullForStringsAndObjectsAndOneIsAnError) {
	ExternFunctionBase *s = MakeExternFunction(string_is_null);
	ExternFunctionBase *g = MakeExternFunction(gadget_is_null);
	
	push({ Variable(0) });
	s->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),1);
	push({ Variable(0) });
	g->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),1);
	
	push({ Variable(1) });
	EXPECT_EQ(raised([&]() { s->run(&interpreter); }),"Variable::getStringSafe(): can't convert int to string\n");
	push({ Variable(1) });
	EXPECT_EQ(raised([&]() { g->run(&interpreter); }),std::string("Variable::getExternClassObject(): can't convert int to ") + typeid(BindGadget*).name() + "\n");
	EXPECT_EQ(calls.count,2);
	EXPECT_EQ(bindingText(g->get_info("g")),std::string("int g(") + typeid(const BindGadget*).name() + ");\n");
	EXPECT_EQ(bindingText(g->get_info("g")),"int g(PK10BindGadget);\n");
	delete s;
	delete g;
}

TEST_F(BindingTest, NumbersConvertBetweenIntAndFloat) {
	struct Case { Variable arg; const char *func; float expected; };
	ExternFunctionBase *i = MakeExternFunction(as_int);
	ExternFunctionBase *f = MakeExternFunction(as_float);
	const Case cases[] = {
		{ float_value(2.9f),"int",2.0f },
		{ float_value(-2.9f),"int",-2.0f },
		{ Variable(7),"int",7.0f },
		{ Variable(3),"float",3.0f },
		{ float_value(0.5f),"float",0.5f },
	};
	for(const Case &c : cases) {
		push({ c.arg });
		ExternFunctionBase *b = (std::string(c.func) == "int") ? i : f;
		b->run(&interpreter);
		Variable *ret = interpreter.popStack();
		if(b == i) {
			ASSERT_EQ(ret->getType(),VARIABLE_INT);
			EXPECT_EQ((float)ret->getInt(),c.expected);
		} else {
			ASSERT_EQ(ret->getType(),VARIABLE_FLOAT);
			EXPECT_EQ(ret->getFloat(),c.expected);
		}
	}
	push({ string_value("x") });
	EXPECT_EQ(raised([&]() { i->run(&interpreter); }),"Variable::getIntSafe(): can't convert string to int\n");
	push({ vec3_value(1,2,3) });
	EXPECT_EQ(raised([&]() { f->run(&interpreter); }),"Variable::getFloatSafe(): can't convert vec3 to float\n");
	delete i;
	delete f;
}

TEST_F(BindingTest, NarrowIntegerTypesPrintAsIntAndKeepTheirBits) {
	ExternFunctionBase *u = MakeExternFunction(as_unsigned);
	ExternFunctionBase *s = MakeExternFunction(as_short);
	ExternFunctionBase *c = MakeExternFunction(as_char);
	push({ Variable(-1) });
	u->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),-1);
	push({ Variable(0x12345) });
	s->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),(short)0x2345);
	push({ Variable(65) });
	c->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),65);
	EXPECT_EQ(bindingText(u->get_info("u")),"int u(int);\n");
	EXPECT_EQ(bindingText(s->get_info("s")),"int s(int);\n");
	EXPECT_EQ(bindingText(c->get_info("c")),"int c(int);\n");
	delete u;
	delete s;
	delete c;
}

TEST_F(BindingTest, StringsMatricesQuaternionsAndArraysRoundTrip) {
	ExternFunctionBase *str = MakeExternFunction(pass_string);
	push({ string_value("hello") });
	str->run(&interpreter);
	EXPECT_STREQ(interpreter.popStack()->getString(),"hello");
	EXPECT_EQ(bindingText(str->get_info("s")),"string s(string);\n");
	
	ExternFunctionBase *up = MakeExternFunction(upper_string);
	push({ string_value("abc") });
	up->run(&interpreter);
	EXPECT_STREQ(interpreter.popStack()->getString(),"ABC");
	push({ Variable(0) });
	up->run(&interpreter);
	EXPECT_STREQ(interpreter.popStack()->getString(),"");
	EXPECT_EQ(bindingText(up->get_info("up")),"string up(string);\n");
	
	ExternFunctionBase *ss = MakeExternFunction(stack_string);
	push({ Variable(4) });
	ss->run(&interpreter);
	EXPECT_STREQ(interpreter.popStack()->getString(),"n4");
	EXPECT_EQ(bindingText(ss->get_info("ss")),"11StringStack ss(int);\n");
	
	ExternFunctionBase *rs = MakeExternFunction(ref_string);
	rs->run(&interpreter);
	EXPECT_STREQ(interpreter.popStack()->getString(),"fixed");
	
	ExternFunctionBase *m = MakeExternFunction(scale_mat4);
	Variable mv;
	mv.setMat4(mat4(1.0f));
	push({ mv,Variable(2) });
	m->run(&interpreter);
	Variable *r = interpreter.popStack();
	ASSERT_EQ(r->getType(),VARIABLE_MAT4);
	EXPECT_EQ(r->getMat4().m00,2.0f);
	EXPECT_EQ(r->getMat4().m33,2.0f);
	EXPECT_EQ(bindingText(m->get_info("m")),"mat4 m(mat4,float);\n");
	
	ExternFunctionBase *m3 = MakeExternFunction(pass_mat3);
	mat4 src(1.0f);
	src.m03 = 7.0f;
	mv.setMat4(src);
	push({ mv });
	m3->run(&interpreter);
	r = interpreter.popStack();
	ASSERT_EQ(r->getType(),VARIABLE_MAT4);
	EXPECT_EQ(r->getMat4().m00,1.0f);
	EXPECT_EQ(r->getMat4().m03,0.0f);
	EXPECT_EQ(r->getMat4().m33,1.0f);
	EXPECT_EQ(bindingText(m3->get_info("m3")),"4mat3 m3(4mat3);\n");
	
	ExternFunctionBase *q = MakeExternFunction(pass_quat);
	Variable qv;
	qv.setQuat(quat::fromComponents(0.0f,0.0f,1.0f,0.0f));
	push({ qv });
	q->run(&interpreter);
	r = interpreter.popStack();
	ASSERT_EQ(r->getType(),VARIABLE_QUAT);
	EXPECT_EQ(r->getQuat().z,1.0f);
	EXPECT_EQ(bindingText(q->get_info("q")),"quat q(quat);\n");
	
	ExternFunctionBase *v4 = MakeExternFunction(pass_vec4);
	push({ vec4_value(1,2,3,4) });
	v4->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getVec4().w,4.0f);
	EXPECT_EQ(bindingText(v4->get_info("v4")),"vec4 v4(vec4);\n");
	
	ExternFunctionBase *fa = MakeExternFunction(sum_floats);
	push({ vec3_value(1,2,3) });
	fa->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getFloat(),6.0f);
	push({ Variable(0) });
	fa->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getFloat(),-1.0f);
	push({ string_value("x") });
	EXPECT_EQ(raised([&]() { fa->run(&interpreter); }),"Variable::getFloatArray(): can't convert string to const float*\n");
	EXPECT_EQ(bindingText(fa->get_info("fa")),"float fa(float[]);\n");
	
	ExternFunctionBase *pv = MakeExternFunction(pass_variable);
	push({ string_value("any") });
	pv->run(&interpreter);
	EXPECT_STREQ(interpreter.popStack()->getString(),"any");
	EXPECT_EQ(bindingText(pv->get_info("pv")),"variable pv(variable);\n");
	
	EXPECT_EQ(interpreter.getStack(),0);
	for(ExternFunctionBase *b : { str,up,ss,rs,m,m3,q,v4,fa,pv }) delete b;
}

TEST_F(BindingTest, ObjectResultsEnterTheTableOnceAndNullDoesNotGrowIt) {
	ExternFunctionBase *f = MakeExternFunction(gadget_result);
	EXPECT_EQ(bindingText(f->get_info("gadget")),"P10BindGadget gadget(int);\n");
	
	push({ Variable(1) });
	f->run(&interpreter);
	Variable first = *interpreter.popStack();
	ASSERT_EQ(first.getType(),VARIABLE_EXTERN_CLASS);
	EXPECT_EQ(first.getExternClassID(),gadget_class);
	EXPECT_EQ(gadgets->get_num_objects(),1);
	// handed in by native code: neither owned nor managed
	EXPECT_EQ(gadgets->get_num_constructed_objects(),0);
	
	push({ Variable(1) });
	f->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getExternClassSlot(),first.getExternClassSlot());
	EXPECT_EQ(gadgets->get_num_objects(),1);
	
	for(int i = 0; i < 3; i++) {
		push({ Variable(0) });
		f->run(&interpreter);
		Variable *null = interpreter.popStack();
		ASSERT_EQ(null->getType(),VARIABLE_EXTERN_CLASS);
		EXPECT_EQ(null->getExternClassSlot(),-1);
		EXPECT_EQ(null->getExternClassObject(TypeInfo(typeid(BindGadget*))),nullptr);
	}
	EXPECT_EQ(gadgets->get_num_objects(),1);
	
	// the object reaches a native reference parameter
	ExternFunctionBase *id = MakeExternFunction(gadget_id);
	push({ first });
	id->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),1);
	EXPECT_EQ(bindingText(id->get_info("id")),"int id(10BindGadget);\n");
	// a reference parameter needs a live object
	push({ Variable(0) });
	EXPECT_EQ(raised([&]() { id->run(&interpreter); }),"Variable::getExternClassObject(): P10BindGadget object is NULL\n");
	
	// a class that no binding answers for
	ExternFunctionBase *u = MakeExternFunction(unbound_result);
	EXPECT_EQ(raised([&]() { u->run(&interpreter); }),"Variable::setExternClassObject(): can't find P11BindUnbound extern class\n");
	delete f;
	delete id;
	delete u;
}

/******************************************************************************\
*
* ExternRetFunction
*
\******************************************************************************/

TEST_F(BindingTest, RetFunctionWritesIntoTheSlotOfItsLastArgument) {
	ExternFunctionBase *f = MakeExternRetFunction(ret_concat);
	EXPECT_EQ(f->get_num_args(),2);
	EXPECT_EQ(bindingText(f->get_info("concat")),"Variable concat(variable,variable);\n");
	push({ string_value("a"),Variable(7) });
	Variable *last = &interpreter.getStackSlot(0);
	f->run(&interpreter);
	// the copy of the first argument overwrote the second before it was read
	ASSERT_EQ(calls.log.size(),1u);
	EXPECT_EQ(calls.log[0],"string");
	EXPECT_EQ(interpreter.getStack(),1);
	EXPECT_EQ(interpreter.topStack(),last);
	EXPECT_STREQ(last->getString(),"a");
	interpreter.popStack();
	delete f;
	
	ExternFunctionBase *s = MakeExternRetFunction(ret_string_slot);
	push({ string_value("four") });
	s->run(&interpreter);
	EXPECT_EQ(calls.log[1],"four");
	EXPECT_EQ(interpreter.popStack()->getInt(),4);
	EXPECT_EQ(bindingText(s->get_info("len")),"Variable len(string);\n");
	delete s;
	
	ExternFunctionBase *n = MakeExternRetFunction(ret_nothing);
	EXPECT_EQ(bindingText(n->get_info("n")),"Variable n();\n");
	n->run(&interpreter);
	EXPECT_EQ(interpreter.getStack(),1);
	interpreter.popStack();
	delete n;
}

/******************************************************************************\
*
* ExternObjectFunction
*
\******************************************************************************/

TEST_F(BindingTest, ObjectFunctionsCallTheirObject) {
	FastClock clock;
	ExternFunctionBase *noise = MakeExternObjectFunction<Clock>(&clock,&Clock::noise);
	ExternFunctionBase *kind = MakeExternObjectFunction<Clock>(&clock,&Clock::kind);
	ExternFunctionBase *tick = MakeExternObjectFunction<Clock>(&clock,&Clock::tick);
	EXPECT_EQ(bindingText(noise->get_info("noise")),"float noise(float,float,float);\n");
	
	push({ float_value(1.0f),Variable(2),float_value(0.5f) });
	noise->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getFloat(),3.5f);
	
	// a virtual member runs the override of the object's dynamic type
	kind->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),2);
	
	// a void member leaves int 0
	tick->run(&interpreter);
	EXPECT_EQ(clock.ticks,1);
	Variable *r = interpreter.popStack();
	EXPECT_EQ(r->getType(),VARIABLE_INT);
	EXPECT_EQ(r->getInt(),0);
	EXPECT_EQ(interpreter.getStack(),0);
	delete noise;
	delete kind;
	delete tick;
}

TEST_F(BindingTest, DefaultArgumentsAndClones) {
	ExternFunctionBase *plain = MakeExternFunction(as_int);
	EXPECT_STREQ(plain->get_args().get(),"");
	ExternFunctionBase *with = MakeExternFunction(take_vec3_vec3_int,",,0");
	ExternFunctionBase *copy = with->clone();
	delete with;
	EXPECT_STREQ(copy->get_args().get(),",,0");
	EXPECT_EQ(copy->profiler,nullptr);
	push({ vec3_value(1,0,0),vec3_value(0,1,0),Variable(1) });
	copy->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getFloat(),3.0f);
	
	Clock clock;
	ExternFunctionBase *noise = MakeExternObjectFunction<Clock>(&clock,&Clock::noise,",0,0");
	ExternFunctionBase *noise_copy = noise->clone();
	delete noise;
	EXPECT_STREQ(noise_copy->get_args().get(),",0,0");
	push({ Variable(1),Variable(1),Variable(1) });
	noise_copy->run(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getFloat(),3.0f);
	
	ExternFunctionBase *ret = MakeExternRetFunction(ret_concat,",");
	ExternFunctionBase *ret_copy = ret->clone();
	delete ret;
	EXPECT_STREQ(ret_copy->get_args().get(),",");
	EXPECT_EQ(ret_copy->get_num_args(),2);
	
	// direct construction, as registration code does for some functions
	ExternFunction<TypeList<int,int>,int (*)(int)> direct(as_int,",5");
	EXPECT_EQ(direct.get_num_args(),1);
	EXPECT_STREQ(direct.get_args().get(),",5");
	
	delete plain;
	delete copy;
	delete noise_copy;
	delete ret_copy;
}

/******************************************************************************\
*
* Variables and constants
*
\******************************************************************************/

TEST_F(BindingTest, VariablesAreLiveViewsAndClonesShareTheVariable) {
	float time = 1.0f;
	ExternVariableBase *v = new ExternVariable<float>(&time);
	ExternVariableBase *c = v->clone();
	EXPECT_EQ(bindingText(v->get_info("time")),"float time;\n");
	v->push(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getFloat(),1.0f);
	time = 2.5f;
	v->push(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getFloat(),2.5f);
	delete v;
	time = 3.0f;
	c->push(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getFloat(),3.0f);
	delete c;
	
	ExternVariableBase *m = new ExternVariable<mat4>(&mat4_identity);
	EXPECT_EQ(bindingText(m->get_info("mat4_identity")),"mat4 mat4_identity;\n");
	m->push(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getMat4().m33,1.0f);
	delete m;
	
	ExternVariableBase *v4 = new ExternVariable<vec4>(&vec4_one);
	EXPECT_EQ(bindingText(v4->get_info("vec4_one")),"vec4 vec4_one;\n");
	delete v4;
}

TEST_F(BindingTest, ElementsReplaceTheIndexAndSwizzlesPushOneValue) {
	ExternVariableBase *one = new ExternVariable<vec3>(&vec3_one);
	EXPECT_EQ(bindingText(one->get_info("vec3_one")),"vec3 vec3_one;\n");
	
	interpreter.pushStack(Variable(1));
	one->push_element(&interpreter);
	ASSERT_EQ(interpreter.getStack(),1);
	EXPECT_EQ(interpreter.topStack()->getType(),VARIABLE_FLOAT);
	EXPECT_EQ(interpreter.topStack()->getFloat(),1.0f);
	interpreter.popStack();
	
	interpreter.pushStack(Variable(3));
	EXPECT_EQ(raised([&]() { one->push_element(&interpreter); }),"Variable::getElement(): can't get int element from vec3 variable\n");
	interpreter.popStack();
	
	EXPECT_EQ(raised([&]() { one->push_element(&interpreter); }),"Interpreter::topStack(): stack underflow\n");
	
	// xyz of a vec3: count 3, components 0 1 2
	int xyz = 3 | (0 << 6) | (1 << 12) | (2 << 18);
	one->push_swizzle(&interpreter,xyz);
	ASSERT_EQ(interpreter.getStack(),1);
	EXPECT_EQ(interpreter.topStack()->getType(),VARIABLE_VEC3);
	interpreter.popStack();
	
	ExternVariableBase *k = MakeExternConstant<int>(2);
	EXPECT_EQ(bindingText(k->get_info("IMAGE_2D")),"int IMAGE_2D;\n");
	k->push(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),2);
	interpreter.pushStack(Variable(0));
	EXPECT_EQ(raised([&]() { k->push_element(&interpreter); }),"Variable::getElement(): can't get int element from int variable\n");
	interpreter.popStack();
	int x = 1 | (0 << 6);
	EXPECT_EQ(raised([&]() { k->push_swizzle(&interpreter,x); }),"Variable::getSwizzle(): bad component 0 for int variable\n");
	ExternVariableBase *k2 = k->clone();
	delete k;
	k2->push(&interpreter);
	EXPECT_EQ(interpreter.popStack()->getInt(),2);
	delete k2;
	delete one;
}
