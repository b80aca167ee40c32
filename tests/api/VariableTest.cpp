// The host's script value: conversions and their errors, copies that never
// share, the script's operators, objects of exported classes (with and
// without a current interpreter), user-class values and the shared result.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "api/Array.h"
#include "api/Variable.h"

#include "ApiTestUtil.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"

namespace V = Velmora;

namespace {

typedef Velmora::Variable VariableValue;

using api_test::raised;

struct Thing {
	static int alive;
	Thing() { alive++; }
	~Thing() { alive--; }
};
int Thing::alive = 0;

struct Stranger { };

/* An interpreter made current for the test, with Thing exported and a script
 * that makes user-class instances.
 */
class VariableScript : public ::testing::Test {
	protected:
		void SetUp() override {
			Thing::alive = 0;
			saved = Interpreter::get();
			interpreter = new Interpreter();
			things = MakeExternClass<Thing>();
			interpreter->addExternClass("Thing",things);
			std::string path = testing::TempDir() + "velmora_api_variable_" + std::to_string(getpid()) + ".cpp";
			{
				std::ofstream file(path,std::ios::binary);
				file << "class Foo { int a; };\n"
					"Foo make() { return new Foo(); }\n";
			}
			testing::internal::CaptureStderr();
			int ok = interpreter->load(path.c_str(),nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			std::remove(path.c_str());
			ASSERT_EQ(ok,1) << log;
			interpreter->push_state();
		}
		void TearDown() override {
			interpreter->pop_state();
			delete interpreter;
			Interpreter::set(saved);
		}
		
		Interpreter *saved;
		Interpreter *interpreter;
		ExternClass<Thing> *things;
};

} // namespace

/******************************************************************************\
*
* Values
*
\******************************************************************************/

TEST(ApiVariable, ConstructorsSetTagsAndNames) {
	V::mat4 m;
	m.mat[12] = 5.0f;
	const struct {
		VariableValue value;
		int type;
		const char *name;
	} cases[] = {
		{ VariableValue(), 0, "int" },
		{ VariableValue(7), 0, "int" },
		{ VariableValue(2.5f), 1, "float" },
		{ VariableValue(V::vec3(1.0f,2.0f,3.0f)), 2, "vec3" },
		{ VariableValue(V::vec4(1.0f,2.0f,3.0f,4.0f)), 3, "vec4" },
		{ VariableValue(m), 4, "mat4" },
		{ VariableValue(V::quat(0.0f,0.0f,0.0f,1.0f)), 5, "quat" },
		{ VariableValue("text"), 6, "string" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.value.getType(),c.type);
		EXPECT_STREQ(c.value.getTypeName(),c.name);
		EXPECT_EQ(&c.value.get(),&c.value);
	}
	EXPECT_EQ(VariableValue().getInt(),0);
}

TEST(ApiVariable, GettersConvertLikeTheScript) {
	EXPECT_EQ(VariableValue(2.7f).getInt(),2);
	EXPECT_EQ(VariableValue(-2.7f).getInt(),-2);
	EXPECT_EQ(VariableValue(3).getFloat(),3.0f);
	EXPECT_EQ(VariableValue().getString(),nullptr);
	EXPECT_STREQ(VariableValue("abc").getString(),"abc");
	
	VariableValue v3(V::vec3(1.0f,-2.0f,3.5f));
	EXPECT_EQ(v3.getVec3().x,1.0f);
	EXPECT_EQ(v3.getVec3().y,-2.0f);
	EXPECT_EQ(v3.getVec3().z,3.5f);
	VariableValue v4(V::vec4(1.0f,2.0f,3.0f,4.0f));
	EXPECT_EQ(v4.getVec4().w,4.0f);
	VariableValue q(V::quat(0.1f,0.2f,0.3f,0.9f));
	EXPECT_EQ(q.getQuat().x,0.1f);
	EXPECT_EQ(q.getQuat().w,0.9f);
	float elements[16];
	for(int i = 0; i < 16; i++) elements[i] = (float)i;
	VariableValue m(V::mat4(elements,0));
	for(int i = 0; i < 16; i++) EXPECT_EQ(m.getMat4().mat[i],(float)i);
	
	// references point into the value itself
	EXPECT_EQ((const void*)&v3.getVec3(),(const void*)&v3.getVec3());
	EXPECT_EQ(m.getMat4().mat,m.getMat4().mat);
}

TEST(ApiVariable, GettersRaiseWithTheValuesTypeAndLeaveItAlone) {
	const struct {
		const char *name;
		std::function<void()> get;
		const char *message;
	} cases[] = {
		{ "string of int 1", []() { VariableValue(1).getString(); }, "Variable::getStringSafe(): can't convert int to string\n" },
		{ "int of string", []() { VariableValue("1").getInt(); }, "Variable::getIntSafe(): can't convert string to int\n" },
		{ "float of vec3", []() { VariableValue(V::vec3()).getFloat(); }, "Variable::getFloatSafe(): can't convert vec3 to float\n" },
		{ "vec3 of vec4", []() { VariableValue(V::vec4()).getVec3(); }, "Variable::getVec3Safe(): can't convert vec4 to vec3\n" },
		{ "vec4 of quat", []() { VariableValue(V::quat()).getVec4(); }, "Variable::getVec4Safe(): can't convert quat to vec4\n" },
		{ "mat4 of int", []() { VariableValue(0).getMat4(); }, "Variable::getMat4Safe(): can't convert int to mat4\n" },
		{ "quat of vec4", []() { VariableValue(V::vec4()).getQuat(); }, "Variable::getQuatSafe(): can't convert vec4 to quat\n" },
		{ "vec3 of float", []() { VariableValue(1.0f).getVec3(); }, "Variable::getVec3Safe(): can't convert float to vec3\n" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(raised(c.get),c.message);
	}
	VariableValue v("kept");
	EXPECT_NE(raised([&]() { v.getInt(); }),"<none>");
	EXPECT_STREQ(v.getString(),"kept");
}

TEST(ApiVariable, SettersReplaceTheContents) {
	VariableValue v("first");
	v.setInt(4);
	EXPECT_EQ(v.getType(),0);
	EXPECT_EQ(v.getInt(),4);
	v.setFloat(1.5f);
	EXPECT_EQ(v.getFloat(),1.5f);
	v.setVec3(V::vec3(1.0f,2.0f,3.0f));
	EXPECT_EQ(v.getVec3().z,3.0f);
	v.setVec4(V::vec4(1.0f,2.0f,3.0f,4.0f));
	EXPECT_EQ(v.getVec4().w,4.0f);
	v.setQuat(V::quat(0.0f,1.0f,0.0f,0.0f));
	EXPECT_EQ(v.getQuat().y,1.0f);
	V::mat4 m;
	m.mat[13] = 6.0f;
	v.setMat4(m);
	EXPECT_EQ(v.getMat4().mat[13],6.0f);
	v.setString("second");
	EXPECT_STREQ(v.getString(),"second");
	v.setString(nullptr);
	EXPECT_EQ(v.getType(),6);
	EXPECT_STREQ(v.getString(),"");
}

TEST(ApiVariable, CopiesOwnTheirContents) {
	VariableValue a("one");
	VariableValue b(a);
	VariableValue c;
	c = a;
	VariableValue d;
	d.set(a);
	a.setString("two");
	for(const VariableValue *v : { &b, &c, &d }) {
		EXPECT_STREQ(v->getString(),"one");
		EXPECT_NE(v->getString(),a.getString());
	}
	// self-assignment keeps the value
	b = *&b;
	EXPECT_STREQ(b.getString(),"one");
	
	// engine values cross in both directions as copies
	::Variable inner;
	inner.setString("inner");
	VariableValue from(inner);
	inner.setInt(1);
	EXPECT_STREQ(from.getString(),"inner");
	EXPECT_EQ(from.get_variable().getType(),VARIABLE_STRING);
}

/******************************************************************************\
*
* Operators
*
\******************************************************************************/

TEST(ApiVariable, OperatorsAreTheScriptsAndLeaveTheOperands) {
	VariableValue a(7);
	VariableValue b(2);
	VariableValue r = a + b;
	EXPECT_EQ(r.getType(),0);
	EXPECT_EQ(r.getInt(),9);
	EXPECT_EQ((a - b).getInt(),5);
	EXPECT_EQ((a * b).getInt(),14);
	EXPECT_EQ((a / b).getInt(),3);
	EXPECT_EQ((a % b).getInt(),1);
	EXPECT_EQ(a.getInt(),7);
	EXPECT_EQ(b.getInt(),2);
	
	// mixed numbers give a float
	VariableValue f = VariableValue(1.5f) * VariableValue(2);
	EXPECT_EQ(f.getType(),1);
	EXPECT_FLOAT_EQ(f.getFloat(),3.0f);
	VariableValue v = VariableValue(V::vec3(1.0f,2.0f,3.0f)) * VariableValue(2.0f);
	EXPECT_EQ(v.getType(),2);
	EXPECT_FLOAT_EQ(v.getVec3().z,6.0f);
	VariableValue s = VariableValue("a") + VariableValue("b");
	EXPECT_STREQ(s.getString(),"ab");
	
	EXPECT_EQ(VariableValue(1) == VariableValue(1.0f),1);
	EXPECT_EQ(VariableValue(1.0f) == VariableValue(1.0000001f),1);
	EXPECT_EQ(VariableValue(1) != VariableValue(2),1);
	EXPECT_EQ(VariableValue("x") == VariableValue("x"),1);
	EXPECT_EQ(VariableValue("x") != VariableValue("x"),0);
}

TEST(ApiVariable, OperatorErrorsAreTheScripts) {
	const struct {
		const char *name;
		std::function<void()> run;
		const char *message;
	} cases[] = {
		{ "string - int", []() { VariableValue("a") - VariableValue(1); }, "Variable::sub(): bad operands string and int\n" },
		{ "int / 0", []() { VariableValue(1) / VariableValue(0); }, "Variable::div(): division by zero\n" },
		{ "int % 0", []() { VariableValue(1) % VariableValue(0); }, "Variable::mod(): division by zero\n" },
		{ "vec3 == string", []() { (void)(VariableValue(V::vec3()) == VariableValue("a")); }, "Variable::operator==(): bad operands vec3 and string\n" },
		{ "vec3 != string", []() { (void)(VariableValue(V::vec3()) != VariableValue("a")); }, "Variable::operator!=(): bad operands vec3 and string\n" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(raised(c.run),c.message);
	}
}

/******************************************************************************\
*
* Objects of exported classes
*
\******************************************************************************/

TEST(ApiVariable, ObjectsNeedACurrentInterpreter) {
	Interpreter *saved = Interpreter::get();
	Interpreter::set(nullptr);
	Thing thing;
	const char *message = "Variable::setExternClassObject(): interpreter is NULL\n";
	VariableValue v(3);
	EXPECT_EQ(raised([&]() { v.setExternClassObject(typeid(Thing*),&thing); }),message);
	EXPECT_EQ(raised([&]() { v.setExternClassObject("Thing",&thing); }),message);
	EXPECT_EQ(v.getInt(),3);
	// a refused constructor leaves nothing behind
	EXPECT_EQ(raised([&]() { VariableValue w(typeid(Thing*),&thing,1,1); }),message);
	EXPECT_EQ(raised([&]() { VariableValue w("Thing",&thing,1,1); }),message);
	EXPECT_EQ(raised([&]() { v.getExternClassType(); }),"Variable::getExternClassType(): can't get type from int\n");
	Interpreter::set(saved);
}

TEST_F(VariableScript, ObjectsGoInAndComeOutByIdentityAndName) {
	Thing thing;
	VariableValue a(typeid(Thing*),&thing);
	EXPECT_EQ(a.getType(),8);
	EXPECT_STREQ(a.getTypeName(),"extern class");
	EXPECT_EQ(a.getExternClassObject(typeid(Thing*)),&thing);
	EXPECT_TRUE(a.getExternClassType() == typeid(Thing*));
	
	VariableValue b("Thing",&thing);
	EXPECT_EQ(b.getExternClassObject(typeid(Thing*)),&thing);
	// one object, one slot: both values name the same object
	EXPECT_EQ(a == b,1);
	
	VariableValue c;
	c.setExternClassObject("Thing",&thing);
	VariableValue d(c);
	EXPECT_EQ(d.getExternClassObject(typeid(Thing*)),&thing);
	
	// the integer 0 is the null object
	EXPECT_EQ(VariableValue().getExternClassObject(typeid(Thing*)),nullptr);
}

TEST_F(VariableScript, ObjectErrorsNameTheTypes) {
	Thing thing;
	std::string stranger = typeid(Stranger*).name();
	EXPECT_EQ(raised([&]() { VariableValue v(typeid(Stranger*),&thing); }),"Variable::setExternClassObject(): can't find " + stranger + " extern class\n");
	EXPECT_EQ(raised([&]() { VariableValue v("Nothing",&thing); }),"Variable::setExternClassObject(): can't find Nothing extern class\n");
	VariableValue a(typeid(Thing*),&thing);
	EXPECT_EQ(raised([&]() { a.getExternClassObject(typeid(Stranger*)); }),"Variable::getExternClassObject(): can't convert extern class to " + stranger + "\n");
	EXPECT_EQ(raised([&]() { VariableValue(1).getExternClassObject(typeid(Thing*)); }),"Variable::getExternClassObject(): can't convert int to " + std::string(typeid(Thing*).name()) + "\n");
	EXPECT_EQ(raised([&]() { VariableValue("x").getExternClassType(); }),"Variable::getExternClassType(): can't get type from string\n");
}

TEST_F(VariableScript, ManagedObjectsBelongToTheScripts) {
	Thing *thing = new Thing();
	{
		VariableValue v(typeid(Thing*),thing,1,1);
		VariableValue copy(v);
		EXPECT_EQ(Thing::alive,1);
	}
	// the last script reference went with the values
	EXPECT_EQ(Thing::alive,0);
	
	// appended alone, the object stays until the interpreter is cleared
	Thing *kept = new Thing();
	{
		VariableValue v(typeid(Thing*),kept,1,0);
	}
	EXPECT_EQ(Thing::alive,1);
}

TEST_F(VariableScript, UserClassInstancesReportTheirTag) {
	::Variable made = interpreter->runFunction("make");
	VariableValue v(made);
	EXPECT_EQ(v.getType(),7);
	EXPECT_STREQ(v.getTypeName(),"user class");
	VariableValue copy(v);
	EXPECT_EQ(copy == v,1);
	EXPECT_EQ(raised([&]() { v.getInt(); }),"Variable::getIntSafe(): can't convert user class to int\n");
}

/******************************************************************************\
*
* The shared result value
*
\******************************************************************************/

TEST(ApiVariable, SharedResultIsOneValueThatTheNextResultOverwrites) {
	Vector< ::Variable> elements;
	elements.append(::Variable(10));
	elements.append(::Variable(20));
	Velmora::ArrayVector vector(&elements);
	const VariableValue &first = vector.get(0);
	EXPECT_EQ(&first,&Velmora::get_result());
	EXPECT_EQ(first.getInt(),10);
	const VariableValue &second = vector.get(1);
	EXPECT_EQ(&second,&first);
	EXPECT_EQ(first.getInt(),20);
}
