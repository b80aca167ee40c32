#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/Interpreter.h"
#include "script/Variable.h"

#include "common/ScriptError.h"

namespace {

using test_common::raised;

std::string variableOperatorsInfo(const Variable &v) {
	return v.getTypeInfo().get();
}

// value makers for the tables
Variable I(int i) { return Variable(i); }
Variable F(float f) { Variable v; v.setFloat(f); return v; }
Variable V3(float x,float y,float z) { Variable v; v.setVec3(vec3(x,y,z)); return v; }
Variable V4(float x,float y,float z,float w) { Variable v; v.setVec4(vec4(x,y,z,w)); return v; }
Variable M(const mat4 &m) { Variable v; v.setMat4(m); return v; }
Variable Q(float x,float y,float z,float w) { Variable v; v.setQuat(quat::fromComponents(x,y,z,w)); return v; }
Variable S(const char *s) { Variable v; v.setString(s); return v; }
Variable U() { Variable v; v.setType(VARIABLE_USER_CLASS); return v; }

// the compiler's swizzle code: count in bits 0-5, 6-bit indices from bit 6
int swizzle(std::initializer_list<int> components) {
	int code = (int)components.size();
	int shift = 6;
	for(int c : components) {
		code |= c << shift;
		shift += 6;
	}
	return code;
}

int swizzle(const char *letters) {
	std::vector<int> components;
	for(const char *s = letters; *s; s++) components.push_back((*s == 'w') ? 3 : *s - 'x');
	int code = (int)components.size();
	for(size_t i = 0; i < components.size(); i++) code |= components[i] << (6 + 6 * i);
	return code;
}

// one binary operator by its script spelling; comparisons give an int value
Variable apply(const Variable &a,const std::string &op,const Variable &b) {
	if(op == "+") return a + b;
	if(op == "-") return a - b;
	if(op == "*") return a * b;
	if(op == "/") return a / b;
	if(op == "%") return a % b;
	if(op == "==") return Variable(a == b);
	if(op == "!=") return Variable(a != b);
	if(op == "<") return Variable(a < b);
	if(op == ">") return Variable(a > b);
	if(op == "<=") return Variable(a <= b);
	if(op == ">=") return Variable(a >= b);
	if(op == "|") return Variable(a | b);
	if(op == "^") return Variable(a ^ b);
	if(op == "&") return Variable(a & b);
	if(op == "||") return Variable(a || b);
	if(op == "&&") return Variable(a && b);
	if(op == "<<") return Variable(a << b);
	if(op == ">>") return Variable(a >> b);
	ADD_FAILURE() << "unknown operator " << op;
	return Variable();
}

// the in-place form of an arithmetic operator
void apply_in_place(Variable &a,const std::string &op,const Variable &b) {
	if(op == "+") a.add(b);
	else if(op == "-") a.sub(b);
	else if(op == "*") a.mul(b);
	else if(op == "/") a.div(b);
	else if(op == "%") a.mod(b);
	else (void)apply(a,op,b);
}

/******************************************************************************\
*
* Binary operators
*
\******************************************************************************/

struct OperatorCase {
	Variable left;
	std::string op;
	Variable right;
	std::string result;
};

TEST(VariableOperators, TableOfCases) {
	float m[16];
	for(int i = 0; i < 16; i++) m[i] = (float)(i + 1);
	const OperatorCase cases[] = {
		// numbers: int with int stays int and wraps, a float anywhere makes a float
		{ I(7), "+", F(0.5f), "float: 7.5" },
		{ F(0.5f), "+", I(7), "float: 7.5" },
		{ I(7), "+", I(2), "int: 9" },
		{ I(INT_MAX), "+", I(1), "int: -2147483648" },
		{ I(INT_MIN), "-", I(1), "int: 2147483647" },
		{ I(65536), "*", I(65536), "int: 0" },
		{ I(7), "/", I(2), "int: 3" },
		{ I(-7), "/", I(2), "int: -3" },
		{ I(-7), "%", I(2), "int: -1" },
		{ I(7), "%", I(-2), "int: 1" },
		{ I(INT_MIN), "%", I(-1), "int: 0" },
		{ I(INT_MIN), "/", I(1), "int: -2147483648" },
		{ I(7), "/", F(2.0f), "float: 3.5" },
		{ F(7.0f), "/", I(2), "float: 3.5" },
		{ I(3), "*", F(0.5f), "float: 1.5" },
		{ F(1.0f), "-", I(3), "float: -2" },
		{ F(1.5f), "*", F(2.0f), "float: 3" },
		{ I(16777217), "+", F(0.0f), "float: 1.67772e+07" },
		// strings: only on the left, numbers appended in printf forms
		{ S("x"), "+", F(0.5f), "string: \"x0.5\"" },
		{ S("v="), "+", V3(1.0f,2.0f,3.0f), "string: \"v=1 2 3\"" },
		{ S("n"), "+", I(-5), "string: \"n-5\"" },
		{ S("a"), "+", V4(1.0f,2.0f,3.0f,4.5f), "string: \"a1 2 3 4.5\"" },
		{ S("q"), "+", Q(0.0f,0.0f,0.0f,1.0f), "string: \"q0 0 0 1\"" },
		{ S("m"), "+", M(mat4_identity), "string: \"m1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"" },
		{ S("ab"), "+", S("cd"), "string: \"abcd\"" },
		{ S(""), "+", F(1e20f), "string: \"1e+20\"" },
		// vectors
		{ V3(1.0f,2.0f,3.0f), "+", V3(1.0f,1.0f,1.0f), "vec3: 2 3 4" },
		{ V3(1.0f,2.0f,3.0f), "-", V3(1.0f,1.0f,1.0f), "vec3: 0 1 2" },
		{ V3(1.0f,2.0f,3.0f), "*", F(2.0f), "vec3: 2 4 6" },
		{ V3(1.0f,2.0f,3.0f), "*", I(-1), "vec3: -1 -2 -3" },
		{ V3(1.0f,2.0f,3.0f), "*", V3(2.0f,3.0f,4.0f), "vec3: 2 6 12" },
		{ V3(2.0f,4.0f,6.0f), "/", I(2), "vec3: 1 2 3" },
		{ V3(2.0f,4.0f,6.0f), "/", V3(2.0f,4.0f,3.0f), "vec3: 1 1 2" },
		{ V4(1.0f,2.0f,3.0f,4.0f), "+", V4(1.0f,1.0f,1.0f,1.0f), "vec4: 2 3 4 5" },
		{ V4(1.0f,2.0f,3.0f,4.0f), "-", V4(1.0f,1.0f,1.0f,1.0f), "vec4: 0 1 2 3" },
		{ V4(1.0f,2.0f,3.0f,4.0f), "*", I(2), "vec4: 2 4 6 8" },
		{ V4(1.0f,2.0f,3.0f,4.0f), "*", V4(2.0f,2.0f,2.0f,0.5f), "vec4: 2 4 6 2" },
		{ V4(2.0f,4.0f,6.0f,8.0f), "/", F(4.0f), "vec4: 0.5 1 1.5 2" },
		{ V4(2.0f,4.0f,6.0f,8.0f), "/", V4(2.0f,4.0f,3.0f,8.0f), "vec4: 1 1 2 1" },
		// matrices and quaternions
		{ M(mat4(m)), "*", I(2), "mat4: (2 4 6 8) (10 12 14 16) (18 20 22 24) (26 28 30 32)" },
		{ M(mat4(m)), "/", F(2.0f), "mat4: (0.5 1 1.5 2) (2.5 3 3.5 4) (4.5 5 5.5 6) (6.5 7 7.5 8)" },
		{ M(mat4(m)), "+", M(mat4(1.0f)), "mat4: (2 3 4 5) (6 7 8 9) (10 11 12 13) (14 15 16 17)" },
		{ M(mat4(m)), "-", M(mat4(1.0f)), "mat4: (0 1 2 3) (4 5 6 7) (8 9 10 11) (12 13 14 15)" },
		{ M(translate(1.0f,2.0f,3.0f)), "*", V3(1.0f,1.0f,1.0f), "vec3: 2 3 4" },
		{ M(translate(1.0f,2.0f,3.0f)), "*", V4(1.0f,1.0f,1.0f,0.0f), "vec4: 1 1 1 0" },
		{ M(translate(1.0f,2.0f,3.0f)), "*", M(translate(1.0f,1.0f,1.0f)), "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (2 3 4 1)" },
		{ Q(1.0f,2.0f,3.0f,4.0f), "*", F(0.5f), "quat: 0.5 1 1.5 2" },
		{ Q(1.0f,2.0f,3.0f,4.0f), "/", I(2), "quat: 0.5 1 1.5 2" },
		{ Q(1.0f,2.0f,3.0f,4.0f), "+", Q(1.0f,1.0f,1.0f,1.0f), "quat: 2 3 4 5" },
		{ Q(1.0f,2.0f,3.0f,4.0f), "-", Q(1.0f,1.0f,1.0f,1.0f), "quat: 0 1 2 3" },
		{ Q(0.0f,0.0f,0.0f,1.0f), "*", Q(1.0f,2.0f,3.0f,4.0f), "quat: 1 2 3 4" },
		// shifts take the count modulo 32; >> fills with the sign
		{ I(-1), ">>", I(1), "int: -1" },
		{ I(-8), ">>", I(1), "int: -4" },
		{ I(1), "<<", I(33), "int: 2" },
		{ I(1), "<<", I(-1), "int: -2147483648" },
		{ I(1), "<<", I(31), "int: -2147483648" },
		{ I(6), "|", I(3), "int: 7" },
		{ I(6), "^", I(3), "int: 5" },
		{ I(6), "&", I(3), "int: 2" },
		{ I(0), "||", I(5), "int: 1" },
		{ I(0), "||", I(0), "int: 0" },
		{ I(2), "&&", I(-1), "int: 1" },
		{ I(2), "&&", I(0), "int: 0" },
		// equality: numbers within 1e-6, int 0 against an empty string
		{ F(1.0f), "==", I(1), "int: 1" },
		{ I(1), "==", F(1.0f), "int: 1" },
		{ F(1.0000001f), "==", F(1.0f), "int: 1" },
		{ F(1.00001f), "==", F(1.0f), "int: 0" },
		{ F(1.00001f), "!=", F(1.0f), "int: 1" },
		{ I(3), "==", I(3), "int: 1" },
		{ I(3), "!=", I(4), "int: 1" },
		{ I(0), "==", S(""), "int: 1" },
		{ I(0), "==", S("a"), "int: 0" },
		{ S(""), "==", I(0), "int: 1" },
		{ S("a"), "!=", I(0), "int: 1" },
		{ S("abc"), "==", S("abc"), "int: 1" },
		{ S("abc"), "!=", S("abd"), "int: 1" },
		{ V3(1.0f,2.0f,3.0f), "==", V3(1.0f,2.0f,3.0000005f), "int: 1" },
		{ V3(1.0f,2.0f,3.0f), "==", V3(1.0f,2.0f,3.001f), "int: 0" },
		{ V4(1.0f,2.0f,3.0f,4.0f), "!=", V4(1.0f,2.0f,3.0f,4.1f), "int: 1" },
		{ M(mat4(m)), "==", M(mat4(m)), "int: 1" },
		{ M(mat4(m)), "!=", M(mat4_identity), "int: 1" },
		{ Q(0.0f,0.0f,0.0f,1.0f), "==", Q(0.0f,0.0f,0.0f,1.0f), "int: 1" },
		{ I(0), "==", U(), "int: 1" },
		{ U(), "==", I(0), "int: 1" },
		{ U(), "!=", I(0), "int: 0" },
		// ordering
		{ I(-2), "<", I(1), "int: 1" },
		{ I(2), "<", F(2.5f), "int: 1" },
		{ F(2.5f), ">=", I(3), "int: 0" },
		{ F(1.0f), "<=", I(1), "int: 1" },
		{ I(INT_MIN), ">", I(INT_MAX), "int: 0" },
		{ S("abc"), "<", S("abd"), "int: 1" },
		{ S("b"), ">", S("abc"), "int: 1" },
		{ S("abc"), "<=", S("abc"), "int: 1" },
		{ S("ab"), ">=", S("abc"), "int: 0" },
		{ U(), "<=", U(), "int: 1" },
	};
	for(const OperatorCase &c : cases) {
		std::string where = variableOperatorsInfo(c.left) + " " + c.op + " " + variableOperatorsInfo(c.right);
		std::string left = variableOperatorsInfo(c.left);
		std::string right = variableOperatorsInfo(c.right);
		Variable result;
		std::string message = raised([&] { result = apply(c.left,c.op,c.right); });
		EXPECT_EQ(message, "<none>") << where;
		EXPECT_EQ(variableOperatorsInfo(result), c.result) << where;
		// the value forms leave both operands alone
		EXPECT_EQ(variableOperatorsInfo(c.left), left) << where;
		EXPECT_EQ(variableOperatorsInfo(c.right), right) << where;
		// the in-place forms give the same result
		if(c.op.size() == 1 && strchr("+-*/%",c.op[0])) {
			Variable in_place(c.left);
			apply_in_place(in_place,c.op,c.right);
			EXPECT_EQ(variableOperatorsInfo(in_place), c.result) << where;
		}
	}
}

TEST(VariableOperators, BadOperandsRaiseAndLeaveTheOperandsAlone) {
	struct Case {
		Variable left;
		std::string op;
		Variable right;
		std::string message;
	};
	const Case cases[] = {
		{ I(1), "+", S("a"), "Variable::add(): bad operands int and string\n" },
		{ F(1.0f), "+", S("a"), "Variable::add(): bad operands float and string\n" },
		{ S("a"), "+", U(), "Variable::add(): bad operands string and user class\n" },
		{ V3(0.0f,0.0f,0.0f), "+", V4(0.0f,0.0f,0.0f,0.0f), "Variable::add(): bad operands vec3 and vec4\n" },
		{ V3(0.0f,0.0f,0.0f), "+", F(1.0f), "Variable::add(): bad operands vec3 and float\n" },
		{ S("a"), "-", S("b"), "Variable::sub(): bad operands string and string\n" },
		{ Q(0.0f,0.0f,0.0f,1.0f), "-", M(mat4()), "Variable::sub(): bad operands quat and mat4\n" },
		{ I(2), "*", V3(1.0f,2.0f,3.0f), "Variable::mul(): bad operands int and vec3\n" },
		{ F(2.0f), "*", M(mat4()), "Variable::mul(): bad operands float and mat4\n" },
		{ S("a"), "*", I(2), "Variable::mul(): bad operands string and int\n" },
		{ V3(1.0f,2.0f,3.0f), "*", V4(1.0f,2.0f,3.0f,4.0f), "Variable::mul(): bad operands vec3 and vec4\n" },
		{ V3(1.0f,2.0f,3.0f), "/", S("a"), "Variable::div(): bad operands vec3 and string\n" },
		{ M(mat4()), "/", M(mat4()), "Variable::div(): bad operands mat4 and mat4\n" },
		{ Q(0.0f,0.0f,0.0f,1.0f), "/", Q(0.0f,0.0f,0.0f,1.0f), "Variable::div(): bad operands quat and quat\n" },
		{ I(2), "/", V3(1.0f,1.0f,1.0f), "Variable::div(): bad operands int and vec3\n" },
		{ F(7.0f), "%", I(2), "Variable::mod(): bad operands float and int\n" },
		{ I(7), "%", F(2.0f), "Variable::mod(): bad operands int and float\n" },
		// integer division faults are script errors
		{ I(7), "/", I(0), "Variable::div(): division by zero\n" },
		{ I(0), "/", I(0), "Variable::div(): division by zero\n" },
		{ I(7), "%", I(0), "Variable::mod(): division by zero\n" },
		{ I(INT_MIN), "/", I(-1), "Variable::div(): integer overflow\n" },
		// comparisons
		{ I(1), "==", S("a"), "Variable::operator==(): bad operands int and string\n" },
		{ I(1), "==", V3(0.0f,0.0f,0.0f), "Variable::operator==(): bad operands int and vec3\n" },
		{ F(0.0f), "==", S(""), "Variable::operator==(): bad operands float and string\n" },
		{ I(1), "==", U(), "Variable::operator==(): bad operands int and user class\n" },
		{ U(), "==", I(1), "Variable::operator==(): bad operands user class and int\n" },
		{ V3(0.0f,0.0f,0.0f), "!=", V4(0.0f,0.0f,0.0f,0.0f), "Variable::operator!=(): bad operands vec3 and vec4\n" },
		{ V3(0.0f,0.0f,0.0f), "<", V3(0.0f,0.0f,0.0f), "Variable::operator<(): bad operands vec3 and vec3\n" },
		{ S("a"), ">", I(0), "Variable::operator>(): bad operands string and int\n" },
		{ U(), "<=", I(0), "Variable::operator<=(): bad operands user class and int\n" },
		{ M(mat4()), ">=", M(mat4()), "Variable::operator>=(): bad operands mat4 and mat4\n" },
		// integer-only operators
		{ F(1.0f), "|", I(1), "Variable::operator|(): bad operands float and int\n" },
		{ I(1), "^", F(1.0f), "Variable::operator^(): bad operands int and float\n" },
		{ S("a"), "&", I(1), "Variable::operator&(): bad operands string and int\n" },
		{ I(1), "||", S("a"), "Variable::operator||(): bad operands int and string\n" },
		{ V3(0.0f,0.0f,0.0f), "&&", I(1), "Variable::operator&&(): bad operands vec3 and int\n" },
		{ I(1), "<<", F(2.0f), "Variable::operator<<(): bad operands int and float\n" },
		{ F(8.0f), ">>", I(1), "Variable::operator>>(): bad operands float and int\n" },
	};
	for(const Case &c : cases) {
		std::string where = variableOperatorsInfo(c.left) + " " + c.op + " " + variableOperatorsInfo(c.right);
		std::string left = variableOperatorsInfo(c.left);
		std::string right = variableOperatorsInfo(c.right);
		EXPECT_EQ(raised([&] { (void)apply(c.left,c.op,c.right); }), c.message) << where;
		Variable in_place(c.left);
		EXPECT_EQ(raised([&] { apply_in_place(in_place,c.op,c.right); }), c.message) << where;
		EXPECT_EQ(variableOperatorsInfo(in_place), left) << where;
		EXPECT_EQ(variableOperatorsInfo(c.right), right) << where;
	}
}

TEST(VariableOperators, RotationsByQuaternionsAndMatrices) {
	quat q(vec3(0.0f,0.0f,1.0f),90.0f);
	Variable v = Q(q.x,q.y,q.z,q.w) * V3(1.0f,0.0f,0.0f);
	ASSERT_EQ(v.getType(), VARIABLE_VEC3);
	EXPECT_NEAR(v.getVec3().x, 0.0f, 1e-6f);
	EXPECT_NEAR(v.getVec3().y, 1.0f, 1e-6f);
	EXPECT_NEAR(v.getVec3().z, 0.0f, 1e-6f);
	
	mat4 t = translate(1.0f,2.0f,3.0f);
	Variable mq = M(t) * Q(q.x,q.y,q.z,q.w);
	ASSERT_EQ(mq.getType(), VARIABLE_MAT4);
	EXPECT_EQ(mq.getMat4(), t * mat4(q));
	
	Variable qm = Q(q.x,q.y,q.z,q.w) * M(t);
	ASSERT_EQ(qm.getType(), VARIABLE_MAT4);
	EXPECT_EQ(qm.getMat4(), mat4(q) * t);
	
	Variable qv = Q(q.x,q.y,q.z,q.w) * V4(1.0f,0.0f,0.0f,1.0f);
	ASSERT_EQ(qv.getType(), VARIABLE_VEC4);
	vec4 expected = mat4(q) * vec4(1.0f,0.0f,0.0f,1.0f);
	for(int i = 0; i < 4; i++) EXPECT_EQ(qv.getVec4()[i], expected[i]);
	
	// a matrix times itself and a quaternion times itself
	Variable mm = M(t);
	mm.mul(mm);
	EXPECT_EQ(mm.getMat4(), t * t);
	Variable qq = Q(q.x,q.y,q.z,q.w);
	qq.mul(qq);
	Variable r = qq * V3(1.0f,0.0f,0.0f);
	EXPECT_NEAR(r.getVec3().x, -1.0f, 1e-6f);
	EXPECT_NEAR(r.getVec3().y, 0.0f, 1e-6f);
}

TEST(VariableOperators, StringAppendedToItself) {
	Variable s = S("ab");
	s.add(s);
	EXPECT_EQ(variableOperatorsInfo(s), "string: \"abab\"");
	s = S("0123456789");
	s.add(s);
	s.add(s);
	EXPECT_EQ(variableOperatorsInfo(s), "string: \"0123456789012345678901234567890123456789\"");
}

TEST(VariableOperators, UserClassOperatorsGoThroughTheInterpreter) {
	// a class's operator functions run in the interpreter; the result of an
	// arithmetic operator replaces the left operand
	std::string path = testing::TempDir() + "velmora_operators_" + std::to_string(getpid()) + ".cpp";
	{
		std::ofstream file(path,std::ios::binary);
		file << "class P { int x; P() { x = 3; }\n"
			"	int operator+(P a,int b) { return a.x + b; }\n"
			"	int __get__(P p,int i) { return p.x * 10 + i; }\n"
			"	void __set__(P p,int i,int v) { p.x = i + v; }\n"
			"};\n"
			"class Q { int y; Q() { y = 1; } };\n"
			"P make_p() { return new P(); }\n"
			"Q make_q() { return new Q(); }\n";
	}
	Interpreter interpreter;
	testing::internal::CaptureStderr();
	int loaded = interpreter.load(path.c_str(),nullptr);
	std::string log = testing::internal::GetCapturedStderr();
	std::remove(path.c_str());
	ASSERT_EQ(loaded,1) << log;
	Interpreter *previous = Interpreter::set(&interpreter);
	
	Variable p = interpreter.runFunction("make_p");
	ASSERT_EQ(p.getType(), VARIABLE_USER_CLASS);
	Variable sum = p;
	EXPECT_EQ(raised([&] { sum.add(I(1)); }), "<none>");
	EXPECT_EQ(variableOperatorsInfo(sum), "int: 4");
	Variable out;
	EXPECT_EQ(raised([&] { p.getElement(out,I(2)); }), "<none>");
	EXPECT_EQ(variableOperatorsInfo(out), "int: 32");
	EXPECT_EQ(raised([&] { p.setElement(I(1),I(5)); }), "<none>");
	p.getElement(out,I(0));
	EXPECT_EQ(variableOperatorsInfo(out), "int: 60");
	
	// a class without the operator is refused, the values stay as they were
	Variable q = interpreter.runFunction("make_q");
	ASSERT_EQ(q.getType(), VARIABLE_USER_CLASS);
	std::string before = variableOperatorsInfo(q);
	EXPECT_EQ(raised([&] { q.add(I(1)); }), "Interpreter::user_class_operator(): can't find operator \"operator+\" in \"Q\" class\n");
	EXPECT_EQ(variableOperatorsInfo(q), before);
	Variable untouched;
	EXPECT_EQ(raised([&] { q.getElement(untouched,I(0)); }), "Interpreter::user_class_operator(): can't find operator \"get\" in \"Q\" class\n");
	EXPECT_EQ(variableOperatorsInfo(untouched), "int: 0");
	EXPECT_EQ(raised([&] { q.setElement(I(0),I(1)); }), "Interpreter::user_class_operator(): can't find operator \"set\" in \"Q\" class\n");
	Interpreter::set(previous);
	
	// a class the interpreter does not know is an error, never a stray read
	Interpreter empty;
	previous = Interpreter::set(&empty);
	Variable u = U();
	u.setClassType(0x10000);
	before = variableOperatorsInfo(u);
	EXPECT_NE(raised([&] { u.add(I(1)); }), "<none>");
	EXPECT_EQ(variableOperatorsInfo(u), before);
	Variable none;
	EXPECT_NE(raised([&] { u.getElement(none,I(0)); }), "<none>");
	EXPECT_EQ(variableOperatorsInfo(none), "int: 0");
	EXPECT_NE(raised([&] { u.setElement(I(0),I(1)); }), "<none>");
	Interpreter::set(previous);
}

/******************************************************************************\
*
* Unary operators
*
\******************************************************************************/

TEST(VariableOperators, UnaryOperators) {
	struct Case {
		Variable value;
		void (Variable::*op)();
		std::string result;
	};
	vec3 w(1.0f,-2.0f,3.0f);
	w.w = 5.0f;
	Variable with_w;
	with_w.setVec3(w);
	float m[16];
	for(int i = 0; i < 16; i++) m[i] = (float)i;
	const Case cases[] = {
		{ I(1), &Variable::inc, "int: 2" },
		{ I(INT_MAX), &Variable::inc, "int: -2147483648" },
		{ F(0.5f), &Variable::inc, "float: 1.5" },
		{ I(INT_MIN), &Variable::dec, "int: 2147483647" },
		{ F(0.5f), &Variable::dec, "float: -0.5" },
		{ I(5), &Variable::neg, "int: -5" },
		{ I(INT_MIN), &Variable::neg, "int: -2147483648" },
		{ F(0.5f), &Variable::neg, "float: -0.5" },
		{ with_w, &Variable::neg, "vec3: -1 2 -3" },
		{ V4(1.0f,2.0f,3.0f,4.0f), &Variable::neg, "vec4: -1 -2 -3 -4" },
		{ M(mat4(m)), &Variable::neg, "mat4: (-0 -1 -2 -3) (-4 -5 -6 -7) (-8 -9 -10 -11) (-12 -13 -14 -15)" },
		{ Q(1.0f,2.0f,3.0f,4.0f), &Variable::neg, "quat: -1 -2 -3 -4" },
		{ I(0), &Variable::inv, "int: 1" },
		{ I(7), &Variable::inv, "int: 0" },
		{ I(-1), &Variable::inv, "int: 0" },
		{ I(0), &Variable::one, "int: -1" },
		{ I(0x0f0f), &Variable::one, "int: -3856" },
	};
	for(const Case &c : cases) {
		Variable v(c.value);
		std::string message = raised([&] { (v.*c.op)(); });
		EXPECT_EQ(message, "<none>") << variableOperatorsInfo(c.value);
		EXPECT_EQ(variableOperatorsInfo(v), c.result) << variableOperatorsInfo(c.value);
	}
	// negation leaves the fourth word of a vec3 alone
	Variable n(with_w);
	n.neg();
	EXPECT_EQ(n.getVec3().w, 5.0f);
	
	struct Bad {
		Variable value;
		void (Variable::*op)();
		std::string message;
	};
	const Bad bad[] = {
		{ S("a"), &Variable::inc, "Variable::inc(): bad operand string\n" },
		{ V3(0.0f,0.0f,0.0f), &Variable::dec, "Variable::dec(): bad operand vec3\n" },
		{ S("a"), &Variable::neg, "Variable::neg(): bad operand string\n" },
		{ U(), &Variable::neg, "Variable::neg(): bad operand user class\n" },
		{ F(0.0f), &Variable::inv, "Variable::inv(): bad operand float\n" },
		{ V4(0.0f,0.0f,0.0f,0.0f), &Variable::one, "Variable::one(): bad operand vec4\n" },
	};
	for(const Bad &c : bad) {
		Variable v(c.value);
		EXPECT_EQ(raised([&] { (v.*c.op)(); }), c.message);
		EXPECT_EQ(variableOperatorsInfo(v), variableOperatorsInfo(c.value));
	}
}

/******************************************************************************\
*
* Swizzles
*
\******************************************************************************/

TEST(VariableOperators, SwizzleReads) {
	float m[16];
	for(int i = 0; i < 16; i++) m[i] = (float)(i * 10);
	struct Case {
		Variable value;
		int code;
		std::string result;
	};
	const Case cases[] = {
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle("xyz"), "vec3: 1 2 3" },
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle("wzyx"), "vec4: 4 3 2 1" },
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle("w"), "float: 4" },
		{ V3(1.0f,2.0f,3.0f), swizzle("zzy"), "vec3: 3 3 2" },
		{ V3(1.0f,2.0f,3.0f), swizzle("xxyy"), "vec4: 1 1 2 2" },
		{ Q(1.0f,2.0f,3.0f,4.0f), swizzle("wxyz"), "vec4: 4 1 2 3" },
		{ M(mat4(m)), swizzle({ 15 }), "float: 150" },
		{ M(mat4(m)), swizzle({ 12, 13, 14 }), "vec3: 120 130 140" },
		{ M(mat4(m)), swizzle({ 0, 5, 10, 15 }), "vec4: 0 50 100 150" },
	};
	for(const Case &c : cases) {
		Variable out;
		out.setString("old");
		c.value.getSwizzle(out,c.code);
		EXPECT_EQ(variableOperatorsInfo(out), c.result) << variableOperatorsInfo(c.value);
	}
	// a vec3 result has a zero fourth word
	Variable out;
	V4(1.0f,2.0f,3.0f,4.0f).getSwizzle(out,swizzle("wzy"));
	EXPECT_EQ(out.getVec3().w, 0.0f);
	// the destination may be the value itself
	Variable v = V4(1.0f,2.0f,3.0f,4.0f);
	v.getSwizzle(v,swizzle("wzyx"));
	EXPECT_EQ(variableOperatorsInfo(v), "vec4: 4 3 2 1");
	
	struct Bad {
		Variable value;
		int code;
		std::string message;
	};
	const Bad bad[] = {
		{ V3(1.0f,2.0f,3.0f), swizzle("xyzw"), "Variable::getSwizzle(): bad components 0 1 2 3 for vec3 variable\n" },
		{ V3(1.0f,2.0f,3.0f), swizzle("w"), "Variable::getSwizzle(): bad component 3 for vec3 variable\n" },
		{ V3(1.0f,2.0f,3.0f), swizzle("xwy"), "Variable::getSwizzle(): bad components 0 3 1 for vec3 variable\n" },
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle({ 4 }), "Variable::getSwizzle(): bad component 4 for vec4 variable\n" },
		{ M(mat4()), swizzle({ 16, 0, 0, 0 }), "Variable::getSwizzle(): bad components 16 0 0 0 for mat4 variable\n" },
		{ F(1.0f), swizzle("x"), "Variable::getSwizzle(): bad component 0 for float variable\n" },
		{ S("abc"), swizzle("xyz"), "Variable::getSwizzle(): bad components 0 1 2 for string variable\n" },
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle("xy"), "Variable::getSwizzle(): can't get 2 components from vec4 variable\n" },
		{ V4(1.0f,2.0f,3.0f,4.0f), 0, "Variable::getSwizzle(): can't get 0 components from vec4 variable\n" },
	};
	for(const Bad &c : bad) {
		Variable out(5);
		EXPECT_EQ(raised([&] { c.value.getSwizzle(out,c.code); }), c.message);
		EXPECT_EQ(variableOperatorsInfo(out), "int: 5");
	}
}

TEST(VariableOperators, SwizzleWrites) {
	struct Case {
		Variable target;
		int code;
		Variable value;
		std::string result;
	};
	const Case cases[] = {
		{ V4(0.0f,0.0f,0.0f,0.0f), swizzle("wzyx"), V4(1.0f,2.0f,3.0f,4.0f), "vec4: 4 3 2 1" },
		// written in order: a repeated component keeps the last write
		{ V4(0.0f,0.0f,7.0f,9.0f), swizzle("xxyy"), V4(5.0f,6.0f,7.0f,8.0f), "vec4: 6 8 7 9" },
		{ V3(1.0f,2.0f,3.0f), swizzle("y"), I(5), "vec3: 1 5 3" },
		{ V3(1.0f,2.0f,3.0f), swizzle("zyx"), V3(7.0f,8.0f,9.0f), "vec3: 9 8 7" },
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle("wyx"), V3(7.0f,8.0f,9.0f), "vec4: 9 8 3 7" },
		{ Q(0.0f,0.0f,0.0f,1.0f), swizzle("xyzw"), V4(1.0f,2.0f,3.0f,4.0f), "quat: 1 2 3 4" },
		{ Q(0.0f,0.0f,0.0f,1.0f), swizzle("w"), F(0.5f), "quat: 0 0 0 0.5" },
		{ M(mat4()), swizzle({ 12, 13, 14 }), V3(1.0f,2.0f,3.0f), "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)" },
		{ M(mat4()), swizzle({ 3, 7, 11, 15 }), V4(1.0f,2.0f,3.0f,4.0f), "mat4: (1 0 0 1) (0 1 0 2) (0 0 1 3) (0 0 0 4)" },
		{ M(mat4()), swizzle({ 15 }), F(2.0f), "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 2)" },
	};
	for(const Case &c : cases) {
		Variable target(c.target);
		std::string message = raised([&] { target.setSwizzle(c.code,c.value); });
		EXPECT_EQ(message, "<none>") << variableOperatorsInfo(c.target);
		EXPECT_EQ(variableOperatorsInfo(target), c.result) << variableOperatorsInfo(c.target);
	}
	// the source may be the target itself
	Variable v = V4(1.0f,2.0f,3.0f,4.0f);
	v.setSwizzle(swizzle("wzyx"),v);
	EXPECT_EQ(variableOperatorsInfo(v), "vec4: 4 3 2 1");
	
	struct Bad {
		Variable target;
		int code;
		Variable value;
		std::string message;
	};
	const Bad bad[] = {
		{ V3(1.0f,2.0f,3.0f), swizzle("xyzx"), V4(1.0f,2.0f,3.0f,4.0f), "Variable::setSwizzle(): bad components 0 1 2 0 for vec3 variable\n" },
		{ V3(1.0f,2.0f,3.0f), swizzle("w"), F(1.0f), "Variable::setSwizzle(): bad component 3 for vec3 variable\n" },
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle({ 0, 1, 4 }), V3(1.0f,2.0f,3.0f), "Variable::setSwizzle(): bad components 0 1 4 for vec4 variable\n" },
		{ M(mat4()), swizzle({ 0, 1, 2, 16 }), V4(1.0f,2.0f,3.0f,4.0f), "Variable::setSwizzle(): bad components 0 1 2 16 for mat4 variable\n" },
		{ I(1), swizzle("x"), F(1.0f), "Variable::setSwizzle(): bad component 0 for int variable\n" },
		{ S("abc"), swizzle("x"), I(65), "Variable::setSwizzle(): bad component 0 for string variable\n" },
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle("xy"), V4(1.0f,2.0f,3.0f,4.0f), "Variable::setSwizzle(): can't set 2 components for vec4 variable\n" },
		// the value's conversion is checked first
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle("xyz"), V4(1.0f,2.0f,3.0f,4.0f), "Variable::getVec3Safe(): can't convert vec4 to vec3\n" },
		{ V4(1.0f,2.0f,3.0f,4.0f), swizzle("xyzw"), V3(1.0f,2.0f,3.0f), "Variable::getVec4Safe(): can't convert vec3 to vec4\n" },
		{ V3(1.0f,2.0f,3.0f), swizzle("x"), S("a"), "Variable::getFloatSafe(): can't convert string to float\n" },
		{ I(1), swizzle("xyz"), I(1), "Variable::getVec3Safe(): can't convert int to vec3\n" },
	};
	for(const Bad &c : bad) {
		Variable target(c.target);
		EXPECT_EQ(raised([&] { target.setSwizzle(c.code,c.value); }), c.message);
		EXPECT_EQ(variableOperatorsInfo(target), variableOperatorsInfo(c.target));
	}
}

/******************************************************************************\
*
* Elements
*
\******************************************************************************/

TEST(VariableOperators, ElementReads) {
	float m[16];
	for(int i = 0; i < 16; i++) m[i] = (float)(i + 100);
	struct Case {
		Variable value;
		int index;
		std::string result;
	};
	const Case cases[] = {
		{ V3(1.0f,2.0f,3.0f), 2, "float: 3" },
		{ V4(1.0f,2.0f,3.0f,4.0f), 3, "float: 4" },
		{ Q(1.0f,2.0f,3.0f,4.0f), 0, "float: 1" },
		{ M(mat4(m)), 15, "float: 115" },
		{ M(mat4(m)), 4, "float: 104" },
		{ S("abc"), 1, "int: 98" },
		// bytes are signed
		{ S("\xc8z"), 0, "int: -56" },
		{ S("\x80"), 0, "int: -128" },
	};
	for(const Case &c : cases) {
		Variable out;
		c.value.getElement(out,I(c.index));
		EXPECT_EQ(variableOperatorsInfo(out), c.result) << variableOperatorsInfo(c.value) << "[" << c.index << "]";
	}
	// the virtual machine reads the index from the slot it writes
	Variable slot(2);
	V3(1.0f,2.0f,3.0f).getElement(slot,slot);
	EXPECT_EQ(variableOperatorsInfo(slot), "float: 3");
	Variable self = V4(5.0f,6.0f,7.0f,8.0f);
	self.getElement(self,I(1));
	EXPECT_EQ(variableOperatorsInfo(self), "float: 6");
	
	struct Bad {
		Variable value;
		Variable index;
		std::string message;
	};
	const Bad bad[] = {
		{ V3(1.0f,2.0f,3.0f), I(3), "Variable::getElement(): can't get int element from vec3 variable\n" },
		{ V4(1.0f,2.0f,3.0f,4.0f), I(-1), "Variable::getElement(): can't get int element from vec4 variable\n" },
		{ V4(1.0f,2.0f,3.0f,4.0f), F(1.0f), "Variable::getElement(): can't get float element from vec4 variable\n" },
		{ M(mat4()), I(16), "Variable::getElement(): can't get int element from mat4 variable\n" },
		{ S("abc"), I(3), "Variable::getElement(): can't get int element from string variable\n" },
		{ S(""), I(0), "Variable::getElement(): can't get int element from string variable\n" },
		{ S("abc"), S("a"), "Variable::getElement(): can't get string element from string variable\n" },
		{ I(5), I(0), "Variable::getElement(): can't get int element from int variable\n" },
		{ F(5.0f), I(0), "Variable::getElement(): can't get int element from float variable\n" },
	};
	for(const Bad &c : bad) {
		Variable out(9);
		EXPECT_EQ(raised([&] { c.value.getElement(out,c.index); }), c.message);
		EXPECT_EQ(variableOperatorsInfo(out), "int: 9");
	}
}

TEST(VariableOperators, ElementWrites) {
	struct Case {
		Variable target;
		int index;
		Variable value;
		std::string result;
	};
	const Case cases[] = {
		{ S("abc"), 0, I(65), "string: \"Abc\"" },
		// a byte takes the low 8 bits; the length never changes
		{ S("abc"), 2, I(0x141), "string: \"abA\"" },
		{ S("abc"), 1, F(66.9f), "string: \"aBc\"" },
		{ V3(1.0f,2.0f,3.0f), 2, I(7), "vec3: 1 2 7" },
		{ V4(1.0f,2.0f,3.0f,4.0f), 3, F(0.5f), "vec4: 1 2 3 0.5" },
		{ Q(0.0f,0.0f,0.0f,1.0f), 0, F(1.0f), "quat: 1 0 0 1" },
		{ M(mat4()), 12, I(5), "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (5 0 0 1)" },
	};
	for(const Case &c : cases) {
		Variable target(c.target);
		std::string message = raised([&] { target.setElement(I(c.index),c.value); });
		EXPECT_EQ(message, "<none>") << variableOperatorsInfo(c.target);
		EXPECT_EQ(variableOperatorsInfo(target), c.result) << variableOperatorsInfo(c.target);
	}
	// a zero byte shortens nothing: the string keeps its three bytes
	Variable s = S("abc");
	s.setElement(I(1),I(0));
	EXPECT_EQ(s.getType(), VARIABLE_STRING);
	Variable out;
	s.getElement(out,I(2));
	EXPECT_EQ(variableOperatorsInfo(out), "int: 99");
	
	struct Bad {
		Variable target;
		Variable index;
		Variable value;
		std::string message;
	};
	const Bad bad[] = {
		{ V3(1.0f,2.0f,3.0f), I(3), F(1.0f), "Variable::setElement(): can't set int element for vec3 variable\n" },
		{ S("abc"), I(3), I(65), "Variable::setElement(): can't set int element for string variable\n" },
		{ S("abc"), I(-1), I(65), "Variable::setElement(): can't set int element for string variable\n" },
		{ M(mat4()), F(0.0f), F(1.0f), "Variable::setElement(): can't set float element for mat4 variable\n" },
		{ I(5), I(0), I(1), "Variable::setElement(): can't set int element for int variable\n" },
		{ V3(1.0f,2.0f,3.0f), I(0), S("a"), "Variable::getFloatSafe(): can't convert string to float\n" },
		{ S("abc"), I(0), V3(0.0f,0.0f,0.0f), "Variable::getIntSafe(): can't convert vec3 to int\n" },
	};
	for(const Bad &c : bad) {
		Variable target(c.target);
		EXPECT_EQ(raised([&] { target.setElement(c.index,c.value); }), c.message);
		EXPECT_EQ(variableOperatorsInfo(target), variableOperatorsInfo(c.target));
	}
}

} // namespace
