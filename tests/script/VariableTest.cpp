#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

#include "common/ScriptError.h"

// native classes seen by the fake bindings
struct VariableTestNode {
	int value;
};
struct VariableTestOther {
	int value;
};

namespace {

using test_common::raised;

std::string variableInfo(const Variable &v) {
	return v.getTypeInfo().get();
}

std::string pointer(const void *p) {
	return String::format("%p",p).get();
}

/* A bound class with the object tables of a class binding: slots with counts
 * and instance numbers, constructed objects and the managed set. It deletes
 * the objects it owns; deletions are counted.
 */
class FakeBinding : public ExternClassBase {
	public:
		
		FakeBinding(const std::type_info &type,const std::type_info *base = nullptr) : type(type), base(base) { }
		~FakeBinding() override { clear(); }
		
		struct Slot {
			int count;
			int instance;
			void *object;
		};
		
		std::vector<Slot> slots;
		std::vector<int> free_slots;
		std::map<const void*,int> object_map;
		std::vector<void*> constructed;
		std::set<const void*> managed;
		int next_instance = 0;
		int num_deleted = 0;
		
		int count(int slot) const { return slots[slot].count; }
		
		ExternClassBase *clone() const override { return new FakeBinding(type,base); }
		TypeInfo getTypeInfo() const override { return TypeInfo(type); }
		int isBaseClass(const TypeInfo &t) const override {
			return (t == TypeInfo(type) || (base && t == TypeInfo(*base)));
		}
		ExternClassBase *getBaseClass(const TypeInfo &t) const override { return nullptr; }
		String get_info(const char *name) const override { return String(name); }
		void clear() override {
			for(void *object : constructed) {
				if(object) {
					delete (VariableTestNode*)object;
					num_deleted++;
				}
			}
			constructed.clear();
			managed.clear();
			slots.clear();
			free_slots.clear();
			object_map.clear();
		}
		
		int save_object_pointer(const Stream&,void*) const override { return 0; }
		void save_constructed_objects(const Stream&,Interpreter*) const override { }
		void save_objects(const Stream&,Interpreter*) const override { }
		void *restore_object_pointer(const Stream&) override { return nullptr; }
		void restore_constructed_objects(const Stream&,Interpreter*) override { }
		void restore_objects(const Stream&,Interpreter*) override { }
		
		int get_num_objects() const override { return (int)slots.size(); }
		int add_object(void *object) override {
			int slot;
			if(object && !free_slots.empty()) {
				slot = free_slots.back();
				free_slots.pop_back();
			} else {
				slot = (int)slots.size();
				slots.push_back(Slot());
			}
			slots[slot] = { 0, next_instance++, object };
			if(object) object_map[object] = slot;
			return slot;
		}
		int find_object(const void *object) const override {
			auto it = object_map.find(object);
			return (it == object_map.end()) ? -1 : it->second;
		}
		void remove_object(int slot) override {
			object_map.erase(slots[slot].object);
			free_slots.push_back(slot);
			slots[slot].object = nullptr;
		}
		void set_object(int slot,void *object) override {
			object_map.erase(slots[slot].object);
			slots[slot].object = object;
			if(object) object_map[object] = slot;
		}
		void *get_object(int slot,int instance) const override {
			if(slot == -1) return nullptr;
			if(slot < 0 || slot >= (int)slots.size()) Interpreter::error("ExternClass::get_object(): bad object %d\n",slot);
			return (slots[slot].instance == instance) ? slots[slot].object : nullptr;
		}
		int get_instance(int slot) const override {
			if(slot == -1) return 0;
			if(slot < 0 || slot >= (int)slots.size()) Interpreter::error("ExternClass::get_instance(): bad object %d\n",slot);
			return slots[slot].instance;
		}
		
		int get_num_constructors() const override { return 0; }
		int get_constructor(int) const override { return -1; }
		int get_constructor_num_args(int) const override { return 0; }
		const String &get_constructor_args(int) const override { return String::null; }
		int run_constructor(int,Interpreter*) override { return -1; }
		
		int add_constructed_object(void *object) override {
			constructed.push_back(object);
			return (int)constructed.size() - 1;
		}
		int find_constructed_object(const void *object) const override {
			for(size_t i = 0; i < constructed.size(); i++) {
				if(object && constructed[i] == object) return (int)i;
			}
			return -1;
		}
		void remove_constructed_object(int index) override {
			managed.erase(constructed[index]);
			constructed[index] = nullptr;
		}
		void manage_constructed_object(int index) override { managed.insert(constructed[index]); }
		void *get_constructed_object(int index) const override { return constructed[index]; }
		
		void destructor(int slot,int instance,Interpreter *interpreter) override {
			void *object = get_object(slot,instance);
			if(object == nullptr) return;
			int index = find_constructed_object(object);
			if(index == -1) Interpreter::error("ExternClass::destructor(): object is not constructed\n");
			remove_constructed_object(index);
			for(int i = 0; i < interpreter->getNumExternClasses(); i++) {
				ExternClassBase *binding = interpreter->getExternClass(i);
				int s = binding->find_object(object);
				if(s != -1) binding->remove_object(s);
			}
			delete (VariableTestNode*)object;
			num_deleted++;
		}
		void grab_object(int slot,int instance,Interpreter*) override {
			if(slot >= 0 && slot < (int)slots.size() && slots[slot].object && slots[slot].instance == instance) slots[slot].count++;
		}
		void release_object(int slot,int instance,Interpreter *interpreter) override {
			if(slot < 0 || slot >= (int)slots.size() || slots[slot].object == nullptr || slots[slot].instance != instance) return;
			if(slots[slot].count-- == 1 && managed.count(slots[slot].object)) destructor(slot,instance,interpreter);
		}
		
		int get_num_functions() const override { return 0; }
		int is_function(const char*) const override { return 0; }
		int get_function(const char*,int) const override { return -1; }
		const char *get_function_name(int) const override { return ""; }
		int get_function_num_args(int) const override { return 0; }
		const String &get_function_args(int) const override { return String::null; }
		void run_function(int,int,int,Interpreter*) const override { }
		void run_function(int,int,int,const TypeInfo&,Interpreter*) const override { }
		void run_function(void*,int,Interpreter*) const override { }
		
	private:
		const std::type_info &type;
		const std::type_info *base;
};

/* A current interpreter with two bound classes: "Node" (id 0) and "Other"
 * (id 1), which also answers for VariableTestNode* as its base.
 */
class BoundVariable : public ::testing::Test {
	protected:
		void SetUp() override {
			previous = Interpreter::get();
			interpreter = new Interpreter();
			node = new FakeBinding(typeid(VariableTestNode*));
			other = new FakeBinding(typeid(VariableTestOther*),&typeid(VariableTestNode*));
			interpreter->addExternClass("Node",node);
			interpreter->addExternClass("Other",other);
			node_id = interpreter->findExternClass("Node");
			other_id = interpreter->findExternClass("Other");
			Interpreter::set(interpreter);
		}
		void TearDown() override {
			delete interpreter;
			Interpreter::set(previous);
		}
		
		Interpreter *previous = nullptr;
		Interpreter *interpreter = nullptr;
		FakeBinding *node = nullptr;
		FakeBinding *other = nullptr;
		int node_id = -1;
		int other_id = -1;
		
		// the reference part of the printable form
		std::string words(const Variable &v) const {
			return "(" + std::to_string(v.getExternClassID()) + ":" + std::to_string(v.getExternClassSlot()) + ":" + std::to_string(v.getExternClassInstance()) + ")";
		}
};

/******************************************************************************\
*
* Construction, holders, setters
*
\******************************************************************************/

TEST(Variable, ConstructionAndSetTypeDefaults) {
	Variable v;
	EXPECT_EQ(v.getType(), VARIABLE_INT);
	EXPECT_EQ(v.getInt(), 0);
	EXPECT_EQ(Variable(-12).getInt(), -12);
	
	struct { int type; const char *info; } cases[] = {
		{ VARIABLE_INT, "int: 0" },
		{ VARIABLE_FLOAT, "float: 0" },
		{ VARIABLE_VEC3, "vec3: 0 0 0" },
		{ VARIABLE_VEC4, "vec4: 0 0 0 0" },
		{ VARIABLE_MAT4, "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)" },
		{ VARIABLE_QUAT, "quat: 0 0 0 1" },
		{ VARIABLE_STRING, "string: \"\"" },
		{ VARIABLE_USER_CLASS, "user class (nil) (-1:-1:-1)" },
	};
	for(auto &c : cases) {
		// start from a value holding something in every word
		v.setVec4(vec4(5.0f,6.0f,7.0f,8.0f));
		v.setType(c.type);
		EXPECT_EQ(v.getType(), c.type);
		EXPECT_EQ(variableInfo(v), c.info) << "type " << c.type;
	}
	v.setType(VARIABLE_EXTERN_CLASS);
	EXPECT_EQ(v.getExternClassID(), -1);
	EXPECT_EQ(v.getExternClassSlot(), -1);
	EXPECT_EQ(v.getExternClassInstance(), -1);
	// an unknown tag is stored alone
	v.setType(12);
	EXPECT_EQ(v.getType(), 12);
}

TEST(Variable, SettersStoreTagAndPayload) {
	Variable v;
	v.setFloat(-2.5f);
	EXPECT_EQ(variableInfo(v), "float: -2.5");
	v.setVec3(vec3(1.0f,2.0f,3.0f));
	EXPECT_EQ(variableInfo(v), "vec3: 1 2 3");
	v.setVec4(vec4(1.0f,2.0f,3.0f,4.0f));
	EXPECT_EQ(variableInfo(v), "vec4: 1 2 3 4");
	v.setQuat(quat::fromComponents(0.5f,0.25f,0.125f,1.0f));
	EXPECT_EQ(variableInfo(v), "quat: 0.5 0.25 0.125 1");
	v.setString(String("text"));
	EXPECT_EQ(variableInfo(v), "string: \"text\"");
	v.setString((const char*)nullptr);
	EXPECT_EQ(variableInfo(v), "string: \"\"");
	v.setUserClass(3,4,5);
	EXPECT_EQ(v.getType(), VARIABLE_USER_CLASS);
	EXPECT_EQ(v.getUserClassID(), 3);
	EXPECT_EQ(v.getUserClassObject(), 4);
	EXPECT_EQ(v.getUserClassInstance(), 5);
	// setClassType keeps the tag of a reference and names the class only
	v.setClassType(9);
	EXPECT_EQ(v.getUserClassID(), 9);
	EXPECT_EQ(v.getUserClassObject(), -1);
	EXPECT_EQ(v.getUserClassInstance(), -1);
	v.setInt(7);
	v.setClassType(9);
	EXPECT_EQ(variableInfo(v), "int: 7");
}

TEST(Variable, Vec3KeepsItsFourthWord) {
	vec3 a(1.0f,2.0f,3.0f);
	a.w = 9.0f;
	Variable v;
	v.setVec3(a);
	EXPECT_EQ(v.getVec3().w, 9.0f);
	Variable copy(v);
	EXPECT_EQ(copy.getVec3().w, 9.0f);
}

TEST(Variable, HoldersAreReusedAndNeverShared) {
	Variable v;
	v.setString("abc");
	const char *chars = v.getString();
	v.setInt(1);
	v.setMat4(mat4(2.0f));
	const mat4 *matrix = &v.getMat4();
	v.setString("xyz");
	// a short string lives inside the holder: the same address is the same holder
	EXPECT_EQ(v.getString(), chars);
	EXPECT_STREQ(v.getString(), "xyz");
	v.setType(VARIABLE_MAT4);
	EXPECT_EQ(&v.getMat4(), matrix);
	EXPECT_EQ(v.getMat4(), mat4_identity);
	
	Variable s;
	s.setString("one");
	Variable copy(s);
	Variable assigned;
	assigned = s;
	EXPECT_NE(copy.getString(), s.getString());
	EXPECT_NE(assigned.getString(), s.getString());
	s.setElement(Variable(0),Variable('O'));
	EXPECT_STREQ(s.getString(), "One");
	EXPECT_STREQ(copy.getString(), "one");
	EXPECT_STREQ(assigned.getString(), "one");
	
	Variable m;
	m.setMat4(mat4(3.0f));
	Variable mc;
	mc = m;
	EXPECT_NE(&mc.getMat4(), &m.getMat4());
	EXPECT_EQ(mc.getMat4(), mat4(3.0f));
	
	// self-assignment keeps the value
	s = *&s;
	EXPECT_STREQ(s.getString(), "One");
}

TEST(Variable, CopyTakesEveryType) {
	std::vector<Variable> values(8);
	values[0].setInt(-3);
	values[1].setFloat(0.75f);
	values[2].setVec3(vec3(1.0f,-2.0f,3.0f));
	values[3].setVec4(vec4(1.0f,2.0f,3.0f,-4.0f));
	values[4].setMat4(translate(vec3(1.0f,2.0f,3.0f)));
	values[5].setQuat(quat::fromComponents(0.0f,1.0f,0.0f,0.0f));
	values[6].setString("copy me");
	values[7].setUserClass(-1,-1,-1);
	for(const Variable &v : values) {
		Variable copy(v);
		EXPECT_EQ(variableInfo(copy), variableInfo(v));
		Variable target;
		target.setString("old");
		target.set(v);
		EXPECT_EQ(variableInfo(target), variableInfo(v));
	}
}

/******************************************************************************\
*
* Typed getters
*
\******************************************************************************/

TEST(Variable, NumberGettersConvertIntAndFloat) {
	EXPECT_EQ(Variable(5).getIntSafe(), 5);
	Variable f;
	f.setFloat(-2.7f);
	EXPECT_EQ(f.getIntSafe(), -2);
	f.setFloat(2.9f);
	EXPECT_EQ(f.getIntSafe(), 2);
	EXPECT_EQ(Variable(3).getFloatSafe(), 3.0f);
	f.setFloat(0.25f);
	EXPECT_EQ(f.getFloatSafe(), 0.25f);
	// floats outside the int range saturate, NaN gives 0
	f.setFloat(1e20f);
	EXPECT_EQ(f.getIntSafe(), INT_MAX);
	f.setFloat(-1e20f);
	EXPECT_EQ(f.getIntSafe(), INT_MIN);
	f.setFloat(NAN);
	EXPECT_EQ(f.getIntSafe(), 0);
}

TEST(Variable, TypedGettersReferToTheValue) {
	Variable v;
	v.setVec3(vec3(1.0f,2.0f,3.0f));
	EXPECT_EQ(&v.getVec3Safe(), &v.getVec3());
	EXPECT_EQ(v.getFloatArraySafe(), &v.getVec3().x);
	v.setVec4(vec4(1.0f,2.0f,3.0f,4.0f));
	EXPECT_EQ(v.getVec4Safe().w, 4.0f);
	EXPECT_EQ(v.getFloatArraySafe(), &v.getVec4().x);
	v.setQuat(quat());
	EXPECT_EQ(v.getQuatSafe().w, 1.0f);
	EXPECT_EQ(v.getFloatArraySafe(), &v.getQuat().x);
	v.setMat4(mat4(4.0f));
	EXPECT_EQ(&v.getMat4Safe(), &v.getMat4());
	EXPECT_EQ(v.getFloatArraySafe(), v.getMat4().mat);
	v.setFloat(1.5f);
	ASSERT_NE(v.getFloatArraySafe(), nullptr);
	EXPECT_EQ(*v.getFloatArraySafe(), 1.5f);
	v.setString("chars");
	EXPECT_EQ(v.getStringSafe(), v.getString());
	EXPECT_EQ(Variable(0).getStringSafe(), nullptr);
	EXPECT_EQ(Variable(0).getFloatArraySafe(), nullptr);
}

TEST(Variable, TypedGettersRefuseOtherTypes) {
	Variable i1(1);
	Variable f;
	f.setFloat(1.0f);
	Variable s;
	s.setString("s");
	Variable v3;
	v3.setVec3(vec3(0.0f));
	Variable v4;
	v4.setVec4(vec4(0.0f));
	Variable m;
	m.setMat4(mat4());
	Variable q;
	q.setQuat(quat());
	Variable u;
	u.setType(VARIABLE_USER_CLASS);
	
	struct Case {
		std::string message;
		std::string expected;
	} cases[] = {
		{ raised([&] { s.getIntSafe(); }), "Variable::getIntSafe(): can't convert string to int\n" },
		{ raised([&] { v3.getFloatSafe(); }), "Variable::getFloatSafe(): can't convert vec3 to float\n" },
		{ raised([&] { v4.getVec3Safe(); }), "Variable::getVec3Safe(): can't convert vec4 to vec3\n" },
		{ raised([&] { v3.getVec4Safe(); }), "Variable::getVec4Safe(): can't convert vec3 to vec4\n" },
		{ raised([&] { q.getMat4Safe(); }), "Variable::getMat4Safe(): can't convert quat to mat4\n" },
		{ raised([&] { v4.getQuatSafe(); }), "Variable::getQuatSafe(): can't convert vec4 to quat\n" },
		{ raised([&] { i1.getStringSafe(); }), "Variable::getStringSafe(): can't convert int to string\n" },
		{ raised([&] { f.getStringSafe(); }), "Variable::getStringSafe(): can't convert float to string\n" },
		{ raised([&] { i1.getFloatArraySafe(); }), "Variable::getFloatArray(): can't convert int to const float*\n" },
		{ raised([&] { s.getFloatArraySafe(); }), "Variable::getFloatArray(): can't convert string to const float*\n" },
		{ raised([&] { u.getIntSafe(); }), "Variable::getIntSafe(): can't convert user class to int\n" },
		{ raised([&] { m.getVec4Safe(); }), "Variable::getVec4Safe(): can't convert mat4 to vec4\n" },
	};
	for(auto &c : cases) EXPECT_EQ(c.message, c.expected);
	// nothing changed
	EXPECT_EQ(variableInfo(v4), "vec4: 0 0 0 0");
	EXPECT_EQ(variableInfo(i1), "int: 1");
}

/******************************************************************************\
*
* Printing
*
\******************************************************************************/

TEST(Variable, PrintableForms) {
	Variable v;
	float m[16];
	for(int i = 0; i < 16; i++) m[i] = (float)i;
	v.setMat4(mat4(m));
	// one bracket per column of the storage order
	EXPECT_EQ(variableInfo(v), "mat4: (0 1 2 3) (4 5 6 7) (8 9 10 11) (12 13 14 15)");
	v.setFloat(1e-7f);
	EXPECT_EQ(variableInfo(v), "float: 1e-07");
	v.setInt(INT_MIN);
	EXPECT_EQ(variableInfo(v), "int: -2147483648");
	
	// a, tab, double quote, b, backslash
	v.setString("a\t\"b\\");
	EXPECT_EQ(variableInfo(v), "string: \"a\\t\\\"b\\\\\"");
	v.setString("\a\b\n\v\f\r\x01\xff");
	EXPECT_EQ(variableInfo(v), "string: \"\\a\\b\\n\\v\\f\\r\x01\xff\"");
	
	EXPECT_STREQ(v.getTypeName().get(), "string");
	EXPECT_STREQ(Variable::getTypeName(VARIABLE_EXTERN_CLASS), "extern class");
	EXPECT_STREQ(Variable::getTypeName(VARIABLE_NUM_TYPES), "unknown");
	
	v.setType(9);
	EXPECT_EQ(raised([&] { v.getTypeInfo(); }), "Variable::getTypeInfo(): unknown type of Variable\n");
}

/******************************************************************************\
*
* Stream form
*
\******************************************************************************/

TEST(Variable, EveryTypeRoundTripsThroughAStream) {
	std::vector<Variable> values(9);
	values[0].setInt(INT_MIN);
	values[1].setFloat(-0.125f);
	values[2].setVec3(vec3(1.0f,2.0f,3.0f));
	values[3].setVec4(vec4(-1.0f,0.5f,1e10f,4.0f));
	float m[16];
	for(int i = 0; i < 16; i++) m[i] = (float)i * 0.5f;
	values[4].setMat4(mat4(m));
	values[5].setQuat(quat::fromComponents(0.1f,0.2f,0.3f,0.9f));
	values[6].setString("tab\tand \"quotes\"");
	values[7].setUserClass(0x10002,5,77);
	values[8].setType(VARIABLE_EXTERN_CLASS);
	
	// tag byte, then 32-bit items only: the sizes are the same on every platform
	const int sizes[] = { 1 + 4, 1 + 4, 1 + 12, 1 + 16, 1 + 64, 1 + 16, 1 + 4 + 17, 1 + 12, 1 + 12 };
	for(int i = 0; i < 9; i++) {
		Buffer buffer;
		values[i].saveState(buffer);
		EXPECT_EQ(buffer.getSize(), sizes[i]) << "type " << i;
		EXPECT_EQ(buffer.getData()[0], i);
		buffer.seekSet(0);
		Variable restored;
		restored.restoreState(buffer);
		EXPECT_EQ(restored.getType(), i);
		EXPECT_EQ(variableInfo(restored), variableInfo(values[i])) << "type " << i;
		EXPECT_EQ(buffer.tell(), sizes[i]);
	}
	
	// the layout of a mat4 is its storage order, of a reference its three words
	Buffer buffer;
	values[4].saveState(buffer);
	float stored[16];
	memcpy(stored,buffer.getData() + 1,sizeof(stored));
	EXPECT_EQ(memcmp(stored,m,sizeof(stored)), 0);
	Buffer reference;
	values[7].saveState(reference);
	int words[3];
	memcpy(words,reference.getData() + 1,sizeof(words));
	EXPECT_EQ(words[0], 0x10002);
	EXPECT_EQ(words[1], 5);
	EXPECT_EQ(words[2], 77);
}

TEST(Variable, RestoreReusesHoldersAndKeepsTheFourthWord) {
	Variable target;
	vec3 a(0.0f,0.0f,0.0f);
	a.w = 7.0f;
	target.setVec3(a);
	Variable saved;
	saved.setVec3(vec3(1.0f,2.0f,3.0f));
	Buffer buffer;
	saved.saveState(buffer);
	buffer.seekSet(0);
	target.restoreState(buffer);
	EXPECT_EQ(variableInfo(target), "vec3: 1 2 3");
	EXPECT_EQ(target.getVec3().w, 7.0f);
	
	// a string restored into a value that had one keeps its holder
	target.setString("abc");
	const char *chars = target.getString();
	target.setInt(0);
	Buffer strings;
	saved.setString("new");
	saved.saveState(strings);
	strings.seekSet(0);
	target.restoreState(strings);
	EXPECT_EQ(target.getString(), chars);
	EXPECT_STREQ(target.getString(), "new");
}

TEST(Variable, StreamErrors) {
	// an unknown tag: saved after its byte, refused on reading with the value unchanged
	Variable bad;
	bad.setType(12);
	Buffer buffer;
	EXPECT_EQ(raised([&] { bad.saveState(buffer); }), "Variable::saveState(): unknown type of variable 12\n");
	EXPECT_EQ(buffer.getSize(), 1);
	
	for(int tag : { 9, 200, 255 }) {
		Buffer in;
		in.writeUChar((unsigned char)tag);
		in.writeInt(1);
		in.seekSet(0);
		Variable v;
		v.setString("kept");
		EXPECT_EQ(raised([&] { v.restoreState(in); }), "Variable::restoreState(): unknown type of variable " + std::to_string(tag) + "\n");
		EXPECT_EQ(variableInfo(v), "string: \"kept\"");
	}
	
	// strings of any saved length come back
	Variable fits;
	fits.setString(std::string(4095,'x').c_str());
	Buffer ok;
	fits.saveState(ok);
	ok.seekSet(0);
	Variable back;
	back.restoreState(ok);
	EXPECT_EQ(strlen(back.getString()), 4095u);
	
	Variable longer;
	longer.setString(std::string(4096,'x').c_str());
	Buffer too_long;
	longer.saveState(too_long);
	too_long.seekSet(0);
	Variable v;
	EXPECT_EQ(raised([&] { v.restoreState(too_long); }), "<none>");
	EXPECT_EQ(std::string(v.getString()), std::string(4096,'x'));
}

/******************************************************************************\
*
* User-class references without a class runtime
*
\******************************************************************************/

TEST(Variable, NullUserClassReferences) {
	Interpreter *previous = Interpreter::set(nullptr);
	Variable u;
	u.setType(VARIABLE_USER_CLASS);
	EXPECT_EQ(u.getUserClassID(), -1);
	// grabbing and releasing a null reference do nothing
	u.grabObject();
	u.releaseObject();
	Variable copy(u);
	EXPECT_EQ(copy.getUserClassObject(), -1);
	EXPECT_STREQ(u.getTypeName().get(), "user class");
	EXPECT_EQ(u == Variable(0), 1);
	EXPECT_EQ(Variable(0) == u, 1);
	EXPECT_EQ(u != Variable(0), 0);
	EXPECT_EQ(u == copy, 1);
	Interpreter::set(previous);
}

TEST(Variable, RestoredReferencesKeepTheirWords) {
	Variable saved;
	saved.setUserClass(0x20001,3,9);
	Buffer buffer;
	saved.saveState(buffer);
	buffer.seekSet(0);
	Variable v;
	v.restoreState(buffer);
	EXPECT_EQ(v.getType(), VARIABLE_USER_CLASS);
	EXPECT_EQ(v.getUserClassID(), 0x20001);
	EXPECT_EQ(v.getUserClassObject(), 3);
	EXPECT_EQ(v.getUserClassInstance(), 9);
}

/******************************************************************************\
*
* Bound-class objects
*
\******************************************************************************/

TEST_F(BoundVariable, ReferencesAreCounted) {
	VariableTestNode object = { 1 };
	Variable v(TypeInfo(typeid(VariableTestNode*)),&object);
	ASSERT_EQ(v.getType(), VARIABLE_EXTERN_CLASS);
	EXPECT_EQ(v.getExternClassID(), node_id);
	int slot = v.getExternClassSlot();
	EXPECT_EQ(node->count(slot), 1);
	{
		Variable copy(v);
		EXPECT_EQ(node->count(slot), 2);
		Variable assigned;
		assigned = v;
		EXPECT_EQ(node->count(slot), 3);
		// the same object again finds its slot
		Variable again(TypeInfo(typeid(VariableTestNode*)),&object);
		EXPECT_EQ(again.getExternClassSlot(), slot);
		EXPECT_EQ(node->count(slot), 4);
	}
	EXPECT_EQ(node->count(slot), 1);
	
	// setType releases and leaves a null reference that counts nothing
	v.setType(VARIABLE_EXTERN_CLASS);
	EXPECT_EQ(node->count(slot), 0);
	EXPECT_EQ(v.getExternClassSlot(), -1);
	v.grabObject();
	v.releaseObject();
	EXPECT_EQ(node->count(slot), 0);
	
	// releasing by hand leaves a null reference: the destructor gives nothing back twice
	Variable w(TypeInfo(typeid(VariableTestNode*)),&object);
	EXPECT_EQ(node->count(slot), 1);
	w.releaseObject();
	EXPECT_EQ(node->count(slot), 0);
	EXPECT_EQ(w.getType(), VARIABLE_EXTERN_CLASS);
	EXPECT_EQ(w.getExternClassSlot(), -1);
}

TEST_F(BoundVariable, ObjectsByTypeAndBase) {
	VariableTestNode object = { 1 };
	Variable v;
	v.setExternClassObject("Node",&object);
	EXPECT_EQ(v.getExternClassObject(TypeInfo(typeid(VariableTestNode*))), &object);
	EXPECT_EQ(Variable(0).getExternClassObject(TypeInfo(typeid(VariableTestNode*))), nullptr);
	EXPECT_STREQ(v.getTypeName().get(), "Node");
	EXPECT_EQ(v.getExternClassType(), TypeInfo(typeid(VariableTestNode*)));
	
	std::string other_name = typeid(VariableTestOther*).name();
	EXPECT_EQ(raised([&] { v.getExternClassObject(TypeInfo(typeid(VariableTestOther*))); }),
		"Variable::getExternClassObject(): can't convert extern class to " + other_name + "\n");
	EXPECT_EQ(raised([&] { Variable(1).getExternClassObject(TypeInfo(typeid(VariableTestNode*))); }),
		"Variable::getExternClassObject(): can't convert int to " + std::string(typeid(VariableTestNode*).name()) + "\n");
	EXPECT_EQ(raised([&] { v.getExternClassObject(TypeInfo()); }),
		"Variable::getExternClassObject(): can't convert extern class to unknown\n");
	
	// a class whose binding names the wanted type as its base gives the object unchanged
	VariableTestOther derived = { 2 };
	Variable d(TypeInfo(typeid(VariableTestOther*)),&derived);
	EXPECT_EQ(d.getExternClassID(), other_id);
	EXPECT_EQ(d.getExternClassObject(TypeInfo(typeid(VariableTestNode*))), (void*)&derived);
	
	Variable u;
	EXPECT_EQ(raised([&] { u.setExternClassObject(TypeInfo(typeid(int*)),&object); }),
		"Variable::setExternClassObject(): can't find " + std::string(typeid(int*).name()) + " extern class\n");
	EXPECT_EQ(raised([&] { u.setExternClassObject("Missing",&object); }),
		"Variable::setExternClassObject(): can't find Missing extern class\n");
	EXPECT_EQ(variableInfo(u), "int: 0");
}

TEST_F(BoundVariable, ConstructedAndManagedObjects) {
	VariableTestNode *object = new VariableTestNode{ 3 };
	Variable v(TypeInfo(typeid(VariableTestNode*)),object);
	EXPECT_EQ(v.isExternClass(), 0);
	EXPECT_EQ(variableInfo(v), "Node " + pointer(object) + " external " + words(v));
	v.appendExternClass();
	EXPECT_EQ(v.isExternClass(), 1);
	EXPECT_EQ(variableInfo(v), "Node " + pointer(object) + " internal " + words(v));
	EXPECT_EQ(raised([&] { v.appendExternClass(); }), "Variable::appendExternClass(): object is already constructed\n");
	v.removeExternClass();
	EXPECT_EQ(v.isExternClass(), 0);
	EXPECT_EQ(raised([&] { v.removeExternClass(); }), "Variable::removeExternClass(): object is not constructed\n");
	EXPECT_EQ(raised([&] { v.manageExternClass(); }), "Variable::manageExternClass(): object is not constructed\n");
	
	// appended and managed: the last reference deletes it
	Variable managed(TypeInfo(typeid(VariableTestNode*)),object,1,1);
	EXPECT_EQ(managed.isExternClass(), 1);
	v.setInt(0);
	EXPECT_EQ(node->num_deleted, 0);
	// taking the reference the value already holds keeps the object alive
	managed = *&managed;
	managed.setExternClass(managed.getExternClassID(),managed.getExternClassSlot(),managed.getExternClassInstance());
	EXPECT_EQ(node->num_deleted, 0);
	managed.setFloat(1.0f);
	EXPECT_EQ(node->num_deleted, 1);
}

TEST_F(BoundVariable, TagChecksOfObjectOperations) {
	Variable f;
	f.setFloat(1.0f);
	EXPECT_EQ(raised([&] { f.appendExternClass(); }), "Variable::appendExternClass(): can't add float\n");
	EXPECT_EQ(raised([&] { f.removeExternClass(); }), "Variable::removeExternClass(): can't remove float\n");
	EXPECT_EQ(raised([&] { f.manageExternClass(); }), "Variable::manageExternClass(): can't manage float\n");
	EXPECT_EQ(raised([&] { f.isExternClass(); }), "Variable::isExternClass(): can't check float\n");
	EXPECT_EQ(raised([&] { f.getExternClassType(); }), "Variable::getExternClassType(): can't get type from float\n");
	EXPECT_EQ(raised([&] { f.setExternClassType("Node"); }), "Variable::setExternClassType(): can't convert float to Node\n");
	EXPECT_EQ(variableInfo(f), "float: 1");
}

TEST_F(BoundVariable, RelabelledObjectMovesItsReference) {
	VariableTestNode object = { 4 };
	Variable v(TypeInfo(typeid(VariableTestNode*)),&object);
	int node_slot = v.getExternClassSlot();
	v.setExternClassType("Other");
	EXPECT_EQ(v.getExternClassID(), other_id);
	EXPECT_EQ(node->count(node_slot), 0);
	EXPECT_EQ(other->count(v.getExternClassSlot()), 1);
	EXPECT_EQ(other->get_object(v.getExternClassSlot(),v.getExternClassInstance()), &object);
	EXPECT_EQ(raised([&] { v.setExternClassType("Missing"); }), "Interpreter::get_extern_class(): can't find \"Missing\" class\n");
	EXPECT_EQ(v.getExternClassID(), other_id);
}

TEST_F(BoundVariable, ComparisonsOfObjects) {
	VariableTestNode a = { 1 };
	VariableTestNode b = { 2 };
	Variable va(TypeInfo(typeid(VariableTestNode*)),&a);
	Variable va2(TypeInfo(typeid(VariableTestNode*)),&a);
	Variable vb(TypeInfo(typeid(VariableTestNode*)),&b);
	EXPECT_EQ(va == va2, 1);
	EXPECT_EQ(va != vb, 1);
	EXPECT_EQ(va == Variable(0), 0);
	EXPECT_EQ(Variable(0) == va, 0);
	int less = ((uintptr_t)&a < (uintptr_t)&b);
	EXPECT_EQ(va < vb, less);
	EXPECT_EQ(va >= vb, !less);
	EXPECT_EQ(va <= va2, 1);
	EXPECT_EQ(raised([&] { (void)(va == Variable(1)); }), "Variable::operator==(): bad operands extern class and int\n");
	EXPECT_EQ(raised([&] { (void)(va < Variable(0)); }), "Variable::operator<(): bad operands extern class and int\n");
	
	// a reference to a freed slot yields no object
	node->remove_object(va.getExternClassSlot());
	EXPECT_EQ(va == Variable(0), 1);
	EXPECT_EQ(Variable(0) == va2, 1);
	VariableTestNode c = { 3 };
	Variable vc(TypeInfo(typeid(VariableTestNode*)),&c);
	EXPECT_EQ(vc.getExternClassSlot(), va.getExternClassSlot());
	EXPECT_EQ(va == vc, 0);
	EXPECT_EQ(va.getExternClassObject(TypeInfo(typeid(VariableTestNode*))), nullptr);
	EXPECT_EQ(variableInfo(va), "Node " + pointer(nullptr) + " external " + words(va));
}

TEST_F(BoundVariable, RestoreDoesNotGrab) {
	VariableTestNode object = { 5 };
	Variable v(TypeInfo(typeid(VariableTestNode*)),&object);
	int slot = v.getExternClassSlot();
	Buffer buffer;
	v.saveState(buffer);
	buffer.seekSet(0);
	Variable restored;
	restored.restoreState(buffer);
	EXPECT_EQ(node->count(slot), 1);
	EXPECT_EQ(restored.getExternClassObject(TypeInfo(typeid(VariableTestNode*))), &object);
	// the restored value's count belongs to the restored tables: hand it back by hand
	node->grab_object(slot,restored.getExternClassInstance(),interpreter);
}

} // namespace

/* A value made on its own (node data, queued callback arguments) comes from
 * the class's own pool; arrays of values and the ones built in place in
 * containers do not.
 */
TEST(Variable, SingleValuesComeFromTheirPool) {
	int live = Variable::getNumAllocations();
	Variable *value = new Variable(7);
	EXPECT_EQ(Variable::getNumAllocations(),live + 1);
	EXPECT_GE(Variable::getNumChunks(),1);
	Variable *values = new Variable[3];
	EXPECT_EQ(Variable::getNumAllocations(),live + 1);
	alignas(Variable) unsigned char room[sizeof(Variable)];
	Variable *placed = new(room) Variable(3);
	EXPECT_EQ(Variable::getNumAllocations(),live + 1);
	EXPECT_EQ(placed->getInt(),3);
	placed->~Variable();
	delete [] values;
	EXPECT_EQ(value->getInt(),7);
	delete value;
	EXPECT_EQ(Variable::getNumAllocations(),live);
}
